// Trading objects that change owners: a slot never names a freed object, an object has one
// holder, and no object comes to contain itself. The first two trees of a class are built by
// its constructors and the later ones copied from an image, so every case runs over rounds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "api1/trading/eBayTradingAPI.h"
#include "tests/support/SchemaObjects.h"

namespace lumo {
namespace {

using test::Make;

constexpr int kRounds = 4;

std::size_t slotOf(const TXWSDLClass& parent, const TXWSDLClass* child) {
  for (std::size_t k = 0; k < parent.childCount(); ++k)
    if (parent.child(k) == child) return k;
  ADD_FAILURE() << child->ClassName() << " is in no slot of " << parent.ClassName();
  return 0;
}

// A child of a tree, the object whose slot names it, a value inside it and one elsewhere.
struct MovedChild {
  const char* label;
  const char* root;
  TXWSDLClass* (*parent)(TXWSDLClass& root);
  TXWSDLClass* (*child)(TXWSDLClass& parent);
  TXWSDLType* (*inside)(TXWSDLClass& child);
  const char* text;  // set inside, and so written by the old tree
  TXWSDLType* (*elsewhere)(TXWSDLClass& root);
  const char* other;
};

TeBayT_GetItemResponse& response(TXWSDLClass& o) { return static_cast<TeBayT_GetItemResponse&>(o); }

const MovedChild kMovedChildren[] = {
    {"AttributeOfAValue", "TeBayT_AmountType", [](TXWSDLClass& r) { return &r; },
     [](TXWSDLClass& p) -> TXWSDLClass* { return static_cast<TeBayT_AmountType&>(p).currencyID(); },
     [](TXWSDLClass& c) { return &static_cast<TXWSDLType&>(c); }, "EUR",
     [](TXWSDLClass& r) { return &static_cast<TXWSDLType&>(r); }, "2.5"},
    {"ItemOfAResponse", "TeBayT_GetItemResponse", [](TXWSDLClass& r) { return &r; },
     [](TXWSDLClass& p) -> TXWSDLClass* { return response(p).Item(); },
     [](TXWSDLClass& c) -> TXWSDLType* { return static_cast<TeBayT_ItemType&>(c).Title(); }, "kept title",
     [](TXWSDLClass& r) -> TXWSDLType* { return response(r).Version(); }, "1415"},
    {"PriceDeepInAResponse", "TeBayT_GetItemResponse",
     [](TXWSDLClass& r) -> TXWSDLClass* { return response(r).Item()->SellingStatus(); },
     [](TXWSDLClass& p) -> TXWSDLClass* { return static_cast<TeBayT_SellingStatusType&>(p).CurrentPrice(); },
     [](TXWSDLClass& c) { return &static_cast<TXWSDLType&>(c); }, "12.5",
     [](TXWSDLClass& r) -> TXWSDLType* { return response(r).Item()->Title(); }, "still here"},
};

// How a child leaves its tree and is freed: `away` moves it out (a component to free it given),
// `free` frees it.
struct Leaving {
  const char* label;
  void (*away)(TXWSDLClass& parent, TXWSDLClass& child, std::unique_ptr<TComponent>& holder);
  void (*free)(TXWSDLClass& child, std::unique_ptr<TComponent>& holder);
};

const Leaving kLeavings[] = {
    {"IntoAComponentFreedWithIt",
     [](TXWSDLClass&, TXWSDLClass& c, std::unique_ptr<TComponent>& h) {
       h = std::make_unique<TComponent>(nullptr);
       h->InsertComponent(&c);
     },
     [](TXWSDLClass&, std::unique_ptr<TComponent>& h) { h.reset(); }},
    {"IntoASchemaObjectFreedWithIt",
     [](TXWSDLClass&, TXWSDLClass& c, std::unique_ptr<TComponent>& h) {
       h = std::make_unique<TeBayT_ErrorType>(nullptr);
       h->InsertComponent(&c);
     },
     [](TXWSDLClass&, std::unique_ptr<TComponent>& h) { h.reset(); }},
    {"RemovedThenDeleted",
     [](TXWSDLClass& p, TXWSDLClass& c, std::unique_ptr<TComponent>&) { p.RemoveComponent(&c); },
     [](TXWSDLClass& c, std::unique_ptr<TComponent>&) { delete &c; }},
    {"AwayAndBackThenDeleted",
     [](TXWSDLClass& p, TXWSDLClass& c, std::unique_ptr<TComponent>& h) {
       h = std::make_unique<TComponent>(nullptr);
       h->InsertComponent(&c);
       h->RemoveComponent(&c);
       p.InsertComponent(&c);
     },
     [](TXWSDLClass& c, std::unique_ptr<TComponent>&) { delete &c; }},
};

// While it lives the moved child stays in its slot, and the old tree reads, clears and writes
// it; once it is freed the slot is empty and the old tree goes on without it.
TEST(TradingOwnership, AMovedChildStaysInItsSlotWhileItLivesAndLeavesItWhenFreed) {
  for (const MovedChild& m : kMovedChildren) {
    for (const Leaving& l : kLeavings) {
      for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(std::string(m.label) + ", " + l.label + ", round " + std::to_string(round));
        auto root = Make(m.root);
        TXWSDLClass* parent = m.parent(*root);
        TXWSDLClass* child = m.child(*parent);
        const std::size_t slot = slotOf(*parent, child);
        std::unique_ptr<TComponent> holder;
        m.elsewhere(*root)->SetW3CValue(m.other);
        l.away(*parent, *child, holder);

        ASSERT_EQ(parent->child(slot), child);
        m.inside(*child)->SetW3CValue(m.text);
        EXPECT_FALSE(root->IsNull());
        const std::string both = root->ToUnicodeString();
        EXPECT_NE(both.find(m.text), std::string::npos) << both;
        root->Clear();
        EXPECT_TRUE(m.inside(*child)->IsNull());
        root->FromUnicodeString(both);
        EXPECT_EQ(m.inside(*child)->GetW3CValue(), m.text);
        EXPECT_EQ(root->ToUnicodeString(), both);

        l.free(*child, holder);
        EXPECT_EQ(parent->child(slot), nullptr);
        root->Clear();
        EXPECT_TRUE(root->IsNull());
        m.elsewhere(*root)->SetW3CValue(m.other);
        const std::string rest = root->ToUnicodeString();
        EXPECT_EQ(rest.find(m.text), std::string::npos) << rest;
        EXPECT_NE(rest.find(m.other), std::string::npos) << rest;
        root->Clear();
        root->FromUnicodeString(rest);
        EXPECT_EQ(root->ToUnicodeString(), rest);
      }
    }
  }
}

// The old parent outlives nothing it should not: freed first, the moved child goes on, and
// freeing it later touches nothing of the old tree.
TEST(TradingOwnership, AMovedChildOutlivesTheTreeItLeft) {
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    TComponent keeper(nullptr);
    auto* r = new TeBayT_GetItemResponse(nullptr);
    TeBayT_AmountType* price = r->Item()->SellingStatus()->CurrentPrice();
    keeper.InsertComponent(price);
    keeper.InsertComponent(r->Item());
    delete r;
    price->SetW3CValue("3.25");
    price->currencyID()->SetW3CValue("USD");
    EXPECT_EQ(price->GetW3CValue(), "3.25");
    delete price;  // the item that named it is still alive, in the keeper
    ASSERT_EQ(keeper.ComponentCount(), 1);
    auto* item = static_cast<TeBayT_ItemType*>(keeper.Components(0));
    EXPECT_EQ(item->SellingStatus()->CurrentPrice(), nullptr);
    item->Clear();
    EXPECT_TRUE(item->IsNull());
  }
}

// An element of an array has its array as its one holder: no component may own it too, and the
// array takes nothing another holder has.
TEST(TradingOwnership, AnArrayElementHasNoOtherHolder) {
  TeBayT_ErrorType_Array errors(nullptr);
  TeBayT_ErrorType_Array others(nullptr);
  TComponent keeper(nullptr);
  TeBayT_GetItemResponse r(nullptr);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    TeBayT_ErrorType* e = errors.New();
    e->ShortMessage()->SetW3CValue("held by the array");
    EXPECT_THROW(keeper.InsertComponent(e), EComponentError);
    EXPECT_THROW(r.InsertComponent(e), EComponentError);
    EXPECT_THROW(r.Errors()->InsertComponent(e), EComponentError);
    keeper.RemoveComponent(e);  // not its: nothing happens
    EXPECT_EQ(keeper.ComponentCount(), 0);
    EXPECT_EQ(r.ComponentCount(), static_cast<int>(r.childCount()));
    EXPECT_EQ(e->Owner(), nullptr);
    ASSERT_EQ(errors.Last(), e);
    EXPECT_EQ(e->ShortMessage()->GetW3CValue(), "held by the array");

    // The array's side: what a component owns, or another array holds, is refused and stays.
    auto* owned = new TeBayT_ErrorType(&keeper);
    EXPECT_THROW(errors.Insert(0, std::unique_ptr<TeBayT_ErrorType>(owned)), EListError);
    EXPECT_THROW(errors.Put(0, std::unique_ptr<TeBayT_ErrorType>(owned)), EListError);
    EXPECT_EQ(owned->Owner(), &keeper);
    EXPECT_THROW(others.Insert(0, std::unique_ptr<TeBayT_ErrorType>(e)), EListError);
    EXPECT_EQ(others.Count(), 0);
    EXPECT_EQ(errors.Count(), round + 1);
    delete owned;
  }
  errors.Delete(0);  // each is freed once, by its array
  errors.Clear();
}

// No object comes to hold what holds it, whether the way up passes through owners or through
// array elements to their arrays.
TEST(TradingOwnership, AnObjectNeverHoldsWhatHoldsIt) {
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    auto root = std::make_unique<TeBayT_StoreCustomCategoryType>(nullptr);
    TeBayT_StoreCustomCategoryType* const raw = root.get();
    TeBayT_StoreCustomCategoryType* element = raw->ChildCategory()->New();
    TeBayT_StoreCustomCategoryType_Array* inner = element->ChildCategory();
    EXPECT_THROW(inner->Insert(0, std::move(root)), EListError);
    ASSERT_EQ(root.get(), raw);  // refused: still the caller's
    EXPECT_EQ(inner->Count(), 0);
    TeBayT_StoreCustomCategoryType_Array* deeper = inner->New()->ChildCategory();
    EXPECT_THROW(deeper->Insert(5, std::move(root)), EListError);
    deeper->New();
    EXPECT_THROW(deeper->Put(0, std::move(root)), EListError);
    ASSERT_EQ(root.get(), raw);
    EXPECT_EQ(deeper->Count(), 1);
    raw->_Name()->SetW3CValue("top");
    EXPECT_NE(raw->ToUnicodeString().find("top"), std::string::npos);

    // Made the owner of its own parent, of an ancestor further up, or of itself.
    TeBayT_GetItemResponse r(nullptr);
    TeBayT_ErrorType* error = r.Errors()->New();
    for (TComponent* below : std::initializer_list<TComponent*>{
             r.Item(), r.Item()->SellingStatus()->CurrentPrice(), &r, error, error->ErrorParameters()}) {
      SCOPED_TRACE(std::string(below->ClassName()));
      EXPECT_THROW(below->InsertComponent(&r), EComponentError);
      EXPECT_EQ(r.Owner(), nullptr);
    }
    EXPECT_THROW(r.Item()->SellingStatus()->InsertComponent(r.Item()), EComponentError);
    EXPECT_EQ(r.Item()->Owner(), &r);
    EXPECT_EQ(r.Item()->SellingStatus()->ComponentCount(),
              static_cast<int>(r.Item()->SellingStatus()->childCount()));
    r.Item()->Title()->SetW3CValue("whole");
    EXPECT_NE(r.ToUnicodeString().find("whole"), std::string::npos);
  }
}

// A grandchild moved out of a tree and freed on one thread while the tree is freed on another:
// the check that decides whether the tree may go whole reads nothing of the grandchild.
TEST(TradingOwnership, AMovedGrandchildAndItsOldTreeFreedOnTwoThreads) {
  for (int round = 0; round < 40; ++round) {
    auto* item = new TeBayT_ItemType(nullptr);
    auto* keeper = new TComponent(nullptr);
    // The last child of its parent leaves the words of the parent's list as they were, but
    // for the count; one in the middle moves the others down.
    TXWSDLClass* parent = round % 2 ? static_cast<TXWSDLClass*>(item->SellingStatus()) : item->ListingDetails();
    const int which = round % 4 < 2 ? parent->ComponentCount() - 1 : 1;
    keeper->InsertComponent(parent->Components(which));
    std::thread other([keeper] { delete keeper; });
    delete item;
    other.join();
  }
}

}  // namespace
}  // namespace lumo
