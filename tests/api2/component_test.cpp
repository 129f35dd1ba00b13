// The four LumoApi2 components: one call object behind every call property, and the swap of
// the held request and response to the classes of the call used.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/api2/Api2Test.h"
#include "tests/support/FreeWatcher.h"
#include "tests/support/LoopbackServer.h"

namespace lumo::test {
namespace {

// Every call property of a component: the one call object, the call's request and response
// classes; answers the number of calls.
template <class C>
int CheckCalls(C& c) {
  int n = 0;
  const TComponent* fn = nullptr;
#define LUMO_CALL_CHECK(Name, Req, Resp)                                     \
  {                                                                          \
    ++n;                                                                     \
    if (!fn) fn = &c.Name().Function();                                      \
    EXPECT_EQ(&c.Name().Function(), fn) << #Name;                            \
    EXPECT_EQ(&c.get_##Name##_function().Function(), fn) << #Name;           \
    Req* rq = c.Name().Request();                                            \
    EXPECT_EQ(rq->ClassType().name, Req::Meta.name) << #Name;                \
    Resp* rs = c.Name().Response();                                          \
    EXPECT_EQ(rs->ClassType().name, Resp::Meta.name) << #Name;               \
    EXPECT_EQ(c.Request(), rq);                                              \
    EXPECT_EQ(c.Response(), rs);                                             \
    EXPECT_EQ(rq->Owner(), &c);                                              \
    EXPECT_EQ(rs->Owner(), &c);                                              \
    const std::string cls(Req::Meta.name);                                   \
    EXPECT_EQ(cls.substr(cls.find('_') + 2), std::string(#Name).substr(1) + "Request"); \
  }
#define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_CHECK(Name, Req, Resp)
  if constexpr (std::is_same_v<C, TeBayReturnMgt>) {
#include "gen/returnmgt/ReturnMgtCalls.inc"
  } else if constexpr (std::is_same_v<C, TeBayResolutionCaseMgt>) {
#include "gen/resolutioncasemgt/ResolutionCaseMgtCalls.inc"
  } else if constexpr (std::is_same_v<C, TeBayBusinessPoliciesMgt>) {
#include "gen/businesspoliciesmgt/BusinessPoliciesMgtCalls.inc"
  } else {
#include "gen/relateditemsmgt/RelatedItemsMgtCalls.inc"
  }
#undef LUMO_SCHEMA_CALL
#undef LUMO_CALL_CHECK
  return n;
}

TEST(Api2Component, EveryCallPropertyOfTheFourComponents) {
  TeBayReturnMgt rm(nullptr);
  TeBayResolutionCaseMgt rcm(nullptr);
  TeBayBusinessPoliciesMgt bpm(nullptr);
  TeBayRelatedItemsMgt rim(nullptr);
  EXPECT_EQ(CheckCalls(rm), 9);
  EXPECT_EQ(CheckCalls(rcm), 16);
  EXPECT_EQ(CheckCalls(bpm), 9);
  EXPECT_EQ(CheckCalls(rim), 7);
}

TEST(Api2Component, ANewComponentHoldsNothingUntilACallIsUsed) {
  TeBayReturnMgt c(nullptr);
  EXPECT_EQ(c.Request(), nullptr);
  EXPECT_EQ(c.Response(), nullptr);
  (void)c.getVersion();  // reading a property alone changes nothing
  EXPECT_EQ(c.Request(), nullptr);
  TeBayRM_GetVersionResponse* rs = c.getVersion().Response();
  ASSERT_NE(rs, nullptr);
  EXPECT_EQ(c.Response(), rs);
  EXPECT_EQ(c.Request()->ClassType().name, "TeBayRM_GetVersionRequest");
}

TEST(Api2Component, TheSameCallKeepsItsObjectsAnotherCallReplacesThem) {
  FreeWatcher w;
  TeBayReturnMgt c(nullptr);
  TeBayRM_getUserReturnsRequest* rq = c.getUserReturns().Request();
  rq->orderId()->SetW3CValue("110-22");
  EXPECT_EQ(c.getUserReturns().Request(), rq);
  EXPECT_EQ(c.getUserReturns().Request()->orderId()->GetW3CValue(), "110-22");
  TeBayRM_getUserReturnsResponse* rs = c.getUserReturns().Response();
  EXPECT_EQ(c.getUserReturns().Request(), rq);
  w.watch(rq);
  w.watch(rs);

  TeBayRM_IssueRefundRequest* refund = c.issueRefund().Request();
  EXPECT_TRUE(w.isGone(rq));
  EXPECT_TRUE(w.isGone(rs));
  EXPECT_TRUE(refund->IsNull());
  EXPECT_EQ(c.Response()->ClassType().name, "TeBayRM_IssueRefundResponse");

  // An object the application set itself goes the same way when its class does not fit.
  auto* own = new TeBayRM_GetVersionRequest(&c);
  c.SetRequest(own);
  w.watch(own);
  EXPECT_EQ(c.issueRefund().Request()->ClassType().name, "TeBayRM_IssueRefundRequest");
  EXPECT_TRUE(w.isGone(own));
}

TEST(Api2Component, AnObjectOfAnotherServiceIsRefused) {
  auto c = make<TeBayReturnMgt>();
  auto* foreign = new TeBayRCM_GetVersionRequest(nullptr);
  c->rawRequest() = foreign;
  auto& rm = static_cast<TeBayReturnMgt&>(c->engine());
  EXPECT_THROW(rm.Request(), EInvalidCast);
  EXPECT_THROW(rm.getVersion().Request(), EInvalidCast);
  EXPECT_EQ(c->rawRequest(), foreign) << "a refused object is not freed";
  c->rawRequest() = nullptr;
  delete foreign;
}

TEST(Api2Component, RequestTypeAfterACallThatBuiltItsRequest) {
  TeBayReturnMgt c(nullptr);
  c.Session()->setAppID("app-2");
  c.Session()->setReturnMgtUrl("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/ws");
  c.HTTP()->SetRetries(1);
  c.getReturnDetail().Request()->ReturnId()->id()->SetW3CValue("5000123456");
  EXPECT_FALSE(c.Call());
  EXPECT_EQ(c.Error().EType, 3) << "the transport failed, after the request was built";
  EXPECT_EQ(c.RequestType(), "getReturnDetail");
}

TEST(Api2Component, DestroyingFreesTheCallObjectRequestAndResponse) {
  FreeWatcher w;
  auto c = make<TeBayRelatedItemsMgt>();
  auto& rim = static_cast<TeBayRelatedItemsMgt&>(c->engine());
  TComponent* fn = c->function();
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(&rim.getBundles().Function(), fn);
  TComponent* rq = rim.getBundles().Request();
  TComponent* rs = rim.getBundles().Response();
  for (TComponent* x : {fn, rq, rs}) w.watch(x);
  c.reset();
  for (TComponent* x : {fn, rq, rs}) EXPECT_TRUE(w.isGone(x));
}

}  // namespace
}  // namespace lumo::test
