// Trading objects that change owners: a slot never names a freed object, an object has one
// holder, and no object comes to contain itself. The first two trees of a class are built by
// its constructors and the later ones copied from an image, so every case runs over rounds.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "api1/trading/eBayTradingAPI.h"
#include "tests/support/SchemaObjects.h"

namespace lumo {
namespace {

using test::Make;

constexpr int kRounds = 4;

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

}  // namespace
}  // namespace lumo
