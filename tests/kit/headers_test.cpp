// What a call sends: the header lines of each family and variant, the session checks, the call
// names, the plain and multipart bodies, refused header values and an abort, against the
// loopback server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine/LUMOError.h"
#include "tests/kit/KitTest.h"
#include "tests/support/LoopbackServer.h"

namespace lumo::test {
namespace {

std::string success(const TeBayServiceRow& row) {
  // XML names are case-sensitive, so the acknowledgement must match the row's style: "ack" for
  // errorMessage rows, "Ack" for Errors rows.
  return replyOf(row, isSoa(row) ? "<ack>Success</ack>" : "<Ack>Success</Ack>");
}

// The service's own lines of a recorded request, in order: those the transport adds left out.
std::vector<std::string> serviceLines(const RecordedRequest& r) {
  std::vector<std::string> out;
  // Matching by prefix keeps the order and any repeats, so a doubled or misplaced line fails the
  // comparison. Content-Type and Content-Length match none of the prefixes and are checked on
  // their own.
  for (const std::string& l : r.headers)
    if (l.rfind("X-EBAY-", 0) == 0 || l.rfind("EBAY-SOA-", 0) == 0 || l.rfind("XML-ENGINE-VENDOR:", 0) == 0)
      out.push_back(l);
  return out;
}

// GoogleTest makes a new fixture object for each test, so queued replies and counts start anew
// there. Within one test the server is shared by all rows of a loop, and its counts add up.
class KitWire : public ::testing::Test {
protected:
  // Runs once before the suite's first test, so that a proxy set in the environment cannot take
  // the loopback requests away from the server.
  static void SetUpTestSuite() { ClearProxyEnvironment(); }

  // An engine of `row` whose session points at the server.
  std::unique_ptr<KitEngine> engine(const TeBayServiceRow& row) {
    auto e = std::make_unique<KitEngine>(row);
    // Each service URL becomes this base plus its own path, such as "/trading", so the target the
    // server records tells which URL the row picked.
    fillSession(*e->Session(), server.Url(""));
    // The low retry count and the ten-second limit keep a failing call from holding up the run.
    e->HTTP()->SetRetries(1);
    e->HTTP()->SetTimeOut(10);
    return e;
  }

  LoopbackServer server;
};

struct HeaderCase {
  const char* name;
  // A reference to one of the constants in the kit's header, which live as long as the program, so
  // the tables may hold it without a copy.
  const TeBayServiceRow& row;
  std::string oauth;
  std::string version;  // a derived engine's GetAPIVersion; empty: the row's
  std::string path;
  std::vector<std::string> want;  // the service lines, in order
  bool credentials;               // RequesterCredentials in the document
};

TEST_F(KitWire, HeaderLinesPerFamily) {
  // The session certificate line joins the dev, app and cert values with semicolons, and each of
  // them then goes out again on a line of its own.
  const std::vector<std::string> tradingTail = {
      "X-EBAY-API-CALL-NAME: Ping", "X-EBAY-API-SITEID: 77", kVendorLine,
      "X-EBAY-API-SESSION-CERTIFICATE: dev-1;app-2;cert-3", "X-EBAY-API-DEV-NAME: dev-1",
      "X-EBAY-API-APP-NAME: app-2", "X-EBAY-API-CERT-NAME: cert-3"};
  // The head is taken by value, so it can be extended and returned while the shared tail stays
  // unchanged for the next row.
  auto cat = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const std::vector<std::string> shoppingTail = {"X-EBAY-API-VERSION: 1293", "X-EBAY-API-CALL-NAME: Ping",
                                                 "X-EBAY-API-SITE-ID: 77", "X-EBAY-API-REQUEST-ENCODING: XML",
                                                 kVendorLine};
  // OAuth acts differently by family. Trading puts its token line in front of the others, while
  // Shopping sends it in place of the app id line. Merchant data and the token variant send no
  // OAuth line at all, yet in every row with OAuth set the document loses its
  // RequesterCredentials. The token row also shows that an overridden version of 9.9 is ignored
  // there and 1.7.0 still goes out.
  const HeaderCase cases[] = {
      {"trading", kTradingSet, "", "", "/trading",
       cat({"X-EBAY-API-COMPATIBILITY-LEVEL: 1415"}, tradingTail), true},
      {"trading with OAuth", kTradingSet, "OAUTH-x", "", "/trading",
       cat({"X-EBAY-API-IAF-TOKEN: OAUTH-x", "X-EBAY-API-COMPATIBILITY-LEVEL: 1415"}, tradingTail), false},
      {"trading, derived version trimmed", kTradingSet, "", " 9.9 ", "/trading",
       cat({"X-EBAY-API-COMPATIBILITY-LEVEL: 9.9"}, tradingTail), true},
      {"shopping", kShoppingSet, "", "", "/shopping", cat({"X-EBAY-API-APP-ID: app-2"}, shoppingTail), true},
      {"shopping with OAuth", kShoppingSet, "OAUTH-x", "", "/shopping",
       cat({"X-EBAY-API-IAF-TOKEN: OAUTH-x"}, shoppingTail), false},
      {"merchant data, OAuth never sent", kMerchantDataSet, "OAUTH-x", "", "/merchantdata",
       {"X-EBAY-API-VERSION: 1255", "X-EBAY-API-APP-ID: app-2", "X-EBAY-API-CALL-NAME: Ping",
        "X-EBAY-API-SITE-ID: 77", "X-EBAY-API-REQUEST-ENCODING: XML", kVendorLine},
       false},
      {"application name", kAppNameSet, "", "", "/finding",
       {"X-EBAY-SOA-OPERATION-NAME: findThings", "X-EBAY-SOA-SECURITY-APPNAME: app-2",
        "X-EBAY-SOA-SERVICE-VERSION: 1.13.0", "X-EBAY-SOA-GLOBAL-ID: EBAY-DE"},
       true},
      {"token, OAuth not sent, version fixed", kTokenSet, "OAUTH-x", "9.9", "/bestmatch",
       {"X-EBAY-SOA-OPERATION-NAME: findThings", "X-EBAY-SOA-SERVICE-VERSION: 1.7.0",
        "X-EBAY-SOA-GLOBAL-ID: EBAY-DE", "X-EBAY-SOA-SECURITY-TOKEN: TOKEN-abc"},
       false},
      {"consumer id", kConsumerIdSet, "", "", "/merchandising",
       {"X-EBAY-SOA-OPERATION-NAME: findThings", "X-EBAY-SOA-SERVICE-VERSION: 1.5.0",
        "X-EBAY-SOA-GLOBAL-ID: EBAY-DE", "EBAY-SOA-CONSUMER-ID: app-2"},
       true},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = engine(c.row);
    e->Session()->setOAuth(c.oauth);
    e->version = c.version;
    e->holdPlain();
    // The reply has to be queued first, because Call returns only once the exchange is over.
    server.Queue(XmlReply(success(c.row)));
    // The server's count runs on across the rows, so each row checks that it added exactly one
    // request.
    const int before = server.RequestCount();
    ASSERT_TRUE(e->Call()) << e->Error().EStr;
    EXPECT_EQ(e->RequestType(), isSoa(c.row) ? "findThings" : "Ping");
    ASSERT_EQ(server.RequestCount(), before + 1);
    const RecordedRequest r = server.Requests().back();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, c.path);
    EXPECT_EQ(serviceLines(r), c.want) << r.head;
    EXPECT_EQ(r.Header("Content-Type"), "text/xml");
    EXPECT_EQ(r.HeaderCount("Content-Length"), 1);  // the transport's own, for a plain body
    // The plain body is the request document itself.
    EXPECT_EQ(r.body, e->xmlRequest().ToString());
    // The search text runs to the closing bracket, so the namespace of the row's writer must be
    // the root's only attribute.
    const std::string root = std::string("<") + (isSoa(c.row) ? "findThingsRequest" : "PingRequest") + " xmlns=\"";
    EXPECT_NE(r.body.find(root + std::string(LUMOXmlServiceNamespace(c.row.Writer)) + "\">"), std::string::npos)
        << r.body;
    // Comparing the search result with the flag tests both ways: the token must be there when
    // expected and absent when not.
    EXPECT_EQ(r.body.find("<RequesterCredentials><eBayAuthToken>TOKEN-abc</eBayAuthToken>") != std::string::npos,
              c.credentials);

    // The list the engine builds is exactly the service lines and the content type.
    TStringList list;
    TMemoryStream body;
    // Builds the headers a second time from the document the call left in the request stream, with
    // no transport involved, so lines added on the wire cannot hide a difference.
    ASSERT_TRUE(e->AbstractRequestTypeToHTTPRequest(*e->Request(), e->xmlRequest(), list, body));
    std::vector<std::string> exact = c.want;
    // For a plain body the content type comes last and the engine adds no Content-Length; the one
    // counted above came from the transport.
    exact.push_back("Content-Type: text/xml");
    EXPECT_EQ(Lines(list), exact);
  }
}

// Session values go in as they are: an empty one leaves its line ending in the blank.
TEST(KitHeaders, EmptySessionValuesKeepTheirLines) {
  KitEngine e(kAppNameSet);
  fillSession(*e.Session());
  e.Session()->setGlobalID("");
  // The value keeps its own blanks, so its expected line has two after the colon: the separator
  // and the value's first character.
  e.Session()->setAppID(" app ");
  e.holdPlain();
  TStringList list;
  TMemoryStream body;
  ASSERT_TRUE(e.AbstractRequestTypeToHTTPRequest(*e.Request(), e.xmlRequest(), list, body));
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"X-EBAY-SOA-OPERATION-NAME: findThings",
                                                   "X-EBAY-SOA-SECURITY-APPNAME:  app ",
                                                   "X-EBAY-SOA-SERVICE-VERSION: 1.13.0",
                                                   "X-EBAY-SOA-GLOBAL-ID: ", "Content-Type: text/xml"}));
}

struct SessionCase {
  const char* name;
  const TeBayServiceRow& row;
  // The setter that is called with an empty string, so one loop can clear a different setting in
  // each row.
  void (TeBaySession::*blank)(std::string_view);
  bool valid;
};

TEST_F(KitWire, SessionChecksSendNothing) {
  // The outcomes follow the flags of each row. Trading lists dev, app, cert and picture URL but
  // not the token, so a missing token still passes. The token variant lists the global id and
  // token, so a missing app id passes. The service URL is no flag, yet the rows that clear it fail
  // as well.
  const SessionCase cases[] = {
      {"trading without picture URL", kTradingSet, &TeBaySession::setEPSURL, false},
      {"trading without cert", kTradingSet, &TeBaySession::setCertID, false},
      {"trading without URL", kTradingSet, &TeBaySession::setTradingUrl, false},
      {"trading without token", kTradingSet, &TeBaySession::setToken, true},
      {"shopping without dev and cert", kShoppingSet, &TeBaySession::setDevID, true},
      {"shopping without app", kShoppingSet, &TeBaySession::setAppID, false},
      {"merchant data without app", kMerchantDataSet, &TeBaySession::setAppID, false},
      {"merchant data without token", kMerchantDataSet, &TeBaySession::setToken, true},
      {"application name without app", kAppNameSet, &TeBaySession::setAppID, false},
      {"application name without global id", kAppNameSet, &TeBaySession::setGlobalID, true},
      {"token without app", kTokenSet, &TeBaySession::setAppID, true},
      {"token without token", kTokenSet, &TeBaySession::setToken, false},
      {"token without global id", kTokenSet, &TeBaySession::setGlobalID, false},
      {"consumer id without global id", kConsumerIdSet, &TeBaySession::setGlobalID, false},
      {"consumer id without URL", kConsumerIdSet, &TeBaySession::setMerchandisingUrl, false},
  };
  for (const SessionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new, fully filled engine for each row leaves the cleared setting as the only possible
    // cause of a failure.
    auto e = engine(c.row);
    (e->Session()->*c.blank)("");
    EXPECT_EQ(e->IsSessionValid(), c.valid);
    // Valid rows stop here without a call, which is why the connection count at the end can be
    // zero for the whole table.
    if (c.valid) continue;
    // A request must be held, or Call would fail with entry 3 for the missing request instead of
    // entry 9.
    e->holdPlain();
    EXPECT_FALSE(e->Call());
    EXPECT_EQ(e->Error(), ErrorTable(9));
  }
  // A blank text is a value: nothing is trimmed.
  auto e = engine(kTradingSet);
  e->Session()->setEPSURL(" ");
  EXPECT_TRUE(e->IsSessionValid());
  EXPECT_EQ(server.ConnectionCount(), 0);
}

// A held object outside the row's request or response type is refused before anything is sent.
TEST_F(KitWire, ForeignClassesSendNothing) {
  auto e = engine(kAppNameSet);
  // Only the request is foreign here and only the response in the second pair, so each message can
  // be traced to one object. The second hold also deletes the first pair.
  e->hold<TeBayKit_PingRequest, TeBayKit_FindThingsResponse>();
  EXPECT_FALSE(e->Call());
  EXPECT_EQ(e->Error().EType, 4);
  EXPECT_EQ(e->Error().EStr, "XML Parsing Error : Request is not a TeBayKit_BaseServiceRequest");
  e->hold<TeBayKit_FindThingsRequest, TeBayKit_PingResponse>();
  EXPECT_FALSE(e->Call());
  EXPECT_EQ(e->Error().EStr, "XML Parsing Error : Response is not a TeBayKit_BaseServiceResponse");
  EXPECT_EQ(server.ConnectionCount(), 0);
}

TEST(KitCallName, FromTheRequestClassName) {
  // The name is the text after the first underscore, up to "Request"; a "Type" behind that is
  // dropped too. "TeBayT_GetItemRequest" gives "GetItem". With lowerFirst the first letter changes
  // as well, so "TeBayF_FindItemsIneBayStoresRequest" gives "findItemsIneBayStores". A name
  // lacking either mark yields an empty string, not an error.
  const struct {
    const char* cls;
    bool lowerFirst;
    const char* want;
  } cases[] = {
      {"TeBayT_GetItemRequest", false, "GetItem"},
      {"TeBayT_AddMemberMessagesAAQToBidderRequest", false, "AddMemberMessagesAAQToBidder"},
      {"TeBayS_GeteBayTimeRequest", false, "GeteBayTime"},
      {"TeBayMD_AddFixedPriceItemRequestType", false, "AddFixedPriceItem"},
      {"TeBayF_FindItemsIneBayStoresRequest", true, "findItemsIneBayStores"},
      {"TeBayPM_getCompatibilitySearchValuesRequest", true, "getCompatibilitySearchValues"},
      {"TeBayF_FindItemsAdvancedRequest", false, "FindItemsAdvanced"},
      {"TeBayX_9LivesRequest", true, "9Lives"},                // only A-Z change
      {"TeBayX_\xC3\x89tatRequest", true, "\xC3\x89tat"},      // non-ASCII stays
      {"TeBayKit_Request", true, ""},                          // nothing before "Request"
      {"TeBayKit_ErrorType", true, ""},                        // no "Request": empty
      {"PingRequest", false, ""},                              // no '_': empty
      {"TeBayKit_A_BRequest", true, "a_B"},                    // the first '_' counts
  };
  for (const auto& c : cases) EXPECT_EQ(KitEngine::CallNameOf(c.cls, c.lowerFirst), c.want) << c.cls;
}

// The multipart body, byte for byte, for a request with byte content, in both families.
TEST_F(KitWire, MultipartBodyByteForByte) {
  std::string data;
  // Every byte value occurs once before the pattern, 5256 bytes in total, so text conversion or a
  // stop at NUL would change the body.
  for (int i = 0; i < 256; ++i) data.push_back(static_cast<char>(i));  // CR, LF and NUL among them
  data += Pattern(5000);
  const struct {
    const char* name;
    const TeBayServiceRow& row;
  } cases[] = {{"X-EBAY-API", kTradingSet}, {"X-EBAY-SOA", kTokenSet}};
  std::string lastBoundary;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = engine(c.row);
    TMemoryStream source;
    source.Assign(data);
    if (isSoa(c.row))
      e->hold<TeBayKit_AttachRequest, TeBayKit_AttachResponse>()->data()->LoadBinaryFromStream(source, 0);
    else
      e->hold<TeBayKit_UploadRequest, TeBayKit_UploadResponse>()->Data()->LoadBinaryFromStream(source, 0);
    server.Queue(XmlReply(replyOf(c.row, isSoa(c.row) ? "<ack>Success</ack>" : "<Ack>Success</Ack>")));
    ASSERT_TRUE(e->Call()) << e->Error().EStr;

    const RecordedRequest r = server.Requests().back();
    const std::string ct = r.Header("Content-Type");
    const std::string prefix = "multipart/form-data; boundary=";
    // This has to be an assertion that ends the test, since substr below throws when the header is
    // shorter than the prefix.
    ASSERT_EQ(ct.rfind(prefix, 0), 0u) << ct;
    const std::string B = ct.substr(prefix.size());
    EXPECT_EQ(B.size(), 32u);
    EXPECT_EQ(B.find_first_not_of("0123456789ABCDEF"), std::string::npos) << B;
    EXPECT_NE(B, lastBoundary);  // a new boundary for every call
    lastBoundary = B;

    const std::string xml = e->xmlRequest().ToString();
    EXPECT_EQ(xml.find(data), std::string::npos);  // the bytes travel in the DATA part only
    // Each part's content is followed by two line breaks before the next delimiter, and the last
    // delimiter carries two more hyphens. The XML and the data go in unchanged, without escaping
    // or encoding.
    const std::string want = "--" + B + "\r\n" + "Content-Disposition: form-data; name=\"XML\"\r\n" +
                             "Content-Type: text/plain; charset=US-ASCII\r\n" + "Content-Transfer-Encoding: 8bit\r\n" +
                             "\r\n" + xml + "\r\n\r\n--" + B + "\r\n" +
                             "Content-Disposition: form-data; name=\"DATA\"\r\n" +
                             "Content-Type: application/octet-stream; charset=ISO-8859-1\r\n" +
                             "Content-Transfer-Encoding: binary\r\n" + "\r\n" + data + "\r\n\r\n--" + B + "--\r\n";
    // Comparing inside EXPECT_TRUE keeps thousands of binary bytes out of the failure message,
    // which EXPECT_EQ would print.
    EXPECT_TRUE(r.body == want) << "body differs";
    // The framing is 383 bytes: 159 before the XML, 182 between XML and data, and 42 after the
    // data. The three 32-character boundaries are part of it, so a change to a part header or to
    // the boundary length changes this number.
    EXPECT_EQ(r.body.size(), xml.size() + data.size() + 383);
    // The engine puts this length in its own list for a multipart body, so a count of one shows
    // that the transport did not add a second.
    EXPECT_EQ(r.HeaderCount("Content-Length"), 1);
    EXPECT_EQ(r.Header("Content-Length"), std::to_string(want.size()));

    // In the engine's list: the multipart content type, then the length, last.
    TStringList list;
    TMemoryStream body;
    // This second build may draw another boundary, so the content type is compared by its prefix
    // only, and the length with the body built here.
    ASSERT_TRUE(e->AbstractRequestTypeToHTTPRequest(*e->Request(), e->xmlRequest(), list, body));
    const std::vector<std::string> l = Lines(list);
    // The size is unsigned, so with fewer than two lines the index below would wrap round to a
    // huge number.
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[l.size() - 2].rfind("Content-Type: multipart/form-data; boundary=", 0), 0u);
    EXPECT_EQ(l.back(), "Content-Length: " + std::to_string(body.Size()));
  }
}

// A session value with CR, LF or NUL stops the call before anything is sent, naming the
// header and never the value.
TEST_F(KitWire, LineBreaksInSessionValuesAreRefused) {
  const struct {
    const char* name;
    const TeBayServiceRow& row;
    void (TeBaySession::*set)(std::string_view);
    // A std::string, because the rows with a NUL give their length explicitly; converted from a
    // plain literal the value would end at the NUL.
    std::string value;
    // The first line that uses the value is the one named: the dev id is reported under the
    // session certificate, which comes before the dev name line.
    const char* header;
  } cases[] = {
      {"trading OAuth", kTradingSet, &TeBaySession::setOAuth, "tok\r\nX-Injected: 1", "X-EBAY-API-IAF-TOKEN"},
      {"trading dev id", kTradingSet, &TeBaySession::setDevID, "dev\nX", "X-EBAY-API-SESSION-CERTIFICATE"},
      {"shopping app id", kShoppingSet, &TeBaySession::setAppID, std::string("app\0x", 5), "X-EBAY-API-APP-ID"},
      {"merchant data app id", kMerchantDataSet, &TeBaySession::setAppID, "app\r", "X-EBAY-API-APP-ID"},
      {"application name", kAppNameSet, &TeBaySession::setAppID, "app\n", "X-EBAY-SOA-SECURITY-APPNAME"},
      {"global id", kAppNameSet, &TeBaySession::setGlobalID, "EBAY-US\r\nX-Injected: 1", "X-EBAY-SOA-GLOBAL-ID"},
      {"token", kTokenSet, &TeBaySession::setToken, "secret\r\n", "X-EBAY-SOA-SECURITY-TOKEN"},
      {"consumer id", kConsumerIdSet, &TeBaySession::setAppID, std::string("a\0", 2), "EBAY-SOA-CONSUMER-ID"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = engine(c.row);
    (e->Session()->*c.set)(c.value);
    e->holdPlain();
    EXPECT_FALSE(e->Call());
    const TLUMOError err = e->Error();
    EXPECT_EQ(err.EType, 4);
    EXPECT_EQ(err.ECode, "1");
    EXPECT_EQ(err.EStr, "XML Parsing Error : Header " + std::string(c.header) + " holds a line break or NUL");
    EXPECT_EQ(err.EStr.find(c.value), std::string::npos);
    // The refusal leaves no document in the request stream, although the call name below has
    // already been worked out from the request's class.
    EXPECT_EQ(e->xmlRequest().Size(), 0);
    EXPECT_EQ(e->RequestType(), isSoa(c.row) ? "findThings" : "Ping");
  }
  EXPECT_EQ(server.ConnectionCount(), 0);
}

// An abort while the server holds its reply ends the started call with entry 1.
TEST_F(KitWire, AbortDuringTheTransfer) {
  auto e = engine(kTokenSet);
  int successes = 0, errors = 0;
  e->SetOnSuccess([&](KitEngine*) { ++successes; });
  e->SetOnError([&](KitEngine* sender) {
    EXPECT_EQ(sender, e.get());
    ++errors;
  });
  Reply held = XmlReply(success(kTokenSet));
  // The server takes the request but keeps its reply back until Release, so the call cannot finish
  // by itself before the abort.
  held.hold = true;
  server.Queue(held);
  e->holdPlain();
  // Start returns while the call is still running, which leaves this thread free to try the
  // refused uses and then to abort.
  ASSERT_TRUE(e->Start());
  // Waiting until the request has arrived makes the abort fall into the wait for the reply, not
  // into connecting or sending.
  ASSERT_TRUE(server.WaitForRequests(1, std::chrono::seconds(10)));
  // While it runs, the typed objects and events are out of reach.
  for (const auto& use : std::vector<std::function<void()>>{[&] { e->Request(); }, [&] { e->SetResponse(nullptr); },
                                                             [&] { e->OnError(); }}) {
    try {
      use();
      // Reached only when the use did not throw. ADD_FAILURE records the failure without throwing,
      // so the handler below does not catch it.
      ADD_FAILURE() << "not refused while busy";
    } catch (const Exception& x) {
      EXPECT_STREQ(x.what(), "TeBay is Busy");
    }
  }
  e->Abort();
  // Both conditions are needed: the engine must be idle again and a handler must have run, or the
  // counts below could be read too early.
  ASSERT_TRUE(PumpUntil([&] { return !e->Busy() && errors + successes > 0; }));
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(successes, 0);
  EXPECT_EQ(e->Error(), ErrorTable(1));
  EXPECT_EQ(e->xmlResponse().Size(), 0);  // the reply was never read
  // Released only after the checks, so the empty response stream and the single error cannot be
  // owed to a reply that came in late.
  server.Release();
}

}  // namespace
}  // namespace lumo::test
