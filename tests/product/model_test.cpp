// The Product and ProductMeta schema models: registration, class IDs, sample classes with
// their parents, properties and attributes, the closed code lists, and fresh trees.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "api1/services/eBayProductAPI.h"
#include "api1/services/eBayProductMetaAPI.h"
#include "core/model/uLUMORTTI.h"
#include "tests/support/SchemaObjects.h"
#include "tests/trading_model/ModelWalk.h"

namespace lumo {
namespace {

using test::Make;
using test::Registered;
using test::ThrownText;

// The expected make-up of one schema unit. base is the ID of the first named class and each
// further one adds 2, which leaves the odd number after a class for its array: Value in TeBayP_ is
// 6602 and Value_Array 6603. builtins, simple and lists count the named classes of those kinds,
// and values adds up the entries of all lists.
struct Unit {
  const char* prefix;
  unsigned base;
  std::size_t named;
  std::vector<std::string> arrays;  // registered after the named classes, in this order
  int builtins, simple, lists, values;
  // Arrays that must not be found by name, because no property has them as its type.
  std::vector<std::string> unregisteredArrays;
};

// The numbers hang together and must be changed together. The 52 named classes of TeBayP_ end at
// 6500 + 2 * 51 = 6602, and the 50 of TeBayPM_ at 7000 + 2 * 49 = 7098. The list entries are 3 + 2
// + 5 = 10 in the first unit and 3 + 2 = 5 in the second.
const Unit kUnits[] = {
    {"TeBayP_", 6500, 52,
     {"string_Array", "token_Array", "PropertyValue_Array", "CompatibilityDetails_Array",
      "CompatibilitySort_Array", "ErrorParameter_Array", "ErrorData_Array",
      "ProductRequest_Array", "ProductResponse_Array", "Product_Array",
      "ProductDetailsRequestType_Array", "Value_Array"},
     15, 3, 3, 10,
     {"double_Array", "getProductCompatibilitiesResponse_Array", "ErrorMessage_Array"}},
    {"TeBayPM_", 7000, 50,
     {"string_Array", "token_Array", "ErrorParameter_Array", "ErrorData_Array",
      "Properties_Array", "PropertyValue_Array", "SortOrder_Array", "Property_Array",
      "PropertyNameValue_Array", "Value_Array"},
     15, 3, 2, 5,
     {"double_Array", "VersionDetails_Array", "GetCompatibilitySearchValuesBulkResponse_Array"}},
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Unit.
// Without it, failures would show the raw bytes of the struct.
void PrintTo(const Unit& u, std::ostream* os) { *os << u.prefix; }

class ProductUnits : public ::testing::TestWithParam<Unit> {};

TEST_P(ProductUnits, LoadRegistersNamedClassesByIdThenTheArraysPropertiesUse) {
  const Unit& u = GetParam();
  // The checks below index this list by position, so they depend on its being in the order of
  // registration.
  const auto reg = Registered(u.prefix);
  ASSERT_EQ(reg.size(), u.named + u.arrays.size());
  // Indexed by the number of the kind, so the size must stay above the largest SchemaKind value.
  int kinds[7] = {};
  int values = 0;
  for (std::size_t i = 0; i < u.named; ++i) {
    // A class that is missing or out of place shows up at its position: the third class of
    // TeBayP_, for example, must have 6500 + 2 * 2 = 6504.
    ASSERT_EQ(reg[i]->id, u.base + 2 * i) << reg[i]->name;
    ASSERT_NE(reg[i]->kind, SchemaKind::Array) << reg[i]->name;
    ++kinds[static_cast<int>(reg[i]->kind)];
    if (reg[i]->kind == SchemaKind::Enum) {
      values += static_cast<int>(reg[i]->values.size());
      EXPECT_FALSE(reg[i]->open) << reg[i]->name;  // every list of these units is closed
    }
  }
  EXPECT_EQ(reg[u.named - 1]->id, u.base + 2 * (u.named - 1));
  EXPECT_EQ(kinds[static_cast<int>(SchemaKind::Builtin)], u.builtins);
  EXPECT_EQ(kinds[static_cast<int>(SchemaKind::Simple)], u.simple);
  EXPECT_EQ(kinds[static_cast<int>(SchemaKind::Enum)], u.lists);
  EXPECT_EQ(values, u.values);
  EXPECT_EQ(GetClass(std::string(u.prefix) + "integer"), nullptr);  // no integer wrapper

  // The arrays some property has as type, in the order of a walk of the named classes by ID:
  // at each class, those of its own properties, then its own array.
  std::set<const ClassInfo*> used;
  // This pass only collects the arrays in use. The set sorts them by address, which says nothing
  // about registration, so a second pass has to work out the expected order.
  for (std::size_t i = 0; i < u.named; ++i)
    for (const PropInfo& p : reg[i]->own)
      if (p.cls->kind == SchemaKind::Array) used.insert(p.cls);
  std::vector<const ClassInfo*> walk;
  std::set<const ClassInfo*> seen;
  // Takes an array only if some property uses it, and only the first time it is met: insert()
  // reports false for a repeat, so the array keeps its earliest place.
  auto take = [&](const ClassInfo* a) {
    if (used.count(a) && seen.insert(a).second) walk.push_back(a);
  };
  // For example, string has the lowest ID and no properties, but its own array is in use, so
  // string_Array comes first in both units.
  for (std::size_t i = 0; i < u.named; ++i) {
    for (const PropInfo& p : reg[i]->own)
      if (p.cls->kind == SchemaKind::Array) take(p.cls);
    for (const ClassInfo* a : used)
      if (a->element == reg[i]) take(a);
  }
  ASSERT_EQ(walk.size(), u.arrays.size());
  for (std::size_t i = 0; i < u.arrays.size(); ++i) {
    const ClassInfo* a = reg[u.named + i];
    EXPECT_EQ(a->name, u.prefix + u.arrays[i]);
    EXPECT_EQ(a, walk[i]);
    ASSERT_EQ(a->kind, SchemaKind::Array);
    EXPECT_EQ(a->id, a->element->id + 1) << a->name;
  }
  for (const std::string& a : u.unregisteredArrays)
    EXPECT_EQ(GetClass(u.prefix + a), nullptr) << a;
  for (const ClassInfo* c : reg) {
    // Such names do exist in C++, as TeBayP_CompatibilitySort_Enumerator and
    // TeBayP_ErrorCategory_Enum do, but they are not component classes and must not be found in
    // the registry.
    EXPECT_EQ(GetClass(std::string(c->name) + "_Enumerator"), nullptr);
    EXPECT_EQ(GetClass(std::string(c->name) + "_Enum"), nullptr);
  }
}

// A new request or response of every class has each property set, and nothing in it holds
// a value.
TEST_P(ProductUnits, EveryRequestAndResponseBuildsItsWholeTreeOfNullChildren) {
  const Unit& u = GetParam();
  int made = 0;
  for (const ClassInfo* c : Registered(u.prefix)) {
    const std::string_view n = c->name;
    // Choosing by the end of the name takes in the base classes and item classes such as
    // ProductRequest too, not just the objects that calls send and receive.
    if (!n.ends_with("Request") && !n.ends_with("Response")) continue;
    SCOPED_TRACE(n);
    auto o = Make(n);
    // A std::function, because the lambda has to call itself. An ASSERT that fails inside returns
    // from the current level only, so the levels above carry on.
    std::function<void(const TXWSDLClass&)> fresh = [&](const TXWSDLClass& x) {
      ASSERT_TRUE(x.IsNull()) << x.ClassName();
      for (std::size_t k = 0; k < x.childCount(); ++k) {
        ASSERT_NE(x.child(k), nullptr) << x.ClassName() << " slot " << k;
        // Each child must be owned by the object it sits in. The descent comes to an end because
        // new arrays hold no items, even where a class contains an array of its own kind.
        ASSERT_EQ(x.child(k)->Owner(), &x);
        fresh(*x.child(k));
      }
    };
    fresh(*o);
    ++made;
  }
  // A lower bound and not an exact count: it keeps the test from passing when the loop has matched
  // no classes.
  EXPECT_GE(made, 12);
}

INSTANTIATE_TEST_SUITE_P(Units, ProductUnits, ::testing::ValuesIn(kUnits),
                         [](const auto& info) {
                           // The prefix starts with the five letters TeBay, so the two characters
                           // from position 5 are PM for TeBayPM_ and P_ for TeBayP_.
                           return std::string(info.param.prefix).substr(5, 2) == "PM"
                                      ? std::string("ProductMeta")
                                      : std::string("Product");
                         });

// Class names in these shared texts carry no prefix, so that one text can serve both units. The
// sample test passes DropPrefix to the check for this reason.
constexpr const char* kResponseBase =
    "ack:AckValue,errorMessage:ErrorMessage,version:string,timestamp:dateTime";
constexpr const char* kErrorData =
    "errorId:long,domain:string,subdomain:string,severity:ErrorSeverity,"
    "category:ErrorCategory,message:string,exceptionId:token,parameter:ErrorParameter_Array";
constexpr const char* kValuesBase =
    "categoryId:string,propertyFilter:PropertyValue_Array,listFormatOnly:boolean,"
    "sortOrder:SortOrder_Array";
constexpr const char* kValuesResponse =
    "metadataVersion:string,propertyValues:PropertyValue_Array,"
    "propertyValuesTree:PropertyNameValue,treeFormat:boolean";

// Puts inherited properties before a class's own. Neither part may be empty, or a stray comma
// would remain. The result is a new string, so the c_str() of a temporary can be passed in.
std::string With(const char* a, const char* b) { return std::string(a) + "," + b; }

// One expected class. Empty props mean that it has no properties, inherited ones included. Empty
// element means that it is not an array, which the test decides by looking at the first character.
struct Sample {
  const char* prefix;
  const char* name;  // without the prefix
  unsigned id;
  const char* parent;
  std::string props;  // every property, ancestors first: name:class, '@' marks an attribute
  const char* attributes = "";
  const char* element = "";  // arrays: the element class
};

// A class that adds nothing still lists all it inherits: getProductCompatibilitiesResponse has the
// same text as its parent. The shared texts are constexpr, so they are ready when this table is
// built at start-up.
const Sample kSamples[] = {
    {"TeBayP_", "string", 6500, "TXWSDLString", ""},
    {"TeBayP_", "positiveInteger", 6528, "TXWSDLPositiveInteger", ""},
    {"TeBayP_", "AckValue", 6530, "string", ""},
    {"TeBayP_", "BaseServiceRequest", 6532, "TXWSDLClass", ""},
    {"TeBayP_", "BaseServiceResponse", 6534, "TXWSDLClass", kResponseBase},
    {"TeBayP_", "ErrorCategory", 6540, "TXWSDLEnum", ""},
    {"TeBayP_", "ErrorData", 6542, "TXWSDLClass", kErrorData},
    {"TeBayP_", "ErrorParameter", 6546, "string", "_name:string@", "_name"},
    {"TeBayP_", "FindCompatibilitiesBySpecificationRequest", 6550, "BaseServiceRequest",
     "categoryId:string,compatibilityPropertyFilter:PropertyValue_Array,"
     "specification:PropertyValue_Array,dataSet:token_Array,datasetPropertyName:string_Array,"
     "exactMatch:boolean,paginationInput:PaginationInput,sortOrder:CompatibilitySort_Array"},
    {"TeBayP_", "FindCompatibilitiesBySpecificationResponse", 6552, "BaseServiceResponse",
     With(kResponseBase,
          "paginationOutput:PaginationOutput,compatibilityDetails:CompatibilityDetails_Array")},
    {"TeBayP_", "GetProductCompatibilitiesRequest", 6558, "BaseServiceRequest",
     "productIdentifier:ProductIdentifier,paginationInput:PaginationInput,"
     "applicationPropertyFilter:PropertyValue_Array,dataset:token_Array,"
     "sortOrder:CompatibilitySort_Array,disabledProductFilter:ProductStatus,"
     "datasetPropertyName:string_Array"},
    {"TeBayP_", "GetProductCompatiblitiesResponse", 6560, "BaseServiceResponse",
     With(kResponseBase, "paginationOutput:PaginationOutput,compatibilityDetails:Product_Array")},
    {"TeBayP_", "getProductCompatibilitiesResponse", 6562, "GetProductCompatiblitiesResponse",
     With(kResponseBase, "paginationOutput:PaginationOutput,compatibilityDetails:Product_Array")},
    {"TeBayP_", "OrderType", 6572, "string", ""},
    {"TeBayP_", "Product", 6578, "TXWSDLClass",
     "productIdentifier:ProductIdentifier,stockPhotoURL:StockPhotoURL,"
     "productDetails:PropertyValue_Array,productStatus:ProductStatus,compatibilityCount:int,"
     "_type:string,notes:Notes"},
    {"TeBayP_", "ProductIdentifier", 6582, "TXWSDLClass",
     "ePID:string,ISBN:string,UPC:string,EAN:string,productId:string"},
    {"TeBayP_", "ProductStatus", 6588, "TXWSDLClass",
     "excludeForeBaySelling:boolean,excludeForeBayReviews:boolean,excludeForHalfSelling:boolean"},
    {"TeBayP_", "SortPriority", 6594, "TXWSDLEnum", ""},
    {"TeBayP_", "Value", 6602, "TXWSDLClass", "text:StringValue,number:NumericValue,URL:URIValue"},
    {"TeBayP_", "CompatibilitySort_Array", 6539, "TXWSDLArray", "", "", "CompatibilitySort"},
    {"TeBayP_", "ProductRequest_Array", 6585, "TXWSDLArray", "", "", "ProductRequest"},
    {"TeBayP_", "Value_Array", 6603, "TXWSDLArray", "", "", "Value"},

    {"TeBayPM_", "string", 7000, "TXWSDLString", ""},
    {"TeBayPM_", "positiveInteger", 7028, "TXWSDLPositiveInteger", ""},
    {"TeBayPM_", "BaseServiceResponse", 7034, "TXWSDLClass", kResponseBase},
    {"TeBayPM_", "ErrorData", 7038, "TXWSDLClass", kErrorData},
    {"TeBayPM_", "ErrorParameter", 7042, "string", "_name:string@", "_name"},
    {"TeBayPM_", "GetProductSearchDataVersionRequest", 7046, "BaseServiceRequest",
     "categoryId:string"},
    {"TeBayPM_", "getCompatibilitySearchDataVersionRequest", 7048,
     "GetProductSearchDataVersionRequest", "categoryId:string"},
    {"TeBayPM_", "getCompatibilitySearchDataVersionResponse", 7052,
     "GetProductSearchDataVersionResponse",
     With(kResponseBase, "namesDetails:VersionDetails,valueDetails:VersionDetails")},
    {"TeBayPM_", "GetCompatibilitySearchNamesRequest", 7054, "BaseServiceRequest",
     "categoryId:string,dataset:token_Array"},
    {"TeBayPM_", "getCompatibilitySearchNamesResponse", 7058, "GetProductSearchNamesResponse",
     With(kResponseBase, "categoryId:string,properties:Properties_Array")},
    {"TeBayPM_", "GetProductSearchValuesBaseRequest", 7060, "BaseServiceRequest", kValuesBase},
    {"TeBayPM_", "getCompatibilitySearchValuesBulkRequest", 7064,
     "GetProductSearchValuesBulkRequest", With(kValuesBase, "propertyName:string_Array")},
    {"TeBayPM_", "GetCompatibilitySearchValuesBulkResponse", 7068,
     "GetProductSearchValuesResponse",
     With(kResponseBase, (std::string(kValuesResponse) + ",medataDetails:string").c_str())},
    {"TeBayPM_", "getCompatibilitySearchValuesRequest", 7072, "GetProductSearchValuesRequest",
     With(kValuesBase, "propertyName:string")},
    {"TeBayPM_", "getCompatibilitySearchValuesResponse", 7074, "GetProductSearchValuesResponse",
     With(kResponseBase, kValuesResponse)},
    {"TeBayPM_", "OrderType", 7078, "string", ""},
    {"TeBayPM_", "Properties", 7080, "TXWSDLClass",
     "metadataVersion:string,propertyName:Property_Array,dataset:token"},
    {"TeBayPM_", "PropertyNameValue", 7086, "TXWSDLClass",
     "propertyName:string,value:Value,childPropertyNameValue:PropertyNameValue_Array"},
    {"TeBayPM_", "PropertyValue", 7088, "TXWSDLClass", "propertyName:string,value:Value_Array"},
    {"TeBayPM_", "VersionDetails", 7098, "TXWSDLClass", "version:string,updateTime:dateTime"},
    {"TeBayPM_", "Property_Array", 7083, "TXWSDLArray", "", "", "Property"},
    {"TeBayPM_", "PropertyNameValue_Array", 7087, "TXWSDLArray", "", "", "PropertyNameValue"},
};

void PrintTo(const Sample& s, std::ostream* os) { *os << s.prefix << s.name; }

class ProductSample : public ::testing::TestWithParam<Sample> {};

TEST_P(ProductSample, HasItsIdParentPropertiesAndAttributes) {
  const Sample& s = GetParam();
  const std::string name = s.prefix + std::string(s.name);
  std::unique_ptr<TXWSDLClass> obj;
  // A fatal failure inside a helper returns only from that helper. The wrapper ends the test as
  // well, since obj may still be empty then and the next step would dereference it.
  ASSERT_NO_FATAL_FAILURE(test::ExpectSampleClass(name, s.id, s.parent, s.props, s.attributes,
                                                  test::DropPrefix(s.prefix), obj));
  if (*s.element) test::ExpectEmptyArrayOf(*obj, s.prefix + std::string(s.element));
}

INSTANTIATE_TEST_SUITE_P(Classes, ProductSample, ::testing::ValuesIn(kSamples),
                         [](const auto& info) {
                           // Dropping only TeBay keeps the letters of the unit, so classes that
                           // both units have get distinct test names: P_string and PM_string.
                           return std::string(info.param.prefix).substr(5) + info.param.name;
                         });

// values is written out by hand, while table refers to the unit's own array. The first is compared
// by text and the second by address, so a class bound to a copy, or to another unit's equal table,
// is caught.
struct ClosedList {
  const char* name;
  unsigned id;
  std::vector<std::string_view> values;
  std::span<const std::string_view> table;
};

const ClosedList kClosed[] = {
    {"TeBayP_ErrorCategory", 6540, {"System", "Application", "Request"}, TeBayP_ErrorCategory_Enum},
    {"TeBayP_ErrorSeverity", 6548, {"Error", "Warning"}, TeBayP_ErrorSeverity_Enum},
    {"TeBayP_SortPriority", 6594, {"Sort1", "Sort2", "Sort3", "Sort4", "Sort5"},
     TeBayP_SortPriority_Enum},
    {"TeBayPM_ErrorCategory", 7036, {"System", "Application", "Request"},
     TeBayPM_ErrorCategory_Enum},
    {"TeBayPM_ErrorSeverity", 7044, {"Error", "Warning"}, TeBayPM_ErrorSeverity_Enum},
};

TEST(ProductCodeLists, ClosedListsTakeOnlyTheirTablesTexts) {
  for (const ClosedList& c : kClosed) {
    SCOPED_TRACE(c.name);
    auto o = Make(c.name);
    auto* e = dynamic_cast<TXWSDLEnum*>(o.get());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getRTTIID(), c.id);
    EXPECT_FALSE(e->IsOpen());
    ASSERT_EQ(e->EnumValues().size(), c.values.size());
    ASSERT_EQ(c.table.size(), c.values.size());
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      EXPECT_EQ(e->EnumValues()[i], c.values[i]);
      EXPECT_EQ(e->EnumValues().data() + i, c.table.data() + i);  // bound, not copied
    }
    EXPECT_TRUE(e->IsNull());
    // Reading a list value that was never set throws, and does not return an empty text.
    EXPECT_EQ(ThrownText([&] { e->GetW3CValue(); }), std::string(c.name) + " is Null");
    // The loop leaves the last value set, for example Warning in the severity lists. The refusals
    // below expect to find it unchanged.
    for (std::string_view v : c.values) {
      e->SetW3CValue(v);
      EXPECT_EQ(e->GetW3CValue(), v);
    }
    // A text outside the table, or one differing only in case, is refused; the value stays.
    for (std::string_view bad : {std::string_view("Warning2"), std::string_view("system"),
                                 std::string_view("SORT1"), std::string_view("Fatal")}) {
      // None of these texts is in any of the five lists. system fails only by its case in the
      // category lists, as SORT1 does in the sort list; elsewhere they are simply unknown. The
      // message starts with a blank and ends with the refused text.
      EXPECT_EQ(ThrownText([&] { e->SetW3CValue(bad); }),
                " Enum Value Undefined - " + std::string(c.name) + " : " + std::string(bad));
      EXPECT_EQ(e->GetW3CValue(), c.values.back());
    }
  }
}

TEST(ProductCodeLists, AccessorsSetAndTestTheirOwnValue) {
  TeBayP_ErrorCategory cat(nullptr);
  // Warning belongs to the severities, not the categories. A refusal on an object without a value
  // must leave it without one.
  EXPECT_EQ(ThrownText([&] { cat.SetW3CValue("Warning"); }),
            " Enum Value Undefined - TeBayP_ErrorCategory : Warning");
  EXPECT_TRUE(cat.IsNull());
  // The is_ accessors need a value to compare, so on a null object they throw and do not answer
  // false.
  EXPECT_EQ(ThrownText([&] { (void)cat.is_System(); }), "TeBayP_ErrorCategory is Null");
  cat.set_Request();
  EXPECT_EQ(cat.GetW3CValue(), "Request");
  EXPECT_TRUE(cat.is_Request());
  EXPECT_FALSE(cat.is_System());

  TeBayP_SortPriority sort(nullptr);
  sort.set_Sort3();
  EXPECT_EQ(sort.GetW3CValue(), "Sort3");
  EXPECT_TRUE(sort.is_Sort3());
  EXPECT_FALSE(sort.is_Sort1());

  TeBayPM_ErrorSeverity sev(nullptr);
  sev.set_Warning();
  EXPECT_EQ(sev.GetW3CValue(), "Warning");
  EXPECT_TRUE(sev.is_Warning());
  EXPECT_FALSE(sev.is_Error());
}

TEST(ProductTrees, AProductSearchItemHasItsNineChildrenAndNothingSet) {
  TeBayP_FindProductsRequest req(nullptr);
  EXPECT_EQ(req.productSearch()->Count(), 0);
  // The array holds the new item and New() returns a plain pointer to it, which must not be used
  // after req is gone.
  TeBayP_ProductRequest* item = req.productSearch()->New();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->ClassName(), "TeBayP_ProductRequest");
  EXPECT_EQ(item->Owner(), nullptr);  // held by its array
  EXPECT_EQ(req.productSearch()->Get(0), item);
  // This fixes the number of slots that the loop below reads through child().
  ASSERT_EQ(item->childCount(), 9u);
  EXPECT_EQ(item->sortOrder()->ClassName(), "TeBayP_SortOrder");
  EXPECT_EQ(item->propertyFilter()->ClassName(), "TeBayP_PropertyValue_Array");
  EXPECT_EQ(item->dataset()->ClassName(), "TeBayP_token_Array");
  EXPECT_EQ(item->datasetPropertyName()->ClassName(), "TeBayP_string_Array");
  EXPECT_EQ(item->paginationInput()->ClassName(), "TeBayP_PaginationInput");
  EXPECT_EQ(item->productStatusFilter()->ClassName(), "TeBayP_ProductStatus");
  for (std::size_t k = 0; k < 9; ++k) {
    ASSERT_NE(item->child(k), nullptr);
    EXPECT_TRUE(item->child(k)->IsNull()) << k;
  }
  // The item's own tree: itself, nine children, the two of the sort order, the two of the
  // pagination input and the three of the status filter.
  EXPECT_EQ(test::CountObjects(*item), 1u + 9u + 2u + 2u + 3u);
}

TEST(ProductTrees, APropertyTreeNodeMakesItsValueButNoChildNode) {
  TeBayPM_getCompatibilitySearchValuesResponse resp(nullptr);
  TeBayPM_PropertyNameValue* node = resp.propertyValuesTree();
  ASSERT_NE(node, nullptr);
  ASSERT_NE(node->value(), nullptr);
  EXPECT_NE(node->value()->text(), nullptr);
  EXPECT_NE(node->value()->number(), nullptr);
  EXPECT_NE(node->value()->URL(), nullptr);
  // A node reaches further nodes only through this array, which starts empty. If building a node
  // also made a child node, that would make another in turn and never end.
  EXPECT_EQ(node->childPropertyNameValue()->Count(), 0);
  TeBayPM_PropertyNameValue* child = node->childPropertyNameValue()->New();
  EXPECT_EQ(child->ClassName(), "TeBayPM_PropertyNameValue");
  // New() adds exactly one level: the child's own array is empty again.
  EXPECT_EQ(child->childPropertyNameValue()->Count(), 0);
}

TEST(ProductArrays, TypedOperationsAndEnumerators) {
  TeBayP_CompatibilitySort_Array a(nullptr);
  EXPECT_EQ(a.GetElementClassName(), "TeBayP_CompatibilitySort");
  EXPECT_EQ(a.getRTTIID(), 6539);
  // An enumerator starts before the first item, so MoveNext() has to come before GetCurrent(). On
  // an empty array the first MoveNext() already answers false.
  auto e = a.GetEnumerator();
  EXPECT_FALSE(e.MoveNext());
  TeBayP_CompatibilitySort* first = a.New();
  first->sortPriority()->set_Sort2();
  // Count() is 1 here, so the index asked for is 6, well past the end. The item is appended at
  // index 1 and not refused, and the array takes it over from the unique_ptr.
  a.Insert(a.Count() + 5, std::make_unique<TeBayP_CompatibilitySort>(nullptr));
  ASSERT_EQ(a.Count(), 2);
  EXPECT_EQ(a.Get(0), first);
  EXPECT_TRUE(a.Last()->sortPriority()->IsNull());
  TeBayP_CompatibilitySort_Enumerator it = a.GetEnumerator();
  ASSERT_TRUE(it.MoveNext());
  EXPECT_TRUE(it.GetCurrent()->sortPriority()->is_Sort2());
  // Reading is stricter than inserting: with two items, index 2 throws where Insert would have
  // appended.
  EXPECT_THROW(a.Get(2), EListError);

  TeBayPM_PropertyNameValue_Array pm(nullptr);
  EXPECT_EQ(pm.GetElementClassName(), "TeBayPM_PropertyNameValue");
  EXPECT_EQ(pm.getRTTIID(), 7087);
}

}  // namespace
}  // namespace lumo
