// The component's call properties: views of its one call object that bring the request and
// response to the call's type classes, refused while a call runs.
#include <gtest/gtest.h>

#include <string>

#include "tests/clientalert/ClientAlertTest.h"
#include "tests/support/LoopbackServer.h"

namespace lumo::test {
namespace {

// Asking a property for its request sets up the response of the same call too, so ca.Response()
// has the GetUserAlerts type before the property's own Response() is used. Later reads hand back
// the same pointers.
TEST(AlertCallProperties, RequestAndResponseOfOneCallStayWithTheirValues) {
  AlertProbe ca(nullptr);
  EXPECT_EQ(ca.Request(), nullptr);
  EXPECT_EQ(&ca.Logout().Function(), ca.function());  // a property alone creates nothing
  EXPECT_EQ(ca.Request(), nullptr);

  // The pointer is kept to show later that neither another Request() nor a Response() replaces the
  // object or clears its SessionID.
  TeBayCA_GetUserAlertsRequestType* rq = ca.GetUserAlerts().Request();
  EXPECT_EQ(rq->ClassName(), "TeBayCA_GetUserAlertsRequestType");
  EXPECT_EQ(ca.Response()->ClassName(), "TeBayCA_GetUserAlertsResponseType");
  EXPECT_EQ(rq->Owner(), &ca);
  EXPECT_EQ(ca.GetUserAlerts().Request(), rq);
  rq->SessionID()->SetW3CValue("S1");
  TeBayCA_GetUserAlertsResponseType* rs = ca.GetUserAlerts().Response();
  EXPECT_EQ(ca.GetUserAlerts().Request(), rq);
  EXPECT_EQ(rq->SessionID()->GetValue(), "S1");
  EXPECT_EQ(ca.Response(), rs);
}

TEST(AlertCallProperties, AnotherCallReplacesBothObjectsButKeepsDerivedOnes) {
  AlertProbe ca(nullptr);
  ca.GetPublicAlerts().Request();
  // Counted with the GetPublicAlerts pair in place, so an equal count after the switch to Login
  // means two objects came and two went.
  const int owned = ca.ComponentCount();
  TeBayCA_LoginRequestType* login = ca.Login().Request();
  EXPECT_EQ(login->ClassName(), "TeBayCA_LoginRequestType");
  EXPECT_EQ(ca.Response()->ClassName(), "TeBayCA_LoginResponseType");
  EXPECT_EQ(login->Owner(), &ca);
  EXPECT_EQ(ca.Response()->Owner(), &ca);
  EXPECT_EQ(ca.ComponentCount(), owned);  // the two old ones were freed

  // An element class of the call is a descendant: it stays, values and all.
  auto* mine = new TeBayCA_LoginRequest(&ca);
  mine->ClientAlertsAuthToken()->SetW3CValue("tok");
  // SetRequest does not free the object it displaces. The old pointer must be read before the
  // call, and the test deletes it afterwards.
  TComponent* replaced = ca.Request();
  ca.SetRequest(mine);
  delete replaced;
  EXPECT_EQ(ca.Login().Request(), mine);
  EXPECT_EQ(ca.Login().Request()->ClientAlertsAuthToken()->GetValue(), "tok");
}

TEST(AlertCallProperties, NothingChangesWhileAStartedCallRuns) {
  ClearProxyEnvironment();
  LoopbackServer server;
  AlertProbe ca(nullptr);
  ca.Session()->setAppID("app");
  ca.Session()->setClientAlertUrl(server.Url("/ws/ClientAlerts"));
  ca.HTTP()->SetRetries(1);
  ca.HTTP()->SetTimeOut(10);
  int successes = 0;
  ca.SetOnSuccess([&](TeBayClientAlert* sender) {
    EXPECT_EQ(sender, &ca);
    ++successes;
  });
  // The server takes the request but holds the reply back until Release(), which keeps the call
  // running for the checks in between.
  Reply held;
  held.body = R"({"Ack":"Success"})";
  held.hold = true;
  server.Queue(held);
  TeBayCA_LogoutRequestType* rq = ca.Logout().Request();
  ASSERT_TRUE(ca.Start());
  // Start() returns while the call is still under way, so the test waits until the request has
  // arrived before it probes the busy state.
  ASSERT_TRUE(server.WaitForRequests(1, std::chrono::seconds(10)));

  // True only for an Exception with exactly this text; a call that goes through, or one that
  // raises another message, gives false.
  auto busy = [](auto&& f) {
    try {
      f();
    } catch (const Exception& e) {
      return std::string(e.what()) == "TeBay is Busy";
    }
    return false;
  };
  // Even the property of the running call is refused, although its objects already have the right
  // types. Event handlers can be neither set nor read.
  EXPECT_TRUE(busy([&] { ca.Logout().Request(); }));
  EXPECT_TRUE(busy([&] { ca.Login().Request(); }));
  EXPECT_TRUE(busy([&] { ca.Request(); }));
  EXPECT_TRUE(busy([&] { ca.SetOnSuccess(nullptr); }));
  EXPECT_TRUE(busy([&] { ca.OnError(); }));

  server.Release();
  // Both conditions matter: the count shows that the handler ran, and Request() in the next check
  // would raise while the component is still busy.
  ASSERT_TRUE(pumpUntil([&] { return successes == 1 && !ca.Busy(); }));
  EXPECT_EQ(ca.Logout().Request(), rq);  // the Login attempt changed nothing
  EXPECT_EQ(ca.RequestType(), "Logout");
}

}  // namespace
}  // namespace lumo::test
