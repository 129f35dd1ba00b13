// The BestMatch and Merchandising engines and components against the loopback server: their
// header lines, session checks, call names, real and crafted replies, and the class check of
// their call properties.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api1/services/eBayBestMatch.h"
#include "api1/services/eBayMerchandising.h"
#include "tests/support/HeaderLines.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/XsdValidation.h"

namespace lumo::test {
namespace {

// The path is fixed when the test is compiled. Tests that read a file below it skip themselves
// when that file is absent.
const std::filesystem::path kFixtures = LUMO_FIXTURES_DIR;

// A component with its buffers in reach.
template <class C>
class Probe : public C {
public:
  using C::C;
  TMemoryStream& xmlRequest() { return *this->FXMLRequestStream; }
  TMemoryStream& xmlResponse() { return *this->FXMLResponseStream; }
  // These two return the held pointer itself, which may be null. The call properties would create
  // the object on access, so only this way can a test see that nothing exists yet.
  TXWSDLClass*& rawRequest() { return this->FRequest; }
  TXWSDLClass*& rawResponse() { return this->FResponse; }
};

// GoogleTest builds a new fixture object for each test, so request counts start at zero and no
// request, reply or error carries over between tests.
class BmMerchEngines : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ClearProxyEnvironment(); }

  void SetUp() override {
    // Both sessions get the same values, including the other engine's URL. Differences between the
    // requests of the two families therefore come from the engines and not from the setup.
    for (TeBaySession* s : {bm.Session(), m.Session()}) {
      s->setAppID("app-2");
      s->setToken("TOKEN-abc");
      s->setGlobalID("EBAY-US");
      s->setBestMatchUrl(server.Url("/services/search/BestMatchItemDetailsService/v1"));
      s->setMerchandisingUrl(server.Url("/MerchandisingService"));
    }
    for (TeBayHTTP* h : {bm.HTTP(), m.HTTP()}) {
      h->SetRetries(1);
      h->SetTimeOut(10);
    }
  }

  // Declared before the components, so it is destroyed after them and still exists while they are
  // torn down.
  LoopbackServer server;
  Probe<TeBayBestMatch> bm{nullptr};
  Probe<TeBayMerchandising> m{nullptr};
};

TEST_F(BmMerchEngines, BestMatchSendsTheTokenVariantAndNoOAuth) {
  bm.Session()->setOAuth("OAUTH-xyz");  // never sent by this family
  server.SetDefaultReply(XmlReply("<r><ack>Success</ack></r>"));
  bm.findBestMatchItemDetailsByKeywords().Request()->keywords()->SetW3CValue("ipod");
  ASSERT_TRUE(bm.Call()) << bm.Error().EStr;
  ASSERT_EQ(server.RequestCount(), 1);
  const RecordedRequest rq = server.Requests()[0];
  EXPECT_EQ(rq.method, "POST");
  EXPECT_EQ(rq.target, "/services/search/BestMatchItemDetailsService/v1");
  // The whole list is compared, so a line that is missing, extra or out of order fails. It has no
  // consumer ID, although the session holds an AppID, and no OAuth value.
  EXPECT_EQ(ServiceLines(rq),
            (std::vector<std::string>{
                "X-EBAY-SOA-OPERATION-NAME: findBestMatchItemDetailsByKeywords",
                "X-EBAY-SOA-SERVICE-VERSION: 1.7.0", "X-EBAY-SOA-GLOBAL-ID: EBAY-US",
                "X-EBAY-SOA-SECURITY-TOKEN: TOKEN-abc", "Content-Type: text/xml"}))
      << rq.head;
  EXPECT_EQ(rq.HeaderCount("Content-Length"), 1);  // the transport's own, for the plain body
  // The request buffer still holds the sent document once the call is over, byte for byte.
  EXPECT_EQ(rq.body, bm.xmlRequest().ToString());
  // With an OAuth token the document carries no credentials either.
  EXPECT_EQ(rq.body.find("RequesterCredentials"), std::string::npos) << rq.body;
  EXPECT_NE(rq.body.find("<findBestMatchItemDetailsByKeywordsRequest "
                         "xmlns=\"http://www.ebay.com/marketplace/search/v1/services\">"),
            std::string::npos)
      << rq.body;
  EXPECT_NE(rq.body.find("<keywords>ipod</keywords>"), std::string::npos);
  // The component version ends in the service's API version: "4.70." followed by "1.7.0" here, and
  // by "1.5.0" for Merchandising.
  EXPECT_EQ(bm.Version(), "4.70.1.7.0");
  EXPECT_EQ(bm.APIVersion(), "1.7.0");
}

TEST_F(BmMerchEngines, MerchandisingSendsTheConsumerIdAndTheTokenInTheBody) {
  server.SetDefaultReply(XmlReply("<r><ack>Success</ack></r>"));
  m.getMostWatchedItems().Request()->maxResults()->SetW3CValue("3");
  ASSERT_TRUE(m.Call()) << m.Error().EStr;
  ASSERT_EQ(server.RequestCount(), 1);
  const RecordedRequest rq = server.Requests()[0];
  EXPECT_EQ(rq.target, "/MerchandisingService");
  // The AppID travels as the consumer ID, and this list has no security token line, because the
  // token goes into the document instead.
  EXPECT_EQ(ServiceLines(rq),
            (std::vector<std::string>{"X-EBAY-SOA-OPERATION-NAME: getMostWatchedItems",
                                      "X-EBAY-SOA-SERVICE-VERSION: 1.5.0",
                                      "X-EBAY-SOA-GLOBAL-ID: EBAY-US",
                                      "EBAY-SOA-CONSUMER-ID: app-2", "Content-Type: text/xml"}))
      << rq.head;
  EXPECT_EQ(rq.HeaderCount("X-EBAY-SOA-SECURITY-TOKEN"), 0);
  // One unbroken literal also fixes the order: the credentials come straight after the root tag,
  // ahead of the request's first own field.
  EXPECT_NE(rq.body.find("<getMostWatchedItemsRequest xmlns=\"http://www.ebay.com/marketplace/"
                         "services\"><RequesterCredentials><eBayAuthToken>TOKEN-abc</eBayAuthToken>"
                         "</RequesterCredentials><maxResults>3</maxResults>"),
            std::string::npos)
      << rq.body;
  EXPECT_EQ(m.Version(), "4.70.1.5.0");
}

// What each engine requires of the session; a call without it sends nothing.
TEST_F(BmMerchEngines, SessionChecksPerEngine) {
  // Each case starts from a fully set session, and "change" takes away or alters one value.
  // "valid" is the answer expected from IsSessionValid after that.
  struct Case {
    const char* what;
    bool bestMatch;
    std::function<void(TeBaySession&)> change;
    bool valid;
  };
  // BestMatch can do without the AppID and Merchandising without the token; both need the GlobalID
  // and their own URL. The blank case shows that a value counts as missing only when it is empty:
  // a single space passes.
  const Case cases[] = {
      {"BestMatch, all set", true, [](TeBaySession&) {}, true},
      {"BestMatch, no AppID", true, [](TeBaySession& s) { s.setAppID(""); }, true},
      {"BestMatch, no GlobalID", true, [](TeBaySession& s) { s.setGlobalID(""); }, false},
      {"BestMatch, no Token", true, [](TeBaySession& s) { s.setToken(""); }, false},
      {"BestMatch, no URL", true, [](TeBaySession& s) { s.setBestMatchUrl(""); }, false},
      {"BestMatch, blank GlobalID counts", true, [](TeBaySession& s) { s.setGlobalID(" "); }, true},
      {"Merchandising, all set", false, [](TeBaySession&) {}, true},
      {"Merchandising, no Token", false, [](TeBaySession& s) { s.setToken(""); }, true},
      {"Merchandising, no AppID", false, [](TeBaySession& s) { s.setAppID(""); }, false},
      {"Merchandising, no GlobalID", false, [](TeBaySession& s) { s.setGlobalID(""); }, false},
      {"Merchandising, no URL", false, [](TeBaySession& s) { s.setMerchandisingUrl(""); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // New components for each case, so the error checked below cannot be left over from the case
    // before.
    Probe<TeBayBestMatch> b(nullptr);
    Probe<TeBayMerchandising> mm(nullptr);
    // The two classes are different types, so one branch has to be cast to the shared base for the
    // conditional to yield a reference to it. The other branch then converts by itself.
    TeBayService& e = c.bestMatch ? static_cast<TeBayService&>(b) : mm;
    TeBaySession& s = *e.Session();
    s.setAppID("app-2");
    s.setToken("TOKEN-abc");
    s.setGlobalID("EBAY-US");
    s.setBestMatchUrl("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/bm");
    s.setMerchandisingUrl("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/m");
    c.change(s);
    EXPECT_EQ(e.IsSessionValid(), c.valid);
    // A valid session would go on to a real connection, and nothing is meant to answer at these
    // URLs, so only the refused cases reach Call.
    if (c.valid) continue;
    // The request object is created first, so the call is turned down for its session and not for
    // want of a request.
    if (c.bestMatch)
      b.getVersion().Request();
    else
      mm.getVersion().Request();
    EXPECT_FALSE(e.Call());
    EXPECT_EQ(e.Error(), ErrorTable(9));
  }
  EXPECT_EQ(server.ConnectionCount(), 0);
}

// Every call property's name is the operation the engine derives from its request class.
TEST_F(BmMerchEngines, CallPropertiesSendTheirOwnOperationNames) {
  server.SetResponder([](const RecordedRequest&) { return XmlReply("<r><ack>Success</ack></r>"); });
  std::vector<std::string> sent, wanted;
  // Notes the expected name, creates the request so that the component holds this operation, then
  // makes the call. The view parameter is generic because each call property returns a type of its
  // own.
  auto run = [&](TeBayService& e, const char* name, auto view) {
    wanted.push_back(name);
    view.Request();
    EXPECT_TRUE(e.Call()) << name << ": " << e.Error().EStr;
    EXPECT_EQ(e.RequestType(), name);
  };
// The included list turns each entry into one statement here, such as run(m, "getDeals",
// m.getDeals()) in the second pass. The class arguments go unused. BestMatch runs first, so
// "wanted" holds its names before those of Merchandising.
#define LUMO_SCHEMA_CALL(Call, Rq, Rs) run(bm, #Call, bm.Call());
#include "gen/bestmatch/BestMatchCalls.inc"
#undef LUMO_SCHEMA_CALL
#define LUMO_SCHEMA_CALL(Call, Rq, Rs) run(m, #Call, m.Call());
#include "gen/merchandising/MerchandisingCalls.inc"
#undef LUMO_SCHEMA_CALL
  // Eight BestMatch calls and six of Merchandising. The fixed number also stops the test from
  // passing on an empty list, when both vectors would be equal and empty.
  ASSERT_EQ(wanted.size(), 14u);
  // The header and the document's root element must name the same operation. For getDeals the body
  // has to contain "<getDealsRequest xmlns=", with a small g, although the request class is
  // TeBayM_GetDealsRequest.
  for (const RecordedRequest& rq : server.Requests()) {
    const std::string op = rq.Header("X-EBAY-SOA-OPERATION-NAME");
    sent.push_back(op);
    EXPECT_NE(rq.body.find("<" + op + "Request xmlns="), std::string::npos) << rq.body;
  }
  // The calls run one after another, so the recorded requests stand in call order and the two
  // lists can be compared position by position.
  EXPECT_EQ(sent, wanted);
}

TEST_F(BmMerchEngines, RecordedMerchandisingReplyThroughACall) {
  const auto file = kFixtures / "replies" / "Merchandising.getMostWatchedItems.xml";
  if (!std::filesystem::exists(file))
    GTEST_SKIP() << file.string() << " is absent (set LUMO_FIXTURES_DIR): real reply not checked";
  // The file is served exactly as it was read, which lets the last check compare the response
  // buffer with it byte for byte.
  TMemoryStream bytes;
  bytes.LoadFromFile(file.string());
  server.Queue(XmlReply(bytes.ToString()));
  m.getMostWatchedItems().Request()->categoryId()->SetW3CValue("267");
  ASSERT_TRUE(m.Call()) << m.Error().EStr;
  EXPECT_EQ(m.Error(), ErrorTable(0));
  EXPECT_EQ(m.RequestType(), "getMostWatchedItems");
  TeBayM_getMostWatchedItemsResponse* r = m.getMostWatchedItems().Response();
  EXPECT_EQ(r->ack()->GetW3CValue(), "Success");
  EXPECT_EQ(r->version()->GetW3CValue(), "1.5.0");
  EXPECT_EQ(r->timestamp()->GetW3CValue(), "2014-05-11T21:47:38.664Z");
  // Parsing leaves the reply in the buffer unchanged, so an application can still get at the raw
  // document after a successful call.
  EXPECT_EQ(m.xmlResponse().ToString(), bytes.ToString());
}

// The request the engine sends is one the published schema accepts (no token in the session,
// which Merchandising does not need, so no credentials in the document).
TEST_F(BmMerchEngines, MerchandisingRequestOnTheWireIsValidAgainstTheSchema) {
  const auto xsd = kFixtures / "schemas" / "Merchandising.xsd";
  if (!std::filesystem::exists(xsd))
    GTEST_SKIP() << xsd.string() << " is absent (set LUMO_FIXTURES_DIR): schema not checked";
  m.Session()->setToken("");
  server.SetDefaultReply(XmlReply("<r><ack>Success</ack></r>"));
  TeBayM_GetSimilarItemsRequest* rq = m.getSimilarItems().Request();
  rq->maxResults()->SetW3CValue("3");
  rq->itemId()->SetW3CValue("290858311072");
  // The excluded categories are a list, so the value needs an element from New first; itemId above
  // is a single child that already exists.
  rq->categoryIdExclude()->New()->SetW3CValue("11450");
  rq->maxPrice()->SetW3CValue("25.5");
  // The currency is an XML attribute of the price and is set on a child object of its own, apart
  // from the amount.
  rq->maxPrice()->currencyId()->SetW3CValue("USD");
  ASSERT_TRUE(m.Call()) << m.Error().EStr;
  ASSERT_EQ(server.RequestCount(), 1);
  const std::string body = server.Requests()[0].body;
  // The validator returns its complaints as a list, and an empty one means the document is valid.
  // Comparing with an empty vector makes a failure print those complaints.
  EXPECT_EQ(ValidateXml(body, xsd.string()), std::vector<std::string>{}) << body;
}

// It carries a version but no ack, so the test can show that the reply was read even though the
// call counts as failed.
const char* kNoAck =
    "<getMostWatchedItemsResponse><version>1.5.0</version></getMostWatchedItemsResponse>";

TEST_F(BmMerchEngines, MerchandisingReplyWithoutAckIsACallTheServerDoesNotKnow) {
  server.Queue(XmlReply(kNoAck));
  m.getMostWatchedItems().Request();
  EXPECT_FALSE(m.Call());
  EXPECT_EQ(m.RequestType(), "getMostWatchedItems");
  EXPECT_EQ(m.Error().EType, 2);
  EXPECT_EQ(m.Error().ECode, "2");
  EXPECT_EQ(m.Error().EStr, "Call not supported by server : getMostWatchedItems");
  // The response stays filled after this failure, unlike after an unreadable reply, where it is
  // cleared.
  EXPECT_EQ(m.getMostWatchedItems().Response()->version()->GetW3CValue(), "1.5.0");
}

// Builds a Failure reply with a single error entry. The severity and category go in without
// escaping, so they must be plain text that is valid inside an element.
std::string failure(const char* root, const char* severity, const char* category = "Request") {
  return std::string("<") + root + "><ack>Failure</ack><errorMessage><error><errorId>10012"
         "</errorId><domain>Marketplace</domain><severity>" + severity +
         "</severity><category>" + category + "</category><message>Invalid value</message></error>"
         "</errorMessage><version>1.7.0</version></" + root + ">";
}

// BestMatch's error severity and category are closed lists: a text outside them makes the
// whole reply unreadable, and the service's message is lost. Merchandising reads any text.
TEST_F(BmMerchEngines, ClosedListTextInAnErrorEntryMakesTheBestMatchReplyUnreadable) {
  struct Case {
    bool bestMatch;
    const char* severity;
    const char* category;
    TLUMOError want;
  };
  // Starts from the table's entry 5 and puts in the service's own message and error ID, as the
  // engine is expected to do when it could read the error entry.
  TLUMOError serviceError = ErrorTable(5);
  setLUMOError(serviceError, 5, "Invalid value", "10012");
  // The first row is the control, with both texts in their lists. "Fatal" is in neither list,
  // "error" differs from "Error" only in case, and "Business" is no category. The last row sends
  // two such texts to Merchandising, which still reports the service's error.
  const Case cases[] = {
      {true, "Error", "Request", serviceError},
      {true, "Fatal", "Request", ErrorTable(4)},
      {true, "error", "Request", ErrorTable(4)},
      {true, "Error", "Business", ErrorTable(4)},
      {false, "Fatal", "Business", serviceError},
  };
  // All BestMatch rows share one component. The first leaves a filled response behind, so the null
  // check in the second also proves that nothing of an earlier reply survives an unreadable one.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bestMatch ? "BestMatch " : "Merchandising ") + c.severity + " " +
                 c.category);
    if (c.bestMatch) {
      server.Queue(XmlReply(failure("getBestMatchItemDetailsResponse", c.severity, c.category)));
      bm.getBestMatchItemDetails().Request()->itemId()->New()->SetW3CValue("1");
      EXPECT_FALSE(bm.Call());
      EXPECT_EQ(bm.Error(), c.want);
      TeBayBM_GetBestMatchItemDetailsResponse* r = bm.getBestMatchItemDetails().Response();
      if (c.want.EType == 4) {
        EXPECT_TRUE(r->IsNull()) << "cleared";
        EXPECT_EQ(bm.xmlResponse().Size(), 0);
      } else {
        // A Failure reply that could be read keeps its response, so the caller can look through
        // the error entries although Call returned false.
        EXPECT_EQ(r->errorMessage()->error()->Get(0)->severity()->GetW3CValue(), c.severity);
      }
    } else {
      server.Queue(XmlReply(failure("getDealsResponse", c.severity, c.category)));
      m.getDeals().Request();
      EXPECT_FALSE(m.Call());
      EXPECT_EQ(m.Error(), c.want);
      EXPECT_EQ(m.getDeals().Response()->errorMessage()->error()->Get(0)->severity()->GetW3CValue(),
                c.severity);
    }
  }
}

// The component's class check: a call property brings the held request and response to its
// classes, keeping what already fits.
TEST(BmMerchComponents, CallPropertiesSwapInTheirClasses) {
  // No call is made in this test, so it needs neither a server nor a session; it looks only at
  // which objects the component holds.
  Probe<TeBayMerchandising> m(nullptr);
  EXPECT_EQ(m.rawRequest(), nullptr);
  EXPECT_EQ(m.rawResponse(), nullptr);
  (void)m.getDeals();  // creates nothing
  EXPECT_EQ(m.rawRequest(), nullptr);

  TeBayM_GetDealsRequest* deals = m.getDeals().Request();
  EXPECT_EQ(deals->ClassName(), "TeBayM_GetDealsRequest");
  // Asking for the request alone also created the matching response, so the two objects belong to
  // the same call.
  EXPECT_EQ(m.rawResponse()->ClassName(), "TeBayM_getDealsResponse");
  // The component owns both objects and frees them with itself; the application must not delete
  // them.
  EXPECT_EQ(deals->Owner(), &m);
  EXPECT_EQ(m.rawResponse()->Owner(), &m);
  // While the same call is used the object is kept, so a pointer to it and the values already set
  // stay good.
  EXPECT_EQ(m.getDeals().Request(), deals);
  EXPECT_EQ(m.getDeals().Response(), m.rawResponse());

  // Another call: both objects freed and replaced, even the response whose base class is
  // the same (the component owns as many objects as before).
  const int owned = m.ComponentCount();
  // Asking for another call's response replaces the request as well. From here on "deals" points
  // to a freed object and must not be used.
  TeBayM_getMostWatchedItemsResponse* watched = m.getMostWatchedItems().Response();
  EXPECT_EQ(watched->ClassName(), "TeBayM_getMostWatchedItemsResponse");
  EXPECT_EQ(m.rawRequest()->ClassName(), "TeBayM_GetMostWatchedItemsRequest");
  EXPECT_EQ(m.ComponentCount(), owned);

  // The version call's response (upper-case G) is not a recommendation response.
  EXPECT_EQ(m.getVersion().Response()->ClassName(), "TeBayM_GetVersionResponse");

  // An object of a base class assigned by the application is replaced.
  TComponent application(nullptr);
  // The application owns this object at first. Freeing it takes it off its owner's list, which is
  // why a component count of 0 below proves that it is gone.
  auto* base = new TeBayBM_BaseBestMatchItemDetailsResponse(&application);
  Probe<TeBayBestMatch> bm(nullptr);
  // The assigned class is the parent of the one the call returns and lacks paginationOutput, so it
  // cannot serve as the derived response and has to be replaced.
  bm.SetResponse(base);
  TeBayBM_FindBestMatchItemDetailsBySellerResponse* r = bm.findBestMatchItemDetailsBySeller().Response();
  EXPECT_EQ(application.ComponentCount(), 0) << "the application's object of the parent class is freed";
  EXPECT_EQ(r->ClassName(), "TeBayBM_FindBestMatchItemDetailsBySellerResponse");
  // The request of the same call comes with its nested objects already built, so paginationInput
  // can be filled in without creating it.
  EXPECT_EQ(bm.findBestMatchItemDetailsBySeller().Request()->paginationInput()->childCount(), 2u);
}

}  // namespace
}  // namespace lumo::test
