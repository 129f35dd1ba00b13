// The merchant-data engine and component against the loopback server: header lines, session
// check, call names, credentials, the reply rule, an abort, and the request switcher.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api1/merchantdata/eBayMerchantData.h"
#include "tests/support/HeaderLines.h"
#include "tests/support/LoopbackServer.h"

namespace lumo {
namespace {

using test::LoopbackServer;
using test::Reply;

using test::kVendorLine;

class MerchantDataProbe : public TeBayMerchantData {
public:
  using TeBayMerchantData::TeBayMerchantData;
  TeBayMD_Abstract_function& function() const { return *FeBayFunction; }
  std::string xmlRequest() const { return std::string(FXMLRequestStream->View()); }
  std::string xmlResponse() const { return std::string(FXMLResponseStream->View()); }
};

// The record holds table entry `index`, with `detail` and `code` where given.
void ExpectEntry(const TLUMOError& e, int index, const std::string& detail = "",
                 const std::string& code = "") {
  const TLUMOError t = ErrorTable(index);
  EXPECT_EQ(e.EType, t.EType);
  EXPECT_EQ(e.EStr, detail.empty() ? t.EStr : t.EStr + " : " + detail);
  EXPECT_EQ(e.ECode, code.empty() ? t.ECode : code);
}

// These replies name no charset.
Reply XmlReply(std::string body) { return test::XmlReply(std::move(body), {}, "text/xml"); }

std::string Response(std::string_view inner) {
  return "<?xml version=\"1.0\"?><AddFixedPriceItemResponse xmlns=\"urn:ebay:apis:eBLBaseComponents\">" +
         std::string(inner) + "</AddFixedPriceItemResponse>";
}

class MerchantDataEngine : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::ClearProxyEnvironment(); }
  void SetUp() override {
    md.Session()->setAppID("app-2");
    md.Session()->setToken("TOKEN-abc");
    md.Session()->setSiteID(3);
    md.Session()->setMerchantDataUrl(server.Url("/merchantdata"));
    md.HTTP()->SetRetries(1);
    md.HTTP()->SetTimeOut(10);
    md.SetRequest(&request);
    md.SetResponse(&response);
    request.Item()->SKU()->SetW3CValue("A-1");
  }
  void TearDown() override {
    md.SetRequest(nullptr);
    md.SetResponse(nullptr);
  }

  LoopbackServer server;
  TeBayMD_AddFixedPriceItemRequest request{nullptr};
  TeBayMD_AddFixedPriceItemResponse response{nullptr};
  MerchantDataProbe md{nullptr};
};

TEST_F(MerchantDataEngine, HeaderLinesBodyAndCredentials) {
  md.Session()->setOAuth("");
  md.Session()->setSiteID(-1);
  server.Queue(XmlReply(Response("<Ack>Success</Ack>")));
  ASSERT_TRUE(md.Call()) << md.Error().EStr;
  ASSERT_EQ(server.RequestCount(), 1);
  const auto rq = server.Requests()[0];
  EXPECT_EQ(rq.method, "POST");
  EXPECT_EQ(rq.target, "/merchantdata");
  const std::vector<std::string> want = {
      "X-EBAY-API-VERSION: 1255",          "X-EBAY-API-APP-ID: app-2",
      "X-EBAY-API-CALL-NAME: AddFixedPriceItem", "X-EBAY-API-SITE-ID: -1",
      "X-EBAY-API-REQUEST-ENCODING: XML",  kVendorLine,
      "Content-Type: text/xml"};
  auto at = std::find(rq.headers.begin(), rq.headers.end(), want.front());
  ASSERT_NE(at, rq.headers.end());
  EXPECT_EQ(std::vector<std::string>(at, at + std::min<std::ptrdiff_t>(want.size(), rq.headers.end() - at)), want);
  EXPECT_EQ(rq.body, md.xmlRequest());
  EXPECT_NE(rq.body.find("<AddFixedPriceItemRequest xmlns=\"urn:ebay:apis:eBLBaseComponents\">"
                         "<RequesterCredentials><eBayAuthToken>TOKEN-abc</eBayAuthToken>"),
            std::string::npos)
      << rq.body;
  EXPECT_EQ(md.RequestType(), "AddFixedPriceItem");

  // With an OAuth token: the application ID still, no OAuth header, no credentials in the body.
  md.Session()->setOAuth("OAUTH-xyz");
  server.Queue(XmlReply(Response("<Ack>Success</Ack>")));
  ASSERT_TRUE(md.Call());
  const auto second = server.Requests()[1];
  for (const std::string& h : second.headers) EXPECT_EQ(h.find("OAUTH-xyz"), std::string::npos) << h;
  EXPECT_EQ(second.Header("X-EBAY-API-APP-ID"), "app-2");
  EXPECT_EQ(second.body.find("RequesterCredentials"), std::string::npos);
}

TEST_F(MerchantDataEngine, SessionCheckSendsNothing) {
  md.Session()->setToken("");  // not needed
  for (auto clear : {&TeBaySession::setAppID, &TeBaySession::setMerchantDataUrl}) {
    const std::string app = md.Session()->getAppID(), url = md.Session()->getMerchantDataUrl();
    (md.Session()->*clear)("");
    EXPECT_FALSE(md.Call());
    ExpectEntry(md.Error(), 9);
    md.Session()->setAppID(app);
    md.Session()->setMerchantDataUrl(url);
  }
  EXPECT_EQ(server.RequestCount(), 0);
}

TEST_F(MerchantDataEngine, CallNamesComeFromTheRequestClass) {
  TeBayMD_AbstractRequestType abstract(nullptr);
  TeBayMD_ReviseInventoryStatusRequestType revise(nullptr);
  for (auto [rq, name] : {std::pair<TeBayMD_AbstractRequestType*, const char*>{&abstract, "Abstract"},
                          {&revise, "ReviseInventoryStatus"}}) {
    server.Queue(XmlReply(Response("<Ack>Success</Ack>")));
    md.SetRequest(rq);
    ASSERT_TRUE(md.Call());
    EXPECT_EQ(md.RequestType(), name);
    EXPECT_NE(md.xmlRequest().find("<" + std::string(name) + "Request xmlns="), std::string::npos);
  }
}

TEST_F(MerchantDataEngine, ReplyRule) {
  struct Case {
    const char* what;
    std::string body;
    bool ok;
    int entry;
    std::string detail, code;
  };
  const Case cases[] = {
      {"success", Response("<Ack>Success</Ack>"), true, 0, "", ""},
      {"warning", Response("<Ack>Warning</Ack><Errors><ShortMessage>Mind it</ShortMessage>"
                           "<ErrorCode>21917</ErrorCode></Errors>"),
       true, 8, "Mind it", "21917"},
      {"failure", Response("<Ack>Failure</Ack><Errors><ShortMessage>No such item</ShortMessage>"
                           "<ErrorCode>17</ErrorCode></Errors>"),
       false, 5, "No such item", "17"},
      {"failure without errors", Response("<Ack>Failure</Ack>"), false, 0, "", ""},
      {"first error without its code", Response("<Ack>Failure</Ack><Errors><ShortMessage>x"
                                                "</ShortMessage></Errors>"),
       false, 0, "", ""},
      {"partial failure", Response("<Ack>PartialFailure</Ack>"), false, 0, "", ""},
      {"blank ack", Response("<Ack> </Ack><Errors><ShortMessage>Blank</ShortMessage><ErrorCode>3</ErrorCode>"
                             "</Errors>"),
       false, 5, "Blank", "3"},
      {"no ack", Response("<Timestamp>2026-01-01T00:00:00Z</Timestamp>"), false, 12,
       "AddFixedPriceItem", ""},
      {"no xml", "<html>oops", false, 4, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.Queue(XmlReply(c.body));
    EXPECT_EQ(md.Call(), c.ok);
    ExpectEntry(md.Error(), c.entry, c.detail, c.code);
    if (c.entry == 4) {
      EXPECT_TRUE(md.xmlResponse().empty());
      EXPECT_TRUE(response.IsNull());
    } else {
      EXPECT_EQ(md.xmlResponse(), c.body);
    }
  }
}

TEST_F(MerchantDataEngine, RequestThatCannotBeBuiltIsEntry13) {
  // An item of an array of simple values that was never set has no text to write.
  request.Item()->PaymentMethods()->New();
  EXPECT_FALSE(md.Call());
  EXPECT_EQ(md.Error().EType, ErrorTable(13).EType);
  EXPECT_EQ(md.Error().ECode, ErrorTable(13).ECode);
  EXPECT_TRUE(md.xmlRequest().empty());
  EXPECT_EQ(server.RequestCount(), 0);
}

TEST_F(MerchantDataEngine, AbortDuringTheTransfer) {
  Reply slow = XmlReply(Response("<Ack>Success</Ack>"));
  slow.hold = true;
  server.Queue(slow);
  std::thread stopper([&] {
    server.WaitForRequests(1, std::chrono::seconds(5));
    md.Abort();
  });
  EXPECT_FALSE(md.Call());
  stopper.join();
  ExpectEntry(md.Error(), 1);
  server.Release();
}

// The switcher keeps objects of the asked classes or of classes derived from them, makes what
// is missing and frees what does not fit, whoever made it.
TEST(MerchantDataSwitcher, KeepDeriveAndSwitch) {
  MerchantDataProbe md(nullptr);
  TeBayMD_Abstract_function& f = md.function();
  EXPECT_EQ(md.Request(), nullptr);
  TeBayMD_AbstractRequestType* rq = f.getRequestAs(TeBayMD_AddItemRequest::Meta, TeBayMD_AddItemResponse::Meta);
  TeBayMD_AbstractResponseType* rs = md.Response();
  ASSERT_NE(rq, nullptr);
  EXPECT_EQ(rq->ClassName(), "TeBayMD_AddItemRequest");
  EXPECT_EQ(rs->ClassName(), "TeBayMD_AddItemResponse");
  EXPECT_EQ(rq->Owner(), &md);
  EXPECT_EQ(f.getRequestAs(TeBayMD_AddItemRequest::Meta, TeBayMD_AddItemResponse::Meta), rq);
  // The held object derives from the asked type class: kept.
  EXPECT_EQ(f.getResponseAs(TeBayMD_AddItemRequestType::Meta, TeBayMD_AddItemResponseType::Meta), rs);
  EXPECT_EQ(md.Request(), rq);

  // Another call's classes: both are replaced, also an object the application assigned.
  auto* mine = new TeBayMD_EndItemRequest(nullptr);
  md.SetRequest(mine);
  TeBayMD_AbstractRequestType* end = f.getRequestAs(TeBayMD_EndFixedPriceItemRequest::Meta,
                                                    TeBayMD_EndFixedPriceItemResponse::Meta);
  EXPECT_EQ(end->ClassName(), "TeBayMD_EndFixedPriceItemRequest");
  EXPECT_EQ(md.Response()->ClassName(), "TeBayMD_EndFixedPriceItemResponse");
}

// Records which watched components were freed, in order.
class FreeWatch : public TComponent {
public:
  FreeWatch() : TComponent(nullptr) {}
  void Watch(TComponent* c) { FreeNotification(c); }
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == TOperation::opRemove) freed.push_back(c);
  }
  std::vector<const TComponent*> freed;
};

// Assigned objects made with new, whatever their owner, are freed by a switch to other classes
// and by Clear, each once, and leave no dangling slot; the destruction frees only what the
// component owns.
TEST(MerchantDataSwitcher, AssignedHeapObjectsAreFreedOnceBySwitchClearAndDestruction) {
  FreeWatch watch;
  TComponent holder(nullptr);
  auto md = std::make_unique<MerchantDataProbe>(nullptr);
  TeBayMD_Abstract_function& f = md->function();

  auto* rq = new TeBayMD_AddItemRequest(nullptr);
  auto* rs = new TeBayMD_AddItemResponse(&holder);
  md->SetRequest(rq);
  md->SetResponse(rs);
  watch.Watch(rq);
  watch.Watch(rs);
  TeBayMD_AbstractRequestType* end = f.getRequestAs(TeBayMD_EndItemRequest::Meta, TeBayMD_EndItemResponse::Meta);
  TeBayMD_AbstractResponseType* endResponse = md->Response();
  EXPECT_EQ(watch.freed, (std::vector<const TComponent*>{rq, rs}));
  EXPECT_EQ(holder.ComponentCount(), 0);  // the freed response left its owner
  EXPECT_EQ(md->Request(), end);
  EXPECT_EQ(end->ClassName(), "TeBayMD_EndItemRequest");
  EXPECT_EQ(end->Owner(), md.get());
  EXPECT_EQ(endResponse->ClassName(), "TeBayMD_EndItemResponse");

  watch.Watch(end);
  watch.Watch(endResponse);
  md->Clear();
  EXPECT_EQ(md->Request(), nullptr);
  EXPECT_EQ(md->Response(), nullptr);
  EXPECT_EQ(watch.freed, (std::vector<const TComponent*>{rq, rs, end, endResponse}));
  EXPECT_FALSE(md->Call());  // nothing held: refused, nothing reached

  // Owned by the component: freed with it. Owned by nobody: still the application's.
  auto* owned = new TeBayMD_AddItemRequest(md.get());
  auto* mine = new TeBayMD_AddItemResponse(nullptr);
  md->SetRequest(owned);
  md->SetResponse(mine);
  watch.Watch(owned);
  watch.Watch(mine);
  md.reset();
  EXPECT_EQ(watch.freed, (std::vector<const TComponent*>{rq, rs, end, endResponse, owned}));
  delete mine;
  EXPECT_EQ(watch.freed.back(), mine);
}

// A class that is no merchant-data request or response is refused before anything is freed.
TEST(MerchantDataSwitcher, RefusesForeignClassesBeforeFreeingAnything) {
  MerchantDataProbe md(nullptr);
  TeBayMD_Abstract_function& f = md.function();
  TeBayMD_AbstractRequestType* rq = f.getRequestAs(TeBayMD_AddItemRequest::Meta, TeBayMD_AddItemResponse::Meta);
  TeBayMD_AbstractResponseType* rs = md.Response();
  const int owned = md.ComponentCount();
  EXPECT_THROW(f.getRequestAs(TeBayMD_ItemType::Meta, TeBayMD_AddItemResponse::Meta), EInvalidCast);
  EXPECT_THROW(f.getRequestAs(TeBayMD_EndItemRequest::Meta, TeBayMD_EndItemRequest::Meta), EInvalidCast);
  EXPECT_EQ(md.Request(), rq);
  EXPECT_EQ(md.Response(), rs);
  EXPECT_EQ(md.ComponentCount(), owned);
}

// An object the application assigned and then freed leaves the slot empty, not dangling.
TEST(MerchantDataSwitcher, ApplicationFreedObjectsLeaveTheSlotEmpty) {
  MerchantDataProbe md(nullptr);
  auto* rq = new TeBayMD_AddItemRequest(nullptr);
  auto* rs = new TeBayMD_AddItemResponse(nullptr);
  md.SetRequest(rq);
  md.SetResponse(rs);
  delete rq;
  delete rs;
  EXPECT_EQ(md.Request(), nullptr);
  EXPECT_EQ(md.Response(), nullptr);
  EXPECT_FALSE(md.Call());  // no request: refused by the engine, not a crash
}

// A held object owned by the other held one is freed once, with its owner, by Clear and by a
// switch to other classes, whichever of the two owns the other.
TEST(MerchantDataSwitcher, HeldObjectsOwnedByEachOtherAreFreedOnce) {
  for (const bool responseInRequest : {true, false}) {
    SCOPED_TRACE(responseInRequest ? "response owned by the request" : "request owned by the response");
    for (const bool byClear : {true, false}) {
      SCOPED_TRACE(byClear ? "Clear" : "switch");
      FreeWatch watch;
      MerchantDataProbe md(nullptr);
      TeBayMD_AddItemRequest* rq = nullptr;
      TeBayMD_AddItemResponse* rs = nullptr;
      if (responseInRequest) {
        rq = new TeBayMD_AddItemRequest(nullptr);
        rs = new TeBayMD_AddItemResponse(rq);
      } else {
        rs = new TeBayMD_AddItemResponse(nullptr);
        rq = new TeBayMD_AddItemRequest(rs);
      }
      md.SetRequest(rq);
      md.SetResponse(rs);
      watch.Watch(rq);
      watch.Watch(rs);
      if (byClear) {
        md.Clear();
        EXPECT_EQ(md.Request(), nullptr);
        EXPECT_EQ(md.Response(), nullptr);
      } else {
        md.function().getRequestAs(TeBayMD_EndItemRequest::Meta, TeBayMD_EndItemResponse::Meta);
        EXPECT_EQ(md.Request()->ClassName(), "TeBayMD_EndItemRequest");
        EXPECT_EQ(md.Response()->ClassName(), "TeBayMD_EndItemResponse");
      }
      EXPECT_EQ(watch.freed.size(), 2u);
    }
  }
}

}  // namespace
}  // namespace lumo
