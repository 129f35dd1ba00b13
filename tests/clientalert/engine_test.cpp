// The client-alert engine against the loopback server: the query as it goes on the wire, the
// JSON replies read through the reply rule, and what the buffers hold afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/clientalert/ClientAlertTest.h"
#include "tests/support/LoopbackServer.h"

namespace lumo::test {
namespace {

constexpr std::string_view kDecl = R"(<?xml version="1.0" encoding="UTF-8"?>)";
const std::string kAppID = "App ID&1";  // sent as appid=App%20ID%261

// Builds the server's reply with a JSON content type. The body is taken by value and moved, so a
// literal or a temporary is not copied again.
Reply json(std::string body, int status = 200) {
  Reply r;
  r.status = status;
  r.headers = {"Content-Type: application/json"};
  r.body = std::move(body);
  return r;
}

// Each test gets its own server and component, so request counts start at zero and no request or
// error is carried over from another test.
class AlertCall : public ::testing::Test {
protected:
  // Proxy settings in the environment could send the loopback requests elsewhere, so they are
  // cleared once before the suite's first test.
  static void SetUpTestSuite() { ClearProxyEnvironment(); }

  void SetUp() override {
    TeBaySession& s = *ca.Session();
    s.setAppID(kAppID);
    s.setClientAlertUrl(server.Url("/ws/ClientAlerts"));
    s.setSiteID(0);
    ca.HTTP()->SetRetries(1);
    ca.HTTP()->SetTimeOut(10);
  }

  // One channel of one event type, as a GetPublicAlerts request.
  void publicAlerts() {
    // The request is reached through the call property, so a test that calls
    // GetPublicAlerts().Request() afterwards gets this same object and can add to it.
    TeBayCA_ChannelDescriptorType* d = ca.GetPublicAlerts().Request()->ChannelDescriptor()->New();
    d->ChannelType()->set_Item();
    d->ChannelID()->SetW3CValue("123");
    d->EventType()->New()->set_ItemEnded();
  }

  // Declared before the component and so destroyed after it: the server is still there while the
  // component shuts down.
  LoopbackServer server;
  AlertProbe ca{nullptr};
};

// Runs the same tests once for each transport; the parameter is the class name under which the
// layer is registered.
class AlertOverTransport : public AlertCall, public ::testing::WithParamInterface<const char*> {
protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so a transport that this
    // build lacks is reported as skipped and not as failed.
    if (GetClass(GetParam()) == nullptr) GTEST_SKIP() << GetParam() << " is not registered in this build";
    AlertCall::SetUp();
    // The layer is chosen after the shared setup and before any call is made.
    ca.HTTP()->SetHTTPLayerClass(GetParam());
  }
};

// Follows one call from the request object to the wire and back to typed objects, then looks at
// what each buffer holds.
TEST_P(AlertOverTransport, SendsTheQueryAsBuiltWithoutHeaderOrBody) {
  publicAlerts();
  ca.GetPublicAlerts().Request()->ApplicationID()->SetW3CValue("a/b c");
  const std::string reply = R"({"Ack":"Success","Version":"963","Content":[{"ChannelID":"123","ChannelType":"Item"}]})";
  server.Queue(json(reply));
  ASSERT_TRUE(ca.Call()) << describe(ca.Error());
  ASSERT_EQ(server.RequestCount(), 1);
  const RecordedRequest r = server.Requests()[0];
  // The query starts with callname, then has the request's own values in property order, and ends
  // with appid, version and siteid. Values are percent-encoded, so "a/b c" becomes a%2Fb%20c,
  // while the brackets and dots of the array paths stay as they are.
  EXPECT_EQ(r.requestLine,
            "GET /ws/ClientAlerts?callname=GetPublicAlerts&ApplicationID=a%2Fb%20c&"
            "ChannelDescriptor(0).ChannelType=Item&ChannelDescriptor(0).ChannelID=123&"
            "ChannelDescriptor(0).EventType(0)=ItemEnded&appid=App%20ID%261&version=963&siteid=0 HTTP/1.1");
  EXPECT_TRUE(r.body.empty());
  EXPECT_EQ(r.HeaderCount("Content-Type"), 0);
  // The two counts are added, so a single comparison shows that neither header was sent.
  EXPECT_EQ(r.HeaderCount("Content-Length") + r.HeaderCount("Transfer-Encoding"), 0);
  for (const std::string& h : r.headers) EXPECT_FALSE(h.starts_with("X-EBAY")) << h;
  EXPECT_EQ(ca.RequestType(), "GetPublicAlerts");

  // The buffers: no request dump; the reply as JSON at the transport and as XML in the dump,
  // both at their start.
  EXPECT_EQ(ca.xmlRequest().Size(), 0);
  EXPECT_EQ(ca.layer()->getRequestStream()->Size(), 0);
  EXPECT_EQ(ca.layer()->getRequestHeaderList()->Count(), 0);
  // The transport's stream keeps the reply byte for byte. The conversion to XML writes to another
  // stream and leaves this one rewound for a reader.
  EXPECT_EQ(ca.layer()->getResponseStream()->View(), reply);
  EXPECT_EQ(ca.layer()->getResponseStream()->Position(), 0);
  // JSON has no root name, so the root element is made from the call name: GetPublicAlerts gives
  // GetPublicAlertsResponse. The array "Content" becomes one Content element for its one item.
  EXPECT_EQ(ca.xmlResponse().View(),
            std::string(kDecl) + "<GetPublicAlertsResponse><Ack>Success</Ack><Version>963</Version><Content>"
                                 "<ChannelID>123</ChannelID><ChannelType>Item</ChannelType></Content>"
                                 "</GetPublicAlertsResponse>");
  EXPECT_EQ(ca.xmlResponse().Position(), 0);
  const TeBayCA_GetPublicAlertsResponseType* rs = ca.GetPublicAlerts().Response();
  ASSERT_EQ(rs->Content()->Count(), 1);
  EXPECT_TRUE(rs->Content()->Get(0)->ChannelType()->is_Item());
}

// One Login request with a token serves all three URLs. Each is refused locally, so the server's
// count is still zero after the loop.
TEST_P(AlertOverTransport, AUrlWithBlanksOrControlsIsRefusedBeforeAnythingIsSent) {
  ca.Login().Request()->ClientAlertsAuthToken()->SetW3CValue("SECRET-TOKEN");
  // The third path is built with an explicit length of 6, because a plain literal would end at the
  // zero byte and leave the harmless "/ws/".
  for (const std::string& path :
       std::vector<std::string>{"/ws/Client Alerts", "/ws/x\r\nX-Injected: 1", std::string("/ws/\0x", 6)}) {
    ca.Session()->setClientAlertUrl(server.Url(path));
    EXPECT_FALSE(ca.Call());
    // Only the error type is compared, since the text may carry details that differ from one URL
    // to the next.
    EXPECT_EQ(ca.Error().EType, entry(6).EType) << describe(ca.Error());
    // The query carries secrets: no error text repeats it.
    EXPECT_EQ(ca.Error().EStr.find("SECRET"), std::string::npos) << ca.Error().EStr;
    // "App" is the start of the application ID, in plain and in encoded form alike, so this finds
    // either one in the text.
    EXPECT_EQ(ca.Error().EStr.find("App"), std::string::npos) << ca.Error().EStr;
  }
  EXPECT_EQ(server.RequestCount(), 0);
}

// The class name is also the suffix of the test name. It consists of letters only, which
// googletest accepts.
INSTANTIATE_TEST_SUITE_P(Transports, AlertOverTransport,
                         ::testing::Values("TeBayWinInetHTTPLayer", "TeBayWinHttpHTTPLayer",
                                           "TeBayWinHttpComHTTPLayer", "TeBayUrlMonHTTPLayer"),
                         [](const auto& info) { return std::string(info.param); });

// Calls the build step directly, without the server, and compares the whole URL. A doubled,
// missing or trailing ampersand would show up as a difference.
TEST_F(AlertCall, TheQueryJoinsEveryParameterWithOneAmpersand) {
  struct Case {
    const char* what;
    // A function and not a pointer, because asking for another call's request frees the former
    // one. Each object is therefore made just before it is used.
    std::function<TeBayCA_AbstractRequestType*()> request;
    std::string url;  // after the ClientAlertUrl "u"
    std::int32_t site = 0;
  };
  // The request's own Version and the session's version are separate parameters, so Version=1 and
  // version=963 can stand in one query. In the Login case "t&k=1 +" turns into t%26k%3D1%20%2B,
  // which keeps the token in one piece. The site ID is written with its sign, as -1 shows.
  const std::vector<Case> cases = {
      {"no value set", [this] { return ca.GetUserAlerts().Request(); },
       "u?callname=GetUserAlerts&appid=App%20ID%261&version=963&siteid=0"},
      {"one pair, another site",
       [this] {
         auto* r = ca.GetUserAlerts().Request();
         r->Version()->SetW3CValue("1");
         return r;
       },
       "u?callname=GetUserAlerts&Version=1&appid=App%20ID%261&version=963&siteid=77", 77},
      {"a token with reserved characters",
       [this] {
         auto* r = ca.Login().Request();
         r->ClientAlertsAuthToken()->SetW3CValue("t&k=1 +");
         return r;
       },
       "u?callname=Login&ClientAlertsAuthToken=t%26k%3D1%20%2B&appid=App%20ID%261&version=963&siteid=-1", -1},
      {"an element class gives the same call name",
       [this] {
         // This object is handed straight to the build step and is not set as the component's
         // request. The component owns it and frees it later.
         auto* r = new TeBayCA_LogoutRequest(&ca);
         r->SessionID()->SetW3CValue("S1");
         r->SessionData()->SetW3CValue("D1");
         return r;
       },
       "u?callname=Logout&SessionID=S1&SessionData=D1&appid=App%20ID%261&version=963&siteid=0"},
  };
  for (const Case& c : cases) {
    ca.Session()->setClientAlertUrl("u");
    ca.Session()->setSiteID(c.site);
    TMemoryStream xml, body;
    TStringList headers;
    // The outputs start with old content, so the sizes checked below show that the step empties
    // them and does not merely leave them alone.
    xml.Assign("old");
    body.Assign("old");
    headers.Add("Old: 1");
    std::string url;
    ASSERT_TRUE(ca.AbstractRequestTypeToHTTPRequest(*c.request(), xml, headers, body, url)) << c.what;
    EXPECT_EQ(url, c.url) << c.what;
    // A query needs no XML, no headers and no body; the sum is zero only if all three are empty.
    EXPECT_EQ(xml.Size() + body.Size() + headers.Count(), 0) << c.what;
  }
  // A URL that already holds a query is used as it stands: the query gets a second "?".
  ca.Session()->setClientAlertUrl("https://h/ws?x=1");
  std::string url;
  TMemoryStream xml, body;
  TStringList headers;
  ASSERT_TRUE(ca.AbstractRequestTypeToHTTPRequest(*ca.GetUserAlerts().Request(), xml, headers, body, url));
  EXPECT_TRUE(url.starts_with("https://h/ws?x=1?callname=GetUserAlerts&appid=")) << url;
}

// The failure comes while the query is built. The exception raised there does not leave Call(): it
// becomes entry 13 with the exception's text as the detail.
TEST_F(AlertCall, ARequestNoQueryCanCarryIsEntry13AndSendsNothing) {
  auto* rq = new TeBayCA_ProbeRequest(&ca);
  rq->Item()->ItemID()->SetW3CValue("110");
  // No call property stands for this class, so request and response are both set by hand. The
  // response may be of any client-alert call here, as the build fails first.
  ca.SetRequest(rq);
  ca.SetResponse(new TeBayCA_GetUserAlertsResponseType(&ca));
  EXPECT_FALSE(ca.Call());
  EXPECT_EQ(ca.Error(), entry(13, "XWSDLObjectToPNVInternal TXWSDLClass Not Implemented"));
  // The call name comes from the class name without its prefix and its Request ending:
  // TeBayCA_ProbeRequest gives Probe.
  EXPECT_EQ(ca.RequestType(), "Probe");
  EXPECT_EQ(server.RequestCount(), 0);

  // Objects of another service are refused before anything is built.
  TeBayCA_AbstractResponseType* keep = ca.Response();
  // Setting null empties the two slots without freeing the objects, so `keep` can go back in
  // below.
  ca.SetResponse(nullptr);
  ca.SetRequest(nullptr);
  auto* other = new TeBayCA_ErrorType(&ca);
  // An error record is not a request, so it is put in through the raw slot, past the typed setter.
  ca.rawRequest() = other;
  ca.rawResponse() = keep;
  EXPECT_FALSE(ca.Call());
  EXPECT_EQ(ca.Error().EStr, entry(13).EStr + " : Request or response is not a client-alert object");
  EXPECT_EQ(server.RequestCount(), 0);
  // The slot is cleared before the object is deleted, or the component would be left with a
  // dangling pointer.
  ca.rawRequest() = nullptr;
  delete other;
}

// An empty token does not stop a call, while an empty AppID or an empty URL gives entry 9 before
// anything is sent. The last call, with both set and the token still empty, succeeds.
TEST_F(AlertCall, TheSessionNeedsTheAppIDAndTheUrlOnly) {
  ca.GetUserAlerts().Request();
  ca.Session()->setToken("");
  ca.Session()->setAppID("");
  EXPECT_FALSE(ca.Call());
  EXPECT_EQ(ca.Error(), entry(9));
  ca.Session()->setAppID(kAppID);
  ca.Session()->setClientAlertUrl("");
  EXPECT_FALSE(ca.Call());
  EXPECT_EQ(ca.Error(), entry(9));
  EXPECT_EQ(server.RequestCount(), 0);
  ca.Session()->setClientAlertUrl(server.Url("/ws/ClientAlerts"));
  server.Queue(json(R"({"Ack":"Success"})"));
  EXPECT_TRUE(ca.Call()) << describe(ca.Error());
  EXPECT_EQ(ca.APIVersion(), "963");
}

// Feeds replies to one component and checks both the result of Call() and the error record. The
// two are separate: a warning succeeds with an error set, and a failure may leave the record
// clear.
TEST_F(AlertCall, TheReplyRuleOnJsonReplies) {
  struct Case {
    const char* what;
    std::string body;
    bool ok;
    TLUMOError err;
  };
  // A missing or empty Ack gives entry 12 with the call name, as does text that is no JSON object,
  // since it yields an empty document. A blank Ack counts as present but not as success, so the
  // errors are looked at. Only the first error is used, and without a code it sets nothing. A
  // warning maps to entry 8, a failure or partial failure to entry 5.
  const std::vector<Case> cases = {
      {"success", R"({"Timestamp":"2026-12-19T08:00:00.000Z","Ack":"Success","SessionData":"d"})", true, entry(0)},
      {"warning with two errors: the first one's long message and code",
       R"({"Ack":"Warning","Errors":[{"ShortMessage":"short","LongMessage":"The first.","ErrorCode":"21",
           "SeverityCode":"Warning"},{"LongMessage":"The second.","ErrorCode":"22"}]})",
       true, entry(8, "The first.", "21")},
      {"failure with one error given as an object",
       R"({"Ack":"Failure","Errors":{"ShortMessage":"s","LongMessage":"Session expired.","ErrorCode":"11"}})",
       false, entry(5, "Session expired.", "11")},
      {"partial failure", R"({"Ack":"PartialFailure","Errors":[{"LongMessage":"Part.","ErrorCode":"3"}]})",
       false, entry(5, "Part.", "3")},
      {"failure with empty errors leaves the record clear", R"({"Ack":"Failure","Errors":[]})", false, entry(0)},
      {"failure whose first error has no code", R"({"Ack":"Failure","Errors":[{"LongMessage":"x"}]})", false,
       entry(0)},
      {"a blank long message gives the table text", R"({"Ack":"Failure","Errors":[{"LongMessage":" ","ErrorCode":"9"}]})",
       false, entry(5, "", "9")},
      {"no Ack", R"({"Timestamp":"2026-12-19T08:00:00.000Z"})", false, entry(12, "GetUserAlerts")},
      {"an empty Ack is none", R"({"Ack":""})", false, entry(12, "GetUserAlerts")},
      {"a blank Ack fails with the first error",
       R"({"Ack":" ","Errors":[{"LongMessage":"Token expired.","ErrorCode":"931"}]})", false,
       entry(5, "Token expired.", "931")},
      {"a blank Ack without errors leaves the record clear", R"({"Ack":"   "})", false, entry(0)},
      {"an HTML page with status 200", "<html><body>Down for maintenance</body></html>", false,
       entry(12, "GetUserAlerts")},
      {"a top-level array", R"([{"Ack":"Success"}])", false, entry(12, "GetUserAlerts")},
      {"UTF-16LE", utf16le(R"({"Ack":"Success"})"), true, entry(0)},
  };
  // The component is reused, so a later case that expects entry(0) also shows that the error of
  // the case before was cleared.
  for (const Case& c : cases) {
    server.Queue(json(c.body));
    ca.GetUserAlerts().Request();
    EXPECT_EQ(ca.Call(), c.ok) << c.what;
    EXPECT_EQ(ca.Error(), c.err) << c.what << ": " << describe(ca.Error());
  }
  // Spells out the record used in the table above. No code was passed for it, so the "2" belongs
  // to the entry itself.
  const TLUMOError noAck = entry(12, "GetUserAlerts");
  EXPECT_EQ(noAck.EStr, "Call not supported by server : GetUserAlerts");
  EXPECT_EQ(noAck.ECode, "2");
}

// Both bodies are valid JSON that cannot be written as XML. Unlike text that does not parse, which
// ends as entry 12, they end as entry 4.
TEST_F(AlertCall, AReplyThatCannotBeReadIsEntry4WithEverythingEmptied) {
  const std::vector<std::string> bodies = {
      R"({"Ack":"Success","Bad Name":1})",   // no XML name
      R"({"Ack":"Success","SessionData":"\u0007"})",  // a character XML forbids
  };
  for (const std::string& b : bodies) {
    server.Queue(json(b));
    ca.GetUserAlerts().Request();
    EXPECT_FALSE(ca.Call()) << b;
    EXPECT_EQ(ca.Error(), entry(4)) << b;
    // The reply did say Success ahead of the bad member, yet nothing of it reaches the response
    // object.
    EXPECT_TRUE(ca.GetUserAlerts().Response()->Ack()->IsNull());
    EXPECT_EQ(ca.layer()->getResponseStream()->Size(), 0);
    EXPECT_EQ(ca.xmlResponse().Size(), 0);
  }
}

// Takes a nested reply the whole way from JSON through XML into typed objects, with an array of
// two events that carry different records.
TEST_F(AlertCall, ARepliedAlertIsReadIntoTypedObjects) {
  server.Queue(json(R"({"Timestamp":"2026-12-19T08:00:01.000Z","Ack":"Success","Build":"E963_CORE",
    "Version":"963","SessionData":"MTIz","ClientAlerts":{"ClientAlertEvent":[
      {"EventType":"OutBid","Outbid":{"EventType":"OutBid","Timestamp":"2026-12-19T07:59:00.000Z",
        "ItemID":"110000000001","BidCount":4,"CurrentPrice":12.50,"Title":"Brass & copper compass",
        "EndTime":"2026-12-20T10:00:00.000Z"}},
      {"EventType":"ItemEnded","ItemEnded":{"ItemID":"110000000002","Quantity":1}}]}})"));
  ca.GetUserAlerts().Request()->SessionID()->SetW3CValue("S1");
  ASSERT_TRUE(ca.Call()) << describe(ca.Error());
  const TeBayCA_GetUserAlertsResponseType* r = ca.GetUserAlerts().Response();
  EXPECT_EQ(r->SessionData()->GetValue(), "MTIz");
  EXPECT_EQ(r->Build()->GetValue(), "E963_CORE");
  const TeBayCA_ClientAlertsEventType_Array* events = r->ClientAlerts()->ClientAlertEvent();
  ASSERT_EQ(events->Count(), 2);
  const TeBayCA_OutbidEventType* outbid = events->Get(0)->Outbid();
  // The value "OutBid" and the member "Outbid" differ in case, and both spellings must match the
  // reply exactly.
  EXPECT_TRUE(events->Get(0)->EventType()->is_OutBid());
  EXPECT_EQ(outbid->BidCount()->GetValue(), 4);
  // The price goes through the XML as the text 12.5, without the trailing zero that was sent.
  EXPECT_DOUBLE_EQ(outbid->CurrentPrice()->GetValue(), 12.5);
  // The ampersand is escaped in the XML and turned back when the document is read, so the title
  // arrives unchanged.
  EXPECT_EQ(outbid->Title()->GetValue(), "Brass & copper compass");
  // A member that the reply leaves out can still be asked for: the getter returns an object that
  // is null, not a null pointer.
  EXPECT_TRUE(events->Get(0)->ItemEnded()->IsNull());
  EXPECT_EQ(events->Get(1)->ItemEnded()->Quantity()->GetValue(), 1);
}

TEST_F(AlertCall, AnElementResponseClassReadsLikeItsType) {
  ca.Login().Request()->ClientAlertsAuthToken()->SetW3CValue("tok");
  auto* element = new TeBayCA_LoginResponse(&ca);
  // As with requests, the displaced response is not freed by the setter, so its pointer is saved
  // first and deleted here.
  TXWSDLClass* old = ca.Response();
  ca.SetResponse(element);
  delete old;
  server.Queue(json(R"({"Ack":"Success","SessionID":"S-9","SessionData":"D-9"})"));
  ASSERT_TRUE(ca.Call()) << describe(ca.Error());
  // The element class descends from the response type of the Login call, so the property keeps it
  // and does not put a new object in its place.
  EXPECT_EQ(ca.Login().Response(), element);
  EXPECT_EQ(element->SessionID()->GetValue(), "S-9");
  // The root element has the same name as it would for the type class.
  EXPECT_TRUE(ca.xmlResponse().View().starts_with(std::string(kDecl) + "<LoginResponse><Ack>"));
}

}  // namespace
}  // namespace lumo::test
