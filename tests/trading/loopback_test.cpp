// Trading calls end to end over each of the four transports, against the loopback server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/model/uLUMOMSXML3.h"
#include "tests/support/LoopbackServer.h"
#include "tests/trading/TradingTest.h"

namespace lumo::test {
namespace {

const std::string kItemReply =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GetItemResponse xmlns=\"urn:ebay:apis:eBLBaseComponents\">"
    "<Timestamp>2026-01-02T03:04:05.000Z</Timestamp><Ack>Success</Ack><Version>1415</Version>"
    "<Item><ItemID>110000000001</ItemID><Title>Brass compass</Title></Item></GetItemResponse>";

const std::string kFailureReply =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><GetItemResponse xmlns=\"urn:ebay:apis:eBLBaseComponents\">"
    "<Ack>Failure</Ack><Errors><ShortMessage>Invalid item ID.</ShortMessage><ErrorCode>17</ErrorCode>"
    "<SeverityCode>Error</SeverityCode></Errors></GetItemResponse>";

class TradingOverTransport : public ::testing::TestWithParam<const char*> {
protected:
  static void SetUpTestSuite() { ClearProxyEnvironment(); }

  void SetUp() override {
    if (GetClass(GetParam()) == nullptr) GTEST_SKIP() << GetParam() << " is not registered in this build";
    SessionKeys k;
    k.tradingUrl = server.Url("/ws/api.dll");
    k.epsUrl = server.Url("/eps");
    fill(*t.Session(), k);
    t.HTTP()->SetHTTPLayerClass(GetParam());
    t.HTTP()->SetRetries(1);
    t.HTTP()->SetTimeOut(10);
    t.SetOnSuccess([this](TeBayTrading* sender) {
      EXPECT_EQ(sender, &t);
      ++successes;
    });
    t.SetOnError([this](TeBayTrading* sender) {
      EXPECT_EQ(sender, &t);
      ++errors;
    });
  }

  // Starts GetItem against a reply the server holds until Release(), and waits for its request.
  void startHeld() {
    Reply held = XmlReply(kItemReply);
    held.hold = true;
    server.Queue(held);
    t.GetItem().Request()->ItemID()->SetW3CValue("110000000001");
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(server.WaitForRequests(1, std::chrono::seconds(10)));
  }

  bool startAndWait() {
    if (!t.Start()) return false;
    return PumpUntil([this] { return successes + errors > 0 && !t.Busy(); });
  }

  LoopbackServer server;
  int successes = 0, errors = 0;
  TradingProbe t{nullptr};  // last: gone before what its handlers touch
};

TEST_P(TradingOverTransport, GetItemByCall) {
  server.SetDefaultReply(XmlReply(kItemReply));
  t.GetItem().Request()->ItemID()->SetW3CValue("110000000001");
  ASSERT_TRUE(t.Call()) << t.Error().EStr;
  EXPECT_EQ(t.Error(), ErrorTable(0));
  EXPECT_EQ(t.RequestType(), "GetItem");
  EXPECT_EQ(t.GetItem().Response()->Item()->Title()->GetValue(), "Brass compass");
  EXPECT_EQ(successes + errors, 0);  // a synchronous call raises no event

  ASSERT_EQ(server.RequestCount(), 1);
  const RecordedRequest rq = server.Requests()[0];
  EXPECT_EQ(rq.method, "POST");
  EXPECT_EQ(rq.target, "/ws/api.dll");
  EXPECT_TRUE(InOrder(rq.headers, {"X-EBAY-API-COMPATIBILITY-LEVEL: 1415", "X-EBAY-API-CALL-NAME: GetItem",
                                   "X-EBAY-API-SITEID: 0", kVendorLine,
                                   "X-EBAY-API-SESSION-CERTIFICATE: dev-1;app-2;cert-3",
                                   "X-EBAY-API-DEV-NAME: dev-1", "X-EBAY-API-APP-NAME: app-2",
                                   "X-EBAY-API-CERT-NAME: cert-3"}))
      << rq.head;
  EXPECT_EQ(rq.Header("Content-Type"), "text/xml");
  EXPECT_EQ(rq.HeaderCount("X-EBAY-API-IAF-TOKEN"), 0);
  EXPECT_EQ(rq.body, t.xmlRequest().ToString());
  EXPECT_NE(rq.body.find("<GetItemRequest xmlns=\"urn:ebay:apis:eBLBaseComponents\"><RequesterCredentials>"
                         "<eBayAuthToken>TOKEN-abc</eBayAuthToken></RequesterCredentials><ItemID>110000000001"),
            std::string::npos);
  EXPECT_EQ(t.xmlResponse().ToString(), kItemReply);
}

// A session value that would add a header line stops the call before anything is sent.
TEST_P(TradingOverTransport, RefusedHeaderValueSendsNothing) {
  t.Session()->setCertID("cert\r\nX-Injected: 1");
  t.GetItem().Request()->ItemID()->SetW3CValue("1");
  EXPECT_FALSE(t.Call());
  EXPECT_EQ(t.Error().EType, 4);
  EXPECT_EQ(t.Error().EStr, "XML Parsing Error : Header X-EBAY-API-SESSION-CERTIFICATE holds a line break or NUL");
  EXPECT_EQ(server.RequestCount(), 0);
  EXPECT_EQ(server.ConnectionCount(), 0);
}

TEST_P(TradingOverTransport, GetItemByStartWithEvents) {
  ASSERT_NO_FATAL_FAILURE(startHeld());
  // While the call runs, its objects, events and the loader are out of reach.
  EXPECT_TRUE(t.Busy());
  for (const auto& use : std::vector<std::function<void()>>{
           [&] { t.GetItem().Request(); }, [&] { t.AddItem().Response(); }, [&] { t.OnSuccess(); },
           [&] { t.SetOnError(nullptr); }, [&] { t.InitFromEbayNotificationXML(std::string_view("")); }}) {
    try {
      use();
      ADD_FAILURE() << "not refused while busy";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "TeBay is Busy");
    }
  }
  EXPECT_NO_THROW(t.GetItem());  // a call property never raises
  server.Release();
  ASSERT_TRUE(PumpUntil([this] { return successes + errors > 0 && !t.Busy(); }));
  EXPECT_EQ(successes, 1);
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(t.GetItem().Response()->Item()->Title()->GetValue(), "Brass compass");
}

TEST_P(TradingOverTransport, GzipReply) {
  server.SetDefaultReply(XmlReply(Gzip(kItemReply), {"Content-Encoding: gzip"}));
  t.GetItem().Request()->ItemID()->SetW3CValue("110000000001");
  ASSERT_TRUE(t.Call()) << t.Error().EStr;
  EXPECT_EQ(t.GetItem().Response()->Item()->Title()->GetValue(), "Brass compass");
  EXPECT_EQ(t.xmlResponse().ToString(), kItemReply);  // the reply as inflated
}

TEST_P(TradingOverTransport, FailureReply) {
  server.SetDefaultReply(XmlReply(kFailureReply));
  t.GetItem().Request()->ItemID()->SetW3CValue("1");
  ASSERT_TRUE(startAndWait());
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(successes, 0);
  const TLUMOError e = t.Error();
  EXPECT_EQ(e.EType, 2);
  EXPECT_EQ(e.ECode, "17");
  EXPECT_EQ(e.EStr, "EBAY Error : Invalid item ID.");
  EXPECT_TRUE(t.GetItem().Response()->Ack()->is_Failure());
}

TEST_P(TradingOverTransport, AbortMidCall) {
  ASSERT_NO_FATAL_FAILURE(startHeld());
  t.Abort();  // on the thread that started it: returns once the call has ended
  ASSERT_TRUE(PumpUntil([this] { return !t.Busy(); }));
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(successes, 0);
  EXPECT_EQ(t.Error(), ErrorTable(1));
  server.Release();
}

TEST_P(TradingOverTransport, MultipartRequest) {
  server.SetDefaultReply(XmlReply(
      "<UploadSiteHostedPicturesResponse xmlns=\"urn:ebay:apis:eBLBaseComponents\"><Ack>Success</Ack>"
      "<SiteHostedPictureDetails><FullURL>https://i.example.invalid/z.jpg</FullURL></SiteHostedPictureDetails>"
      "</UploadSiteHostedPicturesResponse>"));
  const std::string data = Pattern(70000);
  TMemoryStream source;
  source.Assign(data);
  auto* rq = t.UploadSiteHostedPictures().Request();
  rq->PictureData()->LoadBinaryFromStream(source, 0);
  ASSERT_TRUE(t.Call()) << t.Error().EStr;
  EXPECT_EQ(t.UploadSiteHostedPictures().Response()->SiteHostedPictureDetails()->FullURL()->GetW3CValue(),
            "https://i.example.invalid/z.jpg");

  ASSERT_EQ(server.RequestCount(), 1);
  const RecordedRequest r = server.Requests()[0];
  const std::string ct = r.Header("Content-Type");
  const std::string prefix = "multipart/form-data; boundary=";
  ASSERT_EQ(ct.rfind(prefix, 0), 0u) << ct;
  const std::string B = ct.substr(prefix.size());
  EXPECT_EQ(r.body.size(), t.xmlRequest().Size() + data.size() + 383);
  EXPECT_EQ(r.Header("Content-Length"), std::to_string(r.body.size()));
  EXPECT_EQ(r.HeaderCount("Content-Length"), 1);
  EXPECT_EQ(r.body.rfind("--" + B + "\r\n", 0), 0u);
  EXPECT_NE(r.body.find(data), std::string::npos);
}

// The upload branch is taken for the picture-upload request and for its descendants.
TEST_P(TradingOverTransport, PictureUpload) {
  RegisterProbeClasses();
  server.SetDefaultReply(XmlReply("<html>pObj.error = \"\";\npObj.url = \"https://i.example.invalid/e.jpg\";</html>"));
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("lumo-eps-" + std::to_string(::getpid()) + ".jpg");
  std::ofstream(file, std::ios::binary) << "\xff\xd8\xff\xe0JFIF";
  auto derived = std::make_unique<TeBayT_ProbeEPSRequest>(nullptr);
  for (TeBayT_EPSRequestType* rq : {static_cast<TeBayT_EPSRequestType*>(t.EPS().Request()),
                                    static_cast<TeBayT_EPSRequestType*>(derived.get())}) {
    SCOPED_TRACE(rq->ClassName());
    t.SetRequest(rq);
    rq->Picture()->FileName()->SetW3CValue(file.string());
    ASSERT_TRUE(t.Call()) << t.Error().EStr;
    EXPECT_EQ(t.RequestType(), "EPS");
    EXPECT_EQ(t.EPS().Response()->Picture()->URL()->GetW3CValue(), "https://i.example.invalid/e.jpg");
    EXPECT_EQ(t.xmlRequest().Size(), 0);  // the XML buffers are not used by the upload
    EXPECT_EQ(t.xmlResponse().Size(), 0);
    const RecordedRequest r = server.Requests().back();
    EXPECT_EQ(r.target, "/eps");
    EXPECT_EQ(r.body.size(), 8u + 278u);
    EXPECT_EQ(r.HeaderCount("X-EBAY-API-CALL-NAME"), 0);
  }
  EXPECT_EQ(server.RequestCount(), 2);
  t.SetRequest(nullptr);
  std::filesystem::remove(file);
}

// Replies from a server that means harm: an element with more attributes than the reader
// takes (libxml2 compares each attribute of a tag with every other before it reports the
// tag: a million of them take it about ten minutes).
class TradingHostileReply : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ClearProxyEnvironment(); }
  void SetUp() override {
    SessionKeys k;
    k.tradingUrl = server.Url("/ws/api.dll");
    fill(*t.Session(), k);
    t.HTTP()->SetRetries(1);
    t.HTTP()->SetTimeOut(60);
    t.SetOnError([this](TeBayTrading*) { ++errors; });
    t.GetItem().Request()->ItemID()->SetW3CValue("110000000001");
  }
  void TearDown() override { SetLUMODebugOutput(nullptr); }

  static std::string reply(const std::string& inner) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><GetItemResponse xmlns=\"urn:ebay:apis:eBLBaseComponents\">"
           "<Ack>Success</Ack>" +
           inner + "</GetItemResponse>";
  }
  static std::string item(int attributes) {
    std::string s = "<Item";
    for (int i = 0; i < attributes; ++i) s.append(" a").append(std::to_string(i)).append("=\"\"");
    return s + "><ItemID>110000000001</ItemID></Item>";
  }

  LoopbackServer server;
  int errors = 0;
  TradingProbe t{nullptr};  // last: gone before what its handlers touch
};

TEST_F(TradingHostileReply, AnElementWithMoreThan256AttributesIsUnreadable) {
  const struct {
    const char* name;
    int attributes;
    bool read;
  } cases[] = {{"256", 256, true}, {"257", 257, false}, {"200,000", 200000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.SetDefaultReply(XmlReply(reply(item(c.attributes))));
    EXPECT_EQ(t.Call(), c.read);
    if (c.read) {
      EXPECT_EQ(t.GetItem().Response()->Item()->ItemID()->GetW3CValue(), "110000000001");
    } else {
      EXPECT_EQ(t.Error(), ErrorTable(4));
      EXPECT_TRUE(t.GetItem().Response()->Ack()->IsNull());  // cleared
    }
  }
}

// Abort is noticed between start tags: asked just before such an element, it used to wait for
// the parser to get through the element's attributes.
TEST_F(TradingHostileReply, AnAbortAskedWhileSuchAReplyIsReadEndsTheCallPromptly) {
  server.SetDefaultReply(XmlReply(reply("<Marker/>" + item(1000000))));
  // The reader reports the unknown element before the large one; there the worker waits until
  // the abort has been asked.
  std::atomic<bool> reached{false};
  SetLUMODebugOutput([this, &reached](std::string_view line) {
    if (line.find("Marker") == std::string_view::npos) return;
    reached = true;
    const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!t.abortFlag().load() && std::chrono::steady_clock::now() < stop)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  ASSERT_TRUE(t.Start());
  ASSERT_TRUE(PumpUntil([&] { return reached.load(); }));
  const auto asked = std::chrono::steady_clock::now();
  t.Abort();  // on the thread that started it: returns once the call has ended
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(30));
  ASSERT_TRUE(PumpUntil([this] { return !t.Busy(); }));
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(t.Error(), ErrorTable(1));
}

// A part of a reply moved into a component of the caller's: the response goes on naming it while
// it lives, so the next reply is read into it; once it is freed the next replies are read into
// what the response still holds.
TEST(TradingReplyObjects, APartMovedAwayStaysInTheResponseUntilFreed) {
  ClearProxyEnvironment();
  LoopbackServer server;
  TradingProbe t(nullptr);
  SessionKeys k;
  k.tradingUrl = server.Url("/ws/api.dll");
  fill(*t.Session(), k);
  t.HTTP()->SetRetries(1);
  t.HTTP()->SetTimeOut(10);
  server.SetDefaultReply(XmlReply(kItemReply));
  t.GetItem().Request()->ItemID()->SetW3CValue("110000000001");
  ASSERT_TRUE(t.Call()) << t.Error().EStr;
  TeBayT_GetItemResponse* response = t.GetItem().Response();
  TeBayT_ItemType* item = response->Item();
  {
    TComponent keeper(nullptr);
    keeper.InsertComponent(item);
    item->Title()->SetValue("changed by the caller");
    ASSERT_TRUE(t.Call()) << t.Error().EStr;
    EXPECT_EQ(t.GetItem().Response(), response);
    EXPECT_EQ(response->Item(), item);
    EXPECT_EQ(item->Title()->GetValue(), "Brass compass");
    EXPECT_EQ(item->Owner(), &keeper);
  }
  EXPECT_EQ(response->Item(), nullptr);
  // A reply with an item has nowhere to go now: a failed read, reported.
  EXPECT_FALSE(t.Call());
  EXPECT_EQ(t.Error().EType, 4);
  server.SetDefaultReply(XmlReply(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><GetItemResponse xmlns=\"urn:ebay:apis:eBLBaseComponents\">"
      "<Timestamp>2026-01-02T03:04:05.000Z</Timestamp><Ack>Success</Ack></GetItemResponse>"));
  ASSERT_TRUE(t.Call()) << t.Error().EStr;
  EXPECT_TRUE(response->Ack()->is_Success());
  EXPECT_EQ(response->Item(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Transports, TradingOverTransport,
                         ::testing::Values("TeBayWinInetHTTPLayer", "TeBayWinHttpHTTPLayer",
                                           "TeBayWinHttpComHTTPLayer", "TeBayUrlMonHTTPLayer"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace lumo::test
