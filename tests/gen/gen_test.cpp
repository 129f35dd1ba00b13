// Classes generated from tests/gen/sample.schema (arrays listed after the named classes) and
// tests/gen/paired.schema (each named class paired with its array at ID + 1).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gen/paired/PairedSchema.h"
#include "gen/sample/SampleSchema.h"

namespace lumo {
namespace {

// An expected property of a class. The class is compared by address, so a class of the same name
// from another unit would not pass.
struct Prop {
  std::string_view name;
  const ClassInfo* cls;
  bool attribute;
};

// The expected description of one generated class, compared field by field with its Meta.
struct ClassCase {
  const ClassInfo* info;
  std::uint16_t id;
  SchemaKind kind;
  const TMetaClass* parent;
  // The number of inherited properties, which is also the slot of the first own one.
  // AbstractRequestType has 3 properties, so AddItemRequestType starts at 3; it adds Item, so
  // AddItemRequest starts at 4.
  std::uint16_t firstSlot;
  // Own properties only, in slot order. Inherited ones are covered by firstSlot and the parent.
  std::vector<Prop> own;
  // Set for arrays and null for the other kinds.
  const ClassInfo* element;
};

TEST(GeneratedTables, ClassesCarryTheirDescription) {
  // The rows cover both numbering schemes. In the sample schema named classes take consecutive
  // IDs, 19000 to 19043, and arrays start at 19044. In the paired schema an array follows its
  // class directly: string is 19500 and string_Array 19501. Among the sample rows,
  // DetailedItemType starts at slot 17 and adds two properties, which gives the 19 children
  // counted in the construction test.
  const ClassCase cases[] = {
      {&TeBaySmp_string::Meta, 19000, SchemaKind::Builtin, &TXWSDLString::Meta, 0, {}, nullptr},
      {&TeBaySmp_base64Binary::Meta, 19007, SchemaKind::Builtin, &TXWSDLBase64Binary::Meta, 0, {},
       nullptr},
      {&TeBaySmp_AbstractRequestType::Meta, 19008, SchemaKind::Record, &TXWSDLClass::Meta, 0,
       {{"DetailLevel", &TeBaySmp_DetailLevelCodeType_Array::Meta, false},
        {"MessageID", &TeBaySmp_string::Meta, false},
        {"OutputSelector", &TeBaySmp_string_Array::Meta, false}},
       nullptr},
      {&TeBaySmp_AmountType::Meta, 19017, SchemaKind::Simple, &TeBaySmp_double::Meta, 0,
       {{"currencyID", &TeBaySmp_CurrencyCodeType::Meta, true}}, nullptr},
      {&TeBaySmp_RefundLineType::Meta, 19040, SchemaKind::Simple, &TeBaySmp_AmountType::Meta, 1,
       {{"_type", &TeBaySmp_string::Meta, true}}, nullptr},
      {&TeBaySmp_MeasureType::Meta, 19037, SchemaKind::Simple, &TeBaySmp_decimal::Meta, 0,
       {{"_unit", &TeBaySmp_token::Meta, true},
        {"measurementSystem", &TeBaySmp_MeasurementSystemCodeType::Meta, true}},
       nullptr},
      {&TeBaySmp_Base64BinaryType::Meta, 19018, SchemaKind::Simple, &TeBaySmp_base64Binary::Meta,
       0, {{"contentType", &TeBaySmp_string::Meta, true}}, nullptr},
      {&TeBaySmp_eBayTaxReferenceValue::Meta, 19027, SchemaKind::Simple, &TeBaySmp_string::Meta,
       0, {{"_name", &TeBaySmp_string::Meta, true}}, nullptr},
      {&TeBaySmp_ErrorParameterType::Meta, 19028, SchemaKind::Record, &TXWSDLClass::Meta, 0,
       {{"Value", &TeBaySmp_string::Meta, false}, {"ParamID", &TeBaySmp_string::Meta, true}},
       nullptr},
      {&TeBaySmp_UserType::Meta, 19043, SchemaKind::Record, &TXWSDLClass::Meta, 0,
       {{"UserID", &TeBaySmp_string::Meta, false},
        {"_type", &TeBaySmp_string::Meta, true},
        {"Email", &TeBaySmp_string::Meta, false}},
       nullptr},
      {&TeBaySmp_DetailedItemType::Meta, 19025, SchemaKind::Record, &TeBaySmp_ItemType::Meta, 17,
       {{"Notes", &TeBaySmp_string::Meta, false},
        {"Address", &TeBaySmp_AddressType::Meta, false}},
       nullptr},
      {&TeBaySmp_CategoryType::Meta, 19019, SchemaKind::Record, &TXWSDLClass::Meta, 0,
       {{"CategoryID", &TeBaySmp_string::Meta, false},
        {"CategoryName", &TeBaySmp_string::Meta, false},
        {"ChildCategory", &TeBaySmp_CategoryType_Array::Meta, false}},
       nullptr},
      // A call whose response IDs step over a container class.
      {&TeBaySmp_AddItemRequestType::Meta, 19011, SchemaKind::Record,
       &TeBaySmp_AbstractRequestType::Meta, 3, {{"Item", &TeBaySmp_ItemType::Meta, false}},
       nullptr},
      {&TeBaySmp_AddItemRequest::Meta, 19012, SchemaKind::Element,
       &TeBaySmp_AddItemRequestType::Meta, 4, {}, nullptr},
      {&TeBaySmp_AddItemResponseType::Meta, 19014, SchemaKind::Record,
       &TeBaySmp_AbstractResponseType::Meta, 4,
       {{"ItemID", &TeBaySmp_ItemIDType::Meta, false},
        {"Fees", &TeBaySmp_FeeType_Array::Meta, false}},
       nullptr},
      {&TeBaySmp_AddItemResponse::Meta, 19015, SchemaKind::Element,
       &TeBaySmp_AddItemResponseType::Meta, 6, {}, nullptr},
      {&TeBaySmp_NotificationMessage::Meta, 19039, SchemaKind::Element,
       &TeBaySmp_NotificationMessageType::Meta, 5, {}, nullptr},
      {&TeBaySmp_RequesterCredentials::Meta, 19041, SchemaKind::Element,
       &TeBaySmp_CustomSecurityHeaderType::Meta, 1, {}, nullptr},
      {&TeBaySmp_FeeType_Array::Meta, 19044, SchemaKind::Array, &TXWSDLArray::Meta, 0, {},
       &TeBaySmp_FeeType::Meta},
      {&TeBaySmp_token_Array::Meta, 19050, SchemaKind::Array, &TXWSDLArray::Meta, 0, {},
       &TeBaySmp_token::Meta},
      {&TeBaySmp_PictureRequestType::Meta, 19998, SchemaKind::Record,
       &TeBaySmp_AbstractRequestType::Meta, 3,
       {{"Picture", &TeBaySmp_PictureFileType::Meta, false}}, nullptr},
      {&TeBayPr_string_Array::Meta, 19501, SchemaKind::Array, &TXWSDLArray::Meta, 0, {},
       &TeBayPr_string::Meta},
      {&TeBayPr_AlphaDetail::Meta, 19510, SchemaKind::Record, &TeBayPr_ZetaBase::Meta, 2,
       {{"extra", &TeBayPr_string::Meta, false}}, nullptr},
      {&TeBayPr_getCaseRequest::Meta, 19526, SchemaKind::Record, &TeBayPr_BaseRequest::Meta, 1,
       {{"caseId", &TeBayPr_string::Meta, false}, {"caseType", &TeBayPr_CaseType::Meta, false}},
       nullptr},
      {&TeBayPr_ErrorParameter_Array::Meta, 19523, SchemaKind::Array, &TXWSDLArray::Meta, 0, {},
       &TeBayPr_ErrorParameter::Meta},
  };
  for (const ClassCase& c : cases) {
    // Adds the class name to any failure below, since the checks themselves print just the values.
    SCOPED_TRACE(c.info->name);
    EXPECT_EQ(c.info->id, c.id);
    EXPECT_EQ(c.info->kind, c.kind);
    // Compares addresses: the parent has to be the very class description, not one that looks the
    // same.
    EXPECT_EQ(c.info->parent, c.parent);
    EXPECT_EQ(c.info->firstSlot, c.firstSlot);
    EXPECT_EQ(c.info->element, c.element);
    // Fatal, because the loop reads both lists with one index.
    ASSERT_EQ(c.info->own.size(), c.own.size());
    for (std::size_t i = 0; i < c.own.size(); ++i) {
      EXPECT_EQ(c.info->own[i].name, c.own[i].name) << i;
      EXPECT_EQ(c.info->own[i].cls, c.own[i].cls) << i;
      EXPECT_EQ(c.info->own[i].attribute, c.own[i].attribute) << i;
    }
  }
}

TEST(GeneratedTables, CodeListsBindTheirValueTables) {
  // What a code list should hold: its generated value table, the texts in order, and whether it
  // takes texts outside that table.
  struct Case {
    const ClassInfo* info;
    std::span<const std::string_view> table;
    std::vector<std::string_view> values;
    bool open;
  };
  // The values include texts that are not C++ identifiers, such as "1" in DaysCodeType. The table
  // holds them as they appear in the schema.
  const Case cases[] = {
      {&TeBaySmp_AckCodeType::Meta, TeBaySmp_AckCodeType_Enum,
       {"Success", "Failure", "Warning", "PartialFailure"}, true},
      {&TeBaySmp_DaysCodeType::Meta, TeBaySmp_DaysCodeType_Enum, {"None", "Days_14", "1"}, false},
      {&TeBaySmp_MeasurementSystemCodeType::Meta, TeBaySmp_MeasurementSystemCodeType_Enum,
       {"English", "Metric"}, false},
      {&TeBayPr_CaseType::Meta, TeBayPr_CaseType_Enum, {"EBP_SNAD", "OTHER"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.info->name);
    EXPECT_EQ(c.info->kind, SchemaKind::Enum);
    EXPECT_EQ(c.info->parent, &TXWSDLEnum::Meta);
    EXPECT_EQ(c.info->open, c.open);
    // The class description must point at the generated table itself and not at a copy. The next
    // line then checks the texts in it.
    EXPECT_EQ(c.info->values.data(), c.table.data());
    EXPECT_EQ(std::vector<std::string_view>(c.table.begin(), c.table.end()), c.values);
  }
}

// Returns views of the names held by the class descriptions, so nothing is copied and the order
// stays as given.
std::vector<std::string_view> names(std::span<const ClassInfo* const> classes) {
  std::vector<std::string_view> out;
  for (const ClassInfo* c : classes) out.push_back(c->name);
  return out;
}

TEST(GeneratedRegistration, ListedArraysFollowTheNamedClassesInWalkOrder) {
  // Expected names, built as strings that the comparison views. Base classes stand before classes
  // derived from them, so ItemType precedes DetailedItemType. Array order follows first use, not
  // ID: AbstractRequestType brings in DetailLevelCodeType_Array and then string_Array, while
  // FeeType_Array, with the first array ID 19044, registers fourth.
  std::vector<std::string> full;
  for (const char* n :
       {"string", "double", "int", "decimal", "boolean", "dateTime", "token", "base64Binary",
        "AbstractRequestType", "AbstractResponseType", "AckCodeType", "AddItemRequestType",
        "AddItemRequest", "AddItemRequestContainerType", "AddItemResponseType", "AddItemResponse",
        "AddressType", "AmountType", "Base64BinaryType", "CategoryType", "CountryCodeType",
        "CurrencyCodeType", "CustomSecurityHeaderType", "DaysCodeType", "ItemType",
        "DetailedItemType", "DetailLevelCodeType", "eBayTaxReferenceValue", "ErrorParameterType",
        "ErrorType", "FeeType", "GetItemRequestType", "GetItemRequest", "GetItemResponseType",
        "GetItemResponse", "ItemIDType", "MeasurementSystemCodeType", "MeasureType",
        "NotificationMessageType", "NotificationMessage", "RefundLineType",
        "RequesterCredentials", "SeverityCodeType", "UserType",
        // arrays, as a walk of the classes above first meets them
        "DetailLevelCodeType_Array", "string_Array", "ErrorType_Array", "FeeType_Array",
        "CategoryType_Array", "token_Array", "ErrorParameterType_Array",
        // the unit registered after the service's own classes
        "PictureFileType", "PictureRequestType"})
    full.push_back("TeBaySmp_" + std::string(n));
  // The views are made once full is complete. Taken earlier, they could be left dangling when the
  // vector grows and moves its strings.
  EXPECT_EQ(names(SampleSchemaClasses), std::vector<std::string_view>(full.begin(), full.end()));
}

TEST(GeneratedRegistration, PairedArraysAreRegisteredWhenUsed) {
  // The walk differs from the one above in that a class also brings in its own array when some
  // property uses it. So string_Array leads although string has no properties, and at ErrorData
  // the array of its parameter property comes before ErrorData_Array.
  std::vector<std::string> full;
  for (const char* n :
       {"string", "int", "boolean", "AckValue", "ZetaBase", "AlphaDetail", "BaseRequest",
        "BaseResponse", "CaseType", "ErrorData", "ErrorMessage", "ErrorParameter",
        "ExtensionType", "getCaseRequest", "getCaseResponse",
        // at each class: the arrays its own properties hold, then its own array when used
        "string_Array", "boolean_Array", "ExtensionType_Array", "CaseType_Array",
        "ErrorParameter_Array", "ErrorData_Array"})
    full.push_back("TeBayPr_" + std::string(n));
  EXPECT_EQ(names(PairedSchemaClasses), std::vector<std::string_view>(full.begin(), full.end()));
}

TEST(GeneratedRegistration, RegistersEveryListedClassOnce) {
  // Registration is called here explicitly, so the lookups do not depend on another test having
  // run before.
  RegisterSampleSchema();
  RegisterPairedSchema();
  RegisterSampleSchema();  // a second call changes nothing
  // The lookup must return the same object as the list, not merely a class of that name.
  for (const ClassInfo* c : SampleSchemaClasses) EXPECT_EQ(GetClass(c->name), c) << c->name;
  for (const ClassInfo* c : PairedSchemaClasses) EXPECT_EQ(GetClass(c->name), c) << c->name;
  // Lookup by name ignores case.
  EXPECT_EQ(GetClass("tebaysmp_detaileditemtype"), &TeBaySmp_DetailedItemType::Meta);
  EXPECT_EQ(GetClass("TeBaySmp_FeeType_Enumerator"), nullptr);
  EXPECT_EQ(GetClass("TeBayPr_int_Array"), nullptr);  // no property holds it
  // The array that cannot be found by name still exists as a class and keeps its ID, one above
  // int's 19502.
  EXPECT_EQ(TeBayPr_int_Array::Meta.id, 19503);
}

// One service call with the classes of its request and response, held as addresses so that the
// check is on identity.
struct CallRow {
  std::string_view name;
  const ClassInfo* request;
  const ClassInfo* response;
};

TEST(GeneratedCalls, ListNamesTheClassesTheComponentSwapsIn) {
  std::vector<CallRow> rows;
// Here an entry expands to a statement, so the lists are included inside the function body and
// append to one vector. The sample calls come first and the paired call last, which the indexes
// below rely on.
#define LUMO_SCHEMA_CALL(n, rq, rs) rows.push_back({#n, &rq::Meta, &rs::Meta});
#include "gen/sample/SampleCalls.inc"
#include "gen/paired/PairedCalls.inc"
#undef LUMO_SCHEMA_CALL
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].name, "AddItem");
  // The sample call uses the element class AddItemRequest, not the AddItemRequestType it derives
  // from. The paired schema has no such split, and its call uses the record class directly.
  EXPECT_EQ(rows[0].request, &TeBaySmp_AddItemRequest::Meta);
  EXPECT_EQ(rows[0].response, &TeBaySmp_AddItemResponse::Meta);
  EXPECT_EQ(rows[1].name, "GetItem");
  EXPECT_EQ(rows[2].name, "getCase");
  EXPECT_EQ(rows[2].request, &TeBayPr_getCaseRequest::Meta);
  EXPECT_EQ(rows[2].response, &TeBayPr_getCaseResponse::Meta);
}

// Copies the names into strings so that the result can be compared with a plain vector and printed
// when it differs.
std::vector<std::string> attrs(const TXWSDLClass* o) {
  auto a = o->AttributeNames();
  return {a.begin(), a.end()};
}

TEST(GeneratedObjects, ConstructionBuildsTheWholeTree) {
  TeBaySmp_DetailedItemType item(nullptr);
  // 17 slots inherited from ItemType plus Notes and Address. Fatal, because the loop below depends
  // on the child count being right.
  ASSERT_EQ(item.childCount(), 19u);
  for (std::size_t k = 0; k < item.childCount(); ++k) {
    ASSERT_NE(item.child(k), nullptr) << k;
    EXPECT_TRUE(item.child(k)->IsNull()) << k;
  }
  EXPECT_TRUE(item.IsNull());
  // Typed accessors reach the slots of the flattened property list.
  EXPECT_EQ(item.ItemID()->ClassName(), "TeBaySmp_ItemIDType");
  // Reaches a grandchild without creating anything first: building the item has already built the
  // address and its fields.
  EXPECT_EQ(item.Address()->_Name()->ClassName(), "TeBaySmp_string");
  // CategoryType contains itself through this array. As the array starts empty, construction stops
  // here instead of going on without end.
  EXPECT_EQ(item.PrimaryCategory()->ChildCategory()->Count(), 0);
  // Keyword and base-member property names: mechanical accessor, exact table name.
  EXPECT_EQ(static_cast<TXWSDLClass*>(item.default_()), item.child(9));
  EXPECT_EQ(item.classInfo().parent, &TeBaySmp_ItemType::Meta);
  // The accessor has to be called default_ because default is a keyword, while the table keeps the
  // schema's exact name. Slot 9 is the same one in both.
  EXPECT_EQ(TeBaySmp_ItemType::Meta.own[9].name, "default");
  // The underscore keeps this property apart from the Clear method that is called a few lines
  // below.
  EXPECT_EQ(item.Clear_()->ClassName(), "TeBaySmp_boolean");
  EXPECT_EQ(item.Count()->ClassName(), "TeBaySmp_int");

  // A value two levels down is enough to make the whole item count as filled.
  item.Address()->_Name()->SetValue("Home");
  EXPECT_FALSE(item.IsNull());
  item.Clear();
  EXPECT_TRUE(item.IsNull());
  // Clear empties the values but leaves the child objects in place, so accessors can still be
  // followed after it.
  EXPECT_NE(item.Address()->_Name(), nullptr);

  TeBaySmp_GetItemRequest req(nullptr);
  EXPECT_EQ(req.ClassName(), "TeBaySmp_GetItemRequest");
  EXPECT_NE(req.DetailLevel(), nullptr);  // inherited from the request base
  EXPECT_NE(req.IncludeWatchCount(), nullptr);

  // This class comes from the unit registered after the service's own classes, and its tree is
  // built in the same way.
  TeBaySmp_PictureRequestType pic(nullptr);
  EXPECT_NE(pic.Picture()->FileName(), nullptr);
}

TEST(GeneratedObjects, AttributeListsFollowTheDeclarations) {
  TeBaySmp_ItemType item(nullptr);
  EXPECT_EQ(attrs(item.StartPrice()), (std::vector<std::string>{"currencyID"}));
  // Inherited attributes come first: currencyID is declared by AmountType and _type by
  // RefundLineType.
  EXPECT_EQ(attrs(item.Refund()), (std::vector<std::string>{"currencyID", "_type"}));
  EXPECT_EQ(attrs(item.Weight()), (std::vector<std::string>{"_unit", "measurementSystem"}));
  EXPECT_EQ(attrs(item.Seller()), (std::vector<std::string>{"_type"}));
  EXPECT_EQ(attrs(item.Picture()), (std::vector<std::string>{"contentType"}));
  // The list covers the object's own attributes and not those of its children, several of which
  // have some.
  EXPECT_TRUE(attrs(&item).empty());
  TeBaySmp_ErrorParameterType ep(nullptr);
  EXPECT_EQ(attrs(&ep), (std::vector<std::string>{"ParamID"}));
  ep.ParamID()->SetValue("1");
  // A record whose elements are all empty stays null even with ParamID set.
  EXPECT_TRUE(ep.IsNull());  // an attribute alone carries nothing
}

TEST(GeneratedObjects, CodeListAccessorsUseTheTable) {
  TeBaySmp_ItemType item(nullptr);
  TeBaySmp_DaysCodeType* days = item.HandlingDays();
  // Setters and tests are named after the value with a prefix, which is what makes a value such as
  // "1" usable in a method name.
  days->set_1();
  EXPECT_TRUE(days->is_1());
  EXPECT_FALSE(days->is_Days_14());
  days->set_Days_14();
  EXPECT_EQ(days->GetW3CValue(), "Days_14");
  try {
    // Differs from a listed value just in the case of its first letter, so it shows that matching
    // is exact.
    days->SetW3CValue("days_14");
    // FAIL returns from the test without throwing, so the handler below does not catch it.
    FAIL() << "closed list took a text outside its table";
  } catch (const Exception& e) {
    // Compares the whole message, including its leading space, so any change of wording shows up
    // here.
    EXPECT_STREQ(e.what(), " Enum Value Undefined - TeBaySmp_DaysCodeType : days_14");
  }
  // The rejected text has left the former value in place.
  EXPECT_TRUE(days->is_Days_14());
  TeBaySmp_AckCodeType ack(nullptr);
  ack.SetW3CValue("Pending");  // open
  // An open list keeps the unknown text, and the tests for listed values simply answer false.
  EXPECT_FALSE(ack.is_Success());
  ack.set_PartialFailure();
  EXPECT_TRUE(ack.is_PartialFailure());
}

TEST(GeneratedObjects, ArraysMakeRegisteredElements) {
  // This test can be run alone or in another order, so it registers both units itself; the second
  // time this changes nothing.
  RegisterSampleSchema();
  RegisterPairedSchema();
  TeBaySmp_CategoryType cat(nullptr);
  TeBaySmp_CategoryType* child = cat.ChildCategory()->New();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->ClassName(), "TeBaySmp_CategoryType");
  // The new element comes with its own empty array, ready to take a further level.
  EXPECT_NE(child->ChildCategory(), nullptr);
  child->CategoryName()->SetValue("Books");
  TeBaySmp_CategoryType_Enumerator e = cat.ChildCategory()->GetEnumerator();
  // The enumerator starts before the first element, so MoveNext has to succeed before Current is
  // read. With one child, the second call returns false.
  ASSERT_TRUE(e.MoveNext());
  EXPECT_EQ(e.Current(), child);
  EXPECT_FALSE(e.MoveNext());

  TeBayPr_getCaseResponse resp(nullptr);
  // Goes down through two arrays: error holds ErrorData elements, and each of these holds its own
  // parameter array. The value set at the bottom makes the response itself non-null.
  TeBayPr_ErrorData* err = resp.errorMessage()->error()->New();
  err->parameter()->New()->_name()->SetValue("field");
  EXPECT_FALSE(resp.IsNull());
  EXPECT_EQ(resp.detail()->amount()->ClassName(), "TeBayPr_int");  // inherited property
}

TEST(GeneratedObjects, ByteContentAndSettersWork) {
  TeBaySmp_ItemType item(nullptr);
  item.Picture()->SetW3CValue("AQID");
  // Four base64 characters of 6 bits each carry 24 bits, so the value holds 3 bytes.
  EXPECT_EQ(item.Picture()->Value().Size(), 3);
  EXPECT_FALSE(item.IsNull());

  // Created with the item as owner, so the item frees it and the test must not.
  auto* title = new TeBaySmp_string(&item);
  title->SetValue("Lamp");
  // Read before the setter runs, since afterwards the accessor returns the new title.
  TeBaySmp_string* former = item.Title();
  // The setter changes which object the slot points to; it does not copy the value into the old
  // child.
  item.Title(title);
  EXPECT_EQ(item.Title(), title);
  EXPECT_EQ(former->Owner(), &item);  // the former child stays owned by the record
}

}  // namespace
}  // namespace lumo
