// The Finding and Feedback engines and components against the loopback server: their header
// lines, session checks, call names, the replies particular to these services, and the
// components' class checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api1/services/eBayFeedback.h"
#include "api1/services/eBayFinding.h"
#include "tests/support/LoopbackServer.h"

namespace lumo::test {
namespace {

// The two namespaces share a prefix, but only Finding's has the search/v1 part. They go into the
// served replies and are looked for as the xmlns of the request roots, so they must match what the
// engines write.
const char* const kFindingNs = "http://www.ebay.com/marketplace/search/v1/services";
const char* const kFeedbackNs = "http://www.ebay.com/marketplace/services";

// The inner text goes in unescaped, so a caller must pass well-formed XML. With root "r" and inner
// "<ack>Success</ack>" the result is the XML declaration, then <r
// xmlns="..."><ack>Success</ack></r>, the children inheriting the namespace.
std::string soaReply(const std::string& root, const std::string& inner, const char* ns) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + root + " xmlns=\"" + ns + "\">" + inner +
         "</" + root + ">";
}

// The service's own header lines as sent, in order: the X-EBAY-SOA family, the consumer-id
// line and the content type (the transport adds Host, Content-Length and the like).
std::vector<std::string> serviceLines(const RecordedRequest& rq) {
  std::vector<std::string> out;
  // Lines are matched by prefix, case-sensitively, and kept in order with their repeats. Comparing
  // the result with a full list therefore also catches a doubled, misplaced or unexpected line,
  // such as an Authorization line that no test here lists.
  for (const std::string& l : rq.headers)
    if (l.starts_with("X-EBAY-") || l.starts_with("EBAY-") || l.starts_with("Content-Type") ||
        l.starts_with("Authorization"))
      out.push_back(l);
  return out;
}

class Services : public ::testing::Test {
protected:
  // Runs once before the first test of the suite, so that calls to the loopback address do not go
  // out through a proxy set in the environment.
  static void SetUpTestSuite() { ClearProxyEnvironment(); }

  void SetUp() override {
    // The casts give the braced list a single element type. Without them the two component
    // pointers differ and the loop does not compile.
    for (TeBay* c : {static_cast<TeBay*>(&finding), static_cast<TeBay*>(&feedback)}) {
      TeBaySession& s = *c->Session();
      s.setAppID("app-2");
      s.setGlobalID("EBAY-US");
      s.setToken("");
      // Several tests compare exact request counts, so the number of tries is fixed here and not
      // left to the component's default.
      c->HTTP()->SetRetries(1);
      c->HTTP()->SetTimeOut(10);
    }
    // The port is known only once the server member exists, so the URLs are set per test. The
    // differing paths let a test tell from the target which engine sent a request.
    finding.Session()->setFindingUrl(server.Url("/services/search/FindingService/v1"));
    feedback.Session()->setFeedbackUrl(server.Url("/FeedbackService"));
  }

  // Declared before the components, so it is built first and destroyed last and outlives whatever
  // they still hold. Each test gets a new fixture, which is why request counts can be taken from
  // zero.
  LoopbackServer server;
  TeBayFinding finding{nullptr};
  TeBayFeedback feedback{nullptr};
};

TEST_F(Services, FindingSendsTheApplicationNameVariant) {
  // The third row is the telling one: with both a token and an OAuth value set, the token must
  // stay out of the document.
  struct Case {
    const char* what;
    const char* token;
    const char* oauth;
    const char* globalID;
    bool credentials;  // RequesterCredentials first in the document
  } cases[] = {
      {"no token", "", "", "EBAY-US", false},
      {"token", "TOKEN-abc", "", "EBAY-US", true},
      {"token and OAuth", "TOKEN-abc", "v^1.1#oauth", "EBAY-US", false},
      {"empty global id", "", "", "", false},
  };
  server.SetDefaultReply(XmlReply(soaReply("findItemsByKeywordsResponse", "<ack>Success</ack>", kFindingNs)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same component serves all rows, so each row sets all three values, the empty ones too.
    // Otherwise TOKEN-abc from the second row would still be there in the last.
    finding.Session()->setToken(c.token);
    finding.Session()->setOAuth(c.oauth);
    finding.Session()->setGlobalID(c.globalID);
    finding.findItemsByKeywords().Request()->keywords()->SetW3CValue("harry potter");
    const int before = server.RequestCount();
    ASSERT_TRUE(finding.Call()) << finding.Error().EStr;
    // Stops the test here if nothing arrived, since back() on an empty list is undefined and a
    // stale request would be checked in place of this one.
    ASSERT_EQ(server.RequestCount(), before + 1);
    const RecordedRequest rq = server.Requests().back();
    EXPECT_EQ(rq.method, "POST");
    EXPECT_EQ(rq.target, "/services/search/FindingService/v1");
    // Apart from the global id the expected list is the same for each row: neither a token nor an
    // OAuth value adds a header line to a Finding call.
    EXPECT_EQ(serviceLines(rq),
              (std::vector<std::string>{"X-EBAY-SOA-OPERATION-NAME: findItemsByKeywords",
                                        "X-EBAY-SOA-SECURITY-APPNAME: app-2",
                                        "X-EBAY-SOA-SERVICE-VERSION: 1.13.0",
                                        // an empty value arrives as the bare name and colon
                                        std::string("X-EBAY-SOA-GLOBAL-ID:") +
                                            (*c.globalID ? " " : "") + c.globalID,
                                        "Content-Type: text/xml"}))
        << rq.head;
    EXPECT_EQ(rq.HeaderCount("X-EBAY-API-IAF-TOKEN"), 0);
    // The closing bracket is part of the search text, so the root may carry no attribute besides
    // the namespace.
    const std::string root = std::string("<findItemsByKeywordsRequest xmlns=\"") + kFindingNs + "\">";
    ASSERT_NE(rq.body.find(root), std::string::npos) << rq.body;
    // Takes the text right behind the root's start tag, so starts_with proves the credentials come
    // first. The expected beginning is 22 + 15 + 9 = 46 characters long and fits in the 60 taken.
    const std::string first = rq.body.substr(rq.body.find(root) + root.size(), 60);
    if (c.credentials)
      EXPECT_TRUE(first.starts_with("<RequesterCredentials><eBayAuthToken>TOKEN-abc")) << first;
    else
      EXPECT_EQ(rq.body.find("RequesterCredentials"), std::string::npos) << rq.body;
  }
}

// Feedback sends the session's token as it stands and does not require one.
class FeedbackOverTransport : public Services, public ::testing::WithParamInterface<const char*> {};

TEST_P(FeedbackOverTransport, SendsTheTokenVariantWithAnEmptyTokenLine) {
  // The transports are looked up by class name at run time. One that is not registered in this
  // build is reported as skipped and not as failed.
  if (GetClass(GetParam()) == nullptr) GTEST_SKIP() << GetParam() << " is not registered";
  // The layer is chosen by name and must be set before the call that is to use it.
  feedback.HTTP()->SetHTTPLayerClass(GetParam());
  server.SetDefaultReply(XmlReply(
      soaReply("getDSRSummaryResponse", "<ack>Success</ack><totalTransactionCount>3</totalTransactionCount>",
               kFeedbackNs)));
  feedback.getDSRSummary().Request()->jobId()->SetW3CValue("5000012345");
  ASSERT_TRUE(feedback.Call()) << feedback.Error().EStr;
  EXPECT_EQ(feedback.RequestType(), "getDSRSummary");
  ASSERT_EQ(server.RequestCount(), 1);
  const RecordedRequest rq = server.Requests()[0];
  EXPECT_EQ(rq.target, "/FeedbackService");
  // Unlike Finding, Feedback sends no SECURITY-APPNAME line although the AppID is set. The token
  // line ends at its colon here, while the engine itself hands over a trailing blank, as the
  // FeedbackHeaders test shows.
  EXPECT_EQ(serviceLines(rq), (std::vector<std::string>{"X-EBAY-SOA-OPERATION-NAME: getDSRSummary",
                                                        "X-EBAY-SOA-SERVICE-VERSION: 1.2.2",
                                                        "X-EBAY-SOA-GLOBAL-ID: EBAY-US",
                                                        "X-EBAY-SOA-SECURITY-TOKEN:",
                                                        "Content-Type: text/xml"}))
      << rq.head;
  // The count proves that the line is there exactly once; the check after it proves that its value
  // is empty.
  EXPECT_EQ(rq.HeaderCount("X-EBAY-SOA-SECURITY-TOKEN"), 1);
  EXPECT_EQ(rq.Header("X-EBAY-SOA-SECURITY-TOKEN"), "");
  // The search text runs from the root's start tag to its end tag, so jobId must be the only thing
  // in the request.
  EXPECT_NE(rq.body.find(std::string("<getDSRSummaryRequest xmlns=\"") + kFeedbackNs +
                         "\"><jobId>5000012345</jobId></getDSRSummaryRequest>"),
            std::string::npos)
      << rq.body;
  EXPECT_EQ(feedback.getDSRSummary().Response()->totalTransactionCount()->GetValue(), 3);

  // The token is read anew for each call: the same component, still holding the same request, now
  // sends the new value. Index 1 is this second request because the count was 1 before.
  feedback.Session()->setToken("TOKEN-abc");
  ASSERT_TRUE(feedback.Call());
  EXPECT_EQ(server.Requests()[1].Header("X-EBAY-SOA-SECURITY-TOKEN"), "TOKEN-abc");
}

// The line the engine hands the transport: the name, the colon, one blank and nothing after.
class FeedbackProbe : public TeBayFeedback {
public:
  using TeBayFeedback::TeBayFeedback;
  using TeBayService::AbstractRequestTypeToHTTPRequest;
};

TEST(FeedbackHeaders, AnEmptyTokenLeavesTheLineEndingInItsBlank) {
  // No server or URL is needed, as only the conversion from request object to headers and body is
  // run. The global id is left unset, so its line ends in a blank as well.
  FeedbackProbe fe(nullptr);
  fe.Session()->setAppID("app-2");
  fe.getDSRSummary().Request()->jobId()->SetW3CValue("1");
  TMemoryStream xml, body;
  TStringList headers;
  // The conversion is reachable only because FeedbackProbe republishes it with a using
  // declaration. It fills three outputs: the XML, the header lines and the body.
  ASSERT_TRUE(fe.AbstractRequestTypeToHTTPRequest(*fe.Request(), xml, headers, body));
  EXPECT_EQ(std::vector<std::string>(headers.begin(), headers.end()),
            (std::vector<std::string>{"X-EBAY-SOA-OPERATION-NAME: getDSRSummary",
                                      "X-EBAY-SOA-SERVICE-VERSION: 1.2.2", "X-EBAY-SOA-GLOBAL-ID: ",
                                      "X-EBAY-SOA-SECURITY-TOKEN: ", "Content-Type: text/xml"}));
  // The body is the XML itself, with no envelope put around it.
  EXPECT_EQ(body.ToString(), xml.ToString());
}

// The class name doubles as the test's name suffix, which GoogleTest allows only with letters,
// digits and underscores. A new entry has to keep to that.
INSTANTIATE_TEST_SUITE_P(Transports, FeedbackOverTransport,
                         ::testing::Values("TeBayWinInetHTTPLayer", "TeBayWinHttpHTTPLayer",
                                           "TeBayWinHttpComHTTPLayer", "TeBayUrlMonHTTPLayer"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(Services, SessionChecksStopTheCallBeforeAnythingIsSent) {
  // Each row spoils one setting of a session that is otherwise complete. The row with a single
  // blank as AppID is valid, so the check is for an empty value and does not trim.
  struct Case {
    const char* what;
    TeBay* c;
    void (TeBaySession::*set)(std::string_view);
    const char* value;
    bool valid;
  } cases[] = {
      {"Finding without AppID", &finding, &TeBaySession::setAppID, "", false},
      {"Finding without FindingUrl", &finding, &TeBaySession::setFindingUrl, "", false},
      {"Finding without GlobalID", &finding, &TeBaySession::setGlobalID, "", true},
      {"Finding with a blank AppID", &finding, &TeBaySession::setAppID, " ", true},
      {"Feedback without AppID, with a Token", &feedback, &TeBaySession::setAppID, "", false},
      {"Feedback without FeedbackUrl", &feedback, &TeBaySession::setFeedbackUrl, "", false},
      {"Feedback without Token", &feedback, &TeBaySession::setToken, "", true},
      {"Feedback without GlobalID", &feedback, &TeBaySession::setGlobalID, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // New components for each row keep a spoiled setting from reaching the next one.
    TeBayFinding f(nullptr);
    TeBayFeedback fe(nullptr);
    // The pointer in the table only tells which engine is meant. The call is made on the local
    // component and not on the fixture's.
    TeBay* comp = c.c == &finding ? static_cast<TeBay*>(&f) : static_cast<TeBay*>(&fe);
    TeBaySession& s = *comp->Session();
    // Everything is filled in first and the row's own setter runs last; in the other order these
    // defaults would overwrite the value under test.
    s.setAppID("app-2");
    s.setGlobalID("EBAY-US");
    s.setToken("TOKEN-abc");
    s.setFindingUrl(server.Url("/f"));
    s.setFeedbackUrl(server.Url("/fe"));
    (s.*c.set)(c.value);
    // Asking for a request puts one in place, so that a refusal below comes from the session check
    // and not from a missing request.
    f.getVersion().Request();
    fe.getDSRSummary().Request();
    // TeBay does not offer this check to the test, so the component is reached through its
    // TeBayService side.
    EXPECT_EQ(dynamic_cast<TeBayService*>(comp)->IsSessionValid(), c.valid);
    // Valid rows end with the check above and send nothing. For the others the whole error must
    // equal table entry 9 and the server's count must stay where it was.
    if (!c.valid) {
      const int before = server.RequestCount();
      EXPECT_FALSE(comp->Call());
      EXPECT_EQ(comp->Error(), ErrorTable(9));
      EXPECT_EQ(server.RequestCount(), before);
    }
  }
}

TEST_F(Services, CallNamesComeFromTheRequestClass) {
  // The root anyResponse belongs to none of the calls made here, yet all of them succeed: the
  // reply's root name is not compared with the call.
  server.SetDefaultReply(XmlReply(soaReply("anyResponse", "<ack>Success</ack>", kFindingNs)));
  finding.findItemsAdvanced().Request()->keywords()->SetW3CValue("tolkien");
  ASSERT_TRUE(finding.Call());
  // The name follows from the class: TeBayF_FindItemsAdvancedRequest gives findItemsAdvanced, with
  // the prefix and the Request ending gone and the first letter in lower case.
  EXPECT_EQ(finding.RequestType(), "findItemsAdvanced");
  finding.findItemsIneBayStores().Request()->storeName()->SetW3CValue("A store");
  ASSERT_TRUE(finding.Call());
  EXPECT_EQ(finding.RequestType(), "findItemsIneBayStores");

  // A request type without a property goes through the engine's own Request and Response.
  finding.SetRequest(new TeBayF_FindItemsByImageRequest(&finding));
  // Request and response are set as a pair. Setting only the request would leave the response
  // object of the call before it in place.
  finding.SetResponse(new TeBayF_FindItemsByImageResponse(&finding));
  ASSERT_TRUE(finding.Call());
  EXPECT_EQ(finding.RequestType(), "findItemsByImage");
  finding.SetRequest(new TeBayF_FindItemsForFavoriteSearchRequest(&finding));
  finding.SetResponse(new TeBayF_FindItemsForFavoriteSearchResponse(&finding));
  ASSERT_TRUE(finding.Call());
  EXPECT_EQ(finding.RequestType(), "findItemsForFavoriteSearch");

  const auto rqs = server.Requests();
  // One request per call, checked before indexing; the names below stand in the order of the
  // calls.
  ASSERT_EQ(rqs.size(), 4u);
  const char* names[] = {"findItemsAdvanced", "findItemsIneBayStores", "findItemsByImage",
                         "findItemsForFavoriteSearch"};
  // Header and document must agree on the call: findItemsByImage in the operation line goes with a
  // findItemsByImageRequest root.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rqs[i].Header("X-EBAY-SOA-OPERATION-NAME"), names[i]);
    EXPECT_NE(rqs[i].body.find(std::string("<") + names[i] + "Request xmlns=\"" + kFindingNs + "\""),
              std::string::npos)
        << rqs[i].body;
  }
}

// Finding reads any text in an error entry's severity and category, where the catalog services
// refuse the reply; a service failure stays a service failure.
TEST_F(Services, ReplyFieldsThatOtherServicesRestrictAreReadAsText) {
  // Queued for the next call. The severity Fatal and the category Unknown are the two values that
  // must get through as plain text.
  server.Queue(XmlReply(soaReply(
      "findItemsByKeywordsResponse",
      "<ack>Failure</ack><errorMessage><error><errorId>10012</errorId><domain>Marketplace</domain>"
      "<severity>Fatal</severity><category>Unknown</category><message>Invalid value</message>"
      "</error></errorMessage><version>1.13.0</version>",
      kFindingNs)));
  finding.findItemsByKeywords().Request()->keywords()->SetW3CValue("x");
  // An ack of Failure makes the call return false although the reply was read in full, so the
  // response object can still be examined below.
  EXPECT_FALSE(finding.Call());
  const TLUMOError e = finding.Error();
  // Type 2 marks a failure reported by the service, where the warning further down gives type 1.
  // The code is the reply's errorId as text, and the message gets a prefix that names the kind.
  EXPECT_EQ(e.EType, 2);
  EXPECT_EQ(e.ECode, "10012");
  EXPECT_EQ(e.EStr, "EBAY Error : Invalid value");
  TeBayF_FindItemsByKeywordsResponse* r = finding.findItemsByKeywords().Response();
  ASSERT_EQ(r->errorMessage()->error()->Count(), 1);
  EXPECT_EQ(r->errorMessage()->error()->Get(0)->severity()->GetW3CValue(), "Fatal");
  EXPECT_EQ(r->errorMessage()->error()->Get(0)->category()->GetW3CValue(), "Unknown");

  // The four create calls share one response class; its jobId is what getDSRSummary sends.
  server.Queue(XmlReply(soaReply("createDSRSummaryByShippingDetailResponse",
                                 "<ack>Warning</ack><errorMessage><error><errorId>7</errorId>"
                                 "<message>Partial range</message></error></errorMessage>"
                                 "<jobId>5000012345</jobId>",
                                 kFeedbackNs)));
  // The country is a repeated element, so an entry has to be added with New() before it can take a
  // value.
  feedback.createDSRSummaryByShippingDetail().Request()->shipToCountry()->New()->SetW3CValue("US");
  // A Warning still counts as success: the call returns true, and the error fields carry the
  // warning.
  ASSERT_TRUE(feedback.Call());
  EXPECT_EQ(feedback.Error().EType, 1);
  EXPECT_EQ(feedback.Error().ECode, "7");
  EXPECT_EQ(feedback.Error().EStr, "EBAY Warning : Partial range");
  EXPECT_EQ(feedback.createDSRSummaryByShippingDetail().Response()->ClassName(),
            "TeBayFE_CreateDSRSummaryResponse");
  // The id is copied into a string before getDSRSummary is asked for, because that replaces the
  // response object it is read from.
  const std::string job = feedback.createDSRSummaryByShippingDetail().Response()->jobId()->GetW3CValue();
  EXPECT_EQ(job, "5000012345");
  feedback.getDSRSummary().Request()->jobId()->SetW3CValue(job);
  server.Queue(XmlReply(soaReply("getDSRSummaryResponse", "<ack>Success</ack>", kFeedbackNs)));
  ASSERT_TRUE(feedback.Call());
  EXPECT_NE(server.Requests().back().body.find("<jobId>5000012345</jobId>"), std::string::npos);
}

TEST_F(Services, VersionAndApiVersionAreTheEngines) {
  EXPECT_EQ(finding.APIVersion(), "1.13.0");
  // Only the ending is checked for Finding, while Feedback's version is compared whole: 4.70
  // followed by the API version 1.2.2.
  EXPECT_TRUE(finding.Version().ends_with("1.13.0")) << finding.Version();
  EXPECT_EQ(feedback.APIVersion(), "1.2.2");
  EXPECT_EQ(feedback.Version(), "4.70.1.2.2");
}

TEST_F(Services, ComponentsSwapInTheClassesOfTheCallAsked) {
  // Nothing is held until a call property is used.
  EXPECT_EQ(finding.Request(), nullptr);
  EXPECT_EQ(finding.Response(), nullptr);
  EXPECT_EQ(feedback.Request(), nullptr);
  EXPECT_EQ(feedback.Response(), nullptr);

  // The shared response stays when another create call is asked for; the request is replaced.
  TeBayFE_CreateDSRSummaryByPeriodRequest* period = feedback.createDSRSummaryByPeriod().Request();
  // This value serves as a marker: if the next request object still had it, the check for null
  // further down would fail.
  period->dateRangeEventType()->SetW3CValue("ListingEndDate");
  TeBayFE_CreateDSRSummaryResponse* shared = feedback.createDSRSummaryByPeriod().Response();
  // Asking again for the call already held returns the same object, which is what lets a request
  // be filled through repeated property calls.
  EXPECT_EQ(feedback.createDSRSummaryByPeriod().Request(), period);
  // This replaces the request, so the period pointer must not be used from here on. The shared
  // pointer stays good, as both calls use the same response class.
  TeBayFE_CreateDSRSummaryByCategoryRequest* byCategory = feedback.createDSRSummaryByCategory().Request();
  EXPECT_EQ(byCategory->ClassName(), "TeBayFE_CreateDSRSummaryByCategoryRequest");
  EXPECT_EQ(feedback.Request(), byCategory);
  EXPECT_TRUE(byCategory->dateRangeEventType()->IsNull());
  EXPECT_EQ(feedback.Response(), shared);
  EXPECT_EQ(byCategory->Owner(), &feedback);
  // getDSRSummary has a response class of its own: both are replaced.
  feedback.getDSRSummary().Request();
  EXPECT_EQ(feedback.Request()->ClassName(), "TeBayFE_GetDSRSummaryRequest");
  EXPECT_EQ(feedback.Response()->ClassName(), "TeBayFE_GetDSRSummaryResponse");

  // Every property views the one call object; a pair of a call without a property is replaced
  // by the next property that asks for other classes.
  EXPECT_EQ(&finding.findItemsAdvanced().Function(), &finding.getVersion().Function());
  finding.SetRequest(new TeBayF_FindItemsByImageRequest(&finding));
  finding.SetResponse(new TeBayF_FindItemsByImageResponse(&finding));
  // The pair set by hand just before is of other classes, so this one access replaces both the
  // request and the response.
  TeBayF_FindItemsAdvancedRequest* adv = finding.findItemsAdvanced().Request();
  EXPECT_EQ(finding.Request(), adv);
  EXPECT_EQ(finding.Response()->ClassName(), "TeBayF_FindItemsAdvancedResponse");

  server.SetDefaultReply(XmlReply(soaReply("findItemsAdvancedResponse", "<ack>Success</ack>", kFindingNs)));
  // Filled through the pointer taken before the call, which shows that the object handed out is
  // the one that gets sent.
  adv->keywords()->SetW3CValue("tolkien");
  ASSERT_TRUE(finding.Call());
  EXPECT_EQ(server.Requests().back().Header("X-EBAY-SOA-OPERATION-NAME"), "findItemsAdvanced");

}

}  // namespace
}  // namespace lumo::test
