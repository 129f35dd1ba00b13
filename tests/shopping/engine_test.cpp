// The Shopping engine and component against the loopback server: the header lines, the
// session check, call names, real replies through a real call, and the component's class
// check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "api1/services/eBayShopping.h"
#include "platform/Messages.h"
#include "tests/support/Files.h"
#include "tests/support/HeaderLines.h"
#include "tests/support/LoopbackServer.h"

namespace lumo {

// A request with byte content, as an application may declare one: Shopping's own requests
// carry none.
class TeBayS_ProbeUploadRequest : public TeBayS_GeteBayTimeRequest {
  // Data() reads slot 1 because inherited properties take the first slots: MessageID from the base
  // request is slot 0 and this class's single own property follows. The index has to agree with
  // the property table below.
  LUMO_SCHEMA_CLASS(TeBayS_ProbeUploadRequest, TeBayS_GeteBayTimeRequest)
  TeBayS_base64Binary* Data() const { return static_cast<TeBayS_base64Binary*>(child(1)); }
};
// An application's own descendant of a call's request class.
class TeBayS_ProbeSingleItemRequest : public TeBayS_GetSingleItemRequest {
  LUMO_SCHEMA_CLASS(TeBayS_ProbeSingleItemRequest, TeBayS_GetSingleItemRequest)
};

namespace {
// The position in this table decides the slot, so Data, as the first own entry, lands right after
// the inherited properties.
constexpr PropInfo kProbeUploadProps[] = {{"Data", &TeBayS_base64Binary::Meta, false}};
}  // namespace

// constinit puts the table in static initialisation, so it is complete before any global that
// needs code to run is built. ID 19860 lies well outside 4000 to 4245, the span of Shopping's own
// classes.
constinit const ClassInfo TeBayS_ProbeUploadRequest::Meta{
    {"TeBayS_ProbeUploadRequest", &TeBayS_GeteBayTimeRequest::Meta,
     &schemaCreate<TeBayS_ProbeUploadRequest>},
    19860, SchemaKind::Record, kProbeUploadProps, 1, {}, false, nullptr};
// The property list is empty: this class differs from GetSingleItemRequest only in its identity,
// which is what the class check at the end of these tests needs.
constinit const ClassInfo TeBayS_ProbeSingleItemRequest::Meta{
    {"TeBayS_ProbeSingleItemRequest", &TeBayS_GetSingleItemRequest::Meta,
     &schemaCreate<TeBayS_ProbeSingleItemRequest>},
    19862, SchemaKind::Element, {}, 5, {}, false, nullptr};

namespace test {
namespace {

namespace fs = std::filesystem;

// The component with its protected state in reach.
class ShoppingProbe : public TeBayShopping {
public:
  using TeBayShopping::TeBayShopping;
  // The header lines the engine builds for the held request.
  std::vector<std::string> headerLines() {
    // The lines are built into local streams, so the documents of the last call, which
    // xmlRequest() and xmlResponse() return, are not the ones written here. A request must be held
    // first, because FRequest is dereferenced.
    TMemoryStream xml, body;
    TStringList h;
    // EXPECT, not ASSERT: a failing ASSERT returns without a value, which does not compile in a
    // function that returns a vector.
    EXPECT_TRUE(AbstractRequestTypeToHTTPRequest(*FRequest, xml, h, body));
    return {h.begin(), h.end()};
  }
  TMemoryStream& xmlRequest() { return *FXMLRequestStream; }
  TMemoryStream& xmlResponse() { return *FXMLResponseStream; }
  // Tests read the pointer here and not through a call property, whose Request() would make or
  // replace the object and so hide a null. The component keeps ownership.
  TXWSDLClass*& rawRequest() { return FRequest; }
  TXWSDLClass*& rawResponse() { return FResponse; }
  TeBayS_Abstract_function* function() const { return FeBayFunction; }
};

// An engine whose version the application overrides: the version line follows it.
class NewerShopping : public ShoppingProbe {
public:
  using ShoppingProbe::ShoppingProbe;
  // The blanks are deliberate: the header has to carry 1301 without them.
  std::string GetAPIVersion() const override { return " 1301 "; }
};

// The inner text goes in unescaped, so it must be well-formed XML. With "GetSingleItem" the root
// element becomes GetSingleItemResponse in the eBay namespace.
std::string Envelope(std::string_view call, std::string_view inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + std::string(call) +
         "Response xmlns=\"urn:ebay:apis:eBLBaseComponents\">" + std::string(inner) + "</" +
         std::string(call) + "Response>";
}

const std::string kTimeReply = Envelope(
    "GeteBayTime", "<Timestamp>2026-01-02T03:04:05.000Z</Timestamp><Ack>Success</Ack>"
                   "<Build>E1293</Build><Version>1293</Version>");

class ShoppingEngine : public ::testing::Test {
protected:
  // Runs once before the first test of the suite, since a proxy taken from the environment could
  // draw requests away from the loopback server.
  static void SetUpTestSuite() { ClearProxyEnvironment(); }

  void SetUp() override { Prepare(s); }

  // Sets an application key and the Shopping URL but no token or OAuth value, so each test adds
  // only the credentials it is about. Tests that make their own component must call this
  // themselves.
  void Prepare(TeBay& c) {
    c.Session()->setAppID("app-2");
    c.Session()->setShoppingUrl(server.Url("/shopping"));
    c.Session()->setSiteID(77);
    c.HTTP()->SetRetries(1);
    c.HTTP()->SetTimeOut(10);
  }

  // The server is declared before the component, so it is destroyed after it and outlives any
  // connection the component still has.
  LoopbackServer server;
  ShoppingProbe s{nullptr};
};

TEST_F(ShoppingEngine, HeaderLinesWithoutOAuthStartWithTheApplicationKey) {
  server.SetDefaultReply(XmlReply(kTimeReply));
  // With no OAuth value set, this token has to travel in the request body; no header carries it.
  s.Session()->setToken("TOKEN-abc");
  s.GeteBayTime().Request();
  ASSERT_TRUE(s.Call()) << s.Error().EStr;
  // The lines are rebuilt from the held request after the call, and further down the same list is
  // looked for, in order, among the headers the server received.
  EXPECT_EQ(s.headerLines(), (std::vector<std::string>{
                                 "X-EBAY-API-APP-ID: app-2", "X-EBAY-API-VERSION: 1293",
                                 "X-EBAY-API-CALL-NAME: GeteBayTime", "X-EBAY-API-SITE-ID: 77",
                                 "X-EBAY-API-REQUEST-ENCODING: XML", kVendorLine,
                                 "Content-Type: text/xml"}));
  ASSERT_EQ(server.RequestCount(), 1);
  // Indexing with [0] is sound only because the assertion above ends the test unless exactly one
  // request arrived.
  const RecordedRequest rq = server.Requests()[0];
  EXPECT_TRUE(InOrder(rq.headers, s.headerLines())) << rq.head;
  EXPECT_EQ(rq.method, "POST");
  EXPECT_EQ(rq.target, "/shopping");
  EXPECT_EQ(rq.Header("X-EBAY-API-APP-ID"), "app-2");
  EXPECT_EQ(rq.Header("X-EBAY-API-SITE-ID"), "77");
  EXPECT_EQ(rq.Header("Content-Type"), "text/xml");
  EXPECT_EQ(rq.HeaderCount("X-EBAY-API-IAF-TOKEN"), 0);
  // The body is the request document; without OAuth the token goes in it.
  EXPECT_EQ(rq.body, s.xmlRequest().ToString());
  EXPECT_NE(rq.body.find("<GeteBayTimeRequest xmlns=\"urn:ebay:apis:eBLBaseComponents\">"
                         "<RequesterCredentials><eBayAuthToken>TOKEN-abc</eBayAuthToken>"
                         "</RequesterCredentials></GeteBayTimeRequest>"),
            std::string::npos)
      << rq.body;
  EXPECT_EQ(s.APIVersion(), "1293");
  // The component's version ends with the API version as its last dotted part.
  EXPECT_TRUE(s.Version().ends_with(".1293")) << s.Version();
}

TEST_F(ShoppingEngine, HeaderLinesWithOAuthStartWithTheTokenAndSendNoApplicationKey) {
  server.SetDefaultReply(XmlReply(kTimeReply));
  // OAuth and token are both set to show which one wins: the OAuth value goes out as a header,
  // while the application key header and the RequesterCredentials element both disappear.
  s.Session()->setOAuth("v^1.1#oauth");
  s.Session()->setToken("TOKEN-abc");
  // A negative site ID is sent as it stands; it does not make the engine drop the line.
  s.Session()->setSiteID(-1);
  s.GeteBayTime().Request();
  ASSERT_TRUE(s.Call()) << s.Error().EStr;
  EXPECT_EQ(s.headerLines(), (std::vector<std::string>{
                                 "X-EBAY-API-IAF-TOKEN: v^1.1#oauth", "X-EBAY-API-VERSION: 1293",
                                 "X-EBAY-API-CALL-NAME: GeteBayTime", "X-EBAY-API-SITE-ID: -1",
                                 "X-EBAY-API-REQUEST-ENCODING: XML", kVendorLine,
                                 "Content-Type: text/xml"}));
  // at(0) throws if no request arrived, so no separate count check is needed before it.
  const RecordedRequest rq = server.Requests().at(0);
  EXPECT_TRUE(InOrder(rq.headers, s.headerLines())) << rq.head;
  EXPECT_EQ(rq.Header("X-EBAY-API-IAF-TOKEN"), "v^1.1#oauth");
  EXPECT_EQ(rq.HeaderCount("X-EBAY-API-APP-ID"), 0);
  EXPECT_EQ(rq.body.find("RequesterCredentials"), std::string::npos) << rq.body;
}

TEST_F(ShoppingEngine, VersionLineFollowsTheEngineClassAndByteContentGoesAsFormData) {
  server.SetDefaultReply(XmlReply(kTimeReply));
  NewerShopping n{nullptr};
  Prepare(n);
  // The request belongs to no Shopping call property, so request and response are both made by
  // hand and handed over with SetRequest and SetResponse.
  auto* rq = new TeBayS_ProbeUploadRequest(&n);
  TMemoryStream bytes;
  bytes.Assign(Pattern(5000));
  rq->Data()->LoadBinaryFromStream(bytes, 0);
  n.SetRequest(rq);
  n.SetResponse(new TeBayS_GeteBayTimeResponse(&n));
  ASSERT_TRUE(n.Call()) << n.Error().EStr;
  // The call name comes from the class name: TeBayS_ProbeUploadRequest without its prefix and the
  // ending Request gives ProbeUpload.
  EXPECT_EQ(n.RequestType(), "ProbeUpload");
  const std::vector<std::string> h = n.headerLines();
  // One line more than for plain XML: the multipart Content-Type is followed by Content-Length.
  // The assertion also guards the indexes up to h[7].
  ASSERT_EQ(h.size(), 8u);
  EXPECT_EQ(h[0], "X-EBAY-API-APP-ID: app-2");
  EXPECT_EQ(h[1], "X-EBAY-API-VERSION: 1301");  // trimmed
  EXPECT_EQ(h[2], "X-EBAY-API-CALL-NAME: ProbeUpload");
  EXPECT_EQ(h[5], kVendorLine);
  EXPECT_TRUE(h[6].starts_with("Content-Type: multipart/form-data; boundary=")) << h[6];
  const RecordedRequest r = server.Requests().at(0);
  // Only h[0] to h[5] are compared literally. The lines in h come from a second build of the
  // request, so Content-Type is checked by its start and its boundary is left out.
  EXPECT_TRUE(InOrder(r.headers, {h.begin(), h.begin() + 6})) << r.head;
  EXPECT_TRUE(r.Header("Content-Type").starts_with("multipart/form-data; boundary=")) << r.head;
  // The length from the second build must equal the body really sent, so the size of the form data
  // may not change from one build to the next.
  EXPECT_EQ(h[7], "Content-Length: " + std::to_string(r.body.size()));
  // The body is the XML document, the 5000 content bytes and 383 bytes of multipart framing. A
  // change to the part headers or the boundary length changes that last number.
  EXPECT_EQ(r.body.size(), n.xmlRequest().Size() + 5000 + 383);
  // The bytes are found unchanged in the body, so they travel raw and not as base64 text.
  EXPECT_NE(r.body.find(Pattern(5000)), std::string::npos);
}

TEST_F(ShoppingEngine, SessionNeedsTheApplicationKeyAndTheUrlOnly) {
  struct Case {
    const char* what;
    std::function<void(TeBaySession&)> change;
    bool valid;
  };
  // A key of one blank counts as present while an empty one does not, so the check looks for
  // emptiness and does not trim.
  const Case cases[] = {
      {"no developer, certificate key or token", [](TeBaySession&) {}, true},
      {"an application key of one blank", [](TeBaySession& x) { x.setAppID(" "); }, true},
      {"no application key", [](TeBaySession& x) { x.setAppID(""); }, false},
      {"no Shopping URL", [](TeBaySession& x) { x.setShoppingUrl(""); }, false},
      {"only the Trading URL",
       [](TeBaySession& x) {
         // The URL has to be copied before the next line clears it. Otherwise both would be empty
         // and the case would not show that a Trading URL cannot stand in for the Shopping one.
         x.setTradingUrl(x.getShoppingUrl());
         x.setShoppingUrl("");
       },
       false},
  };
  server.SetDefaultReply(XmlReply(kTimeReply));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh component for each case, since a change to the session would otherwise carry over
    // into the next one.
    ShoppingProbe p{nullptr};
    Prepare(p);
    c.change(*p.Session());
    p.GeteBayTime().Request();
    // The server is shared by all cases and the valid ones do connect, so only the difference from
    // this count shows whether a refused call sent something.
    const int before = server.ConnectionCount();
    EXPECT_EQ(p.IsSessionValid(), c.valid);
    EXPECT_EQ(p.Call(), c.valid) << p.Error().EStr;
    if (c.valid) continue;
    EXPECT_EQ(p.Error(), ErrorTable(9));
    EXPECT_EQ(server.ConnectionCount(), before);  // nothing sent
  }
}

TEST_F(ShoppingEngine, HeaderValuesThatWouldSplitALineSendNothing) {
  // The NUL case passes length 7, which is five letters, the NUL and the x. Without the length the
  // string would end at the NUL and the value would be a plain "oauth".
  const std::pair<std::function<void(TeBaySession&)>, std::string> cases[] = {
      {[](TeBaySession& x) { x.setAppID("app\r\nX-Injected: 1"); }, "X-EBAY-API-APP-ID"},
      {[](TeBaySession& x) { x.setOAuth(std::string("oauth\0x", 7)); }, "X-EBAY-API-IAF-TOKEN"},
      {[](TeBaySession& x) { x.setOAuth("oauth\nX-Injected: 1"); }, "X-EBAY-API-IAF-TOKEN"},
  };
  for (const auto& [change, header] : cases) {
    SCOPED_TRACE(header);
    ShoppingProbe p{nullptr};
    Prepare(p);
    change(*p.Session());
    p.GeteBayTime().Request();
    EXPECT_FALSE(p.Call());
    EXPECT_EQ(p.Error().EType, 4);
    EXPECT_EQ(p.Error().EStr, "XML Parsing Error : Header " + header + " holds a line break or NUL");
    // The message names the header but must not repeat its value, which may be a credential.
    EXPECT_EQ(p.Error().EStr.find("Injected"), std::string::npos);
    EXPECT_EQ(p.RequestType(), "GeteBayTime");
  }
  // Checked once after the loop: none of the three calls may have opened a connection.
  EXPECT_EQ(server.ConnectionCount(), 0);
}

// Each call property sends its own call name, as header, root element and RequestType.
TEST_F(ShoppingEngine, EveryCallPropertySendsItsCallName) {
  // Each function picks a call property and fills one field. Where ItemID is a list, New() appends
  // the element that takes the value.
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"FindProducts", [&] { s.FindProducts().Request()->QueryKeywords()->SetW3CValue("x"); }},
      {"GetCategoryInfo", [&] { s.GetCategoryInfo().Request()->CategoryID()->SetW3CValue("1"); }},
      {"GeteBayTime", [&] { s.GeteBayTime().Request(); }},
      {"GetItemStatus", [&] { s.GetItemStatus().Request()->ItemID()->New()->SetW3CValue("1"); }},
      {"GetMultipleItems",
       [&] { s.GetMultipleItems().Request()->ItemID()->New()->SetW3CValue("1"); }},
      {"GetShippingCosts", [&] { s.GetShippingCosts().Request()->ItemID()->SetW3CValue("1"); }},
      {"GetSingleItem", [&] { s.GetSingleItem().Request()->ItemID()->SetW3CValue("1"); }},
      {"GetUserProfile", [&] { s.GetUserProfile().Request()->UserID()->SetW3CValue("u"); }},
  };
  // The reply's root element is built from the call name header received, so one responder serves
  // every call in the table.
  server.SetResponder([](const RecordedRequest& r) {
    return XmlReply(Envelope(r.Header("X-EBAY-API-CALL-NAME"), "<Ack>Success</Ack>"));
  });
  int n = 0;
  for (const auto& [name, fill] : calls) {
    SCOPED_TRACE(name);
    // One component serves all calls: filling the next request swaps the held request and response
    // for those of the new call, so this must come before Call().
    fill();
    ASSERT_TRUE(s.Call()) << s.Error().EStr;
    EXPECT_EQ(s.RequestType(), name);
    // n++ pairs the loop step with the request list, which works only while each call sends
    // exactly one request.
    const RecordedRequest rq = server.Requests().at(n++);
    EXPECT_EQ(rq.Header("X-EBAY-API-CALL-NAME"), name);
    EXPECT_NE(rq.body.find(std::string("<") + name + "Request xmlns="), std::string::npos)
        << rq.body;
    EXPECT_EQ(s.rawRequest()->ClassName(), std::string("TeBayS_") + name + "Request");
    EXPECT_EQ(s.rawResponse()->ClassName(), std::string("TeBayS_") + name + "Response");
    EXPECT_TRUE(s.Response()->Ack()->is_Success());
  }
}

std::string ReadFixture(const fs::path& rel) {
  return ReadFile(fs::path(LUMO_FIXTURES_DIR) / rel);
}

TEST_F(ShoppingEngine, RecordedFailureReplyGivesItsFirstErrorEntry) {
  const std::string reply = ReadFixture("replies/Shopping.GeteBayTime.xml");
  // An empty text is taken as a missing fixture, and the test is skipped instead of failing.
  if (reply.empty()) GTEST_SKIP() << "fixtures folder " LUMO_FIXTURES_DIR " is absent";
  server.SetDefaultReply(XmlReply(reply));
  s.GeteBayTime().Request();
  EXPECT_FALSE(s.Call());
  EXPECT_EQ(s.Error().EType, 2);
  EXPECT_EQ(s.Error().ECode, "1.26");  // the code is text in this family
  EXPECT_EQ(s.Error().EStr, "EBAY Error : Missing required application ID.");
  // Asking for the response after a failed call returns the one that was filled, so all error
  // entries can still be read, not just the first, which Error() reports.
  TeBayS_GeteBayTimeResponse* r = s.GeteBayTime().Response();
  EXPECT_TRUE(r->Ack()->is_Failure());
  ASSERT_EQ(r->Errors()->Count(), 2);
  EXPECT_EQ(r->Errors()->Get(1)->ErrorCode()->GetW3CValue(), "1.27");
  EXPECT_EQ(r->Version()->GetW3CValue(), "1139");
  // The received document is kept byte for byte, next to the parsed objects.
  EXPECT_EQ(s.xmlResponse().ToString(), reply);
}

TEST_F(ShoppingEngine, AcknowledgementsOfTheOpenList) {
  struct Case {
    const char* ack;
    bool result;
    TLUMOError error;
  };
  // Every case carries this same entry with severity Warning, so the outcome can depend only on
  // Ack: PartialFailure still gives an error of type 2, and Success ignores the entry.
  const std::string entry =
      "<Errors><ShortMessage>Limit</ShortMessage><ErrorCode>21</ErrorCode>"
      "<SeverityCode>Warning</SeverityCode></Errors>";
  const Case cases[] = {
      {"Success", true, ErrorTable(0)},
      {"Warning", true, {1, "21", "EBAY Warning : Limit"}},
      {"Failure", false, {2, "21", "EBAY Error : Limit"}},
      {"PartialFailure", false, {2, "21", "EBAY Error : Limit"}},
      // Texts the list lacks are read as they come, and fail the call.
      {"success", false, {2, "21", "EBAY Error : Limit"}},
      {"BrandNewAck", false, {2, "21", "EBAY Error : Limit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ack);
    server.SetDefaultReply(
        XmlReply(Envelope("GetSingleItem", std::string("<Ack>") + c.ack + "</Ack>" + entry +
                                               "<Item><ItemID>42</ItemID></Item>")));
    s.GetSingleItem().Request()->ItemID()->SetW3CValue("42");
    EXPECT_EQ(s.Call(), c.result);
    EXPECT_EQ(s.Error(), c.error);
    EXPECT_EQ(s.GetSingleItem().Response()->Ack()->GetW3CValue(), c.ack);
    // The payload is read whatever the acknowledgement says, so a failed call still leaves its
    // item available.
    EXPECT_EQ(s.GetSingleItem().Response()->Item()->ItemID()->GetW3CValue(), "42");
  }
}

TEST_F(ShoppingEngine, AbortDuringTheTransferEndsTheStartedCall) {
  Reply held = XmlReply(kTimeReply);
  // The server takes the request but holds its reply until Release(), which keeps the transfer
  // open for the abort.
  held.hold = true;
  server.Queue(held);
  int errors = 0, successes = 0;
  s.SetOnError([&](TeBayShopping* sender) {
    EXPECT_EQ(sender, &s);
    ++errors;
  });
  s.SetOnSuccess([&](TeBayShopping*) { ++successes; });
  s.GeteBayTime().Request();
  ASSERT_TRUE(s.Start());
  // Waiting for the request to arrive makes sure Abort() hits a running transfer and not a call
  // that has yet to send.
  ASSERT_TRUE(server.WaitForRequests(1, std::chrono::seconds(10)));
  EXPECT_THROW(s.GeteBayTime().Request(), Exception);  // busy
  s.Abort();
  const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Messages are pumped until the component is idle and a handler has run, as neither alone proves
  // the call is over. The deadline keeps a lost event from hanging the test.
  while ((s.Busy() || errors + successes == 0) && std::chrono::steady_clock::now() < stop)
    ProcessMessages(std::chrono::milliseconds(2));
  EXPECT_FALSE(s.Busy());
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(successes, 0);
  EXPECT_EQ(s.Error(), ErrorTable(1));
  server.Release();
}

// The component's class check, with Shopping's classes.
TEST(ShoppingComponent, CallPropertiesBringRequestAndResponseToTheirCall) {
  ShoppingProbe s{nullptr};
  // The function object exists from construction on, belongs to the component and is shared by all
  // call properties.
  ASSERT_NE(s.function(), nullptr);
  EXPECT_EQ(s.function()->Owner(), &s);
  EXPECT_EQ(s.rawRequest(), nullptr);
  EXPECT_EQ(s.rawResponse(), nullptr);
  EXPECT_EQ(&s.GetSingleItem().Function(), s.function());
  EXPECT_EQ(&s.GeteBayTime().Function(), s.function());
  EXPECT_EQ(s.rawRequest(), nullptr);  // a call property alone makes nothing

  // The response is asked for before the request, and its owner is read afterwards: fetching the
  // second object of the same call must leave the first in place.
  TeBayS_GetSingleItemResponse* resp = s.GetSingleItem().Response();
  TeBayS_GetSingleItemRequest* req = s.GetSingleItem().Request();
  EXPECT_EQ(req->Owner(), &s);
  EXPECT_EQ(resp->Owner(), &s);
  req->ItemID()->SetW3CValue("7");
  EXPECT_EQ(s.GetSingleItem().Request(), req);  // kept, with its contents
  EXPECT_EQ(s.GetSingleItem().Request()->ItemID()->GetW3CValue(), "7");
  EXPECT_EQ(s.Request(), req);

  // Another call: both objects replaced by new, empty ones.
  TeBayS_GetItemStatusRequest* status = s.GetItemStatus().Request();
  // From here on req and resp point to replaced objects and must not be used.
  EXPECT_EQ(s.rawRequest()->ClassName(), "TeBayS_GetItemStatusRequest");
  EXPECT_EQ(s.rawResponse()->ClassName(), "TeBayS_GetItemStatusResponse");
  EXPECT_EQ(status->ItemID()->Count(), 0);

  // An application's descendant of the call's request class stays; a response of another
  // class is replaced even though the application made it.
  auto* mine = new TeBayS_ProbeSingleItemRequest(nullptr);
  auto* other = new TeBayS_GeteBayTimeResponse(&s);
  // The component takes over an object made without an owner, so the test never deletes it.
  s.SetRequest(mine);
  s.SetResponse(other);
  EXPECT_EQ(s.GetSingleItem().Request(), mine);
  EXPECT_EQ(s.rawResponse()->ClassName(), "TeBayS_GetSingleItemResponse");
  s.GeteBayTime().Response();  // frees `mine`
  // Only the response was asked for, yet the request changed too: either accessor brings both
  // objects to its call.
  EXPECT_EQ(s.rawRequest()->ClassName(), "TeBayS_GeteBayTimeRequest");
}

}  // namespace
}  // namespace test
}  // namespace lumo
