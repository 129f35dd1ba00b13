// Shopping object trees as construction builds them, and the shapes the XML engine gives
// attributes, underscored names and the response base.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "api1/services/eBayShoppingAPI.h"
#include "tests/support/SchemaObjects.h"
#include "tests/trading_model/ModelWalk.h"

namespace lumo {
namespace {

using test::CountObjects;
using test::Dump;
using test::ExpectFreshTree;
using test::Make;

// The expected counts include the root object. GetItemStatusResponse gives 8: itself, the six
// children of the response base and one empty Item array. GetSingleItemResponse gives 1 + 6 + 225
// = 232, because it holds a whole item tree instead. A property added to a class changes the count
// of the trees that contain it.
TEST(ShoppingTrees, ConstructionBuildsTheWholeTreeOfNullChildren) {
  const std::pair<const char*, std::size_t> trees[] = {
      {"TeBayS_SimpleItemType", 225},
      {"TeBayS_GetSingleItemResponse", 232},
      {"TeBayS_GetItemStatusResponse", 8},
      {"TeBayS_GeteBayTimeRequest", 2},
  };
  for (const auto& [name, objects] : trees) {
    SCOPED_TRACE(name);
    auto o = Make(name);
    EXPECT_EQ(CountObjects(*o), objects);
    ExpectFreshTree(*o);
  }
  // childCount covers only the object's direct slots, hence 82 here against 225 objects in the
  // whole tree.
  EXPECT_EQ(TeBayS_SimpleItemType(nullptr).childCount(), 82u);
}

// Walks the class registry, so a newly registered class is checked without touching the loop; only
// the two totals at the end have to follow.
TEST(ShoppingTrees, EveryRegisteredClassIsMadeByNameAndEveryArrayMakesItsElements) {
  int classes = 0, arrays = 0;
  for (const TMetaClass* m : RegisteredClasses()) {
    // The prefix test has to come before the cast to ClassInfo, which is valid only for schema
    // classes.
    if (!m->name.starts_with("TeBayS_")) continue;
    ++classes;
    SCOPED_TRACE(std::string(m->name));
    const auto& ci = *static_cast<const ClassInfo*>(m);
    auto o = Make(m->name);
    // Compares addresses: the object must report the registered record itself, not an equal copy.
    // ASSERT leaves the whole test, so the totals are not reached after a mismatch.
    ASSERT_EQ(&o->classInfo(), &ci);
    EXPECT_EQ(o->getRTTIID(), ci.id);
    EXPECT_TRUE(o->IsNull());
    o->Clear();
    EXPECT_TRUE(o->IsNull());
    if (ci.kind != SchemaKind::Array) continue;
    ++arrays;
    auto* a = static_cast<TXWSDLArray*>(o.get());
    EXPECT_EQ(a->GetElementClassName(), ci.element->name);
    // New creates the element and also appends it, which is why Count is 1 afterwards. The element
    // has no Owner, unlike the slot children of an object, whose Owner is their parent.
    TXWSDLClass* e = a->New();
    EXPECT_EQ(&e->classInfo(), ci.element);
    EXPECT_EQ(e->Owner(), nullptr);
    EXPECT_TRUE(e->IsNull());
    EXPECT_EQ(a->Count(), 1);
  }
  EXPECT_EQ(classes, 146);
  EXPECT_EQ(arrays, 23);
}

TEST(ShoppingXml, AttributesOfAmountDistanceAndProductId) {
  TeBayS_SalesTaxType tax(nullptr);
  tax.SalesTaxAmount()->currencyID()->set_USD();
  EXPECT_TRUE(tax.IsNull());  // an attribute without a value writes nothing
  EXPECT_EQ(tax.ToUnicodeString("SalesTax", false), "<SalesTax/>");
  // Once the amount has text it is written, and the currencyID set earlier comes out with it.
  tax.SalesTaxAmount()->SetW3CValue("12.5");
  EXPECT_EQ(tax.ToUnicodeString("SalesTax", false),
            "<SalesTax><SalesTaxAmount currencyID=\"USD\">12.5</SalesTaxAmount></SalesTax>");

  TeBayS_SimpleItemType item(nullptr);
  item.DistanceFromBuyer()->SetW3CValue("12");
  item.DistanceFromBuyer()->_unit()->SetW3CValue("mi");
  item.ProductID()->SetW3CValue("0439784549");
  item.ProductID()->_type()->set_ISBN();
  const std::string text = item.ToUnicodeString("Item", false);
  EXPECT_EQ(text,
            "<Item><DistanceFromBuyer unit=\"mi\">12</DistanceFromBuyer>"
            "<ProductID type=\"ISBN\">0439784549</ProductID></Item>");

  TeBayS_SimpleItemType again(nullptr);
  again.FromUnicodeString(text);
  EXPECT_EQ(again.DistanceFromBuyer()->GetW3CValue(), "12");
  EXPECT_EQ(again.DistanceFromBuyer()->_unit()->GetW3CValue(), "mi");
  EXPECT_TRUE(again.ProductID()->_type()->is_ISBN());
  // Compares the two objects as wholes, beyond the three values checked one by one.
  EXPECT_EQ(Dump(again), Dump(item));
}

TEST(ShoppingXml, UnderscoredPropertiesAreTheirPlainElements) {
  TeBayS_AddressType addr(nullptr);
  addr.FromUnicodeString("<Address><Name>Ann</Name><Street>Elm</Street></Address>");
  // The underscore belongs to the accessor alone: the element is plain Name both in the XML read
  // and in the XML written.
  EXPECT_EQ(addr._Name()->GetW3CValue(), "Ann");
  EXPECT_EQ(addr.Street()->GetW3CValue(), "Elm");
  EXPECT_EQ(addr.ToUnicodeString("Address", false),
            "<Address><Name>Ann</Name><Street>Elm</Street></Address>");

  TeBayS_ExternalProductIDType ext(nullptr);
  ext.FromUnicodeString(
      "<ProductID><Value>123</Value><Type>UPC</Type><AlternateValue>1</AlternateValue>"
      "<AlternateValue>2</AlternateValue></ProductID>");
  EXPECT_TRUE(ext._Type()->is_UPC());
  // Each repeated AlternateValue element adds one entry to the same array.
  EXPECT_EQ(ext.AlternateValue()->Count(), 2);
}

TEST(ShoppingXml, ResponsesWriteTheBaseFirstAndReadListsAndUnknownCodes) {
  TeBayS_GetItemStatusResponse r(nullptr);
  // Item deliberately precedes the base elements Ack, Version and Timestamp, so reading must not
  // depend on property order.
  r.FromUnicodeString(
      "<GetItemStatusResponse xmlns=\"urn:ebay:apis:eBLBaseComponents\">"
      "<Item><ItemID>1</ItemID><ListingType>NewKindOfListing</ListingType>"
      "<PaymentMethods>PayPal</PaymentMethods><PaymentMethods>COD</PaymentMethods>"
      "<PaymentMethods>Escrow</PaymentMethods></Item>"
      "<Ack>SomethingNew</Ack><Version>1293</Version><Timestamp>2020-03-13T18:27:59.254Z"
      "</Timestamp></GetItemStatusResponse>");
  EXPECT_EQ(r.Ack()->GetW3CValue(), "SomethingNew");
  // An unknown code is kept as text and matches none of the named values, so code that branches on
  // these tests needs a path for no match.
  EXPECT_FALSE(r.Ack()->is_Success() || r.Ack()->is_Failure() || r.Ack()->is_Warning() ||
               r.Ack()->is_PartialFailure());
  ASSERT_EQ(r.Item()->Count(), 1);
  TeBayS_SimpleItemType* item = r.Item()->Get(0);
  EXPECT_EQ(item->ListingType()->GetW3CValue(), "NewKindOfListing");
  ASSERT_EQ(item->PaymentMethods()->Count(), 3);
  EXPECT_TRUE(item->PaymentMethods()->Get(2)->is_Escrow());
  // Writing follows property order, not the order read: Timestamp, Ack and Version move ahead of
  // Item. The root takes the name passed in, and the namespace declaration that was read is not
  // repeated.
  EXPECT_EQ(r.ToUnicodeString("R", false),
            "<R><Timestamp>2020-03-13T18:27:59.254Z</Timestamp><Ack>SomethingNew</Ack>"
            "<Version>1293</Version><Item><ItemID>1</ItemID>"
            "<ListingType>NewKindOfListing</ListingType><PaymentMethods>PayPal</PaymentMethods>"
            "<PaymentMethods>COD</PaymentMethods><PaymentMethods>Escrow</PaymentMethods>"
            "</Item></R>");

  // A response without properties of its own skips every element it does not have.
  TeBayS_GeteBayTimeResponse t(nullptr);
  // The unknown Item has a child of its own and stands before Ack, so the reader must skip the
  // whole subtree and then carry on with its siblings.
  t.FromUnicodeString(
      "<GeteBayTimeResponse><Timestamp>2020-03-13T18:27:59.254Z</Timestamp><Item><ItemID>1"
      "</ItemID></Item><Ack>Success</Ack></GeteBayTimeResponse>");
  EXPECT_TRUE(t.Ack()->is_Success());
  EXPECT_EQ(t.Timestamp()->GetW3CValue(), "2020-03-13T18:27:59.254Z");
  EXPECT_EQ(t.childCount(), 6u);
}

}  // namespace
}  // namespace lumo
