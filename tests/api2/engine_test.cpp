// The four LumoApi2 engines, one suite over their rows: the request each builds, what goes on
// the wire to the loopback server, the session check, call names, the reply rule and an abort.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/model/uLUMOMSXML3.h"
#include "tests/api2/Api2Test.h"
#include "tests/support/HeaderLines.h"
#include "tests/support/LoopbackServer.h"

namespace lumo::test {
namespace {

bool isBoundary(std::string_view b) {
  if (b.size() != 32) return false;
  for (char c : b)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

class Api2Engine : public testing::TestWithParam<ServiceRow> {
protected:
  static void SetUpTestSuite() { ClearProxyEnvironment(); }

  void SetUp() override {
    const ServiceRow& row = GetParam();
    TeBaySession& s = *c->engine().Session();
    s.setAppID("app-2");
    s.setToken("TOKEN-abc");
    s.setGlobalID("EBAY-US");
    (s.*row.setUrl)(server.Url("/ws/spf"));
    c->engine().HTTP()->SetRetries(1);
    c->engine().HTTP()->SetTimeOut(10);
    c->countEvents(successes, errors);
  }

  std::string ns() const { return std::string(LUMOXmlServiceNamespace(c->engine().ServiceRow().Writer)); }

  // The first lines every request of the service carries, for call `name`.
  std::vector<std::string> serviceLines(const std::string& name, const std::string& token = "TOKEN-abc") const {
    return {"X-EBAY-SOA-OPERATION-NAME: " + name,
            std::string("X-EBAY-SOA-SERVICE-VERSION: ") + GetParam().version,
            "X-EBAY-SOA-GLOBAL-ID: EBAY-US", "X-EBAY-SOA-SECURITY-TOKEN: " + token};
  }

  void useVersion() { c->use(*GetParam().versionRequest, *GetParam().versionResponse); }

  LoopbackServer server;
  int successes = 0, errors = 0;
  std::unique_ptr<Api2Probe> c = GetParam().make();  // last: gone before what its handlers touch
};

TEST_P(Api2Engine, PlainRequestHasFiveHeaderLinesAndTheDocument) {
  const ServiceRow& row = GetParam();
  EXPECT_EQ(c->engine().GetAPIVersion(), row.version);
  EXPECT_TRUE(c->engine().Version().ends_with(row.version));
  EXPECT_TRUE(ns().ends_with(row.nsPath)) << ns();

  useVersion();
  TStringList headers;
  TMemoryStream body;
  ASSERT_TRUE(c->build(headers, body)) << c->engine().Error().EStr;
  std::vector<std::string> want = serviceLines("getVersion");
  want.push_back("Content-Type: text/xml");
  EXPECT_EQ(Lines(headers), want);
  EXPECT_EQ(body.ToString(), c->xmlRequest().ToString());
  EXPECT_TRUE(body.ToString().starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\""));
  EXPECT_TRUE(body.ToString().ends_with("?><getVersionRequest xmlns=\"" + ns() +
                                        "\"><RequesterCredentials><eBayAuthToken>TOKEN-abc"
                                        "</eBayAuthToken></RequesterCredentials></getVersionRequest>"))
      << body.ToString();

  // Over the wire: a POST to the session's URL with the same lines and body.
  server.SetDefaultReply(XmlReply("<getVersionResponse xmlns=\"" + ns() +
                                  "\"><ack>Success</ack><version>" + row.version +
                                  "</version></getVersionResponse>"));
  ASSERT_TRUE(c->engine().Call()) << c->engine().Error().EStr;
  EXPECT_EQ(c->engine().Error(), ErrorTable(0));
  ASSERT_EQ(server.RequestCount(), 1);
  const RecordedRequest rq = server.Requests()[0];
  EXPECT_EQ(rq.method, "POST");
  EXPECT_EQ(rq.target, "/ws/spf");
  EXPECT_TRUE(InOrder(rq.headers, want)) << rq.head;
  EXPECT_EQ(rq.body, body.ToString());
  EXPECT_EQ(successes + errors, 0);  // a synchronous call raises no event
}

TEST_P(Api2Engine, ByteContentGoesAsMultipartWithItsLength) {
  const std::string data("\x00\x01 binary\r\n--not a boundary\xff", 29);
  auto* rq = c->use(*GetParam().uploadRequest, *GetParam().versionResponse);
  TMemoryStream source;
  source.Assign(data);
  static_cast<TXWSDLStream*>(rq->child(1))->LoadBinaryFromStream(source, 0);

  TStringList headers;
  TMemoryStream body;
  ASSERT_TRUE(c->build(headers, body)) << c->engine().Error().EStr;
  const std::vector<std::string> got = Lines(headers);
  ASSERT_EQ(got.size(), 6u);
  std::vector<std::string> want = serviceLines("probeUpload");
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 4), want);
  const std::string ct = "Content-Type: multipart/form-data; boundary=";
  ASSERT_TRUE(got[4].starts_with(ct)) << got[4];
  const std::string b = got[4].substr(ct.size());
  EXPECT_TRUE(isBoundary(b)) << b;
  EXPECT_EQ(got[5], "Content-Length: " + std::to_string(body.Size()));

  const std::string xml = c->xmlRequest().ToString();
  EXPECT_NE(xml.find("<document/>"), std::string::npos) << "the bytes leave the element empty: " << xml;
  EXPECT_EQ(body.ToString(), "--" + b + "\r\nContent-Disposition: form-data; name=\"XML\"\r\n"
                             "Content-Type: text/plain; charset=US-ASCII\r\n"
                             "Content-Transfer-Encoding: 8bit\r\n\r\n" + xml + "\r\n\r\n--" + b +
                             "\r\nContent-Disposition: form-data; name=\"DATA\"\r\n"
                             "Content-Type: application/octet-stream; charset=ISO-8859-1\r\n"
                             "Content-Transfer-Encoding: binary\r\n\r\n" + data + "\r\n\r\n--" + b + "--\r\n");

  // The next request takes a fresh boundary; on the wire the length is the body's.
  server.SetDefaultReply(XmlReply("<r><ack>Success</ack></r>"));
  ASSERT_TRUE(c->engine().Call()) << c->engine().Error().EStr;
  const RecordedRequest sent = server.Requests()[0];
  EXPECT_EQ(sent.Header("Content-Length"), std::to_string(sent.body.size()));
  EXPECT_EQ(sent.Header("Content-Type"), ct.substr(14) + sent.body.substr(2, 32));
  EXPECT_NE(sent.body.substr(2, 32), b);
  EXPECT_NE(sent.body.find(data), std::string::npos);
}

TEST_P(Api2Engine, SessionCheck) {
  useVersion();
  TeBaySession& s = *c->engine().Session();
  s.setAppID("");
  EXPECT_FALSE(c->engine().Call());
  EXPECT_EQ(c->engine().Error(), ErrorTable(9));
  s.setAppID("app-2");
  (s.*GetParam().setUrl)("");
  EXPECT_FALSE(c->engine().Call());
  EXPECT_EQ(c->engine().Error(), ErrorTable(9));
  EXPECT_EQ(server.ConnectionCount(), 0) << "nothing is sent";
  EXPECT_EQ(c->xmlRequest().Size(), 0);

  // Blanks count as a value; an empty token is sent as an empty line, not checked.
  (s.*GetParam().setUrl)(server.Url("/ws/spf"));
  s.setAppID("  ");
  s.setToken("");
  EXPECT_TRUE(c->engine().IsSessionValid());
  TStringList headers;
  TMemoryStream body;
  ASSERT_TRUE(c->build(headers, body));
  EXPECT_EQ(headers.Strings(3), "X-EBAY-SOA-SECURITY-TOKEN: ");
  EXPECT_EQ(c->xmlRequest().ToString().find("RequesterCredentials"), std::string::npos);

  // A session value that would add a line is refused, naming the header only.
  s.setGlobalID("EBAY-US\r\nX-Injected: secret");
  EXPECT_FALSE(c->build(headers, body));
  EXPECT_EQ(c->engine().Error().EStr, "XML Parsing Error : Header X-EBAY-SOA-GLOBAL-ID holds a line break or NUL");
  EXPECT_EQ(headers.Count(), 0);
  EXPECT_EQ(body.Size(), 0);
}

TEST_P(Api2Engine, CallNameFromTheRequestClass) {
  const ServiceRow& row = GetParam();
  c->use(*row.namedRequest, *row.namedResponse);
  server.SetDefaultReply(XmlReply("<r><ack>Success</ack></r>"));
  ASSERT_TRUE(c->engine().Call()) << c->engine().Error().EStr;
  EXPECT_EQ(c->engine().RequestType(), row.callName);
  const RecordedRequest rq = server.Requests()[0];
  EXPECT_EQ(rq.Header("X-EBAY-SOA-OPERATION-NAME"), row.callName);
  EXPECT_NE(rq.body.find("<" + std::string(row.callName) + "Request xmlns=\"" + ns() + "\">"),
            std::string::npos)
      << rq.body;
}

struct ReplyCase {
  const char* what;
  std::string body;
  bool ok;
  TLUMOError err;
};

TEST_P(Api2Engine, ReplyRule) {
  const std::string error = "<errorMessage><error><errorId>%ID%</errorId><severity>Error</severity>"
                            "<message>Invalid case id.</message></error></errorMessage>";
  auto with = [&](std::string ack, std::string id = "") {
    std::string e = error;
    e.replace(e.find("%ID%"), 4, id);
    return "<getVersionResponse xmlns=\"" + ns() + "\"><ack>" + ack + "</ack>" + (id.empty() ? "" : e) +
           "</getVersionResponse>";
  };
  const ReplyCase cases[] = {
      {"success", with("Success"), true, ErrorTable(0)},
      {"warning", with("Warning", "1001"), true, {1, "1001", "EBAY Warning : Invalid case id."}},
      {"failure", with("Failure", "007"), false, {2, "7", "EBAY Error : Invalid case id."}},
      {"partial failure", with("PartialFailure", "-5"), false, {2, "-5", "EBAY Error : Invalid case id."}},
      {"failure without entry", with("Failure"), false, ErrorTable(0)},
      {"lower-case success", with("success"), false, ErrorTable(0)},
      {"blank ack", with(" ", "12"), false, {2, "12", "EBAY Error : Invalid case id."}},
      {"warning whose id is no number", with("Warning", "x1"), true, ErrorTable(0)},
      {"no ack", "<getVersionResponse><version>1</version></getVersionResponse>", false,
       {2, "2", "Call not supported by server : getVersion"}},
      {"not XML", "<html><body>Service Unavailable", false, ErrorTable(4)},
      {"unknown severity", "<r><ack>Failure</ack><errorMessage><error><errorId>1</errorId>"
                           "<severity>Fatal</severity><message>m</message></error></errorMessage></r>",
       false, ErrorTable(4)},
  };
  useVersion();
  for (const ReplyCase& k : cases) {
    SCOPED_TRACE(k.what);
    server.Queue(XmlReply(k.body));
    EXPECT_EQ(c->engine().Call(), k.ok);
    EXPECT_EQ(c->engine().Error(), k.err);
    auto* resp = c->rawResponse();
    if (k.err.EType == 4) {
      EXPECT_EQ(c->xmlResponse().Size(), 0) << "an unreadable reply is not kept";
      EXPECT_TRUE(resp->IsNull()) << "the response is cleared";
    } else {
      EXPECT_EQ(c->xmlResponse().ToString(), k.body) << "the raw reply is kept";
    }
  }
  EXPECT_EQ(server.RequestCount(), static_cast<int>(std::size(cases)));
}

TEST_P(Api2Engine, AbortWhileTheReplyIsHeld) {
  Reply held = XmlReply("<r><ack>Success</ack></r>");
  held.hold = true;
  server.Queue(held);
  useVersion();
  ASSERT_TRUE(c->engine().Start());
  ASSERT_TRUE(server.WaitForRequests(1, std::chrono::seconds(10)));
  EXPECT_TRUE(c->engine().Busy());
  EXPECT_THROW(c->use(*GetParam().namedRequest, *GetParam().namedResponse), Exception);
  c->engine().Abort();
  ASSERT_TRUE(PumpUntil([this] { return !c->engine().Busy() && successes + errors > 0; }));
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(successes, 0);
  EXPECT_EQ(c->engine().Error(), ErrorTable(1));
  EXPECT_EQ(c->rawRequest()->ClassType().name, GetParam().versionRequest->name);
  server.Release();
}

INSTANTIATE_TEST_SUITE_P(Services, Api2Engine, testing::ValuesIn(kServices),
                         [](const auto& info) { return std::string(info.param.name); });

// The documents of an upload travel as the one DATA part: one is sent, two would run together
// there and are refused before anything is sent.
TEST(Api2Upload, OneDocumentIsSentTwoAreRefused) {
  ClearProxyEnvironment();
  LoopbackServer server;
  server.SetDefaultReply(XmlReply("<uploadDocumentsResponse><ack>Success</ack></uploadDocumentsResponse>"));
  TeBayResolutionCaseMgt rcm(nullptr);
  rcm.Session()->setAppID("app-2");
  rcm.Session()->setRCMUrl(server.Url("/ws/spf"));
  rcm.HTTP()->SetRetries(1);
  auto* rq = rcm.uploadDocuments().Request();
  rq->caseId()->id()->SetW3CValue("5012345678");
  rq->proofType()->set_PROOF_OF_SHIPPING();
  TeBayRCM_UploadDocumentInfoType* doc = rq->document()->New();
  doc->_name()->SetW3CValue("label.pdf");
  doc->content()->LoadFromString("%PDF-1.4 first");
  ASSERT_TRUE(rcm.Call()) << rcm.Error().EStr;
  EXPECT_EQ(rcm.RequestType(), "uploadDocuments");
  ASSERT_EQ(server.RequestCount(), 1);
  const RecordedRequest sent = server.Requests()[0];
  EXPECT_TRUE(sent.Header("Content-Type").starts_with("multipart/form-data; boundary="));
  EXPECT_NE(sent.body.find("<document><name>label.pdf</name><content/></document>"), std::string::npos)
      << sent.body;
  EXPECT_NE(sent.body.find("binary\r\n\r\n%PDF-1.4 first\r\n\r\n--"), std::string::npos);

  TeBayRCM_UploadDocumentInfoType* second = rq->document()->New();
  second->_name()->SetW3CValue("receipt.pdf");
  second->content()->LoadFromString("%PDF-1.4 second");
  EXPECT_FALSE(rcm.Call());
  EXPECT_EQ(rcm.Error().EType, 4);
  EXPECT_EQ(rcm.Error().ECode, "1");
  EXPECT_EQ(rcm.Error().EStr,
            "XML Parsing Error : The request holds more than one byte content; a request carries one attachment");
  EXPECT_EQ(server.RequestCount(), 1) << "nothing more was sent";
  EXPECT_EQ(rcm.RequestType(), "uploadDocuments");

  // A second document without content is no attachment.
  second->content()->Clear();
  EXPECT_TRUE(rcm.Call()) << rcm.Error().EStr;
}

}  // namespace
}  // namespace lumo::test
