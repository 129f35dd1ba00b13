// Sample Trading classes: class IDs, parents, properties in slot order, attribute lists, and
// the typed accessors landing on the right slots.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "api1/trading/eBayTradingAPI.h"
#include "core/model/uLUMORTTI.h"
#include "core/model/xWSDLProps.h"
#include "platform/Variant.h"
#include "tests/support/SchemaObjects.h"

namespace lumo {
namespace {

// Compares a hand-written table of Trading classes with the real ones, then tests their typed
// accessors and the reading of properties by name. For each row the parameterized test creates the
// class by name and checks its id, parent, properties, attribute names and owned children.
// Properties are numbered with the ancestors' first, so the strings shared between rows also fix
// the slot numbers that the accessor tests rely on. Those tests work on objects of their own and
// share no state with the table.
constexpr const char* kRequestEnvelope =
    "DetailLevel:DetailLevelCodeType_Array,ErrorLanguage:string,MessageID:string,"
    "Version:string,EndUserIP:string,ErrorHandling:ErrorHandlingCodeType,"
    "InvocationID:UUIDType,OutputSelector:string_Array,WarningLevel:WarningLevelCodeType,"
    "BotBlock:BotBlockRequestType";
// Fifteen properties, in slots 0 to 14, so a derived response's first own property, such as Item
// in GetItemResponseType, falls in slot 15.
constexpr const char* kResponseEnvelope =
    "Timestamp:dateTime,Ack:AckCodeType,CorrelationID:string,Errors:ErrorType_Array,"
    "Message:string,Version:string,Build:string,NotificationEventName:string,"
    "DuplicateInvocationDetails:DuplicateInvocationDetailsType,RecipientUserID:string,"
    "EIASToken:string,NotificationSignature:string,HardExpirationWarning:string,"
    "BotBlock:BotBlockResponseType,ExternalUserData:string";
// Nine properties that follow the ten of the request envelope, so ItemID is slot 10 and
// IncludeItemCompatibilityList slot 18. GetItemRequest adds none to its parent, and both rows use
// this string.
constexpr const char* kGetItemRequestOwn =
    "ItemID:ItemIDType,IncludeWatchCount:boolean,IncludeItemSpecifics:boolean,"
    "IncludeTaxTable:boolean,SKU:SKUType,VariationSKU:SKUType,"
    "VariationSpecifics:NameValueListArrayType,TransactionID:string,"
    "IncludeItemCompatibilityList:boolean";
// Shared by CustomSecurityHeaderType and RequesterCredentials, which derives from it without
// adding a property.
constexpr const char* kCredentials =
    "eBayAuthToken:string,HardExpirationWarning:string,Credentials:UserIdPasswordType,"
    "NotificationSignature:string";

// Class names in parent, props and element are written without TeBayT_, while base classes such as
// TXWSDLEnum keep their full name.
struct Sample {
  const char* name;  // without the prefix
  unsigned id;
  const char* parent;
  // A std::string, unlike its neighbours, because many rows join an envelope with their own
  // properties when the table is built.
  std::string props;  // every property, ancestors first: name:class, '@' marks an attribute
  const char* attributes;  // the object's attribute-name list
  // Left empty for a class that is not an array, which makes the test skip the element check.
  const char* element = "";  // arrays: the element class
};

// The rows cover the different kinds of class: simple values, enums, records, requests, responses
// and arrays. An attribute shows up twice, with an @ in props and by its bare name in the
// attribute list, so MeasureType lists _unit and measurementSystem in both. Some property names
// start with an underscore, as _Name in AddressType does, and the table has to spell them that
// way. Order matters within props, because it is the slot order.
const Sample kSamples[] = {
    {"string", 0, "TXWSDLString", "", ""},
    {"float", 2, "TXWSDLFloat", "", ""},
    {"base64Binary", 14, "TXWSDLBase64Binary", "", ""},
    {"positiveInteger", 15, "TXWSDLPositiveInteger", "", ""},
    {"AbstractRequestType", 16, "TXWSDLClass", kRequestEnvelope, ""},
    {"AbstractResponseType", 17, "TXWSDLClass", kResponseEnvelope, ""},
    {"AccountDetailEntryCodeType", 18, "TXWSDLEnum", "", ""},
    {"AckCodeType", 25, "TXWSDLEnum", "", ""},
    {"AddItemRequestType", 30, "AbstractRequestType",
     std::string(kRequestEnvelope) + ",Item:ItemType", ""},
    {"AddItemRequestContainerType", 32, "TXWSDLClass", "Item:ItemType,MessageID:string", ""},
    {"AddItemResponse", 34, "AddItemResponseType",
     std::string(kResponseEnvelope) +
         ",ItemID:ItemIDType,StartTime:dateTime,EndTime:dateTime,Fees:FeesType,"
         "CategoryID:string,Category2ID:string,DiscountReason:DiscountReasonCodeType_Array,"
         "ProductSuggestions:ProductSuggestionsType",
     ""},
    {"AddressType", 65, "TXWSDLClass",
     "_Name:string,Street:string,Street1:string,Street2:string,CityName:string,County:string,"
     "StateOrProvince:string,Country:CountryCodeType,CountryName:string,Phone:string,"
     "PhoneCountryCode:CountryCodeType,PhoneCountryPrefix:string,PhoneAreaOrCityCode:string,"
     "PhoneLocalNumber:string,PostalCode:string,AddressID:string,"
     "AddressOwner:AddressOwnerCodeType,AddressStatus:AddressStatusCodeType,"
     "InternationalName:string,InternationalStateAndCity:string,InternationalStreet:string,"
     "CompanyName:string,AddressRecordType:AddressRecordTypeCodeType,FirstName:string,"
     "LastName:string,Phone2:string,ReferenceID:string,"
     "AddressAttribute:AddressAttributeType_Array",
     ""},
    {"AmountType", 83, "double", "currencyID:CurrencyCodeType@", "currencyID"},
    {"Base64BinaryType", 94, "base64Binary", "contentType:string@", "contentType"},
    {"CustomSecurityHeaderType", 199, "TXWSDLClass", kCredentials, ""},
    {"eBayTaxReferenceValue", 261, "string", "_name:string@", "_name"},
    {"ErrorParameterType", 284, "TXWSDLClass", "Value:string,ParamID:string@", "ParamID"},
    {"ErrorType", 285, "TXWSDLClass",
     "ShortMessage:string,LongMessage:string,ErrorCode:token,UserDisplayHint:boolean,"
     "SeverityCode:SeverityCodeType,ErrorParameters:ErrorParameterType_Array,"
     "ErrorClassification:ErrorClassificationCodeType",
     ""},
    {"GetItemRequestType", 369, "AbstractRequestType",
     std::string(kRequestEnvelope) + "," + kGetItemRequestOwn, ""},
    {"GetItemRequest", 370, "GetItemRequestType",
     std::string(kRequestEnvelope) + "," + kGetItemRequestOwn, ""},
    {"GetItemResponseType", 371, "AbstractResponseType",
     std::string(kResponseEnvelope) + ",Item:ItemType", ""},
    {"GetItemResponse", 372, "GetItemResponseType",
     std::string(kResponseEnvelope) + ",Item:ItemType", ""},
    {"ItemIDType", 514, "string", "", ""},
    {"ListingDurationReferenceType", 538, "int", "_type:ListingTypeCodeType@", "_type"},
    {"MeasureType", 587, "decimal",
     "_unit:token@,measurementSystem:MeasurementSystemCodeType@", "_unit,measurementSystem"},
    {"MembershipDetailsType", 591, "TXWSDLClass", "_Program:MembershipDetailType_Array", ""},
    {"NotificationMessageType", 637, "AbstractResponseType",
     std::string(kResponseEnvelope) + ",MessageBody:string,EIAS:string", ""},
    {"NotificationMessage", 638, "NotificationMessageType",
     std::string(kResponseEnvelope) + ",MessageBody:string,EIAS:string", ""},
    {"ReasonCodeDetailType", 720, "TXWSDLClass",
     "BriefText:string,DetailedText:string,codeID:long@", "codeID"},
    {"RequesterCredentials", 745, "CustomSecurityHeaderType", kCredentials, ""},
    {"StoreCustomCategoryType", 906, "TXWSDLClass",
     "CategoryID:long,_Name:string,Order:int,ChildCategory:StoreCustomCategoryType_Array", ""},
    {"TaxIdentifierType", 926, "TXWSDLClass",
     "_Type:ValueTypeCodeType,ID:string,Attribute:TaxIdentifierAttributeType_Array", ""},
    {"UUIDType", 966, "string", "", ""},
    {"VeROReportItemsRequestType", 1000, "AbstractRequestType",
     std::string(kRequestEnvelope) + ",RightsOwnerID:UserIDType,ReportItems:VeROReportItemsType",
     ""},
    {"VeROReportItemsResponse", 1003, "VeROReportItemsResponseType",
     std::string(kResponseEnvelope) +
         ",VeROReportPacketID:long,VeROReportPacketStatus:VeROReportPacketStatusCodeType",
     ""},
    {"XMLRequesterCredentialsType", 1013, "TXWSDLClass",
     "Username:string,Password:string,eBayAuthToken:string", ""},
    {"DiscountReasonCodeType_Array", 1014, "TXWSDLArray", "", "", "DiscountReasonCodeType"},
    {"string_Array", 1025, "TXWSDLArray", "", "", "string"},
    {"DetailLevelCodeType_Array", 1065, "TXWSDLArray", "", "", "DetailLevelCodeType"},
    {"ErrorType_Array", 1066, "TXWSDLArray", "", "", "ErrorType"},
    {"AmountType_Array", 1150, "TXWSDLArray", "", "", "AmountType"},
    {"ReasonCodeDetailType_Array", 1165, "TXWSDLArray", "", "", "ReasonCodeDetailType"},
    {"EPSResponseType", 19996, "AbstractResponseType",
     std::string(kResponseEnvelope) + ",Picture:EPSPictureURLType", ""},
    {"EPSPictureURLType", 19997, "TXWSDLClass", "URL:string", ""},
    {"EPSRequestType", 19998, "AbstractRequestType",
     std::string(kRequestEnvelope) + ",Picture:EPSPictureFileType", ""},
    {"EPSPictureFileType", 19999, "TXWSDLClass", "FileName:string", ""},
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Sample. It makes a failing case print its name and not the bytes of the struct.
void PrintTo(const Sample& s, std::ostream* os) { *os << s.name; }

class TradingSample : public ::testing::TestWithParam<Sample> {};

TEST_P(TradingSample, HasItsIdParentPropertiesAndAttributes) {
  const Sample& s = GetParam();
  const std::string name = std::string("TeBayT_") + s.name;
  std::unique_ptr<TXWSDLClass> made;
  // A fatal assertion inside the helper returns only from the helper. The wrapper ends this test
  // as well, so that made is not dereferenced below after a failed check.
  ASSERT_NO_FATAL_FAILURE(test::ExpectSampleClass(name, s.id, s.parent, s.props, s.attributes,
                                                  test::DropPrefix("TeBayT_"), made));
  TXWSDLClass* obj = made.get();
  EXPECT_TRUE(obj->IsNull());
  {
    TLUMORTTIScope r(*obj);
    // Both numbers include inherited properties: for GetItemRequest they are 10 + 9 = 19.
    EXPECT_EQ(r->PropCnt, static_cast<int>(obj->childCount()));
  }

  // One child per property, of its declared class, owned by the object.
  ASSERT_NO_FATAL_FAILURE(test::ExpectChildrenOwned(*obj));
  // With the children already checked, equal counts mean that a new object owns nothing besides
  // them.
  EXPECT_EQ(obj->ComponentCount(), static_cast<int>(obj->childCount()));

  // Tests the first character, which is the terminating NUL when no element class is given.
  if (*s.element) test::ExpectEmptyArrayOf(*obj, std::string("TeBayT_") + s.element);
}

// The sample name becomes part of the test name, so it has to be unique in the table and consist
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Classes, TradingSample, ::testing::ValuesIn(kSamples),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TradingAccessors, LandOnTheSlotsOfTheirProperties) {
  TeBayT_GetItemRequest req(nullptr);
  // Slots 0 and 9 are the first and last of the ten envelope properties, 10 and 18 the first and
  // last of the nine that GetItem adds. A property inserted in either group moves the later ones.
  EXPECT_EQ(req.DetailLevel(), req.child(0));
  EXPECT_EQ(req.BotBlock(), req.child(9));
  EXPECT_EQ(req.ItemID(), req.child(10));
  EXPECT_EQ(req.IncludeItemCompatibilityList(), req.child(18));
  EXPECT_EQ(req.ItemID()->ClassName(), "TeBayT_ItemIDType");

  TeBayT_AddressType addr(nullptr);
  EXPECT_EQ(addr._Name(), addr.child(0));
  TeBayT_MeasureType m(nullptr);
  EXPECT_EQ(m._unit(), m.child(0));
  EXPECT_EQ(m.measurementSystem(), m.child(1));
  TeBayT_TransactionType t(nullptr);
  EXPECT_EQ(t._Program()->ClassName(), "TeBayT_TransactionProgramType");

  // A setter points the property elsewhere; the former child stays owned and alive.
  TeBayT_ErrorType err(nullptr);
  TeBayT_string* former = err.ShortMessage();
  // Created with err as its owner, so the replacement is destroyed together with err, as is the
  // former child. The setter itself moves no ownership.
  auto* other = new TeBayT_string(&err);
  err.ShortMessage(other);
  EXPECT_EQ(err.ShortMessage(), other);
  EXPECT_EQ(former->Owner(), &err);
  err.ShortMessage(nullptr);
  EXPECT_EQ(err.ShortMessage(), nullptr);
  // A property that points to nothing counts as empty, so the object can still be asked whether it
  // is null.
  EXPECT_TRUE(err.IsNull());
  err.Clear();
  EXPECT_EQ(err.ShortMessage(), nullptr);  // Clear makes no new child
}

TEST(TradingAccessors, AttributeChildrenDoNotMakeAValueNonNull) {
  TeBayT_AmountType amount(nullptr);
  amount.currencyID()->SetW3CValue("USD");
  // An amount with a currency but no number still counts as null; only its own value decides.
  EXPECT_TRUE(amount.IsNull());
  amount.SetValue(9.99);
  EXPECT_FALSE(amount.IsNull());
  EXPECT_DOUBLE_EQ(amount.GetValue(), 9.99);

  TeBayT_ErrorParameterType p(nullptr);
  p.ParamID()->SetW3CValue("0");
  EXPECT_TRUE(p.IsNull());
  // In a record it is a filled element that ends the null state: ParamID is an attribute and did
  // not, Value is an element and does.
  p.Value()->SetW3CValue("Item");
  EXPECT_FALSE(p.IsNull());
  p.Clear();
  EXPECT_TRUE(p.IsNull());
  // Clear empties attributes too, although they have no part in IsNull.
  EXPECT_TRUE(p.ParamID()->IsNull());
  // The name is matched without regard to case: paramid finds ParamID.
  EXPECT_TRUE(p.PropertyIsAttribute("paramid"));
  EXPECT_FALSE(p.PropertyIsAttribute("Value"));
}

// The cache entry reads a property by its name through the generic reader: the child object.
TEST(TradingAccessors, CacheEntriesReadPropertiesAsVariants) {
  TeBayT_AmountType amount(nullptr);
  amount.SetValue(9.99);
  amount.currencyID()->SetW3CValue("USD");
  {
    TLUMORTTIScope r(amount);
    const int currency = TLUMORTTICache::ByName(r.info(), "currencyID");
    // currencyID is the only property of the amount class, so its index is 0, and index 1 further
    // down is already past the end.
    ASSERT_EQ(currency, 0);
    const TVariant v = TLUMORTTICache::AsVariant(r.info(), currency, &amount);
    ASSERT_EQ(v.Kind(), TVarKind::Object);
    EXPECT_EQ(v.AsObject().As<TXWSDLClass>(), amount.currencyID());
    // Without an object to read from, the result is a null variant and not an exception; an index
    // out of range does throw.
    EXPECT_TRUE(TLUMORTTICache::AsVariant(r.info(), currency, nullptr).IsNull());
    EXPECT_THROW(TLUMORTTICache::AsVariant(r.info(), 1, &amount), EListError);
  }
  // On a value object the name Value gives the content in its own type, a double for the amount
  // and a string for the currency code, and not a child object.
  EXPECT_EQ(XWSDLAsVariant(&amount, "Value"), TVariant(9.99));
  EXPECT_EQ(XWSDLAsVariant(amount.currencyID(), "Value"), TVariant("USD"));

  // A record's property named Value is its child element, not a value's text.
  TeBayT_ErrorParameterType p(nullptr);
  TLUMORTTIScope r(p);
  const int value = TLUMORTTICache::ByName(r.info(), "Value");
  // A negative index would mean that the name was not found, so the test stops before using it to
  // read.
  ASSERT_GE(value, 0);
  EXPECT_EQ(TLUMORTTICache::AsVariant(r.info(), value, &p).AsObject().As<TXWSDLClass>(), p.Value());
}

}  // namespace
}  // namespace lumo
