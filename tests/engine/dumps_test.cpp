// Dumps of the request and the reply: XML documents and raw bodies, as text, streams and files.
#include <filesystem>

#include "tests/engine/EngineFixture.h"
#include "tests/engine/TempDir.h"

using namespace lumo;
using namespace lumo::test;

namespace {

// The reply carries an accented letter as the two UTF-8 bytes C3 A9, so a dump that copies bytes
// can be told from one that converts them.
constexpr const char* kReply = "<EchoResponse><Ack>Success</Ack><Text>caf\xC3\xA9</Text></EchoResponse>";

struct AllDumps {
  std::string xmlRequest, xmlResponse, httpRequest, httpResponse;
  std::string xmlRequestFile, xmlResponseFile, httpRequestFile, httpResponseFile;
};

// Takes all the forms from one state of the service. A later call with the same directory writes
// the same four names, so the contents are read back into the result instead of keeping paths.
AllDumps takeDumps(TTestService& s, const TempDir& dir) {
  AllDumps d;
  d.xmlRequest = s.XMLRequest(true, false);
  d.xmlResponse = s.XMLResponse(true, false);
  d.httpRequest = s.HTTTPRequest();
  d.httpResponse = s.HTTTPResponse();
  s.XMLRequestToFile(dir / "xreq", true, "UTF-8", false);
  s.XMLResponseToFile(dir / "xresp", true, "UTF-8", false);
  s.HTTPRequestToFile(dir / "hreq");
  s.HTTPResponseToFile(dir / "hresp");
  // Octal 0600 lets the owner read and write and gives nobody else access. This also holds for
  // dumps with no content, since the tests of empty dumps come through here too.
  for (const char* f : {"xreq", "xresp", "hreq", "hresp"}) EXPECT_EQ(fileMode(dir / f), 0600u) << f;
  d.xmlRequestFile = ReadFile(dir / "xreq");
  d.xmlResponseFile = ReadFile(dir / "xresp");
  d.httpRequestFile = ReadFile(dir / "hreq");
  d.httpResponseFile = ReadFile(dir / "hresp");
  return d;
}

void expectEmpty(const AllDumps& d) {
  for (const std::string* s : {&d.xmlRequest, &d.xmlResponse, &d.httpRequest, &d.httpResponse, &d.xmlRequestFile,
                               &d.xmlResponseFile, &d.httpRequestFile, &d.httpResponseFile})
    EXPECT_EQ(*s, "");
}

class Dumps : public EngineTest {
protected:
  TempDir dir;
};

}  // namespace

TEST_F(Dumps, EmptyBeforeTheFirstCallAndAfterClear) {
  TTestService svc(nullptr);
  expectEmpty(takeDumps(svc, dir));
  svc.NewEcho("x");
  expectEmpty(takeDumps(svc, dir));  // objects but no buffers yet
  ASSERT_TRUE(svc.Call());
  // The call has filled the buffers by now, so Clear must empty these as well as drop the objects.
  svc.Clear();
  expectEmpty(takeDumps(svc, dir));
}

TEST_F(Dumps, ShowTheLastExchangeInEachForm) {
  TTestService svc(nullptr);
  svc.NewEcho("hello");
  TeBayTestHTTPLayer::Queue({.body = kReply});
  ASSERT_TRUE(svc.Call());
  const std::string body = TeBayTestHTTPLayer::Log().at(0).body;
  AllDumps d = takeDumps(svc, dir);

  EXPECT_TRUE(d.xmlRequest.starts_with("<?xml")) << d.xmlRequest;
  EXPECT_NE(d.xmlRequest.find("<EchoRequest"), std::string::npos);
  EXPECT_NE(d.xmlRequest.find("hello"), std::string::npos);
  std::string bare = svc.XMLRequest(false, false);
  EXPECT_TRUE(bare.starts_with("<EchoRequest")) << bare;
  // The second flag changes nothing in the text form, while the same flag puts a byte order mark
  // into the stream form further down.
  EXPECT_EQ(svc.XMLRequest(false, true), bare);
  EXPECT_NE(d.xmlResponse.find("caf\xC3\xA9"), std::string::npos);
  EXPECT_TRUE(d.xmlRequestFile.starts_with("<?xml"));
  EXPECT_NE(d.xmlResponseFile.find("caf\xC3\xA9"), std::string::npos);

  TMemoryStream bom;
  svc.XMLRequestToStream(bom, false, "UTF-8", true);
  EXPECT_TRUE(bom.ToString().starts_with("\xEF\xBB\xBF<EchoRequest")) << bom.ToString();

  // Raw bodies: bytes as they are in the streams and files, 8-bit text in the text forms.
  EXPECT_EQ(d.httpRequestFile, body);
  EXPECT_EQ(d.httpRequest, body);
  EXPECT_EQ(d.httpResponseFile, kReply);
  // In the text form each byte of the reply counts as one character and is then encoded as UTF-8:
  // C3 becomes C3 83 and A9 becomes C2 A9.
  EXPECT_EQ(d.httpResponse, "<EchoResponse><Ack>Success</Ack><Text>caf\xC3\x83\xC2\xA9</Text></EchoResponse>");
  TMemoryStream twice;
  // Text written beforehand shows that the dump is added at the end of the stream and neither
  // clears nor rewinds it.
  twice.WriteBuffer("head:");
  svc.HTTPRequestToStream(twice);
  svc.HTTPRequestToStream(twice);
  EXPECT_EQ(twice.ToString(), "head:" + body + body);
}

TEST_F(Dumps, ACallThatStopsBeforeItsExchangeLeavesThePreviousDumps) {
  TTestService svc(nullptr);
  svc.NewEcho("first");
  ASSERT_TRUE(svc.Call());
  AllDumps before = takeDumps(svc, dir);
  svc.Session()->setTradingUrl("");  // unfit session: ends before anything is sent
  EXPECT_FALSE(svc.Call());
  AllDumps after = takeDumps(svc, dir);
  // Finding the text first rules out that the two comparisons below hold merely because both dumps
  // are empty.
  EXPECT_NE(after.xmlRequest.find("first"), std::string::npos);
  EXPECT_EQ(after.xmlRequest, before.xmlRequest);
  EXPECT_EQ(after.httpResponse, before.httpResponse);
}

TEST_F(Dumps, AFailedExchangeShowsOnlyWhatTheTransportKept) {
  TTestService svc(nullptr);
  svc.NewEcho("x");
  // Only one reply is queued. A second attempt would draw the default reply with status 200, and
  // the call would succeed.
  svc.HTTP()->SetRetries(1);
  TeBayTestHTTPLayer::Queue({.status = 503, .body = "busy server"});
  EXPECT_FALSE(svc.Call());
  EXPECT_EQ(svc.Error().EType, 3);
  // The body of a refused reply stays in the raw dump but is not offered as an XML response.
  EXPECT_EQ(svc.XMLResponse(true, false), "");
  EXPECT_EQ(svc.HTTTPResponse(), "busy server");
  EXPECT_NE(svc.XMLRequest(false, false).find("<EchoRequest"), std::string::npos);
}
