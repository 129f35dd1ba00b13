// Construction of Trading trees, and properties every registered class must have.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "api1/trading/eBayTradingAPI.h"
#include "tests/support/SchemaObjects.h"
#include "tests/trading_model/ModelWalk.h"

namespace lumo {
namespace {

using test::CountObjects;
using test::Dump;
using test::ExpectFreshTree;
using test::Make;

struct Tree {
  const char* name;
  std::size_t objects;  // the root included
};

const Tree kTrees[] = {
    {"TeBayT_TransactionType", 1942},
    {"TeBayT_GetItemTransactionsResponse", 985},
    {"TeBayT_GetBestOffersResponse", 984},
    {"TeBayT_GetItemResponse", 976},
    {"TeBayT_ItemType", 954},
    {"TeBayT_OrderType", 245},
    {"TeBayT_GeteBayDetailsResponse", 61},
    {"TeBayT_GetItemRequest", 23},
    {"TeBayT_RevokeTokenResponse", 22},
    {"TeBayT_GetTaxTableRequest", 13},
    {"TeBayT_StoreCustomCategoryType", 5},  // its child categories sit in an (empty) array
    {"TeBayT_string", 1},
};

TEST(TradingTrees, ConstructionBuildsTheWholeTreeOfNullChildren) {
  for (const Tree& t : kTrees) {
    SCOPED_TRACE(t.name);
    auto o = Make(t.name);
    EXPECT_EQ(CountObjects(*o), t.objects);
    ExpectFreshTree(*o);
  }
}

TEST(TradingTrees, ADeepValueMakesEveryAncestorNonNullUntilCleared) {
  TeBayT_GetItemResponse resp(nullptr);
  const std::size_t built = CountObjects(resp);
  const std::string fresh = Dump(resp);
  TeBayT_AmountType* price = resp.Item()->SellingStatus()->CurrentPrice();
  price->currencyID()->SetW3CValue("USD");
  EXPECT_TRUE(resp.IsNull());  // an attribute alone counts for nothing
  price->SetW3CValue("12.5");
  EXPECT_FALSE(price->IsNull());
  EXPECT_FALSE(resp.Item()->SellingStatus()->IsNull());
  EXPECT_FALSE(resp.Item()->IsNull());
  EXPECT_FALSE(resp.IsNull());
  resp.Item()->ShippingDetails()->ShippingServiceOptions()->New()->ShippingService()->SetW3CValue(
      "USPSPriority");
  EXPECT_EQ(CountObjects(resp), built + CountObjects(TeBayT_ShippingServiceOptionsType(nullptr)));

  resp.Clear();
  EXPECT_TRUE(resp.IsNull());
  EXPECT_EQ(resp.Item()->SellingStatus()->CurrentPrice(), price);  // children stay in place
  EXPECT_EQ(CountObjects(resp), built);
  EXPECT_EQ(Dump(resp), fresh);
}

// Whole-registry properties: every registered Trading class is made by name as a fresh null
// object that presents its own ID; Clear keeps it so, and a second Clear changes nothing more.
TEST(TradingTrees, EveryRegisteredClassIsCreatableByNameAndClearIsIdempotent) {
  int classes = 0;
  for (const TMetaClass* m : RegisteredClasses()) {
    if (!m->name.starts_with("TeBayT_")) continue;
    ++classes;
    SCOPED_TRACE(std::string(m->name));
    const auto& ci = *static_cast<const ClassInfo*>(m);
    auto o = Make(m->name);
    ASSERT_EQ(&o->classInfo(), &ci);
    EXPECT_EQ(o->getRTTIID(), ci.id);
    EXPECT_EQ(o->ClassName(), m->name);
    EXPECT_TRUE(o->InheritsFrom(TXWSDLClass::Meta));
    EXPECT_EQ(o->Owner(), nullptr);
    EXPECT_TRUE(o->IsNull());
    EXPECT_TRUE(o->Xmlns().empty());
    const std::string fresh = Dump(*o);
    o->SetXmlns("urn:ebay:apis:eBLBaseComponents");
    o->Clear();
    // Records forget their namespace; values and arrays keep it.
    const bool record = ci.kind == SchemaKind::Record || ci.kind == SchemaKind::Element;
    EXPECT_EQ(o->Xmlns().empty(), record);
    const std::string once = Dump(*o);
    o->Clear();
    EXPECT_EQ(Dump(*o), once);
    EXPECT_EQ(once, fresh);
    EXPECT_TRUE(o->IsNull());
  }
  EXPECT_EQ(classes, 1170);
}

// Every array makes its elements by the registered name of its element class.
TEST(TradingTrees, EveryArrayMakesElementsOfItsElementClass) {
  int arrays = 0;
  for (const TMetaClass* m : RegisteredClasses()) {
    const auto& ci = *static_cast<const ClassInfo*>(m);
    if (!m->name.starts_with("TeBayT_") || ci.kind != SchemaKind::Array) continue;
    ++arrays;
    SCOPED_TRACE(std::string(m->name));
    auto o = Make(m->name);
    auto* a = dynamic_cast<TXWSDLArray*>(o.get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetElementClassName(), ci.element->name);
    EXPECT_EQ(m->name, std::string(ci.element->name) + "_Array");
    TXWSDLClass* e = a->New();
    EXPECT_EQ(&e->classInfo(), ci.element);
    EXPECT_EQ(e->Owner(), nullptr);
    EXPECT_TRUE(e->IsNull());
    EXPECT_FALSE(a->IsNull());
    a->Clear();
    EXPECT_TRUE(a->IsNull());
  }
  EXPECT_EQ(arrays, 152);
}

}  // namespace
}  // namespace lumo
