// The Shopping schema model: what the library registers when it loads, sample classes with
// their IDs, parents, properties and attribute lists, and the arrays of every class.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "api1/services/eBayShoppingAPI.h"
#include "core/model/uLUMORTTI.h"
#include "tests/support/SchemaObjects.h"

namespace lumo {
namespace {

// Serves both as the filter for registered classes and as the text removed from their names, so
// the tables below can use short names.
constexpr std::string_view kPrefix = "TeBayS_";

// Handed to the sample check so that class names are compared in the short form used in the
// tables.
const test::ShortName Strip = test::DropPrefix(std::string(kPrefix));

// The arrays some property has as its type, in the order the load registers them.
const std::vector<std::string> kRegisteredArrays = {
    "string", "anyURI", "ErrorType", "AverageRatingDetailsType", "BuyerPaymentMethodCodeType",
    "BuyingGuideType", "ProductIDType", "CatalogProductType", "CategoryType",
    "HistogramEntryType", "ErrorParameterType", "FeedbackDetailType", "FeedbackPeriodType",
    "SimpleItemType", "InternationalShippingServiceOptionType", "ItemCompatibilityType",
    "NameValueListType", "VariationSpecificPictureSetType", "PicturesType",
    "ShippingServiceOptionType", "SiteCodeType", "TaxJurisdictionType", "VariationType"};

TEST(ShoppingRegistration, LoadRegistersTheNamedClassesByIdThenTheUsedArrays) {
  // Nothing in this process has called the registration: the library did it when it loaded.
  const auto reg = test::Registered(kPrefix);
  // 146 is 123 named classes plus 23 arrays. It is an assertion because the fixed indexes below
  // would run past the end of a shorter list.
  ASSERT_EQ(reg.size(), 146u);
  for (std::size_t i = 0; i < 123; ++i) {
    // Named classes take the even IDs in order: index 16 gives 4032 and the last index, 122, gives
    // 4244. The odd numbers are left for arrays.
    EXPECT_EQ(reg[i]->id, 4000 + 2 * i) << reg[i]->name;
    EXPECT_NE(reg[i]->kind, SchemaKind::Array) << reg[i]->name;
  }
  EXPECT_EQ(Strip(reg[0]->name), "string");
  // Indexes 0 to 15 are the built-in types, with IDs 4000 to 4030; the schema's own types start at
  // index 16.
  EXPECT_EQ(Strip(reg[15]->name), "positiveInteger");
  EXPECT_EQ(Strip(reg[16]->name), "AbstractRequestType");
  EXPECT_EQ(Strip(reg[122]->name), "VATDetailsType");
  for (std::size_t i = 0; i < kRegisteredArrays.size(); ++i) {
    // Arrays follow directly after the 123 named classes, so array i is entry 123 + i.
    const ClassInfo* a = reg[123 + i];
    EXPECT_EQ(a->kind, SchemaKind::Array);
    EXPECT_EQ(Strip(a->name), kRegisteredArrays[i] + "_Array");
    // An array's ID is its element's plus one: string is 4000 and string_Array 4001, VariationType
    // is 4242 and its array 4243.
    EXPECT_EQ(a->id, a->element->id + 1);
  }
  // The registered arrays are exactly those a property has as its type.
  std::set<const ClassInfo*> typed;
  // Only own properties are walked. Inherited ones are still covered, because the ancestor that
  // declares them is itself among the 123 classes.
  for (std::size_t i = 0; i < 123; ++i)
    for (const PropInfo& p : reg[i]->own)
      if (p.cls->kind == SchemaKind::Array) typed.insert(p.cls);
  // Comparing sets catches both a registered array that no property uses and a used one that was
  // not registered. An array shared by several properties counts once.
  EXPECT_EQ(typed, std::set<const ClassInfo*>(reg.begin() + 123, reg.end()));
  // Ties the registered order to the library's table: both start with the same class object, not
  // just an equal name.
  EXPECT_EQ(reg.data()[0], ShoppingSchemaClasses[0]);
  EXPECT_EQ(std::size(ShoppingSchemaClasses), 146u);
}

TEST(ShoppingRegistration, UnusedArraysAndEnumeratorsAreNotFoundByName) {
  // These names stay out of the registry because no property has such an array as its type, and
  // enumerators are not registered at all.
  for (const char* n : {"TeBayS_double_Array", "TeBayS_VATDetailsType_Array",
                        "TeBayS_ShippingTypeCodeType_Array", "TeBayS_AckCodeType_Array",
                        "TeBayS_string_Enumerator", "TeBayS_ErrorType_Enumerator"})
    EXPECT_EQ(GetClass(n), nullptr) << n;
  // The two lookups differ on an unknown name: GetClass returns null, FindClass throws.
  EXPECT_THROW(FindClass("TeBayS_ShippingTypeCodeType_Array"), Exception);
  // They exist all the same, with their IDs, and are made directly.
  TeBayS_ShippingTypeCodeType_Array unused(nullptr);
  // The ID follows the same rule although the class is not registered: its element class has 4214.
  EXPECT_EQ(unused.getRTTIID(), 4215);
  EXPECT_EQ(unused.GetElementClassName(), "TeBayS_ShippingTypeCodeType");
  unused.New()->set_Freight();
  EXPECT_EQ(unused.Get(0)->GetW3CValue(), "Freight");
  TeBayS_VATDetailsType_Array last(nullptr);
  // 4245 is the highest ID of the model, one above VATDetailsType, the last named class.
  EXPECT_EQ(last.getRTTIID(), 4245);
  EXPECT_EQ(last.GetElementClassName(), "TeBayS_VATDetailsType");
}

// Totals over the whole registry, so adding or losing a property, enum value or class shows here
// even when no sample row covers it.
TEST(ShoppingRegistration, KindsPropertiesAndAttributesHaveTheirCounts) {
  std::map<SchemaKind, int> kinds;
  int values = 0, open = 0, props = 0, declaring = 0, attributed = 0;
  for (const ClassInfo* c : test::Registered(kPrefix)) {
    ++kinds[c->kind];
    if (c->kind == SchemaKind::Enum) {
      values += static_cast<int>(c->values.size());
      // An open enum accepts texts its value list lacks. The expected 27 equals the number of
      // enums, so every one of them is open.
      open += c->open ? 1 : 0;
    }
    // Counts what a class declares itself. GeteBayTimeRequestType adds nothing, since its only
    // property, MessageID, comes from AbstractRequestType.
    props += static_cast<int>(c->own.size());
    declaring += c->own.empty() ? 0 : 1;
    // The flag is set anew for each class, so a class counts once however many attributes it
    // declares.
    bool attr = false;
    for (const PropInfo& p : c->own) attr |= p.attribute;
    attributed += attr ? 1 : 0;
  }
  EXPECT_EQ(kinds[SchemaKind::Builtin], 16);
  EXPECT_EQ(kinds[SchemaKind::Simple], 4);
  EXPECT_EQ(kinds[SchemaKind::Enum], 27);
  // 2 bases, 42 records and the 16 request and response types; the 16 element classes.
  EXPECT_EQ(kinds[SchemaKind::Record], 60);
  EXPECT_EQ(kinds[SchemaKind::Element], 16);
  // The six kinds add up to the 146 registered classes: 16 + 4 + 27 + 60 + 16 + 23. The first five
  // alone give the 123 named ones.
  EXPECT_EQ(kinds[SchemaKind::Array], 23);
  EXPECT_EQ(values, 594);
  EXPECT_EQ(open, 27);
  EXPECT_EQ(props, 391);
  EXPECT_EQ(declaring, 61);
  EXPECT_EQ(attributed, 4);  // AmountType, DistanceType, ErrorParameterType, ProductIDType
}

// These six properties fill slots 0 to 5 of each response, so a response type's own first property
// is slot 6.
constexpr const char* kResponseBase =
    "Timestamp:dateTime,Ack:AckCodeType,Errors:ErrorType_Array,Build:string,Version:string,"
    "CorrelationID:string";

// props is a std::string because some rows join kResponseBase with their own properties at run
// time; the other texts are plain literals.
struct Sample {
  const char* name;  // without the prefix
  unsigned id;
  const char* parent;
  std::string props;       // every property, ancestors first: name:class, '@' marks an attribute
  const char* attributes;  // the object's attribute-name list
  const char* element = "";  // arrays: the element class
};

// An element class repeats its type's property list and takes the next even ID:
// FindProductsRequestType is 4094 and FindProductsRequest 4096. The table must stand before the
// suite instantiation that reads it.
const Sample kSamples[] = {
    {"string", 4000, "TXWSDLString", "", ""},
    {"integer", 4008, "TXWSDLInteger", "", ""},
    {"duration", 4022, "TXWSDLDuration", "", ""},
    {"positiveInteger", 4030, "TXWSDLPositiveInteger", "", ""},
    {"AbstractRequestType", 4032, "TXWSDLClass", "MessageID:string", ""},
    {"AbstractResponseType", 4034, "TXWSDLClass", kResponseBase, ""},
    {"AckCodeType", 4036, "TXWSDLEnum", "", ""},
    {"AmountType", 4040, "double", "currencyID:CurrencyCodeType@", "currencyID"},
    {"CategoryArrayType", 4054, "TXWSDLClass", "Category:CategoryType_Array", ""},
    {"DistanceType", 4070, "double", "_unit:string@", "_unit"},
    {"ErrorParameterType", 4076, "TXWSDLClass", "Value:string,ParamID:string@", "ParamID"},
    {"ErrorType", 4078, "TXWSDLClass",
     "ShortMessage:string,LongMessage:string,ErrorCode:token,UserDisplayHint:boolean,"
     "SeverityCode:SeverityCodeType,ErrorParameters:ErrorParameterType_Array,"
     "ErrorClassification:ErrorClassificationCodeType",
     ""},
    {"ExternalProductIDType", 4082, "TXWSDLClass",
     "Value:string,ReturnSearchResultOnDuplicates:boolean,_Type:ExternalProductCodeType,"
     "AlternateValue:string_Array",
     ""},
    {"FindProductsRequestType", 4094, "AbstractRequestType",
     "MessageID:string,IncludeSelector:string,AvailableItemsOnly:boolean,"
     "DomainName:string_Array,ProductID:ProductIDType,QueryKeywords:string,"
     "ProductSort:ProductSortCodeType,SortOrder:SortOrderCodeType,MaxEntries:int,"
     "PageNumber:int,CategoryID:string,HideDuplicateItems:boolean",
     ""},
    {"FindProductsRequest", 4096, "FindProductsRequestType",
     "MessageID:string,IncludeSelector:string,AvailableItemsOnly:boolean,"
     "DomainName:string_Array,ProductID:ProductIDType,QueryKeywords:string,"
     "ProductSort:ProductSortCodeType,SortOrder:SortOrderCodeType,MaxEntries:int,"
     "PageNumber:int,CategoryID:string,HideDuplicateItems:boolean",
     ""},
    {"GeteBayTimeRequestType", 4110, "AbstractRequestType", "MessageID:string", ""},
    {"GeteBayTimeRequest", 4112, "GeteBayTimeRequestType", "MessageID:string", ""},
    {"GeteBayTimeResponse", 4116, "GeteBayTimeResponseType", kResponseBase, ""},
    {"GetItemStatusRequestType", 4118, "AbstractRequestType",
     "MessageID:string,ItemID:string_Array", ""},
    {"GetItemStatusResponse", 4124, "GetItemStatusResponseType",
     std::string(kResponseBase) + ",Item:SimpleItemType_Array", ""},
    {"GetShippingCostsRequest", 4136, "GetShippingCostsRequestType",
     "MessageID:string,ItemID:string,QuantitySold:int,DestinationPostalCode:string,"
     "DestinationCountryCode:CountryCodeType,IncludeDetails:boolean",
     ""},
    {"GetSingleItemResponse", 4148, "GetSingleItemResponseType",
     std::string(kResponseBase) + ",Item:SimpleItemType", ""},
    {"GetUserProfileResponseType", 4154, "AbstractResponseType",
     std::string(kResponseBase) +
         ",User:SimpleUserType,FeedbackHistory:FeedbackHistoryType,"
         "FeedbackDetails:FeedbackDetailType_Array",
     ""},
    {"HistogramEntryType", 4158, "TXWSDLClass", "_Name:string,Count:int", ""},
    {"NameValueListType", 4176, "TXWSDLClass", "_Name:string,Value:string_Array", ""},
    {"ProductIDType", 4186, "string", "_type:ProductIDCodeType@", "_type"},
    {"QuantityInfo", 4194, "TXWSDLClass", "MinimumRemnantSet:int", ""},
    {"ShippingCostSummaryType", 4208, "TXWSDLClass",
     "ShippingServiceName:string,ShippingServiceCost:AmountType,InsuranceCost:AmountType,"
     "ShippingType:ShippingTypeCodeType,LocalPickup:boolean,"
     "InsuranceOption:InsuranceOptionCodeType,ListedShippingServiceCost:AmountType,"
     "ImportCharge:AmountType,LogisticPlanType:string",
     ""},
    {"SimpleUserType", 4218, "TXWSDLClass",
     "UserID:string,FeedbackPrivate:boolean,FeedbackRatingStar:FeedbackRatingStarCodeType,"
     "FeedbackScore:int,UserAnonymized:boolean,NewUser:boolean,RegistrationDate:dateTime,"
     "RegistrationSite:SiteCodeType,Status:UserStatusCodeType,"
     "SellerBusinessType:SellerBusinessCodeType,StoreURL:anyURI,StoreName:string,"
     "SellerItemsURL:anyURI,AboutMeURL:anyURI,MyWorldURL:anyURI,MyWorldSmallImage:anyURI,"
     "MyWorldLargeImage:anyURI,ReviewsAndGuidesURL:anyURI,FeedbackDetailsURL:anyURI,"
     "PositiveFeedbackPercent:float,SellerLevel:SellerLevelCodeType,TopRatedSeller:boolean",
     ""},
    {"UserIDType", 4234, "string", "", ""},
    {"UserStatusCodeType", 4236, "TXWSDLEnum", "", ""},
    {"VariationsType", 4240, "TXWSDLClass",
     "Variation:VariationType_Array,Pictures:PicturesType_Array,"
     "VariationSpecificsSet:NameValueListArrayType",
     ""},
    {"VariationType", 4242, "TXWSDLClass",
     "SKU:string,StartPrice:AmountType,Quantity:int,VariationSpecifics:NameValueListArrayType,"
     "QuantitySold:int,SellingStatus:SellingStatusType,DiscountPriceInfo:DiscountPriceInfoType,"
     "ProductID:ProductIDType",
     ""},
    {"VATDetailsType", 4244, "TXWSDLClass",
     "BusinessSeller:boolean,RestrictedToBusiness:boolean,VATPercent:float,VATSite:string,"
     "VATID:string",
     ""},
    {"string_Array", 4001, "TXWSDLArray", "", "", "string"},
    {"anyURI_Array", 4025, "TXWSDLArray", "", "", "anyURI"},
    {"ErrorType_Array", 4079, "TXWSDLArray", "", "", "ErrorType"},
    {"BuyerPaymentMethodCodeType_Array", 4047, "TXWSDLArray", "", "", "BuyerPaymentMethodCodeType"},
    {"SiteCodeType_Array", 4221, "TXWSDLArray", "", "", "SiteCodeType"},
    {"VariationType_Array", 4243, "TXWSDLArray", "", "", "VariationType"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Sample. Without it a failure would print the struct's raw bytes.
void PrintTo(const Sample& s, std::ostream* os) { *os << s.name; }

class ShoppingSample : public ::testing::TestWithParam<Sample> {};

// The shared helper makes the object from its registered name and compares the row; what follows
// checks the object itself.
TEST_P(ShoppingSample, HasItsIdParentPropertiesAndAttributes) {
  const Sample& s = GetParam();
  const std::string name = std::string(kPrefix) + s.name;
  // Filled by the helper. A fatal failure inside a helper ends only the helper, so the wrapper
  // below stops the test before an unset pointer is used.
  std::unique_ptr<TXWSDLClass> obj;
  ASSERT_NO_FATAL_FAILURE(
      test::ExpectSampleClass(name, s.id, s.parent, s.props, s.attributes, Strip, obj));
  // A newly made object counts as null until a value is set, and this is checked before the
  // children are looked at.
  EXPECT_TRUE(obj->IsNull());
  {
    // The inner block ends the scope object's life before the later checks. Its property count
    // must include inherited properties, as each of them has a child too.
    TLUMORTTIScope r(*obj);
    EXPECT_EQ(r->PropCnt, static_cast<int>(obj->childCount()));
  }

  ASSERT_NO_FATAL_FAILURE(test::ExpectChildrenOwned(*obj));
  // Rows for other classes leave element empty and skip this check.
  if (*s.element) test::ExpectEmptyArrayOf(*obj, std::string(kPrefix) + s.element);
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique, so
// sample names must keep to that and no class may appear twice.
INSTANTIATE_TEST_SUITE_P(Classes, ShoppingSample, ::testing::ValuesIn(kSamples),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShoppingClasses, TheItemRecordHasItsEightyTwoPropertiesInOrder) {
  const ClassInfo& item = TeBayS_SimpleItemType::Meta;
  // 4216 is 4000 + 2 * 108, so the item record is named class 108 and its array takes 4217.
  EXPECT_EQ(item.id, 4216);
  // Asserted first, because the positions below go up to 81, the last valid index.
  ASSERT_EQ(item.own.size(), 82u);
  // Accessors depend on position, so these points pin the order: a property added in the middle
  // would shift every later one and break the entries after it.
  const std::pair<std::size_t, std::string_view> at[] = {
      {0, "BestOfferEnabled"},   {11, "PaymentMethods"},  {18, "Seller"},
      {27, "Site"},              {28, "TimeLeft"},         {44, "Storefront"},
      {45, "DistanceFromBuyer"}, {50, "MinimumToBid"},     {54, "PaymentAllowedSite"},
      {66, "VhrUrl"},            {77, "eBayNowEligible"},  {78, "eBayNowAvailable"},
      {81, "EligibleForPickupDropOff"}};
  for (const auto& [k, name] : at) EXPECT_EQ(item.own[k].name, name) << k;
  EXPECT_EQ(item.own[11].cls, &TeBayS_BuyerPaymentMethodCodeType_Array::Meta);
  EXPECT_EQ(item.own[54].cls, &TeBayS_SiteCodeType_Array::Meta);
  EXPECT_EQ(item.own[28].cls, &TeBayS_duration::Meta);

  // Typed accessors land on the slots of their properties, inherited ones first.
  TeBayS_SimpleItemType o(nullptr);
  // The item record inherits no properties, so its own index and its slot are the same number, as
  // with eBayNowEligible at 77.
  EXPECT_EQ(o.BestOfferEnabled(), o.child(0));
  EXPECT_EQ(o.eBayNowEligible(), o.child(77));
  TeBayS_GetSingleItemResponse r(nullptr);
  EXPECT_EQ(r.Timestamp(), r.child(0));
  // Here the index shifts: Item is the first property the response type declares, yet it sits
  // behind the six of the base, at slot 6.
  EXPECT_EQ(r.Item(), r.child(6));
  TeBayS_AddressType a(nullptr);
  EXPECT_EQ(a._Name(), a.child(0));
  EXPECT_EQ(a.LastName(), a.child(23));
}

TEST(ShoppingClasses, ElementNamesOfSeveralShapesKeepTheirOwnClasses) {
  struct Shape {
    const ClassInfo* cls;
    const char* prop;
    const ClassInfo* type;
  };
  // Rows come in pairs that share a property name but not a type, such as ItemID, a list for
  // GetMultipleItems and a single string for GetSingleItem. Looking a type up by property name
  // alone would therefore go wrong.
  const Shape shapes[] = {
      {&TeBayS_ShippingServiceOptionType::Meta, "ShippingServiceName", &TeBayS_token::Meta},
      {&TeBayS_ShippingCostSummaryType::Meta, "ShippingServiceName", &TeBayS_string::Meta},
      {&TeBayS_CatalogProductType::Meta, "ProductID", &TeBayS_ProductIDType_Array::Meta},
      {&TeBayS_VariationType::Meta, "ProductID", &TeBayS_ProductIDType::Meta},
      {&TeBayS_GetItemStatusResponseType::Meta, "Item", &TeBayS_SimpleItemType_Array::Meta},
      {&TeBayS_GetSingleItemResponseType::Meta, "Item", &TeBayS_SimpleItemType::Meta},
      {&TeBayS_GetMultipleItemsRequestType::Meta, "ItemID", &TeBayS_string_Array::Meta},
      {&TeBayS_GetSingleItemRequestType::Meta, "ItemID", &TeBayS_string::Meta},
      {&TeBayS_FindProductsRequestType::Meta, "DomainName", &TeBayS_string_Array::Meta},
      {&TeBayS_CatalogProductType::Meta, "DomainName", &TeBayS_string::Meta},
      {&TeBayS_FeedbackPeriodType::Meta, "Count", &TeBayS_long::Meta},
      {&TeBayS_HistogramEntryType::Meta, "Count", &TeBayS_int::Meta},
  };
  for (const Shape& s : shapes) {
    const PropInfo* found = nullptr;
    // Only declared properties are searched, so a row must name the type that declares the
    // property and not the element class derived from it.
    for (const PropInfo& p : s.cls->own)
      if (p.name == s.prop) found = &p;
    // Stops before the null pointer would be dereferenced on the next line.
    ASSERT_NE(found, nullptr) << s.cls->name << "." << s.prop;
    EXPECT_EQ(found->cls, s.type) << s.cls->name << "." << s.prop;
  }
}

TEST(ShoppingClasses, ArraysAreTypedOverTheirElementClass) {
  TeBayS_ErrorType_Array errors(nullptr);
  EXPECT_EQ(errors.getRTTIID(), 4079);
  TeBayS_ErrorType* e = errors.New();
  // An element made by New() has no owner set; it is held by the array itself.
  EXPECT_EQ(e->Owner(), nullptr);
  e->ErrorCode()->SetW3CValue("10");
  // The index is 1 + 5 = 6, past the end, yet the element lands at position 1 and no gap is left.
  // The array takes ownership through the unique_ptr.
  errors.Insert(errors.Count() + 5, std::make_unique<TeBayS_ErrorType>(nullptr));  // appended
  ASSERT_EQ(errors.Count(), 2);
  EXPECT_EQ(errors.Get(0), e);
  EXPECT_EQ(errors.Last(), errors.Get(1));
  // Put replaces the element at position 1 and leaves the count at 2, so pointers to the earlier
  // element should not be kept.
  errors.Put(1, std::make_unique<TeBayS_ErrorType>(nullptr));
  errors.Get(1)->ShortMessage()->SetW3CValue("replaced");
  int seen = 0;
  // The enumerator starts before the first element, so MoveNext() has to succeed once before
  // GetCurrent() is used. It also advances, which is why the loop has no step of its own.
  for (auto it = errors.GetEnumerator(); it.MoveNext();) {
    TeBayS_ErrorType* cur = it.GetCurrent();
    EXPECT_EQ(cur, errors.Get(seen++));
  }
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(errors.Get(1)->ShortMessage()->GetW3CValue(), "replaced");
  // Reading is stricter than inserting: with two elements, index 2 throws, while Insert accepted
  // an index past the end.
  EXPECT_THROW(errors.Get(2), Exception);

  TeBayS_string_Array empty(nullptr);
  // On an empty array the first MoveNext() returns false, so a loop body never runs, whereas
  // Last() has nothing to return and throws.
  EXPECT_FALSE(empty.GetEnumerator().MoveNext());
  EXPECT_THROW(empty.Last(), Exception);
}

}  // namespace
}  // namespace lumo
