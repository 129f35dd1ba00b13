// The BestMatch and Merchandising schema models: class IDs, registration at load, sample
// classes with their properties and attributes, code lists, and the trees the constructors
// build.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "api1/services/eBayBestMatchAPI.h"
#include "api1/services/eBayMerchandisingAPI.h"
#include "core/model/uLUMORTTI.h"
#include "tests/support/SchemaObjects.h"
#include "tests/trading_model/ModelWalk.h"

namespace lumo {
namespace {

using test::Make;
using test::Registered;
using test::ThrownText;

// What one schema family is expected to register. Both parameterized tests below work from these
// numbers, so a change in a schema's classes has to be entered here.
struct Unit {
  const char* prefix;
  // The ID of the first named class. IDs go up in steps of two: class i has base + 2 * i, and the
  // odd number after it belongs to its array.
  unsigned base;
  std::size_t named;
  // How many of the named classes are built-in types. They come first: with 15 of them, index 14
  // is TeBayM_positiveInteger (6028) and index 15, TeBayM_AckValue (6030), is the first class that
  // is not built in.
  std::size_t builtins;
  const char* lastNamed;
  std::vector<std::string> arrays;  // registered, in order, without the prefix
  std::size_t attributed;           // classes that name XML attributes
};

// The counts and the last names agree with the IDs: 5000 + 2 * 66 = 5132 is TeBayBM_Storefront,
// and 6000 + 2 * 49 = 6098 is TeBayM_ProductRecommendations.
const Unit kUnits[] = {
    {"TeBayBM_", 5000, 67, 14, "Storefront",
     {"string_Array", "anyURI_Array", "token_Array", "ItemFilter_Array",
      "BestMatchOutputSelectorType_Array", "BestMatchSearchItem_Array", "SearchItemGroup_Array",
      "ErrorParameter_Array", "ErrorData_Array", "ItemGroupSummary_Array"},
     7},
    {"TeBayM_", 6000, 50, 15, "ProductRecommendations",
     {"string_Array", "ErrorParameter_Array", "ErrorData_Array", "ItemFilter_Array",
      "Item_Array", "Product_Array"},
     3},
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of the type. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const Unit& u, std::ostream* os) { *os << u.prefix; }

class BmMerchUnit : public ::testing::TestWithParam<Unit> {};

// Loading the library registered the named classes by ID, then only the arrays some property
// holds, in the order a walk over the named classes meets them; no enumerator.
TEST_P(BmMerchUnit, LoadRegistersNamedClassesThenTheArraysPropertiesHold) {
  const Unit& u = GetParam();
  const std::string P = u.prefix;
  // The result is read by position throughout: the named classes at 0 to named - 1, the arrays
  // after them.
  const auto reg = Registered(P);
  // An ASSERT, because the loops below index up to this size and must not run on a shorter list.
  ASSERT_EQ(reg.size(), u.named + u.arrays.size());
  std::size_t attributed = 0;
  for (std::size_t i = 0; i < u.named; ++i) {
    EXPECT_EQ(reg[i]->id, u.base + 2 * i) << reg[i]->name;
    EXPECT_NE(reg[i]->kind, SchemaKind::Array) << reg[i]->name;
    // Comparing two truth values checks both directions: each class in the leading block is built
    // in, and none after it is.
    EXPECT_EQ(i < u.builtins, reg[i]->kind == SchemaKind::Builtin) << reg[i]->name;
    // A class counts once however many attributes it has. ItemGroupSummary has three and adds one
    // to the total.
    bool attr = false;
    for (const PropInfo& p : reg[i]->own) attr |= p.attribute;
    attributed += attr;
  }
  EXPECT_EQ(reg[0]->name, P + "string");
  EXPECT_EQ(reg[u.named - 1]->name, P + u.lastNamed);
  EXPECT_EQ(attributed, u.attributed);

  // At each class: the arrays its own properties hold, then its own array when some
  // property holds that.
  std::set<std::string_view> used;
  // This pass over all the classes must be finished before the walk, because an array can be held
  // by a class that comes much later. TeBayBM_string is at index 0, while ItemFilter, which holds
  // its array, has ID 5104; string_Array still has to come first.
  for (std::size_t i = 0; i < u.named; ++i)
    for (const PropInfo& p : reg[i]->own)
      if (p.cls->kind == SchemaKind::Array) used.insert(p.cls->name);
  std::vector<std::string> walk;
  std::set<std::string> seen;
  // Works out the expected order anew from the properties, apart from the list in the table. In
  // Merchandising, ErrorData (6048) holds ErrorParameter_Array, so that array comes before
  // ErrorData_Array, although ErrorParameter itself has the higher ID 6052.
  for (std::size_t i = 0; i < u.named; ++i) {
    // Only the first meeting counts; the set turns down an array that was already placed.
    for (const PropInfo& p : reg[i]->own)
      if (p.cls->kind == SchemaKind::Array && seen.insert(std::string(p.cls->name)).second)
        walk.emplace_back(p.cls->name);
    const std::string own = std::string(reg[i]->name) + "_Array";
    if (used.count(own) && seen.insert(own).second) walk.push_back(own);
  }
  // Guards the indexing of "walk" in the loop below.
  ASSERT_EQ(walk.size(), u.arrays.size());
  for (std::size_t i = 0; i < u.arrays.size(); ++i) {
    const ClassInfo* a = reg[u.named + i];
    EXPECT_EQ(a->name, P + u.arrays[i]);
    EXPECT_EQ(a->name, walk[i]);
    // An array's ID follows from its element and not from its place in the order: TeBayM_ErrorData
    // is 6048, so its array is 6049.
    EXPECT_EQ(a->id, a->element->id + 1u) << a->name;
  }
  for (const ClassInfo* c : reg) EXPECT_FALSE(c->name.ends_with("_Enumerator"));
}

// Every named class has its array, one ID above, registered or not; the arrays no property
// holds are not found by name.
TEST_P(BmMerchUnit, EveryNamedClassHasItsArrayOneIdAbove) {
  const Unit& u = GetParam();
  const auto reg = Registered(u.prefix);
  // The names of the arrays that were registered; for these, and for no other array, the lookup by
  // name has to succeed.
  std::set<std::string> registeredArrays;
  for (std::size_t i = u.named; i < reg.size(); ++i) registeredArrays.insert(std::string(reg[i]->name));
  std::set<unsigned> ids;
  for (std::size_t i = 0; i < u.named; ++i) {
    ids.insert(reg[i]->id);
    const std::string arrayName = std::string(reg[i]->name) + "_Array";
    // Both sides are truth values, so the check fails for a registered array that is not found as
    // well as for an unregistered one that is.
    EXPECT_EQ(GetClass(arrayName) != nullptr, registeredArrays.count(arrayName) == 1) << arrayName;
  }
  EXPECT_EQ(ids.size(), u.named);
  // The set is sorted, so its last entry is the highest ID, and one more is the array of the last
  // class. For BestMatch that is 5132 + 1 = 5133, the same as 5000 + 2 * 67 - 1.
  EXPECT_EQ(*ids.rbegin() + 1, u.base + 2 * u.named - 1);
}

INSTANTIATE_TEST_SUITE_P(Units, BmMerchUnit, ::testing::ValuesIn(kUnits),
                         [](const auto& info) {
                           // Cuts the leading "TeBay" and the closing underscore: "TeBayBM_" has 8
                           // characters, so 2 are taken from position 5, giving "BM"; "TeBayM_"
                           // gives "M".
                           std::string n = info.param.prefix;
                           return n.substr(5, n.size() - 6);
                         });

TEST(BmMerchArrays, IdsAndElementClassesOfTypedArrays) {
  struct Case {
    std::unique_ptr<TXWSDLArray> array;
    unsigned id;
    const char* element;
  };
  // The last row is an array that no property holds and that is therefore not registered. It can
  // still be built directly, with its ID and element class in place.
  Case cases[] = {
      {std::make_unique<TeBayBM_BestMatchSearchItem_Array>(nullptr), 5049,
       "TeBayBM_BestMatchSearchItem"},
      {std::make_unique<TeBayBM_string_Array>(nullptr), 5001, "TeBayBM_string"},
      {std::make_unique<TeBayM_string_Array>(nullptr), 6001, "TeBayM_string"},
      {std::make_unique<TeBayM_ErrorData_Array>(nullptr), 6049, "TeBayM_ErrorData"},
      {std::make_unique<TeBayM_Item_Array>(nullptr), 6085, "TeBayM_Item"},
      {std::make_unique<TeBayM_ProductRecommendations_Array>(nullptr), 6099,
       "TeBayM_ProductRecommendations"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.array->getRTTIID(), c.id) << c.element;
    EXPECT_EQ(c.array->GetElementClassName(), c.element);
    EXPECT_EQ(c.array->Count(), 0);
  }
  // These IDs are read from the classes themselves, without creating an object.
  EXPECT_EQ(TeBayM_string::Meta.id, 6000);
  EXPECT_EQ(TeBayM_AckValue::Meta.id, 6030);
  EXPECT_EQ(TeBayM_getDealsResponse::Meta.id, 6060);
  EXPECT_EQ(TeBayM_Item::Meta.id, 6084);
  EXPECT_EQ(TeBayBM_BestMatchSearchItem::Meta.id, 5048);

  // New makes the element through its own constructor: its attribute list is in place.
  TeBayM_ErrorParameter_Array params(nullptr);
  // New appends the element and returns it. The element counts at once, although it is still null
  // and has no value.
  TeBayM_ErrorParameter* p = params.New();
  ASSERT_EQ(params.Count(), 1);
  EXPECT_EQ(params.Last(), p);
  EXPECT_TRUE(p->IsNull());
  EXPECT_TRUE(p->_name()->IsNull());
  ASSERT_EQ(p->AttributeNames().size(), 1u);
  EXPECT_EQ(p->AttributeNames()[0], "_name");
}

// The expected description of one class. Class names in "parent" and "props" stand without the
// family prefix, while "name" carries it.
struct Sample {
  const char* name;
  unsigned id;
  // For a class derived from the library's own types this is the full TXWSDL name, such as
  // TXWSDLString or TXWSDLEnum.
  const char* parent;
  std::string props;       // every property, ancestors first: name:class, '@' marks an attribute
  const char* attributes;  // the object's attribute-name list
};

// These shared lists hold inherited properties. Ancestors are listed first, so a derived class's
// entry is the shared text with its own properties appended.
constexpr const char* kBMResponse =
    "ack:AckValue,errorMessage:ErrorMessage,version:string,timestamp:dateTime";
constexpr const char* kBMDetailsRequest =
    "siteResultsPerPage:int,entriesPerPage:int,ignoreFeatured:boolean,"
    "itemFilter:ItemFilter_Array,outputSelector:BestMatchOutputSelectorType_Array,"
    "postSearchItemFilter:PostSearchItemFilter,postSearchSellerFilter:PostSearchSellerFilter";
// Twenty-five properties. The five that BestMatchSearchItem adds follow them, which gives the 30
// children counted in the tree test below.
constexpr const char* kBMSearchItem =
    "itemId:string,title:string,globalId:token,subtitle:string,primaryCategory:Category,"
    "secondaryCategory:Category,galleryURL:anyURI,viewItemURL:anyURI,charityId:string,"
    "productId:ProductId,paymentMethod:token_Array,autoPay:boolean,postalCode:string,"
    "location:string,country:token,storeInfo:Storefront,sellerInfo:SellerInfo,"
    "shippingInfo:ShippingInfo,sellingStatus:SellingStatus,listingInfo:ListingInfo,"
    "returnsAccepted:boolean,galleryPlusPictureURL:anyURI_Array,compatibility:string,"
    "distance:Distance,condition:Condition";
constexpr const char* kMResponse =
    "ack:AckValue,errorMessage:ErrorMessage,version:string,timestamp:dateTime";

// The rows show where the families differ: the error severity and category are TXWSDLEnum classes
// in BestMatch but plain strings in Merchandising. A class that declares nothing itself repeats
// its parent's list, as getDealsResponse does. The list constants are wrapped in std::string
// because two C strings cannot be joined with a plus.
const Sample kSamples[] = {
    {"TeBayBM_string", 5000, "TXWSDLString", "", ""},
    {"TeBayBM_base64Binary", 5026, "TXWSDLBase64Binary", "", ""},
    {"TeBayBM_AckValue", 5028, "string", "", ""},
    {"TeBayBM_Amount", 5030, "double", "currencyId:string@", "currencyId"},
    {"TeBayBM_BaseServiceRequest", 5034, "TXWSDLClass", "", ""},
    {"TeBayBM_BaseBestMatchItemDetailsRequest", 5036, "BaseServiceRequest", kBMDetailsRequest,
     ""},
    {"TeBayBM_BaseServiceResponse", 5038, "TXWSDLClass", kBMResponse, ""},
    {"TeBayBM_BaseBestMatchItemDetailsResponse", 5040, "BaseServiceResponse",
     std::string(kBMResponse) + ",searchResult:BestMatchSearchResult", ""},
    {"TeBayBM_SearchItem", 5046, "TXWSDLClass", kBMSearchItem, ""},
    {"TeBayBM_BestMatchSearchItem", 5048, "SearchItem",
     std::string(kBMSearchItem) +
         ",itemRank:int,itemRankWithinGroup:int,quantityAvailable:int,quantitySold:int,"
         "bestMatchData:BestMatchData",
     ""},
    {"TeBayBM_BestMatchSearchResult", 5050, "TXWSDLClass",
     "searchItemGroup:SearchItemGroup_Array,totalEntries:int,count:int@", "count"},
    {"TeBayBM_Distance", 5056, "double", "_unit:string@", "_unit"},
    {"TeBayBM_ErrorCategory", 5060, "TXWSDLEnum", "", ""},
    {"TeBayBM_ErrorData", 5062, "TXWSDLClass",
     "errorId:long,domain:string,subdomain:string,severity:ErrorSeverity,"
     "category:ErrorCategory,message:string,exceptionId:token,parameter:ErrorParameter_Array",
     ""},
    {"TeBayBM_ErrorParameter", 5066, "string", "_name:string@", "_name"},
    {"TeBayBM_ErrorSeverity", 5068, "TXWSDLEnum", "", ""},
    {"TeBayBM_FindBestMatchItemDetailsByKeywordsRequest", 5082,
     "BaseBestMatchItemDetailsRequest", std::string(kBMDetailsRequest) + ",keywords:string", ""},
    {"TeBayBM_FindBestMatchItemDetailsBySellerRequest", 5090, "BaseServiceRequest",
     "sellerUserName:string,categoryId:string,paginationInput:PaginationInput,"
     "itemFilter:ItemFilter_Array,ignoreFeatured:boolean",
     ""},
    {"TeBayBM_FindBestMatchItemDetailsBySellerResponse", 5092,
     "BaseBestMatchItemDetailsResponse",
     std::string(kBMResponse) + ",searchResult:BestMatchSearchResult,"
                                "paginationOutput:PaginationOutput",
     ""},
    {"TeBayBM_GetBestMatchItemDetailsResponse", 5098, "BaseServiceResponse",
     std::string(kBMResponse) + ",item:BestMatchSearchItem_Array", ""},
    {"TeBayBM_GetVersionRequest", 5100, "BaseServiceRequest", "", ""},
    {"TeBayBM_ItemFilter", 5104, "TXWSDLClass",
     "paramName:token,paramValue:string,_name:ItemFilterType,value:string_Array", ""},
    {"TeBayBM_ItemGroupSummary", 5108, "TXWSDLClass",
     "searchResultSampleSize:int,priceRange:AmountRange,shippingCostRange:AmountRange,"
     "endTimeRange:DurationRange,productDetailsItemsCount:int,topRatedSellerItemsCount:int,"
     "freeShippingItemsCount:int,itemGroup:string@,itemGroupName:string@,itemGroupCount:int@",
     "itemGroup,itemGroupName,itemGroupCount"},
    {"TeBayBM_ProductId", 5122, "string", "_type:string@", "_type"},
    {"TeBayBM_SearchItemGroup", 5124, "TXWSDLClass",
     "item:BestMatchSearchItem_Array,itemGroup:string@,itemGroupName:string@,itemGroupCount:int@",
     "itemGroup,itemGroupName,itemGroupCount"},
    {"TeBayBM_Storefront", 5132, "TXWSDLClass", "storeName:string,storeURL:anyURI", ""},
    {"TeBayM_string", 6000, "TXWSDLString", "", ""},
    {"TeBayM_positiveInteger", 6028, "TXWSDLPositiveInteger", "", ""},
    {"TeBayM_AckValue", 6030, "string", "", ""},
    {"TeBayM_Affiliate", 6032, "TXWSDLClass",
     "trackingId:string,networkId:string,customId:string,delimiter:string", ""},
    {"TeBayM_Amount", 6034, "double", "currencyId:string@", "currencyId"},
    {"TeBayM_BaseServiceRequest", 6036, "TXWSDLClass", "", ""},
    {"TeBayM_BaseMerchandisingServiceRequest", 6038, "BaseServiceRequest",
     "maxResults:int,affiliate:Affiliate", ""},
    {"TeBayM_BaseServiceResponse", 6040, "TXWSDLClass", kMResponse, ""},
    {"TeBayM_BaseMerchandisingServiceResponse", 6042, "BaseServiceResponse", kMResponse, ""},
    {"TeBayM_ErrorCategory", 6046, "string", "", ""},
    {"TeBayM_ErrorData", 6048, "TXWSDLClass",
     "errorId:long,domain:string,severity:ErrorSeverity,category:ErrorCategory,"
     "message:string,subdomain:string,exceptionId:token,parameter:ErrorParameter_Array",
     ""},
    {"TeBayM_ErrorParameter", 6052, "string", "_name:string@", "_name"},
    {"TeBayM_ErrorSeverity", 6054, "string", "", ""},
    {"TeBayM_GetDealsRequest", 6056, "BaseMerchandisingServiceRequest",
     "maxResults:int,affiliate:Affiliate,keywords:string", ""},
    {"TeBayM_MerchandisingServiceItemResponse", 6058, "BaseMerchandisingServiceResponse",
     std::string(kMResponse) + ",itemRecommendations:ItemRecommendations", ""},
    {"TeBayM_getDealsResponse", 6060, "MerchandisingServiceItemResponse",
     std::string(kMResponse) + ",itemRecommendations:ItemRecommendations", ""},
    {"TeBayM_GetSimilarItemsRequest", 6070, "BaseMerchandisingServiceRequest",
     "maxResults:int,affiliate:Affiliate,itemId:string,categoryId:string_Array,"
     "categoryIdExclude:string_Array,listingType:token,endTimeTo:dateTime,"
     "endTimeFrom:dateTime,maxPrice:Amount,itemFilter:ItemFilter_Array",
     ""},
    {"TeBayM_MerchandisingServiceProductResponse", 6076, "BaseMerchandisingServiceResponse",
     std::string(kMResponse) + ",productRecommendations:ProductRecommendations", ""},
    {"TeBayM_getTopSellingProductsResponse", 6078, "MerchandisingServiceProductResponse",
     std::string(kMResponse) + ",productRecommendations:ProductRecommendations", ""},
    {"TeBayM_GetVersionResponse", 6082, "BaseServiceResponse", kMResponse, ""},
    {"TeBayM_Item", 6084, "TXWSDLClass",
     "itemId:string,title:string,viewItemURL:anyURI,currentPrice:Amount,originalPrice:Amount,"
     "globalId:string,timeLeft:duration,primaryCategoryId:string,primaryCategoryName:string,"
     "subtitle:string,bidCount:int,buyItNowPrice:Amount,country:string,imageURL:anyURI,"
     "shippingCost:Amount,shippingType:string,watchCount:int,"
     "discountPriceInfo:DiscountPriceInfo,delimiter:string",
     ""},
    {"TeBayM_ItemFilter", 6086, "TXWSDLClass",
     "paramName:token,paramValue:string,_name:ItemFilterType,value:string_Array,"
     "delimiter:string",
     ""},
    {"TeBayM_PriceTreatmentEnum", 6092, "string", "", ""},
    {"TeBayM_Product", 6094, "TXWSDLClass",
     "productId:ProductId,title:string,productURL:anyURI,catalogName:string,imageURL:anyURI,"
     "reviewCount:long,priceRangeMin:Amount,priceRangeMax:Amount,delimiter:string",
     ""},
    {"TeBayM_ProductId", 6096, "string", "_type:string@", "_type"},
    {"TeBayM_ProductRecommendations", 6098, "TXWSDLClass", "product:Product_Array", ""},
};

// Makes GoogleTest show the class name, not the bytes of the row, when a case fails.
void PrintTo(const Sample& s, std::ostream* os) { *os << s.name; }

class BmMerchSample : public ::testing::TestWithParam<Sample> {};

TEST_P(BmMerchSample, HasItsIdParentPropertiesAndAttributes) {
  const Sample& s = GetParam();
  std::unique_ptr<TXWSDLClass> obj;
  // The helper hands the created object back through its last argument. If it stops on a fatal
  // failure the test must end here as well, because the next check dereferences that object.
  ASSERT_NO_FATAL_FAILURE(test::ExpectSampleClass(s.name, s.id, s.parent, s.props, s.attributes,
                                                  test::DropUnitPrefix, obj));
  EXPECT_TRUE(obj->IsNull());
}

// The class name serves as the test name. GoogleTest takes only letters, digits and underscores
// there, which these names keep to.
INSTANTIATE_TEST_SUITE_P(Classes, BmMerchSample, ::testing::ValuesIn(kSamples),
                         [](const auto& info) { return std::string(info.param.name); });

// Merchandising publishes 76 properties in 20 of its 50 named classes.
TEST(MerchandisingModel, PropertiesDeclaredByTwentyClasses) {
  std::size_t props = 0, declaring = 0;
  // Only a class's own properties are added up, so an inherited one counts once, at the class that
  // declares it. Arrays are passed over because they are not among the 50 named classes.
  for (const ClassInfo* c : Registered("TeBayM_")) {
    if (c->kind == SchemaKind::Array) continue;
    props += c->own.size();
    declaring += !c->own.empty();
  }
  EXPECT_EQ(props, 76u);
  EXPECT_EQ(declaring, 20u);
}

// Both error lists of BestMatch are closed: only their own texts, compared exactly.
TEST(BestMatchCodeLists, ClosedListsRefuseOtherTextsWithTheirClassName) {
  // "values" is the list written out by hand, "table" the library's own; the test compares the two
  // before it tries the single texts.
  struct List {
    std::function<TXWSDLEnum*()> make;
    const char* name;
    std::vector<std::string_view> values;
    std::span<const std::string_view> table;
  };
  // Owns the enum objects until the test ends, since the makers return bare pointers.
  std::vector<std::unique_ptr<TXWSDLEnum>> keep;
  auto hold = [&](TXWSDLEnum* e) {
    keep.emplace_back(e);
    return e;
  };
  const List lists[] = {
      {[&] { return hold(new TeBayBM_ErrorCategory(nullptr)); }, "TeBayBM_ErrorCategory",
       {"System", "Application", "Request"}, TeBayBM_ErrorCategory_Enum},
      {[&] { return hold(new TeBayBM_ErrorSeverity(nullptr)); }, "TeBayBM_ErrorSeverity",
       {"Error", "Warning"}, TeBayBM_ErrorSeverity_Enum},
  };
  for (const List& l : lists) {
    TXWSDLEnum* e = l.make();
    EXPECT_FALSE(e->IsOpen()) << l.name;
    EXPECT_EQ(std::vector<std::string_view>(l.table.begin(), l.table.end()), l.values);
    // A code that was never set cannot be read: it throws with the class name instead of returning
    // an empty text.
    EXPECT_EQ(ThrownText([&] { (void)e->GetW3CValue(); }), std::string(l.name) + " is Null");
    for (std::string_view v : l.values) {
      e->SetW3CValue(v);
      EXPECT_EQ(e->GetW3CValue(), v);
    }
    // The last text the loop above accepted: "Request" for the category, "Warning" for the
    // severity.
    const std::string kept = e->GetW3CValue();
    // None of these is in either list. Three differ from a listed text only in case, and "System2"
    // merely begins with one, so matching without regard to case or by prefix would be caught.
    for (std::string_view bad : {"Fatal", "warning", "error", "REQUEST", "System2"}) {
      // The message starts with a space, which is part of the expected text.
      EXPECT_EQ(ThrownText([&] { e->SetW3CValue(bad); }),
                " Enum Value Undefined - " + std::string(l.name) + " : " + std::string(bad));
      EXPECT_EQ(e->GetW3CValue(), kept) << "a refused text leaves the value";
    }
  }

  TeBayBM_ErrorSeverity sev(nullptr);
  // The question throws on a null value too, so "not set" cannot be mistaken for "not a warning".
  EXPECT_EQ(ThrownText([&] { (void)sev.is_Warning(); }), "TeBayBM_ErrorSeverity is Null");
  sev.set_Warning();
  EXPECT_EQ(sev.GetW3CValue(), "Warning");
  EXPECT_TRUE(sev.is_Warning());
  EXPECT_FALSE(sev.is_Error());
  TeBayBM_ErrorCategory cat(nullptr);
  cat.set_Request();
  EXPECT_EQ(cat.GetW3CValue(), "Request");
  EXPECT_TRUE(cat.is_Request());
  EXPECT_FALSE(cat.is_System());
}

// Merchandising has no code lists: its coded values are plain text and take anything.
TEST(MerchandisingModel, CodedValuesAcceptAnyText) {
  TeBayM_ErrorData e(nullptr);
  e.severity()->SetW3CValue("Fatal");
  e.category()->SetW3CValue("whatever");
  EXPECT_EQ(e.severity()->GetW3CValue(), "Fatal");
  EXPECT_EQ(e.category()->GetW3CValue(), "whatever");
  // No class of the family is of the enum kind, so the two values tried above stand for a rule
  // that holds throughout the model.
  for (const ClassInfo* c : Registered("TeBayM_")) EXPECT_NE(c->kind, SchemaKind::Enum) << c->name;
  // Taking any text does not mean reading without one: a null value still throws.
  EXPECT_EQ(ThrownText([&] { (void)TeBayM_AckValue(nullptr).GetW3CValue(); }),
            "TeBayM_AckValue is Null");
}

TEST(BmMerchTrees, FreshRequestsAndResponsesHoldEveryChildNull) {
  // Runs through each registered class of both families, built-in types included. Arrays are left
  // out because they have elements, not fixed children.
  for (const char* prefix : {"TeBayBM_", "TeBayM_"})
    for (const ClassInfo* c : Registered(prefix)) {
      if (c->kind == SchemaKind::Array) continue;
      auto o = Make(c->name);
      test::ExpectFreshTree(*o);
      // An object owns its children as components and nothing besides, so the two counts must
      // agree.
      EXPECT_EQ(o->ComponentCount(), static_cast<int>(o->childCount())) << c->name;
    }

  TeBayBM_BestMatchSearchItem item(nullptr);
  EXPECT_EQ(item.childCount(), 30u);
  // Children follow the property order, inherited ones first: condition is the last of
  // SearchItem's 25, at index 24, and itemRank, the first that BestMatchSearchItem adds, is at 25.
  EXPECT_EQ(item.condition(), item.child(24));
  EXPECT_EQ(item.itemRank(), item.child(25));
  EXPECT_EQ(item.bestMatchData(), item.child(29));
  TeBayBM_FindBestMatchItemDetailsByKeywordsRequest kw(nullptr);
  EXPECT_EQ(kw.childCount(), 8u);
  // Seven inherited children take indexes 0 to 6, so the one property this class declares comes
  // last.
  EXPECT_EQ(kw.keywords(), kw.child(7));
  EXPECT_EQ(TeBayBM_GetVersionRequest(nullptr).childCount(), 0u);

  TeBayBM_FindBestMatchItemDetailsBySellerRequest seller(nullptr);
  ASSERT_EQ(seller.childCount(), 5u);
  EXPECT_EQ(seller.paginationInput()->childCount(), 2u);
  // The constructor creates the array itself, but with no elements. An element and its children
  // come into being only through New, as on the next line.
  EXPECT_EQ(seller.itemFilter()->Count(), 0);
  TeBayBM_ItemFilter* f = seller.itemFilter()->New();
  EXPECT_EQ(f->ClassName(), "TeBayBM_ItemFilter");
  EXPECT_TRUE(f->paramName()->IsNull());
  EXPECT_TRUE(f->paramValue()->IsNull());
  EXPECT_TRUE(f->_name()->IsNull());
  EXPECT_EQ(f->value()->Count(), 0);

  TeBayM_GetSimilarItemsRequest sim(nullptr);
  EXPECT_EQ(sim.affiliate()->childCount(), 4u);
  // An attribute is a child object like an element, present and null from the start.
  EXPECT_TRUE(sim.maxPrice()->currencyId()->IsNull());
  EXPECT_EQ(sim.categoryId()->Count(), 0);
  EXPECT_EQ(sim.categoryIdExclude()->Count(), 0);
  EXPECT_EQ(sim.itemFilter()->Count(), 0);
  // The root, its ten children, the affiliate's four texts and the price's currency.
  EXPECT_EQ(test::CountObjects(sim), 16u);
  // The root, its four children and the error array inside errorMessage, which is again empty.
  EXPECT_EQ(test::CountObjects(TeBayM_GetVersionResponse(nullptr)), 1u + 4u + 1u);
}

// The generated call list is the component's: one entry per call property, with the classes
// its per-call object swaps in.
TEST(BmMerchCalls, ListTheComponentsCallProperties) {
  std::vector<std::string> bm, m;
// Each list entry becomes one line of text, such as "getVersion TeBayBM_GetVersionRequest
// TeBayBM_GetVersionResponse". The class names come from the classes' own data, not from the
// spelling in the list. The macro has to be undefined before the second definition, because that
// one fills a different vector.
#define LUMO_SCHEMA_CALL(Call, Rq, Rs) \
  bm.push_back(std::string(#Call) + " " + std::string(Rq::Meta.name) + " " + std::string(Rs::Meta.name));
#include "gen/bestmatch/BestMatchCalls.inc"
#undef LUMO_SCHEMA_CALL
#define LUMO_SCHEMA_CALL(Call, Rq, Rs) \
  m.push_back(std::string(#Call) + " " + std::string(Rq::Meta.name) + " " + std::string(Rs::Meta.name));
#include "gen/merchandising/MerchandisingCalls.inc"
#undef LUMO_SCHEMA_CALL
  const std::vector<std::string> bmCalls = {
      "findBestMatchItemDetailsAcrossStores", "findBestMatchItemDetailsAdvanced",
      "findBestMatchItemDetailsByCategory",   "findBestMatchItemDetailsByKeywords",
      "findBestMatchItemDetailsByProduct",    "findBestMatchItemDetailsBySeller",
      "getBestMatchItemDetails",              "getVersion"};
  // An ASSERT, because the loop indexes both lists by the same counter.
  ASSERT_EQ(bm.size(), bmCalls.size());
  for (std::size_t i = 0; i < bm.size(); ++i) {
    std::string up = bmCalls[i];
    // Raises the first letter, so getVersion gives GetVersion. The arithmetic holds only for a
    // small ASCII letter, which all the names above begin with.
    up[0] = static_cast<char>(up[0] - 'a' + 'A');
    EXPECT_EQ(bm[i], bmCalls[i] + " TeBayBM_" + up + "Request TeBayBM_" + up + "Response");
  }
  // Written out in full because no single rule gives these names: the response classes keep the
  // call's small g, as in TeBayM_getDealsResponse, except for getVersion, whose response has a
  // capital G.
  EXPECT_EQ(m, (std::vector<std::string>{
                   "getDeals TeBayM_GetDealsRequest TeBayM_getDealsResponse",
                   "getMostWatchedItems TeBayM_GetMostWatchedItemsRequest "
                   "TeBayM_getMostWatchedItemsResponse",
                   "getRelatedCategoryItems TeBayM_GetRelatedCategoryItemsRequest "
                   "TeBayM_getRelatedCategoryItemsResponse",
                   "getSimilarItems TeBayM_GetSimilarItemsRequest TeBayM_getSimilarItemsResponse",
                   "getTopSellingProducts TeBayM_GetTopSellingProductsRequest "
                   "TeBayM_getTopSellingProductsResponse",
                   "getVersion TeBayM_GetVersionRequest TeBayM_GetVersionResponse"}));
}

}  // namespace
}  // namespace lumo
