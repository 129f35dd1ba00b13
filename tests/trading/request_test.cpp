// Building a Trading request: the header lines in order, the call name, the token, the plain
// and multipart bodies, and refused header values.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/trading/TradingTest.h"

namespace lumo::test {
namespace {

// Builds requests from a filled session and compares the header lines, the XML document and the
// HTTP body with exact expected text. A test fills the session, takes a request from one of the
// probe's call properties and passes both to build, which gathers the results as plain strings.
// Several tests pick header lines by position, which holds only without an OAuth token, since that
// token's line goes in front and moves the others down by one. Refusal, abort and session checks
// call the probe directly.
struct Built {
  bool ok = false;
  std::vector<std::string> headers;
  std::string xml, body;
};

// Headers and body are new for each call, but the document buffer belongs to the probe and is used
// again by the next build. Copying all three into strings lets a test compare an earlier result
// after building again.
Built build(TradingProbe& t, const TeBayT_AbstractRequestType& rq) {
  TStringList headers;
  TMemoryStream body;
  Built b;
  b.ok = t.AbstractRequestTypeToHTTPRequest(rq, t.xmlRequest(), headers, body);
  b.headers = Lines(headers);
  b.xml = t.xmlRequest().ToString();
  b.body = body.ToString();
  return b;
}

class TradingRequest : public ::testing::Test {
protected:
  // googletest makes a new fixture for each test, so this probe and its session are shared only by
  // the steps and table rows inside one test.
  TradingProbe t{nullptr};
};

TEST_F(TradingRequest, HeaderLinesInOrderWithAndWithoutOAuth) {
  fill(*t.Session(), {});
  t.GetItem().Request()->ItemID()->SetW3CValue("110000000001");
  Built plain = build(t, *t.GetItem().Request());
  ASSERT_TRUE(plain.ok);
  const std::vector<std::string> common = {
      "X-EBAY-API-COMPATIBILITY-LEVEL: 1415",
      "X-EBAY-API-CALL-NAME: GetItem",
      "X-EBAY-API-SITEID: 0",
      kVendorLine,
      "X-EBAY-API-SESSION-CERTIFICATE: dev-1;app-2;cert-3",
      "X-EBAY-API-DEV-NAME: dev-1",
      "X-EBAY-API-APP-NAME: app-2",
      "X-EBAY-API-CERT-NAME: cert-3",
      "Content-Type: text/xml",
  };
  EXPECT_EQ(plain.headers, common);
  EXPECT_EQ(t.RequestType(), "GetItem");
  // No Content-Length: the body is the document, byte for byte.
  EXPECT_EQ(plain.body, plain.xml);
  // The credentials come before the call's own fields, and the fields left unset do not appear at
  // all.
  EXPECT_NE(plain.xml.find("<GetItemRequest xmlns=\"urn:ebay:apis:eBLBaseComponents\">"
                           "<RequesterCredentials><eBayAuthToken>TOKEN-abc</eBayAuthToken>"
                           "</RequesterCredentials><ItemID>110000000001</ItemID></GetItemRequest>"),
            std::string::npos)
      << plain.xml;

  t.Session()->setOAuth("v^1.1#oauth");
  Built oauth = build(t, *t.GetItem().Request());
  ASSERT_TRUE(oauth.ok);
  // Setting OAuth adds one line in front and leaves the nine others unchanged, while the token
  // disappears from the document although the session still holds it.
  std::vector<std::string> expected = {"X-EBAY-API-IAF-TOKEN: v^1.1#oauth"};
  expected.insert(expected.end(), common.begin(), common.end());
  EXPECT_EQ(oauth.headers, expected);
  EXPECT_EQ(oauth.xml.find("RequesterCredentials"), std::string::npos);
}

// The OAuth header goes by the untrimmed value, the token in the document by trimmed ones.
TEST_F(TradingRequest, TokenAndOAuthTable) {
  // The row with three spaces shows the two rules apart: untrimmed the value is not empty, so its
  // header line is sent, but trimmed it is empty, so T1 still goes into the document.
  struct Case {
    const char* oauth;
    const char* token;
    const char* iafLine;  // nullptr: no such line
    bool tokenInBody;
  } cases[] = {
      {"", "T1", nullptr, true},
      {"O1", "T1", "X-EBAY-API-IAF-TOKEN: O1", false},
      {"   ", "T1", "X-EBAY-API-IAF-TOKEN:    ", true},
      {"", "", nullptr, false},
      {"", "  ", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("oauth '") + c.oauth + "' token '" + c.token + "'");
    SessionKeys k;
    k.oauth = c.oauth;
    k.token = c.token;
    fill(*t.Session(), k);
    Built b = build(t, *t.GeteBayDetails().Request());
    ASSERT_TRUE(b.ok);
    if (c.iafLine == nullptr) {
      EXPECT_EQ(b.headers.front(), "X-EBAY-API-COMPATIBILITY-LEVEL: 1415");
    } else {
      EXPECT_EQ(b.headers.front(), c.iafLine);
    }
    // Nine lines for a plain body, ten with the OAuth line.
    EXPECT_EQ(b.headers.size(), c.iafLine ? 10u : 9u);
    EXPECT_EQ(b.xml.find("<RequesterCredentials><eBayAuthToken>") != std::string::npos, c.tokenInBody);
  }
}

TEST_F(TradingRequest, SiteIdAsDecimal) {
  for (auto [site, line] : std::vector<std::pair<int, std::string>>{
           {0, "X-EBAY-API-SITEID: 0"}, {77, "X-EBAY-API-SITEID: 77"}, {-3, "X-EBAY-API-SITEID: -3"}}) {
    SessionKeys k;
    k.siteID = site;
    fill(*t.Session(), k);
    Built b = build(t, *t.GetItem().Request());
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.headers[2], line);
  }
}

// A value that would end its header line (or add another) is refused before anything goes.
TEST_F(TradingRequest, HeaderValuesWithLineBreaksOrNulAreRefused) {
  // The last value needs its explicit length of 3; without it the string would end at the NUL and
  // be just x.
  const std::string bad[] = {"x\r\nX-Injected: 1", "x\ny", "x\ry", std::string("x\0y", 3)};
  void (TeBaySession::*setters[])(std::string_view) = {&TeBaySession::setOAuth, &TeBaySession::setDevID,
                                                       &TeBaySession::setAppID, &TeBaySession::setCertID};
  for (auto setter : setters) {
    for (const std::string& v : bad) {
      fill(*t.Session(), {});
      (t.Session()->*setter)(v);
      // Resets the record, so that an error from the previous round cannot satisfy the checks
      // below.
      t.err() = ErrorTable(0);
      TStringList headers;
      // Old contents in both outputs show that a refusal empties them and does not merely leave
      // them unfilled.
      headers.Add("Stale: 1");
      TMemoryStream body;
      body.Assign("stale");
      EXPECT_FALSE(t.AbstractRequestTypeToHTTPRequest(*t.GetItem().Request(), t.xmlRequest(), headers, body));
      EXPECT_EQ(t.err().EType, 4);
      EXPECT_EQ(t.err().ECode, "1");
      EXPECT_EQ(t.err().EStr.rfind("XML Parsing Error : Header X-EBAY-API-", 0), 0u) << t.err().EStr;
      EXPECT_EQ(t.err().EStr.find(v), std::string::npos);  // the value itself is not repeated
      EXPECT_EQ(headers.Count(), 0);
      EXPECT_EQ(body.Size(), 0);
      EXPECT_EQ(t.xmlRequest().Size(), 0);
    }
  }
}

TEST_F(TradingRequest, CompatibilityLevelFollowsTheClassVersion) {
  class Newer : public TradingProbe {
  public:
    using TradingProbe::TradingProbe;
    // The spaces around the number must be gone from the header line, and the override must reach
    // the builder through the virtual call.
    std::string GetAPIVersion() const override { return " 1999 "; }
  } n(nullptr);
  fill(*n.Session(), {});
  Built b = build(n, *n.GetItem().Request());
  ASSERT_TRUE(b.ok);
  EXPECT_EQ(b.headers[0], "X-EBAY-API-COMPATIBILITY-LEVEL: 1999");
  EXPECT_EQ(t.GetAPIVersion(), "1415");
  EXPECT_EQ(t.Version(), "4.70.1415");
}

TEST_F(TradingRequest, AbortSetBeforeBuildingTouchesNothing) {
  fill(*t.Session(), {});
  t.abortFlag() = true;
  TStringList headers;
  headers.Add("Kept: 1");
  TMemoryStream body;
  EXPECT_FALSE(t.AbstractRequestTypeToHTTPRequest(*t.GetItem().Request(), t.xmlRequest(), headers, body));
  // Unlike a refused header value, an abort leaves the caller's list as it was, and the call name
  // is not set either.
  EXPECT_EQ(Lines(headers), std::vector<std::string>{"Kept: 1"});
  EXPECT_EQ(t.RequestType(), "");
  t.abortFlag() = false;
}

// A request with byte content travels as multipart/form-data: the document as part XML, the
// bytes as part DATA, framed exactly so; M + N + 383 bytes with a 32-digit boundary.
TEST_F(TradingRequest, MultipartBodyByteForByte) {
  fill(*t.Session(), {});
  // The explicit length of 13 keeps the leading NUL. The line break and the bytes above 0x7F would
  // reveal any text conversion on the way into the body.
  const std::string data("\x00\x01picture\r\n\xff\xfe", 13);
  auto* rq = t.UploadSiteHostedPictures().Request();
  rq->PictureName()->SetW3CValue("compass");
  TMemoryStream source;
  source.Assign(data);
  rq->PictureData()->LoadBinaryFromStream(source, 0);

  Built b = build(t, *rq);
  ASSERT_TRUE(b.ok);
  ASSERT_EQ(b.headers.size(), 10u);
  // Content-Type keeps its place as the ninth line; a multipart body adds Content-Length after it
  // as the tenth.
  const std::string ct = b.headers[8];
  const std::string prefix = "Content-Type: multipart/form-data; boundary=";
  ASSERT_EQ(ct.rfind(prefix, 0), 0u);
  const std::string B = ct.substr(prefix.size());
  ASSERT_EQ(B.size(), 32u);
  EXPECT_EQ(B.find_first_not_of("0123456789ABCDEF"), std::string::npos) << B;
  EXPECT_EQ(b.xml.find(data), std::string::npos);  // the bytes are not in the document

  const std::string expected =
      "--" + B + "\r\n"
      "Content-Disposition: form-data; name=\"XML\"\r\n"
      "Content-Type: text/plain; charset=US-ASCII\r\n"
      "Content-Transfer-Encoding: 8bit\r\n"
      "\r\n" + b.xml +
      "\r\n\r\n--" + B + "\r\n"
      "Content-Disposition: form-data; name=\"DATA\"\r\n"
      "Content-Type: application/octet-stream; charset=ISO-8859-1\r\n"
      "Content-Transfer-Encoding: binary\r\n"
      "\r\n" + data +
      "\r\n\r\n--" + B + "--\r\n";
  EXPECT_EQ(b.body, expected);
  // The fixed framing is 159 bytes before the document, 182 between document and data, and 42
  // after the data, 383 in total. With the 13 data bytes here the body is the document's size plus
  // 396.
  EXPECT_EQ(b.body.size(), b.xml.size() + data.size() + 383);
  EXPECT_EQ(b.headers[9], "Content-Length: " + std::to_string(b.body.size()));

  // Every build draws a new boundary.
  std::set<std::string> seen{B};
  for (int i = 0; i < 5; ++i) {
    Built again = build(t, *rq);
    seen.insert(again.headers[8].substr(prefix.size()));
  }
  // The first boundary and the five new ones must all differ, as the set drops duplicates.
  EXPECT_EQ(seen.size(), 6u);
}

TEST_F(TradingRequest, SessionValidNeedsEveryKeyAndBothUrls) {
  EXPECT_TRUE([&] { fill(*t.Session(), {}); return t.IsSessionValid(); }());
  void (TeBaySession::*setters[])(std::string_view) = {
      &TeBaySession::setDevID, &TeBaySession::setAppID, &TeBaySession::setCertID,
      &TeBaySession::setTradingUrl, &TeBaySession::setEPSURL};
  for (auto setter : setters) {
    // Fills the session again in each round, so that only the setter under test leaves a value
    // empty.
    fill(*t.Session(), {});
    (t.Session()->*setter)("");
    EXPECT_FALSE(t.IsSessionValid());
    (t.Session()->*setter)(" ");  // taken as it is
    EXPECT_TRUE(t.IsSessionValid());
  }
  // Token and OAuth are not required.
  SessionKeys k;
  // The default keys carry no OAuth value, so clearing the token leaves the session with neither.
  k.token.clear();
  fill(*t.Session(), k);
  EXPECT_TRUE(t.IsSessionValid());
}

// Each call property makes its call's request, whose class name gives the call name: the
// name in the header, and the root of the document.
TEST_F(TradingRequest, EveryCallPropertyNamesItsCall) {
  fill(*t.Session(), {});
  int calls = 0;
  // For the name GetItem the request class must be TeBayT_GetItemRequest, the second header line
  // must end in GetItem, and the document's root must be GetItemRequest.
  auto check = [&](std::string_view name, TeBayT_AbstractRequestType* rq, TeBayT_AbstractResponseType* rs) {
    SCOPED_TRACE(std::string(name));
    ++calls;
    EXPECT_EQ(rq->ClassName(), "TeBayT_" + std::string(name) + "Request");
    EXPECT_EQ(rs->ClassName(), "TeBayT_" + std::string(name) + "Response");
    Built b = build(t, *rq);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.headers[1], "X-EBAY-API-CALL-NAME: " + std::string(name));
    EXPECT_NE(b.xml.find("<" + std::string(name) + "Request xmlns=\"urn:ebay:apis:eBLBaseComponents\">"),
              std::string::npos);
  };
// The included list expands this macro once per call; #Name turns the call's name into text, while
// Req and Resp are not used here. The macro is undefined afterwards so that the list can be
// included again with another meaning.
#define LUMO_SCHEMA_CALL(Name, Req, Resp) check(#Name, t.Name().Request(), t.Name().Response());
#include "gen/trading/TradingCalls.inc"
#undef LUMO_SCHEMA_CALL
  // Guards the list itself: the checks above would pass unnoticed if entries went missing. Adding
  // or removing a call means changing this number.
  EXPECT_EQ(calls, 81);
}

}  // namespace
}  // namespace lumo::test
