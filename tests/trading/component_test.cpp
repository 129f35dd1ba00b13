// The component's call properties: typed views of its one call object that bring the request
// and response to the call's classes.
#include <gtest/gtest.h>

#include <memory>

#include "tests/trading/TradingTest.h"

namespace lumo::test {
namespace {

TEST(CallProperties, NewComponentHoldsNothing) {
  TradingProbe t(nullptr);
  ASSERT_NE(t.function(), nullptr);
  EXPECT_EQ(t.function()->Owner(), &t);
  EXPECT_EQ(t.Request(), nullptr);
  EXPECT_EQ(t.Response(), nullptr);
  // A call property alone creates nothing.
  EXPECT_EQ(&t.GetItem().Function(), t.function());
  EXPECT_EQ(&t.AddItem().Function(), t.function());
  EXPECT_EQ(t.Request(), nullptr);
  EXPECT_EQ(t.Response(), nullptr);
}

TEST(CallProperties, RequestOrResponseBringsBothToTheCall) {
  for (bool requestFirst : {true, false}) {
    SCOPED_TRACE(requestFirst ? "request first" : "response first");
    TradingProbe t(nullptr);
    if (requestFirst) {
      TeBayT_GetItemRequest* rq = t.GetItem().Request();
      EXPECT_EQ(rq, t.Request());
    } else {
      TeBayT_GetItemResponse* rs = t.GetItem().Response();
      EXPECT_EQ(rs, t.Response());
    }
    ASSERT_NE(t.Request(), nullptr);
    ASSERT_NE(t.Response(), nullptr);
    EXPECT_EQ(t.Request()->ClassName(), "TeBayT_GetItemRequest");
    EXPECT_EQ(t.Response()->ClassName(), "TeBayT_GetItemResponse");
    EXPECT_EQ(t.Request()->Owner(), &t);
    EXPECT_EQ(t.Response()->Owner(), &t);
  }
}

TEST(CallProperties, SwapRules) {
  TradingProbe t(nullptr);
  FreeWatcher w;
  auto* rq = t.GetItem().Request();
  auto* rs = t.GetItem().Response();
  rq->ItemID()->SetW3CValue("1");
  // Reading the same call again keeps both objects and their content.
  EXPECT_EQ(t.GetItem().Request(), rq);
  EXPECT_EQ(t.GetItem().Response(), rs);
  EXPECT_EQ(rq->ItemID()->GetW3CValue(), "1");

  // Another call frees both and makes two empty ones.
  w.watch(rq);
  w.watch(rs);
  auto* add = t.AddItem().Request();
  EXPECT_TRUE(w.isGone(rq));
  EXPECT_TRUE(w.isGone(rs));
  EXPECT_EQ(add->ClassName(), "TeBayT_AddItemRequest");
  EXPECT_EQ(t.Response()->ClassName(), "TeBayT_AddItemResponse");
  EXPECT_TRUE(add->IsNull());

  // The picture upload is a call like the others.
  EXPECT_EQ(t.EPS().Request()->ClassName(), "TeBayT_EPSRequestType");
  EXPECT_EQ(t.EPS().Response()->ClassName(), "TeBayT_EPSResponseType");
}

// Only the slot whose class differs is replaced: a response of the right class stays.
TEST(CallProperties, EachSlotCheckedOnItsOwn) {
  TradingProbe t(nullptr);
  t.GetItem().Request();
  auto* rs = t.GetItem().Response();
  t.SetRequest(nullptr);
  auto* rq = t.GetItem().Request();
  EXPECT_NE(rq, nullptr);
  EXPECT_EQ(t.Response(), rs);
}

TEST(CallProperties, DescendantsOfTheCallsClassesStay) {
  RegisterProbeClasses();
  TradingProbe t(nullptr);
  auto probe = std::make_unique<TeBayT_ProbeGetItemRequest>(nullptr);
  probe->ItemID()->SetW3CValue("7");
  t.SetRequest(probe.get());
  TeBayT_GetItemRequest* rq = t.GetItem().Request();
  EXPECT_EQ(rq, probe.get());
  EXPECT_EQ(rq->ItemID()->GetW3CValue(), "7");
  EXPECT_EQ(probe->Owner(), nullptr);  // still the application's
  t.SetRequest(nullptr);
}

// An object the application assigned is freed by the next check of another call, whoever
// owns it; it leaves its owner on the way, so the owner never frees it twice.
TEST(CallProperties, AssignedObjectsOfAnotherCallAreFreed) {
  TradingProbe t(nullptr);
  TComponent app(nullptr);
  FreeWatcher w;
  auto* mine = new TeBayT_AddItemRequest(&app);
  w.watch(mine);
  t.SetRequest(mine);
  t.GetItem().Request();
  EXPECT_TRUE(w.isGone(mine));
  EXPECT_EQ(app.ComponentCount(), 0);
}

TEST(CallProperties, ObjectsOfNoTradingClassAreRefused) {
  TradingProbe t(nullptr);
  auto foreign = std::make_unique<TeBayT_ItemType>(nullptr);
  t.rawRequest() = foreign.get();
  EXPECT_THROW(t.GetItem().Request(), EInvalidCast);
  EXPECT_EQ(t.rawRequest(), foreign.get());  // not freed
  EXPECT_EQ(t.rawResponse(), nullptr);
  t.rawRequest() = nullptr;

  // The response at fault: the request has been brought to the call already.
  t.rawResponse() = foreign.get();
  EXPECT_THROW(t.GetItem().Response(), EInvalidCast);
  EXPECT_EQ(t.Request()->ClassName(), "TeBayT_GetItemRequest");
  t.rawResponse() = nullptr;
}

TEST(CallProperties, DestructionFreesTheCallObjectFirst) {
  FreeWatcher w;
  const TComponent* function = nullptr;
  {
    TradingProbe t(nullptr);
    t.GetItem().Request();
    function = t.function();
    w.watch(t.function());
    w.watch(t.Request());
    w.watch(t.Response());
  }
  ASSERT_EQ(w.gone().size(), 3u);
  EXPECT_EQ(w.gone().front(), function);
}

TEST(CallProperties, EventsReceiveTheComponent) {
  TradingProbe t(nullptr);
  EXPECT_FALSE(t.OnSuccess());
  TeBayTrading* seen = nullptr;
  t.SetOnSuccess([&](TeBayTrading* sender) { seen = sender; });
  ASSERT_TRUE(t.OnSuccess());
  t.OnSuccess()(&t);
  EXPECT_EQ(seen, &t);
  // The adapter's view of the same handler.
  seen = nullptr;
  static_cast<TCustomeBayTrading&>(t).OnSuccess()(&t);
  EXPECT_EQ(seen, &t);
  t.SetOnSuccess(nullptr);
  EXPECT_FALSE(t.OnSuccess());
}

}  // namespace
}  // namespace lumo::test
