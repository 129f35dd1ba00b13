// The Finding and Feedback schema models: what the library registers, sample classes with their
// IDs, parents, properties and attributes, fresh trees, and how the odd shapes read and write.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "api1/services/eBayFeedbackAPI.h"
#include "api1/services/eBayFindingAPI.h"
#include "core/model/uLUMORTTI.h"
#include "tests/support/SchemaObjects.h"
#include "tests/trading_model/ModelWalk.h"

namespace lumo {
namespace {

// The expected tables below name a unit's classes without their prefix, so names read from the
// library go through this before they are compared.
const auto Strip = test::DropUnitPrefix;
using test::Registered;

// Expected totals for one schema unit. The k-th named class (from zero) has the ID base + 2 * k,
// and the odd ID after it belongs to that class's array. The remaining numbers are tallies over
// the named classes alone; arrays are listed apart because they register after them.
struct Unit {
  const char* prefix;
  unsigned base, named, builtins, simple, properties, declaring, attributed;
  std::vector<std::string> arrays;  // registered, in order
};

// Finding has 85 named classes, so their IDs run from 4500 to 4500 + 2 * 84 = 4668, and with its
// 16 arrays it registers 101 classes. Feedback has 33, from 5500 to 5564, and registers 39 with
// its 6 arrays. A schema change that adds a class or a property has to be carried into these rows.
const Unit kUnits[] = {
    {"TeBayF_", 4500, 85, 15, 14, 234, 58, 8,
     {"string", "anyURI", "token", "AspectValueHistogram", "Aspect", "AspectFilter",
      "ExtensionType", "CategoryHistogram", "ConditionHistogram", "DomainFilter",
      "ErrorParameter", "ErrorData", "ItemFilter", "OutputSelectorType", "ItemAttribute",
      "SearchItem"}},
    {"TeBayFE_", 5500, 33, 15, 4, 42, 14, 1,
     {"string", "token", "TransactionKey", "DSRSummary", "ErrorParameter", "ErrorData"}},
};

// GoogleTest finds this by argument-dependent lookup and prints the prefix for a failing case in
// place of the struct's raw bytes.
void PrintTo(const Unit& u, std::ostream* os) { *os << u.prefix; }

class SchemaUnit : public ::testing::TestWithParam<Unit> {};

TEST_P(SchemaUnit, LoadRegistersNamedClassesByIdThenTheArraysPropertiesUse) {
  const Unit& u = GetParam();
  // The underscore in the prefix keeps the units apart: TeBayFE_string does not begin with
  // TeBayF_.
  const auto reg = Registered(u.prefix);
  // Fatal, because reg is indexed below up to u.named + u.arrays.size() - 1.
  ASSERT_EQ(reg.size(), u.named + u.arrays.size());
  unsigned props = 0, declaring = 0, attributed = 0, builtins = 0, simple = 0;
  for (unsigned k = 0; k < u.named; ++k) {
    const ClassInfo& c = *reg[k];
    // The position in the registration list fixes the expected ID, so this checks order and
    // numbering at once. A missing or moved class shifts all that follow, and the fatal assertion
    // stops at the first one.
    ASSERT_EQ(c.id, u.base + 2 * k) << c.name;
    ASSERT_NE(c.kind, SchemaKind::Array) << c.name;
    EXPECT_NE(c.kind, SchemaKind::Enum) << c.name << ": these services have no code lists";
    // The comparison adds 0 or 1 to the tally.
    builtins += c.kind == SchemaKind::Builtin;
    simple += c.kind == SchemaKind::Simple;
    props += static_cast<unsigned>(c.own.size());
    declaring += !c.own.empty();
    // Collected per class, so a class with several attributes still counts once in attributed.
    bool attr = false;
    for (const PropInfo& p : c.own) attr |= p.attribute;
    attributed += attr;
  }
  EXPECT_EQ(builtins, u.builtins);
  EXPECT_EQ(simple, u.simple);
  EXPECT_EQ(props, u.properties);
  EXPECT_EQ(declaring, u.declaring);
  EXPECT_EQ(attributed, u.attributed);

  // Arrays in the order a walk of the named classes by ID meets them: at each class the arrays
  // its own properties use, then its own array when some property uses it. Each array is its
  // element's ID + 1, and no enumerator is registered.
  std::set<const ClassInfo*> used;
  // This pass has to finish before the walk starts. In Finding, string comes first by ID, but a
  // property using string_Array turns up later, for example categoryId in FindItemsByImageRequest
  // (4596). Without the full set the walk could not tell at string that its array belongs there.
  for (unsigned k = 0; k < u.named; ++k)
    for (const PropInfo& p : reg[k]->own)
      if (p.cls->kind == SchemaKind::Array) used.insert(p.cls->element);
  std::vector<const ClassInfo*> walk;  // element classes
  std::set<const ClassInfo*> seen;
  // An array can come ahead of one whose element has a lower ID. At Aspect (4536) the property
  // valueHistogram puts AspectValueHistogram (4542) into the walk first, and Aspect itself
  // follows, as in the expected list.
  for (unsigned k = 0; k < u.named; ++k) {
    for (const PropInfo& p : reg[k]->own)
      if (p.cls->kind == SchemaKind::Array && seen.insert(p.cls->element).second)
        walk.push_back(p.cls->element);
    // The test on used comes first so that a class whose array no property uses is not put into
    // seen. The insert then drops an element that an earlier property has already added.
    if (used.count(reg[k]) && seen.insert(reg[k]).second) walk.push_back(reg[k]);
  }
  // Both lists are indexed by the same i below, so their lengths must agree first.
  ASSERT_EQ(walk.size(), u.arrays.size());
  for (std::size_t i = 0; i < u.arrays.size(); ++i) {
    // Arrays fill the tail of the registration list, so the first one sits at index u.named.
    const ClassInfo& a = *reg[u.named + i];
    EXPECT_EQ(Strip(a.name), u.arrays[i] + "_Array");
    ASSERT_EQ(a.kind, SchemaKind::Array);
    // Compares class descriptions by address, which ties the computed walk to the registered order
    // independently of the name check above.
    EXPECT_EQ(a.element, walk[i]) << a.name;
    EXPECT_EQ(a.id, a.element->id + 1);
  }
  for (const ClassInfo* c : reg) EXPECT_FALSE(c->name.ends_with("_Enumerator")) << c->name;
}

INSTANTIATE_TEST_SUITE_P(Units, SchemaUnit, ::testing::ValuesIn(kUnits),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores and must
                           // differ within the suite. Characters 5 and 6 of the prefix decide:
                           // TeBayF_ gives "F_" and becomes Finding, while TeBayFE_ gives "FE" and
                           // becomes Feedback.
                           return std::string(info.param.prefix).substr(5, 2) == "F_"
                                      ? std::string("Finding")
                                      : std::string("Feedback");
                         });

// Code can use an array class directly through its Meta even when a lookup by name returns null.
// Registration depends on some property holding the array; the ID is reserved either way.
TEST(SchemaUnitEdges, ArraysNoPropertyUsesExistButAreNotRegistered) {
  // One above string's 4500. This array is registered, unlike the one for double, which has its ID
  // 4503 but cannot be found by name.
  EXPECT_EQ(TeBayF_string_Array::Meta.id, 4501);
  EXPECT_NE(GetClass("TeBayF_string_Array"), nullptr);
  EXPECT_EQ(TeBayF_double_Array::Meta.id, 4503);
  EXPECT_EQ(GetClass("TeBayF_double_Array"), nullptr);
  EXPECT_EQ(GetClass("TeBayF_string_Enumerator"), nullptr);
  // The last of the 85 named classes is UnitPriceInfo at 4668, so its array closes the range at
  // 4669.
  EXPECT_EQ(TeBayF_UnitPriceInfo_Array::Meta.id, 4669);  // the last Finding ID
  EXPECT_EQ(TeBayFE_TransactionKey_Array::Meta.id, 5565);  // the last Feedback ID
  // DateRange is held as a single child by the requests that carry it, so its array has no
  // property to bring it in.
  EXPECT_EQ(GetClass("TeBayFE_DateRange_Array"), nullptr);
}

// Both units use this text for their own ErrorData. That works because class names are compared
// with the prefix removed.
constexpr const char* kErrorData =
    "errorId:long,domain:string,severity:ErrorSeverity,category:ErrorCategory,"
    "message:string,subdomain:string,exceptionId:token,parameter:ErrorParameter_Array";
// The first four entries come from BaseServiceResponse, as the GetVersionResponse row shows; the
// other four are added by BaseFindingServiceResponse. Ancestors come first, so rows for derived
// responses append to this text.
constexpr const char* kFindingResponse =
    "ack:AckValue,errorMessage:ErrorMessage,version:string,timestamp:dateTime,"
    "searchResult:SearchResult,paginationOutput:PaginationOutput,itemSearchURL:anyURI,"
    "extension:ExtensionType_Array";
// The keyword search response carries all three containers. The product response has no category
// histogram, so its row spells out the other two instead of using this constant.
constexpr const char* kHistograms =
    "categoryHistogramContainer:CategoryHistogramContainer,"
    "aspectHistogramContainer:AspectHistogramContainer,"
    "conditionHistogramContainer:ConditionHistogramContainer";
// Properties of BaseFindingServiceRequest. Requests under BestMatchFindingServiceRequest have no
// sortOrder, which is why FindItemsByImageRequest writes its list out in full.
constexpr const char* kSearchRequest =
    "paginationInput:PaginationInput,buyerPostalCode:string,affiliate:Affiliate,"
    "sortOrder:SortOrderType";
// The Feedback base response stops at these four, so a Feedback row continues straight with the
// call's own properties.
constexpr const char* kFeedbackResponse =
    "ack:AckValue,errorMessage:ErrorMessage,version:string,timestamp:dateTime";

// One class to be checked in detail. The parent is written without the unit prefix when it belongs
// to the unit, while library parents such as TXWSDLClass keep their full name.
struct Sample {
  const char* name;  // with its prefix
  unsigned id;
  const char* parent;
  // A std::string, unlike its neighbours, because several rows join a shared constant with the
  // properties of their own class.
  std::string props;  // every property, ancestors first: name:class, '@' marks an attribute
  // Attribute names as the library reports them, with a leading underscore kept. Empty for a class
  // without attributes.
  const char* attributes;
};

// The rows pick out differing shapes: plain builtins, simple types with an attribute on a text
// value, records that inherit properties, and records without any. Properties are listed in slot
// order, so swapping two of them in a row makes the case fail.
const Sample kSamples[] = {
    {"TeBayF_string", 4500, "TXWSDLString", "", ""},
    {"TeBayF_positiveInteger", 4528, "TXWSDLPositiveInteger", "", ""},
    {"TeBayF_AckValue", 4530, "string", "", ""},
    {"TeBayF_Amount", 4534, "double", "currencyId:string@", "currencyId"},
    {"TeBayF_Aspect", 4536, "TXWSDLClass",
     "valueHistogram:AspectValueHistogram_Array,delimiter:string,_name:string@", "_name"},
    {"TeBayF_AspectValueHistogram", 4542, "TXWSDLClass", "count:long,valueName:string@",
     "valueName"},
    {"TeBayF_BaseServiceRequest", 4544, "TXWSDLClass", "", ""},
    {"TeBayF_BestMatchFindingServiceRequest", 4546, "BaseServiceRequest",
     "paginationInput:PaginationInput,buyerPostalCode:string,affiliate:Affiliate", ""},
    {"TeBayF_BaseFindingServiceResponse", 4552, "BaseServiceResponse", kFindingResponse, ""},
    {"TeBayF_CategoryHistogram", 4556, "Category",
     "categoryId:string,categoryName:string,count:long,"
     "childCategoryHistogram:CategoryHistogram_Array,delimiter:string",
     ""},
    {"TeBayF_Distance", 4568, "double", "_unit:string@", "_unit"},
    {"TeBayF_ErrorData", 4574, "TXWSDLClass", kErrorData, ""},
    {"TeBayF_ErrorParameter", 4578, "string", "_name:string@", "_name"},
    {"TeBayF_FindItemsByImageRequest", 4596, "BestMatchFindingServiceRequest",
     "paginationInput:PaginationInput,buyerPostalCode:string,affiliate:Affiliate,"
     "itemId:string,categoryId:string_Array,itemFilter:ItemFilter_Array,"
     "aspectFilter:AspectFilter_Array,domainFilter:DomainFilter_Array,"
     "outputSelector:OutputSelectorType_Array",
     ""},
    {"TeBayF_FindItemsByKeywordsRequest", 4600, "BaseFindingServiceRequest",
     std::string(kSearchRequest) +
         ",keywords:string,itemFilter:ItemFilter_Array,aspectFilter:AspectFilter_Array,"
         "outputSelector:OutputSelectorType_Array,domainFilter:DomainFilter_Array",
     ""},
    {"TeBayF_FindItemsByKeywordsResponse", 4602, "BaseFindingServiceResponse",
     std::string(kFindingResponse) + "," + kHistograms, ""},
    {"TeBayF_FindItemsByProductResponse", 4606, "BaseFindingServiceResponse",
     std::string(kFindingResponse) +
         ",aspectHistogramContainer:AspectHistogramContainer,"
         "conditionHistogramContainer:ConditionHistogramContainer",
     ""},
    {"TeBayF_FindItemsForFavoriteSearchRequest", 4608, "BaseServiceRequest",
     "searchId:long,searchName:string,startTimeFrom:dateTime,paginationInput:PaginationInput", ""},
    {"TeBayF_GalleryURL", 4620, "anyURI", "gallerySize:GallerySizeEnum@", "gallerySize"},
    {"TeBayF_GetHistogramsRequest", 4622, "BaseServiceRequest", "categoryId:string", ""},
    {"TeBayF_GetVersionResponse", 4632, "BaseServiceResponse",
     "ack:AckValue,errorMessage:ErrorMessage,version:string,timestamp:dateTime", ""},
    {"TeBayF_ItemFilter", 4636, "TXWSDLClass",
     "paramName:token,paramValue:string,_name:ItemFilterType,value:string_Array,"
     "delimiter:string",
     ""},
    {"TeBayF_ProductId", 4652, "string", "_type:string@", "_type"},
    {"TeBayF_SearchResult", 4656, "TXWSDLClass",
     "item:SearchItem_Array,delimiter:string,count:int@", "count"},
    {"TeBayF_SortOrderType", 4664, "string", "", ""},
    {"TeBayF_UnitPriceInfo", 4668, "TXWSDLClass", "_type:string,quantity:double", ""},
    {"TeBayFE_string", 5500, "TXWSDLString", "", ""},
    {"TeBayFE_AckValue", 5530, "string", "", ""},
    {"TeBayFE_BaseServiceRequest", 5532, "TXWSDLClass", "", ""},
    {"TeBayFE_CreateDSRSummaryByShippingDetailRequest", 5540, "BaseServiceRequest",
     "dateRange:DateRange,dateRangeEventType:token,shippingCostType:token,"
     "shippingDestinationType:token,shipToCountry:token_Array,shippingService:token_Array",
     ""},
    {"TeBayFE_CreateDSRSummaryResponse", 5544, "BaseServiceResponse",
     std::string(kFeedbackResponse) + ",jobId:string", ""},
    {"TeBayFE_DateRange", 5546, "TXWSDLClass", "dateFrom:dateTime,dateTo:dateTime", ""},
    {"TeBayFE_DSRSummary", 5548, "TXWSDLClass",
     "DSRType:token,DSRAverage:double,totalRatingCount:int,rating1Count:int,rating2Count:int,"
     "rating3Count:int,rating4Count:int,rating5Count:int",
     ""},
    {"TeBayFE_ErrorData", 5552, "TXWSDLClass", kErrorData, ""},
    {"TeBayFE_ErrorParameter", 5556, "string", "_name:string@", "_name"},
    {"TeBayFE_GetDSRSummaryRequest", 5560, "BaseServiceRequest", "jobId:string", ""},
    {"TeBayFE_GetDSRSummaryResponse", 5562, "BaseServiceResponse",
     std::string(kFeedbackResponse) + ",DSRSummary:DSRSummary_Array,totalTransactionCount:int",
     ""},
    {"TeBayFE_TransactionKey", 5564, "TXWSDLClass", "itemId:string,transactionId:string", ""},
};

void PrintTo(const Sample& s, std::ostream* os) { *os << s.name; }

class SchemaSample : public ::testing::TestWithParam<Sample> {};

// The helper creates an instance and hands it back through obj, which the test then owns.
TEST_P(SchemaSample, HasItsIdParentPropertiesAndAttributes) {
  const Sample& s = GetParam();
  std::unique_ptr<TXWSDLClass> obj;
  // A fatal failure inside a helper returns from the helper alone. This wrapper ends the test as
  // well, so that the line below does not use an obj that was not set.
  ASSERT_NO_FATAL_FAILURE(
      test::ExpectSampleClass(s.name, s.id, s.parent, s.props, s.attributes, Strip, obj));
  EXPECT_TRUE(obj->IsNull());
}

// Class names are valid test names as they stand, and no class has two rows, so the names stay
// unique.
INSTANTIATE_TEST_SUITE_P(Classes, SchemaSample, ::testing::ValuesIn(kSamples),
                         [](const auto& info) { return std::string(info.param.name); });

// The calls each component offers, from the generated call list.
struct CallRow {
  // The views point at string literals made by the macro and at names held by the class
  // descriptions, so no row owns any text.
  std::string_view name, request, response;
};
// Turns each entry of a call list into one initializer of a CallRow, with the call's name made
// from the bare token. It must be defined before the lists are included. Since it reads rq::Meta
// and rs::Meta, an entry naming a class that does not exist fails to compile.
#define LUMO_SCHEMA_CALL(n, rq, rs) {#n, rq::Meta.name, rs::Meta.name},
const CallRow kFindingCalls[] = {
#include "gen/finding/FindingCalls.inc"
};
const CallRow kFeedbackCalls[] = {
#include "gen/feedback/FeedbackCalls.inc"
};
#undef LUMO_SCHEMA_CALL

// Of the five Feedback calls, the four that create a summary share one response class; the fifth
// has its own.
TEST(SchemaCalls, NineFindingCallsAndFiveFeedbackCallsSharingOneResponse) {
  std::string f;
  // Joining the names lets one comparison check their number, order and spelling. Each name is
  // followed by a space, hence the one at the end of the expected text.
  for (const CallRow& c : kFindingCalls) f += std::string(c.name) + " ";
  EXPECT_EQ(f,
            "findCompletedItems findItemsAdvanced findItemsByCategory findItemsByKeywords "
            "findItemsByProduct findItemsIneBayStores getHistograms "
            "getSearchKeywordsRecommendation getVersion ");
  for (const CallRow& c : kFindingCalls) {
    std::string stem(c.name);
    // Class names start with a capital where the call does not: findItemsByKeywords gives
    // TeBayF_FindItemsByKeywordsRequest. The arithmetic holds for a lower-case ASCII first letter,
    // which the names compared above have.
    stem[0] = static_cast<char>(stem[0] - 'a' + 'A');
    EXPECT_EQ(c.request, "TeBayF_" + stem + "Request");
    EXPECT_EQ(c.response, "TeBayF_" + stem + "Response");
  }
  // Fatal, because rows 0 to 4 are read by index below.
  ASSERT_EQ(std::size(kFeedbackCalls), 5u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(kFeedbackCalls[i].name.starts_with("createDSRSummaryBy"));
    EXPECT_EQ(kFeedbackCalls[i].response, "TeBayFE_CreateDSRSummaryResponse");
  }
  EXPECT_EQ(kFeedbackCalls[4].name, "getDSRSummary");
  EXPECT_EQ(kFeedbackCalls[4].request, "TeBayFE_GetDSRSummaryRequest");
  EXPECT_EQ(kFeedbackCalls[4].response, "TeBayFE_GetDSRSummaryResponse");
}

TEST(SchemaTrees, FreshObjectsHoldEveryChildNullAndEveryArrayEmpty) {
  TeBayF_SearchItem item(nullptr);
  // The two counts match, so the fresh item owns no components beyond the number of its child
  // slots.
  EXPECT_EQ(item.childCount(), 36u);
  EXPECT_EQ(item.ComponentCount(), 36);
  // A missing child would make the next two lines dereference null, so this one is fatal.
  ASSERT_NE(item.sellingStatus()->currentPrice(), nullptr);
  EXPECT_TRUE(item.sellingStatus()->currentPrice()->IsNull());
  EXPECT_TRUE(item.sellingStatus()->currentPrice()->currencyId()->IsNull());
  EXPECT_EQ(item.paymentMethod()->Count(), 0);
  EXPECT_EQ(item.attribute()->Count(), 0);
  // The typed accessor and the numbered slot give the same object. Slots count from zero, so 35 is
  // the last of 36.
  EXPECT_EQ(item.eBayPlusEnabled(), item.child(35));

  TeBayFE_CreateDSRSummaryByShippingDetailRequest ship(nullptr);
  EXPECT_TRUE(ship.dateRange()->dateFrom()->IsNull());
  EXPECT_TRUE(ship.dateRange()->dateTo()->IsNull());
  EXPECT_TRUE(ship.dateRangeEventType()->IsNull());
  EXPECT_TRUE(ship.shippingCostType()->IsNull());
  EXPECT_TRUE(ship.shippingDestinationType()->IsNull());
  EXPECT_EQ(ship.shipToCountry()->Count(), 0);
  EXPECT_EQ(ship.shippingService()->Count(), 0);

  // Every request of both units builds a finite tree with every property set.
  for (const char* prefix : {"TeBayF_", "TeBayFE_"}) {
    for (const ClassInfo* c : Registered(prefix)) {
      // Registered also returns responses, shared types and arrays; the suffix leaves just the
      // requests.
      if (!c->name.ends_with("Request")) continue;
      // Created without an owner, so the unique_ptr is what frees the object and the tree below
      // it.
      std::unique_ptr<TComponent> o(c->Create(nullptr));
      auto& x = static_cast<TXWSDLClass&>(*o);
      for (std::size_t k = 0; k < x.childCount(); ++k) EXPECT_NE(x.child(k), nullptr) << c->name;
      // The extra one is the request itself. A request without properties, such as
      // BaseServiceRequest, has childCount 0 and still counts as one object. Types that contain
      // themselves do so through an array, which starts empty, so the count comes to an end.
      EXPECT_GE(test::CountObjects(x), x.childCount() + 1);
    }
  }
}

TEST(SchemaArrays, NewMakesARegisteredElementThroughItsOwnConstructor) {
  TeBayF_ErrorParameter_Array fa(nullptr);
  EXPECT_EQ(fa.GetElementClassName(), "TeBayF_ErrorParameter");
  // The first element is made just to push the second to index 1, which shows that New appends.
  fa.New();
  TeBayF_ErrorParameter* p = fa.New();
  ASSERT_EQ(fa.Count(), 2);
  EXPECT_EQ(fa.Get(1), p);
  EXPECT_EQ(p->ClassName(), "TeBayF_ErrorParameter");
  EXPECT_TRUE(p->IsNull());

  TeBayFE_ErrorData_Array ed(nullptr);
  EXPECT_EQ(ed.GetElementClassName(), "TeBayFE_ErrorData");
  TeBayFE_ErrorParameter_Array fe(nullptr);
  // Both units have a class called ErrorParameter. The typed pointer and the name check above show
  // that each array makes the element of its own unit.
  TeBayFE_ErrorParameter* q = fe.New();
  EXPECT_EQ(fe.Last(), q);
  EXPECT_TRUE(q->IsNull());
  EXPECT_TRUE(q->_name()->IsNull());
  ASSERT_EQ(q->AttributeNames().size(), 1u);
  // The list gives the property name with its underscore. The name written to XML has none, as the
  // writing test below shows.
  EXPECT_EQ(q->AttributeNames()[0], "_name");
}

// Text without a declaration is kept from its start. In both cases leading line breaks are
// removed, and text made of nothing else comes back empty.
std::string Body(const std::string& doc) {
  // The element text after the declaration, which the writer puts on its own line.
  const auto p = doc.find("?>");
  std::string s = p == std::string::npos ? doc : doc.substr(p + 2);
  while (!s.empty() && (s.front() == '\n' || s.front() == '\r')) s.erase(0, 1);
  return s;
}

TEST(SchemaXml, AttributesAndUnderscoreNamesAreWrittenUnderTheirXmlNames) {
  struct Case {
    const char* what;
    std::unique_ptr<TXWSDLClass> obj;
    const char* expect;
  };
  // Cases own their objects through unique_ptr and cannot be copied, which rules out a braced list
  // of them. Each is moved in on its own instead.
  std::vector<Case> cases;
  {
    // The object's own value becomes the element text, and its child currencyId becomes an
    // attribute on the same tag.
    auto a = std::make_unique<TeBayF_Amount>(nullptr);
    a->SetW3CValue("12.5");
    a->currencyId()->SetW3CValue("USD");
    cases.push_back({"amount", std::move(a), "<a currencyId=\"USD\">12.5</a>"});
  }
  {
    auto p = std::make_unique<TeBayF_ProductId>(nullptr);
    p->SetW3CValue("53039031");
    p->_type()->SetW3CValue("ReferenceID");
    cases.push_back({"product id", std::move(p), "<a type=\"ReferenceID\">53039031</a>"});
  }
  {
    // Here _name is a child element, not an attribute, and still loses its underscore. The
    // properties left unset, such as paramName, leave no empty tags behind.
    auto f = std::make_unique<TeBayF_ItemFilter>(nullptr);
    f->_name()->SetW3CValue("Condition");
    f->value()->New()->SetW3CValue("3000");
    cases.push_back({"item filter", std::move(f),
                     "<a><name>Condition</name><value>3000</value></a>"});
  }
  {
    auto e = std::make_unique<TeBayFE_ErrorParameter>(nullptr);
    e->SetW3CValue("42");
    e->_name()->SetW3CValue("itemId");
    cases.push_back({"error parameter", std::move(e), "<a name=\"itemId\">42</a>"});
  }
  {
    // The keywords are set first but written last. Output follows slot order, in which the
    // inherited paginationInput and sortOrder come before the request's own properties.
    auto r = std::make_unique<TeBayF_FindItemsByKeywordsRequest>(nullptr);
    r->keywords()->SetW3CValue("harry potter");
    r->paginationInput()->entriesPerPage()->SetW3CValue("2");
    // SortOrderType descends from string and is not a code list, so there is no table of values to
    // test the text against.
    r->sortOrder()->SetW3CValue("NoSuchOrder");  // sent as it stands
    cases.push_back({"keywords request", std::move(r),
                     "<a><paginationInput><entriesPerPage>2</entriesPerPage></paginationInput>"
                     "<sortOrder>NoSuchOrder</sortOrder><keywords>harry potter</keywords></a>"});
  }
  {
    auto r = std::make_unique<TeBayFE_CreateDSRSummaryByCategoryRequest>(nullptr);
    r->dateRange()->dateFrom()->SetW3CValue("2011-01-01T00:00:00.000Z");
    r->dateRange()->dateTo()->SetW3CValue("2011-02-01T00:00:00.000Z");
    // An array has no wrapper tag of its own: its two elements become two categoryId tags side by
    // side, in the order they were made.
    r->categoryId()->New()->SetW3CValue("11");
    r->categoryId()->New()->SetW3CValue("12");
    cases.push_back({"DSR by category", std::move(r),
                     "<a><dateRange><dateFrom>2011-01-01T00:00:00.000Z</dateFrom>"
                     "<dateTo>2011-02-01T00:00:00.000Z</dateTo></dateRange>"
                     "<categoryId>11</categoryId><categoryId>12</categoryId></a>"});
  }
  for (const Case& c : cases) {
    // The first argument names the root element, which is why every expected text starts with <a>.
    const std::string text = Body(c.obj->ToUnicodeString("a", true, false));
    // Cuts trailing line breaks. If the text held nothing else, find_last_not_of would give npos,
    // and adding 1 wraps to 0, so the result is an empty string rather than an exception.
    EXPECT_EQ(text.substr(0, text.find_last_not_of("\r\n") + 1), c.expect) << c.what;
  }
}

TEST(SchemaXml, RepliesFillAttributesArraysAndInheritedElements) {
  TeBayF_FindItemsByKeywordsResponse r(nullptr);
  r.FromUnicodeString(
      "<findItemsByKeywordsResponse><ack>Success</ack>"
      "<searchResult count=\"3\"><item><itemId>1</itemId></item><item><itemId>2</itemId></item>"
      "<item><itemId>3</itemId><distance unit=\"km\">4.5</distance></item></searchResult>"
      "<categoryHistogramContainer><categoryHistogram><categoryId>9355</categoryId>"
      "<count>7</count><childCategoryHistogram><categoryId>1</categoryId>"
      "</childCategoryHistogram></categoryHistogram></categoryHistogramContainer>"
      "</findItemsByKeywordsResponse>");
  EXPECT_EQ(r.ack()->GetW3CValue(), "Success");
  // This reads the attribute. The next line counts the item elements actually read; the two agree
  // here because the reply was written that way.
  EXPECT_EQ(r.searchResult()->count()->GetValue(), 3);
  ASSERT_EQ(r.searchResult()->item()->Count(), 3);
  EXPECT_EQ(r.searchResult()->item()->Get(2)->itemId()->GetW3CValue(), "3");
  // The attribute unit in the text is stored in the property _unit, the reverse of what the writer
  // does.
  EXPECT_EQ(r.searchResult()->item()->Get(2)->distance()->_unit()->GetW3CValue(), "km");
  EXPECT_EQ(r.searchResult()->item()->Get(2)->distance()->GetW3CValue(), "4.5");
  ASSERT_EQ(r.categoryHistogramContainer()->categoryHistogram()->Count(), 1);
  // Points into the response, which keeps ownership, so h is valid as long as r is.
  TeBayF_CategoryHistogram* h = r.categoryHistogramContainer()->categoryHistogram()->Get(0);
  EXPECT_EQ(h->categoryId()->GetW3CValue(), "9355");  // inherited from Category
  EXPECT_EQ(h->count()->GetValue(), 7);
  ASSERT_EQ(h->childCategoryHistogram()->Count(), 1);

  // The count attribute alone makes no items.
  TeBayF_SearchResult only(nullptr);
  // Guards against sizing the array from the attribute: count says 3, yet no item element is
  // present.
  only.FromUnicodeString("<searchResult count=\"3\"/>");
  EXPECT_EQ(only.count()->GetValue(), 3);
  EXPECT_EQ(only.item()->Count(), 0);

  TeBayFE_GetDSRSummaryResponse d(nullptr);
  std::string xml = "<getDSRSummaryResponse><ack>Success</ack>";
  // Each summary gets its own type and average, Type1 with 4.1 up to Type3 with 4.3, so that
  // elements read in the wrong order would show.
  for (int i = 1; i <= 3; ++i)
    xml += "<DSRSummary><DSRType>Type" + std::to_string(i) + "</DSRType><DSRAverage>4." +
           std::to_string(i) + "</DSRAverage><totalRatingCount>15</totalRatingCount>"
           "<rating1Count>1</rating1Count><rating2Count>2</rating2Count>"
           "<rating3Count>3</rating3Count><rating4Count>4</rating4Count>"
           "<rating5Count>5</rating5Count></DSRSummary>";
  xml += "<totalTransactionCount>42</totalTransactionCount></getDSRSummaryResponse>";
  d.FromUnicodeString(xml);
  ASSERT_EQ(d.DSRSummary()->Count(), 3);
  for (int i = 0; i < 3; ++i) {
    TeBayFE_DSRSummary* s = d.DSRSummary()->Get(i);
    EXPECT_EQ(s->DSRType()->GetW3CValue(), "Type" + std::to_string(i + 1));
    // Compares the text form, which avoids testing a fraction such as 4.1 for exact equality as a
    // double.
    EXPECT_EQ(s->DSRAverage()->GetW3CValue(), "4." + std::to_string(i + 1));
    EXPECT_EQ(s->totalRatingCount()->GetValue(), 15);
    EXPECT_EQ(s->rating1Count()->GetValue(), 1);
    EXPECT_EQ(s->rating5Count()->GetValue(), 5);
  }
  // This element follows the repeated summaries, so it shows that reading goes on properly after
  // an array.
  EXPECT_EQ(d.totalTransactionCount()->GetValue(), 42);
}

}  // namespace
}  // namespace lumo
