// The HTTP engine against the loopback server: URL splitting, redirects, credentials, header
// refusal, body framing, limits and inflation.
#include <gtest/gtest.h>

#include <thread>

#include "platform/http/Cookies.h"

#include "platform/http/HttpEngine.h"
#include "tests/support/LoopbackServer.h"

namespace lumo::test {
namespace {

using namespace lumo::http;
using namespace std::chrono_literals;

// Sends requests through the engine to a loopback server and checks both ends: what the caller
// gets back and what the server recorded. An Exchange describes one request; run() splits its URL,
// opens a connection and a request on the shared session, sends, reads the body to its end and
// returns an Outcome. Tests that must act between those steps drive the Request themselves. A
// reply is queued before the request that is to get it, and the server's record grows through a
// test, so checks use the last entry or count from an earlier total. The reply limit and the CA
// file outlast a single request, so they are put back after a change.
struct Outcome {
  bool ok = false;
  std::uint32_t error = 0;
  int status = 0;
  std::string body{};
  std::shared_ptr<Request> request{};
};

// Tests fill this by position, so the order of the fields matters: a row that only wants options
// writes {url, "GET", {}, {}, {}, nullptr, {}, options}. A new field belongs at the end.
struct Exchange {
  std::string url;
  std::string method = "POST";
  std::vector<std::string> headers{};
  std::string body{};
  Timeouts timeouts{};
  // Null leaves the request without an abort flag. The flag is not owned and has to outlive run().
  const std::atomic<bool>* abort = nullptr;
  ProgressHandler progress{};
  RequestOptions options{};
};

// Opened on the first call and shared by all later ones. Whether a connection is kept between
// requests depends on the cache given to run(), not on this session.
std::shared_ptr<Session> session() {
  static auto s = Session::Open(std::string(UserAgentText()));
  return s;
}

// ok means only that the transfer ended properly: a 401 or an unfollowed 302 still gives true.
// Without a cache the request gets a fresh connection. A failure while reading keeps the status
// and the bytes that had already come.
Outcome run(const Exchange& x, const std::shared_ptr<ConnectionCache>& cache = nullptr) {
  Outcome o;
  UrlParts p;
  // The error is taken right after the failing call, before another engine call can replace it.
  // These early returns leave request null and status 0.
  if (!CrackUrl(x.url, p)) return {false, LastError()};
  auto c = Connection::Open(session(), p.scheme, p.host, p.port, p.user, p.password, cache);
  if (!c) return {false, LastError()};
  // extra holds the query and the fragment together; the fragment does not reach the server, as
  // TheRequestGoesOutAsGiven checks.
  o.request = Request::Open(c, x.method, p.path + p.extra, x.options);
  o.request->SetTimeouts(x.timeouts);
  if (x.abort) o.request->SetAbortFlag(x.abort, 50);
  if (x.progress) o.request->SetProgressHandler(x.progress);
  const auto* b = reinterpret_cast<const std::uint8_t*>(x.body.data());
  // The second call is made only when the first succeeded, so LastError() belongs to whichever of
  // the two failed.
  if (!o.request->Send(x.headers, {b, x.body.size()}) || !o.request->ReceiveResponse()) {
    o.error = LastError();
    return o;
  }
  o.status = o.request->Status();
  char buf[65536];
  for (std::size_t got;;) {
    // False is a failure, while true with got at 0 is the end of the body. The two must stay
    // apart, or a body cut short would pass for a whole one.
    if (!o.request->Read(buf, sizeof buf, got)) {
      o.error = LastError();
      return o;
    }
    if (got == 0) break;
    o.body.append(buf, got);
  }
  o.ok = true;
  return o;
}

class EngineTest : public ::testing::Test {
protected:
  // Proxy variables are cleared so that requests go straight to the loopback server, and the test
  // authority is trusted so that its TLS certificates can be verified. This runs once, so a test
  // that changes the CA file sets it back itself.
  static void SetUpTestSuite() {
    ClearProxyEnvironment();
    SetCAFile(TestCAFile());
  }
  // Runs even when an ASSERT has left the test early, so a lowered limit does not reach the next
  // test.
  void TearDown() override { SetReplyLimit(kDefaultReplyLimit); }
  LoopbackServer server;
};

// Path and query keep their escapes while user and password are decoded: p%40ss gives p@ss. A
// missing path becomes "/", the scheme may be in capitals, the host keeps its case, and an IPv6
// host keeps its brackets.
TEST(CrackUrl, SplitsKeepingEscapesAndRefusesWhatItCannotSend) {
  const std::string host255(255, 'h'), host256(256, 'h');
  // The leading slash counts: 1 + 2046 characters just fit the room of 2047, one more does not.
  // The query row is over in the same way, with "?" and 2047 characters making 2048.
  const std::string path2047 = "/" + std::string(2046, 'p'), path2048 = "/" + std::string(2047, 'p');
  struct Row {
    std::string url;
    std::uint32_t error = 0;  // 0: splits
    Scheme scheme = Scheme::Unknown;
    std::string host{};
    std::uint16_t port = 0;
    std::string path{}, extra{}, user{}, password{};
  } rows[] = {
      {"http://example.com/api?a=%26b%2B&c=%23#frag", 0, Scheme::Http, "example.com", 80, "/api", "?a=%26b%2B&c=%23#frag"},
      {"https://Example.com", 0, Scheme::Https, "Example.com", 443, "/", ""},
      {"HTTPS://h:8443/x/../y", 0, Scheme::Https, "h", 8443, "/x/../y", ""},
      {"http://u:p%40ss@h:81/x", 0, Scheme::Http, "h", 81, "/x", "", "u", "p@ss"},
      {"http://[::1]:8080/v?q", 0, Scheme::Http, "[::1]", 8080, "/v", "?q"},
      {"http://h?only=query", 0, Scheme::Http, "h", 80, "/", "?only=query"},
      {"http://" + host255 + "/", 0, Scheme::Http, host255, 80, "/", ""},
      {"http://h" + path2047, 0, Scheme::Http, "h", 80, path2047, ""},
      {"http://" + host256 + "/", kErrInvalidUrl},
      {"http://h" + path2048, kErrInvalidUrl},
      {"http://h/?" + std::string(2047, 'q'), kErrInvalidUrl},
      {"http://h p/", kErrInvalidUrl},
      {"http://h/a\r\nX: y", kErrInvalidUrl},
      {"http://h:99999/", kErrInvalidUrl},
      {"http:///path", kErrInvalidUrl},
      {"ftp://h/", kErrUnrecognizedScheme},
      {"file:///etc/passwd", kErrUnrecognizedScheme},
      {"h/p", kErrUnrecognizedScheme},
  };
  // Each twice: the second split may come from the one kept before.
  for (int round = 0; round < 2; ++round) {
    for (const Row& r : rows) {
      SCOPED_TRACE(testing::Message() << round << " " << r.url.substr(0, 80));
      UrlParts p;
      ASSERT_EQ(CrackUrl(r.url, p), r.error == 0);
      if (r.error) {
        EXPECT_EQ(LastError(), r.error);
        // After a refusal the contents of p are not looked at.
        continue;
      }
      EXPECT_EQ(p.scheme, r.scheme);
      EXPECT_EQ(p.host, r.host);
      EXPECT_EQ(p.port, r.port);
      EXPECT_EQ(p.path, r.path);
      EXPECT_EQ(p.extra, r.extra);
      EXPECT_EQ(p.user, r.user);
      EXPECT_EQ(p.password, r.password);
      // Repeated at once, while this text is still the latest one split; in the outer loop other
      // rows have come in between.
      ASSERT_TRUE(CrackUrl(r.url, p));
      EXPECT_EQ(p.path, r.path);
      EXPECT_EQ(p.user, r.user);
    }
  }
  // A kept split answers only the same text with the same room.
  UrlParts p;
  const std::string url = "http://h/abcdef";
  ASSERT_TRUE(CrackUrl(url, p));
  UrlCapacity tight;
  // "/abcdef" has 7 characters and so does not fit 4, although the same text was split a moment
  // ago. The call after it shows that the refusal is not kept for the normal room either.
  tight.path = 4;
  EXPECT_FALSE(CrackUrl(url, p, tight));
  EXPECT_EQ(LastError(), kErrInvalidUrl);
  ASSERT_TRUE(CrackUrl(url, p));
  EXPECT_EQ(p.path, "/abcdef");
}

// A number without a text gives an empty string, not a failure. The hexadecimal form uses capitals
// and no leading zeros: 12002 is 0x2EE2, 87 is 0x57 and 0 is 0x0.
TEST(ErrorNumbers, TextsAndCodes) {
  EXPECT_EQ(ErrorText(12002), "Time out.");
  EXPECT_EQ(ErrorText(12032), "Resend request.");
  EXPECT_EQ(ErrorText(12184), "Response Drain Overflow.");
  EXPECT_EQ(ErrorText(12003), "");
  EXPECT_EQ(ErrorText(87), "The parameter is incorrect.");
  EXPECT_EQ(HexErrorCode(12002), "0x2EE2");
  EXPECT_EQ(HexErrorCode(87), "0x57");
  EXPECT_EQ(HexErrorCode(0), "0x0");
}

// A gzip member ends in 8 bytes of checksum and length, so cutting 9 also takes the last byte of
// the compressed data. The limit counts inflated bytes and is inclusive: 200000 passes for this
// text, 199999 does not.
TEST(Inflate, WholeBodiesOnlyWithinTheLimit) {
  const std::string text = Pattern(200000);
  const std::string gz = Gzip(text);
  std::string corrupt = gz;
  // XOR with a value other than zero is sure to change the byte.
  corrupt[corrupt.size() / 2] ^= 0x5A;
  struct Row {
    const char* what;
    std::string in;
    std::uint64_t limit;
    // A short code for the expected output: "a" stands for the large text, "b" for "tail", in the
    // order in which the members come.
    const char* expect;  // nullptr: fails
  } rows[] = {
      {"one member", gz, kDefaultReplyLimit, "a"},
      {"two members", GzipMembers({text, "tail"}), kDefaultReplyLimit, "ab"},
      {"two members, the last the larger", GzipMembers({"tail", text}), kDefaultReplyLimit, "ba"},
      {"zlib header", Zlib(text), kDefaultReplyLimit, "a"},
      {"truncated", gz.substr(0, gz.size() - 9), kDefaultReplyLimit, nullptr},
      {"header only", gz.substr(0, 10), kDefaultReplyLimit, nullptr},
      {"empty", "", kDefaultReplyLimit, nullptr},
      {"damaged", corrupt, kDefaultReplyLimit, nullptr},
      {"trailing garbage", gz + "garbage!", kDefaultReplyLimit, nullptr},
      {"at the limit", gz, text.size(), "a"},
      {"over the limit", gz, text.size() - 1, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::span<const std::uint8_t> in(reinterpret_cast<const std::uint8_t*>(r.in.data()), r.in.size());
    // The codes are turned into std::string first because == on two char pointers compares
    // addresses, not text.
    const std::string expect = !r.expect                         ? ""
                               : std::string(r.expect) == "ab" ? text + "tail"
                               : std::string(r.expect) == "ba" ? "tail" + text
                                                               : text;
    // Into an empty stream, and at the position of one that holds more: what comes before the
    // position stays, what followed it goes; a failure leaves the stream ending there.
    for (const std::string before : {"", "keep-this"}) {
      TMemoryStream out;
      out.Assign(before);
      out.SetPosition(before.empty() ? 0 : 4);
      // For "keep-this" this is "keep", the four bytes before the position; for the empty stream
      // it is empty.
      const std::string kept = before.substr(0, 4);
      if (!r.expect) {
        EXPECT_THROW(InflateHttpBody(in, out, r.limit), EDecompressionError);
        // Output written before the damage was found must be gone as well, so the caller does not
        // see half a body.
        EXPECT_EQ(out.ToString(), kept);
        continue;
      }
      ASSERT_NO_THROW(InflateHttpBody(in, out, r.limit));
      EXPECT_EQ(out.ToString(), kept + expect);
      // The position is left behind the new data, not at its start; whoever wants to read the body
      // has to move back.
      EXPECT_EQ(out.Position(), out.Size());
    }
  }
}

// The sizes lie around 65536, the buffer size in run(): a body of exactly that size can fill one
// read, and the end must then still be reported by a further read of 0 bytes. The empty body has
// to succeed too.
TEST_F(EngineTest, BodiesArriveWholeWhateverTheirFraming) {
  struct Row {
    Framing framing;
    std::size_t size;
  } rows[] = {{Framing::ContentLength, 0},      {Framing::ContentLength, 65535}, {Framing::ContentLength, 65536},
              {Framing::ContentLength, 65537},  {Framing::Chunked, 65537},      {Framing::CloseDelimited, 200000},
              {Framing::ContentLength, 3 << 20}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.size);
    Reply reply;
    reply.framing = r.framing;
    reply.body = Pattern(r.size);
    // For the chunked row, 65537 bytes make 65 chunks of 1000 and a last one of 537, so chunk
    // borders do not fall together with the reader's buffer.
    reply.chunkSize = 1000;
    server.Queue(reply);
    Outcome o = run({server.Url("/body")});
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(o.status, 200);
    EXPECT_EQ(o.body, reply.body);
  }
}

// A reply that stops before its framing says it is complete must be an error, not a short success.
// An orderly close and a reset give the same number, so callers need not tell them apart.
TEST_F(EngineTest, ABodyCutShortOrResetFails) {
  for (bool reset : {false, true}) {
    Reply r;
    r.body = Pattern(100000);
    // Content-Length framing: 70000 of 100000 bytes arrive, so the missing 30000 give the cut
    // away.
    r.cutAfter = 70000;
    r.resetAtCut = reset;
    server.Queue(r);
    Outcome o = run({server.Url()});
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.error, kErrConnectionError);
  }
  Reply chunked;
  chunked.framing = Framing::Chunked;
  chunked.body = Pattern(5000);
  chunked.chunkSize = 1000;
  // Chunked framing has no total to compare with; here the missing final chunk is the sign that
  // the body is not whole.
  chunked.cutAfter = 3000;
  server.Queue(chunked);
  EXPECT_EQ(run({server.Url()}).error, kErrConnectionError);
  Reply nothing;
  // The connection is accepted and closed without a reply, so this fails before there is a status.
  nothing.acceptAndClose = true;
  server.Queue(nothing);
  EXPECT_EQ(run({server.Url()}).error, kErrConnectionError);
  Reply reset;
  reset.reset = true;
  server.Queue(reset);
  EXPECT_EQ(run({server.Url()}).error, kErrConnectionError);
}

// The limit is inclusive: with 10000 set, a body of 10001 bytes is refused and one of 10000 is
// delivered.
TEST_F(EngineTest, RepliesOverTheLimitAreRefused) {
  SetReplyLimit(10000);
  Reply r;
  r.body = Pattern(10001);
  server.Queue(r);
  EXPECT_EQ(run({server.Url()}).error, kErrReplyTooLarge);
  r.body = Pattern(10000);
  server.Queue(r);
  EXPECT_TRUE(run({server.Url()}).ok);
}

TEST_F(EngineTest, HeaderLinesThatCouldSplitTheRequestAreRefusedBeforeAnyConnection) {
  // The line with a zero byte is given its length, 8, because a string made from the pointer alone
  // would end at that byte and look harmless. The valid line ahead of the bad one shows that one
  // bad line refuses the whole request.
  for (std::string bad : {std::string("X-A: 1\r\nX-B: 2"), std::string("X-A: 1\n"), std::string("X-A: \r"),
                          std::string("X-A: a\0b", 8), std::string("NoColon"), std::string(": no name")}) {
    Outcome o = run({server.Url(), "POST", {"X-Ok: 1", bad}});
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.error, kErrInvalidParameter);
  }
  // The lines are checked before anything is opened, so not even a connection is made.
  EXPECT_EQ(server.ConnectionCount(), 0);
}

// The target is sent byte for byte: escapes keep their case, "/../" is not resolved, and only the
// fragment is dropped. A header with an empty value is sent, not left out, and a missing blank
// after the colon is accepted.
TEST_F(EngineTest, TheRequestGoesOutAsGiven) {
  Outcome o = run({server.Url("/p%2Fq/../r?a=%26&b=%2b+c#frag"), "POST", {"X-Empty:", "X-B:b", "Content-Type: text/xml"},
                   "<x/>"});
  ASSERT_TRUE(o.ok);
  auto r = server.Requests().at(0);
  EXPECT_EQ(r.requestLine, "POST /p%2Fq/../r?a=%26&b=%2b+c HTTP/1.1");
  EXPECT_EQ(r.HeaderCount("X-Empty"), 1);
  EXPECT_EQ(r.Header("X-B"), "b");
  EXPECT_EQ(r.Header("Content-Type"), "text/xml");
  // The engine works out the length itself from the body; "<x/>" has 4 bytes.
  EXPECT_EQ(r.Header("Content-Length"), "4");
  EXPECT_EQ(r.HeaderCount("Expect"), 0);
  EXPECT_EQ(r.body, "<x/>");

  // A large body, without the 100-continue round trip; no Content-Type unless given.
  const std::string big = Pattern(2 << 20);
  // 2 MiB is large enough for libcurl to ask for a 100-continue by itself, so this is the size at
  // which a missing Expect line means something.
  ASSERT_TRUE(run({server.Url(), "PUT", {}, big}).ok);
  r = server.Requests().at(1);
  EXPECT_EQ(r.method, "PUT");
  EXPECT_EQ(r.HeaderCount("Expect"), 0);
  EXPECT_EQ(r.HeaderCount("Content-Type"), 0);
  EXPECT_EQ(r.body, big);

  ASSERT_TRUE(run({server.Url("/g?x=%23"), "GET"}).ok);
  r = server.Requests().at(2);
  EXPECT_EQ(r.requestLine, "GET /g?x=%23 HTTP/1.1");
  EXPECT_EQ(r.HeaderCount("Content-Length"), 0);
}

// The engine writes the agent and Accept lines itself, right after Host; a caller's line of
// either name goes in their place, over plain http and through TLS alike.
TEST_F(EngineTest, TheAgentAndAcceptGoOnceEachUnlessTheCallerGivesThem) {
  // A second server, because the same rows must hold on the plain and on the TLS path.
  LoopbackServer tls({Cert::Trusted});
  RequestOptions noAccept;
  noAccept.acceptAny = false;
  const std::string agent(UserAgentText());
  struct Row {
    const char* what;
    std::vector<std::string> lines;
    RequestOptions options;
    std::vector<std::string> first;  // the lines after Host, in order
    // How often each name may occur in all, so that a line written by the engine and again by the
    // caller would be noticed. An empty agent line from the caller counts as one and keeps its
    // lower-case name.
    int agents, accepts;
  } rows[] = {
      {"none given", {"X-A: 1"}, {}, {"User-Agent: " + agent, "Accept: */*", "X-A: 1"}, 1, 1},
      {"an agent given", {"X-A: 1", "User-Agent: Mine/1"}, {}, {"Accept: */*", "X-A: 1", "User-Agent: Mine/1"}, 1, 1},
      {"an empty agent given", {"user-agent:"}, {}, {"Accept: */*", "user-agent:"}, 1, 1},
      {"an Accept given", {"Accept: text/xml"}, {}, {"User-Agent: " + agent, "Accept: text/xml"}, 1, 1},
      {"no Accept wanted", {"X-A: 1"}, noAccept, {"User-Agent: " + agent, "X-A: 1"}, 1, 0},
  };
  for (LoopbackServer* s : {&server, &tls}) {
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(r.what) + (s == &tls ? " (TLS)" : ""));
      ASSERT_TRUE(run({s->Url("/h"), "GET", r.lines, {}, {}, nullptr, {}, r.options}).ok);
      const RecordedRequest got = s->Requests().back();
      // Host and the expected lines must all be there before the range below is copied: three
      // expected lines need at least four headers. Lines after them are not compared by order.
      ASSERT_GT(got.headers.size(), r.first.size());
      EXPECT_TRUE(got.headers[0].starts_with("Host: "));
      EXPECT_EQ(std::vector<std::string>(got.headers.begin() + 1, got.headers.begin() + 1 + r.first.size()), r.first);
      EXPECT_EQ(got.HeaderCount("User-Agent"), r.agents);
      EXPECT_EQ(got.HeaderCount("Accept"), r.accepts);
    }
  }
}

TEST_F(EngineTest, BodiesOnEitherSideOfTheOneWriteLimitArriveWhole) {
  // Below 64 KiB the body goes out with the request head, from there on after it.
  struct Row {
    const char* method;
    // 65535 is the last size sent together with the head; 65536 and 65537 go after it. The small
    // PUT covers the other method.
    std::size_t size;
  } rows[] = {{"POST", 0}, {"POST", 1}, {"POST", 65535}, {"POST", 65536}, {"POST", 65537}, {"PUT", 300}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.method << " " << row.size);
    const std::string body = Pattern(row.size);
    ASSERT_TRUE(run({server.Url(), row.method, {}, body}).ok);
    const auto r = server.Requests().back();
    EXPECT_EQ(r.method, row.method);
    // An empty POST must still state a length of 0, or the server could not tell that no body
    // follows.
    EXPECT_EQ(r.Header("Content-Length"), std::to_string(row.size));
    EXPECT_EQ(r.body, body);
  }
}

// Start() only begins the exchange; Pump() moves it on for at most the time given. Its return
// value tells of failure and complete tells of the end, so true with complete false means "call
// again".
TEST_F(EngineTest, APolledExchangeGoesOnWithinEachPumpAndEndsOnClose) {
  Reply held;
  held.body = Pattern(3000);
  held.hold = true;
  server.Queue(held);
  UrlParts p;
  ASSERT_TRUE(CrackUrl(server.Url(), p));
  auto c = Connection::Open(session(), p.scheme, p.host, p.port);
  auto r = Request::Open(c, "POST", "/polled");
  // Start() gets a span over this text, so it is a named variable that lives until the exchange
  // has ended.
  const std::string body = "<polled/>";
  ASSERT_TRUE(r->Start({"X-Polled: yes"}, {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()}));
  // Starts as true so that the check after the first pump proves that Pump() writes it.
  bool complete = true;
  ASSERT_TRUE(r->Pump(0ms, complete));  // returns at once, the exchange under way
  EXPECT_FALSE(complete);
  // Nothing moves between pumps; each one ends with its budget while the reply is held.
  for (int i = 0; i < 250 && server.RequestCount() == 0; ++i) {
    ASSERT_TRUE(r->Pump(20ms, complete));
    EXPECT_FALSE(complete);
  }
  ASSERT_EQ(server.RequestCount(), 1);
  // The request has arrived and its reply is held, so this pump uses up its budget, and that is no
  // failure.
  ASSERT_TRUE(r->Pump(50ms, complete));
  EXPECT_FALSE(complete);
  server.Release();
  for (int i = 0; i < 100 && !complete; ++i) ASSERT_TRUE(r->Pump(100ms, complete));
  ASSERT_TRUE(complete);
  EXPECT_EQ(r->Status(), 200);
  std::string got;
  char buf[1024];
  for (std::size_t n; r->Read(buf, sizeof buf, n) && n > 0;) got.append(buf, n);
  EXPECT_EQ(got, held.body);
  EXPECT_EQ(server.Requests().at(0).Header("X-Polled"), "yes");
  EXPECT_EQ(server.Requests().at(0).body, body);

  // Closed from another thread while a long pump waits: it ends at once as cancelled.
  Reply late;
  // The pump may wait 30 s and the reply comes after 10 s. If Close() did not wake the pump, the
  // reply would arrive and the call would succeed, which the check below would catch.
  late.delayMs = 10000;
  server.Queue(late);
  auto second = Request::Open(c, "GET", "/held");
  ASSERT_TRUE(second->Start({}, {}));
  std::thread closer([&] {
    // The count includes the first exchange, so 2 means the second request has arrived; the short
    // sleep then gives the pump time to be waiting.
    server.WaitForRequests(2, 5s);
    std::this_thread::sleep_for(50ms);
    second->Close();
  });
  EXPECT_FALSE(second->Pump(30s, complete));
  EXPECT_EQ(LastError(), kErrOperationCancelled);
  // It was true from the first exchange, so the failing pump must have cleared it.
  EXPECT_FALSE(complete);
  closer.join();
}

TEST_F(EngineTest, RedirectsAreFollowedOnlyWithinTheSameOrigin) {
  // Runs beside the main server on a port of its own, which is enough to make it another origin.
  LoopbackServer other;
  const std::string otherUrl = other.Url("/elsewhere");
  auto redirect = [](int status, std::string to) {
    Reply r;
    r.status = status;
    r.headers = {"Location: " + to};
    r.body = "moved";
    return r;
  };
  struct Row {
    const char* what;
    std::vector<Reply> replies{};
    int status = 0;                 // of the final reply
    int requests = 0;               // at `server`
    const char* method2 = nullptr;  // method of the second request, when there is one
  } rows[] = {
      {"relative 302, POST becomes GET", {redirect(302, "/next"), Reply{}}, 200, 2, "GET"},
      {"303", {redirect(303, "/next"), Reply{}}, 200, 2, "GET"},
      {"307 keeps the method", {redirect(307, server.Url("/next")), Reply{}}, 200, 2, "POST"},
      {"another port", {redirect(302, otherUrl)}, 302, 1, nullptr},
      {"another scheme", {redirect(301, "https://127.0.0.1:" + std::to_string(server.Port()) + "/")}, 301, 1, nullptr},
      {"another host", {redirect(302, "http://localhost:" + std::to_string(server.Port()) + "/")}, 302, 1, nullptr},
  };
  // Requests recorded by earlier rows. The first three rows make two each, so the fourth row's
  // request has index 6.
  int seen = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    for (const Reply& r : row.replies) server.Queue(r);
    Outcome o = run({server.Url("/start"), "POST", {"X-EBAY-API-IAF-TOKEN: secret"}, "body"});
    // A redirect that is not followed is no error: the caller gets the 3xx reply itself.
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(o.status, row.status);
    auto reqs = server.Requests();
    ASSERT_EQ(static_cast<int>(reqs.size()) - seen, row.requests);
    if (row.method2) {
      EXPECT_EQ(reqs[seen + 1].method, row.method2);
      EXPECT_EQ(reqs[seen + 1].target, "/next");
      // 307 repeats the request with its body; a POST turned into a GET must drop it.
      EXPECT_EQ(reqs[seen + 1].body, std::string(row.method2) == "POST" ? "body" : "");
      EXPECT_EQ(o.request->RedirectCount(), 1);
    }
    seen = static_cast<int>(reqs.size());
  }
  EXPECT_EQ(other.RequestCount(), 0);  // the token never reached another origin

  // At most ten redirects are followed; the eleventh is the reply.
  server.SetDefaultReply(redirect(302, "/again"));
  Outcome o = run({server.Url()});
  EXPECT_EQ(o.status, 302);
  EXPECT_EQ(o.request->RedirectCount(), 10);
}

TEST_F(EngineTest, CredentialsGoOnlyToAChallengeAndNeverAsBasicInClear) {
  Reply challenge;
  challenge.status = 401;
  challenge.headers = {"WWW-Authenticate: Basic realm=\"lumo\""};
  challenge.keepAlive = true;
  challenge.body = "who?";
  Reply welcome;
  welcome.body = "welcome";
  // Challenges any request without an Authorization line, so the engine has to ask first and then
  // repeat the request with credentials.
  auto askThenAnswer = [&](const RecordedRequest& r) {
    return r.Header("Authorization").empty() ? challenge : welcome;
  };

  server.SetResponder(askThenAnswer);
  // The URL has a user and password, but Basic over plain http would show them to anyone on the
  // way, so the 401 is handed back.
  Outcome o = run({"http://user:pw@127.0.0.1:" + std::to_string(server.Port()) + "/"});
  EXPECT_EQ(o.status, 401);
  for (const auto& r : server.Requests()) EXPECT_EQ(r.HeaderCount("Authorization"), 0);

  LoopbackServer tls({Cert::Trusted});
  tls.SetResponder(askThenAnswer);
  o = run({"https://user:pw@127.0.0.1:" + std::to_string(tls.Port()) + "/"});
  EXPECT_EQ(o.status, 200);
  auto reqs = tls.Requests();
  // Exactly two: the bare request that draws the challenge, then the one that answers it. The
  // assertion also guards the indexes below.
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].HeaderCount("Authorization"), 0);
  EXPECT_EQ(reqs[1].Header("Authorization"), "Basic dXNlcjpwdw==");
  EXPECT_EQ(o.body, "welcome");
}

TEST_F(EngineTest, TlsIsAlwaysVerified) {
  struct Row {
    Cert cert;
    std::uint32_t error;
  } rows[] = {{Cert::Trusted, 0},
              {Cert::Untrusted, kErrSecInvalidCA},
              {Cert::WrongName, kErrSecCertCNInvalid},
              {Cert::Expired, kErrSecCertDateInvalid}};
  for (const Row& r : rows) {
    LoopbackServer tls({r.cert});
    Outcome o = run({tls.Url()});
    EXPECT_EQ(o.ok, r.error == 0);
    EXPECT_EQ(o.error, r.error);
    // A bad certificate ends the handshake, so the server must not have seen any request, headers
    // included.
    EXPECT_EQ(tls.RequestCount(), r.error == 0 ? 1 : 0);
  }
  // Without the test authority the trusted server is a stranger too.
  SetCAFile("");
  LoopbackServer tls({Cert::Trusted});
  EXPECT_EQ(run({tls.Url()}).error, kErrSecInvalidCA);
  // The suite sets the authority only once, so later TLS tests depend on this line.
  SetCAFile(TestCAFile());
}

TEST_F(EngineTest, TimeLimitsCountSilenceNotTheWholeReply) {
  Exchange x{server.Url()};
  // A limit on silence: 1500 ms without a reply breaks it, while a reply that takes longer in all
  // may pass if its bytes keep coming.
  x.timeouts.receiveMs = 500;
  Reply slow;
  slow.delayMs = 1500;
  server.Queue(slow);
  EXPECT_EQ(run(x).error, kErrTimeout);

  Reply drip;
  drip.body = "abcd";
  drip.dripMs = 250;  // 1 s in all, never 500 ms silent
  server.Queue(drip);
  Outcome o = run(x);
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(o.body, "abcd");

  Reply stall;
  stall.body = Pattern(10000);
  // Half of the body arrives and then nothing for 1.5 s; silence in the middle counts like silence
  // before the first byte.
  stall.stallAfter = 5000;
  stall.stallMs = 1500;
  server.Queue(stall);
  EXPECT_EQ(run(x).error, kErrTimeout);

  // The receive limit is dropped so that only the total one can strike. The dripping reply that
  // passed above takes about 1 s and now fails at 600 ms.
  x.timeouts = {};
  x.timeouts.totalMs = 600;
  server.Queue(drip);
  EXPECT_EQ(run(x).error, kErrTimeout);
}

TEST_F(EngineTest, CloseAndTheAbortFlagEndATransferAtOnce) {
  Reply held;
  held.hold = true;
  server.SetDefaultReply(held);

  std::atomic<bool> flag{false};
  Exchange x{server.Url()};
  x.abort = &flag;
  std::thread t([&] {
    // The flag is raised only once the server has the request, so a transfer under way is ended,
    // not one that has yet to start.
    server.WaitForRequests(1, 5s);
    flag = true;
  });
  Outcome o = run(x);
  t.join();
  EXPECT_EQ(o.error, kErrOperationCancelled);

  UrlParts p;
  ASSERT_TRUE(CrackUrl(server.Url(), p));
  auto c = Connection::Open(session(), p.scheme, p.host, p.port);
  auto r = Request::Open(c, "GET", "/");
  std::thread closer([&] {
    // Two, because the aborted request above was the first.
    server.WaitForRequests(2, 5s);
    c->Close();  // closing the connection closes its request
  });
  // Sending succeeds, since the request does go out; it is the wait for the reply that the close
  // interrupts.
  EXPECT_TRUE(r->Send({}, {}));
  EXPECT_FALSE(r->ReceiveResponse());
  EXPECT_EQ(LastError(), kErrOperationCancelled);
  closer.join();
  // A closed connection opens no further requests and gives null.
  EXPECT_FALSE(Request::Open(c, "GET", "/"));
  server.Release();
}

TEST_F(EngineTest, AKeptConnectionServesTheNextRequest) {
  Reply keep;
  keep.keepAlive = true;
  server.SetDefaultReply(keep);
  auto cache = std::make_shared<ConnectionCache>();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(run({server.Url()}, cache).ok);
  // run() opens a new Connection each time, so it is the shared cache that keeps the socket. The
  // server would keep it in both loops; the two requests without a cache add one each, 1 + 2 = 3.
  EXPECT_EQ(server.ConnectionCount(), 1);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(run({server.Url()}).ok);
  EXPECT_EQ(server.ConnectionCount(), 3);  // no cache: a fresh connection each
}

TEST_F(EngineTest, ARequestLetGoOnAnotherThreadIsDetachedByTheThreadThatDrives) {
  // The first request stops half-way (headers in, body held back); the second one is driven
  // on this thread over the same cache while another thread lets the first one go.
  Reply half;
  half.body = Pattern(20000);
  half.stallAfter = 100;
  // Keeps the first request unfinished for long enough that it is let go in the middle of its
  // body.
  half.stallMs = 3000;
  server.Queue(half);
  Reply held;
  held.hold = true;
  server.Queue(held);
  auto cache = std::make_shared<ConnectionCache>();
  UrlParts p;
  ASSERT_TRUE(CrackUrl(server.Url(), p));
  auto c = Connection::Open(session(), p.scheme, p.host, p.port, {}, {}, cache);
  auto first = Request::Open(c, "GET", "/first");
  // Only the headers are taken; the body stays unread so that the request is still attached when
  // it is dropped.
  ASSERT_TRUE(first->Send({}, {}) && first->ReceiveResponse());
  auto second = Request::Open(c, "GET", "/second");
  std::thread other([&] {
    server.WaitForRequests(2, 5s);
    std::this_thread::sleep_for(50ms);  // the second request is being waited for by now
    // Dropped before the release, so the second request can finish only after the first has been
    // let go, while this test's main thread is waiting in the engine.
    first.reset();
    server.Release();
  });
  EXPECT_TRUE(second->Send({}, {}));
  EXPECT_TRUE(second->ReceiveResponse());
  other.join();
  EXPECT_EQ(second->Status(), 200);
}

// The engine keeps its libcurl handles from transfer to transfer: each request below, run on one
// thread after the other, must go out as if it were the first.
TEST_F(EngineTest, ARequestTakesNothingFromTheOneBeforeIt) {
  Reply setsCookie;
  setsCookie.headers = {"Set-Cookie: kept=1; Path=/reuse"};
  // Queued for the first row alone. The cookie path covers all targets of this test, so the path
  // is not why a row sends no cookie.
  server.Queue(setsCookie);
  RequestOptions withCookies;
  withCookies.cookies = true;
  RequestOptions noAccept;
  noAccept.acceptAny = false;
  struct Row {
    const char* what;
    Exchange x;
    // What the server must have recorded; an empty cookie or accept means that the line is absent.
    std::string line, body, cookie, accept;
  } rows[] = {
      {"a POST with its own header, type and cookie store",
       {server.Url("/reuse/a"), "POST", {"X-Secret: s3", "Content-Type: text/xml"}, "<a/>", {}, nullptr, {}, withCookies},
       "POST /reuse/a HTTP/1.1", "<a/>", "", "*/*"},
      {"a GET: none of it", {server.Url("/reuse/b"), "GET", {}, {}, {}, nullptr, {}, noAccept},
       "GET /reuse/b HTTP/1.1", "", "", ""},
      {"the store still answers when asked", {server.Url("/reuse/c"), "GET", {}, {}, {}, nullptr, {}, withCookies},
       "GET /reuse/c HTTP/1.1", "", "kept=1", "*/*"},
      {"a HEAD", {server.Url("/reuse/d"), "HEAD"}, "HEAD /reuse/d HTTP/1.1", "", "", "*/*"},
      {"a custom verb", {server.Url("/reuse/e"), "PATCH", {}, "p"}, "PATCH /reuse/e HTTP/1.1", "p", "", "*/*"},
      {"then an empty POST", {server.Url("/reuse/f"), "POST"}, "POST /reuse/f HTTP/1.1", "", "", "*/*"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(run(r.x).ok);
    const RecordedRequest got = server.Requests().back();
    EXPECT_EQ(got.requestLine, r.line);
    EXPECT_EQ(got.body, r.body);
    // The store holds the cookie from the first row on, yet only a request that asks for cookies
    // may send it: the second row sends none, the third sends kept=1.
    EXPECT_EQ(got.Header("Cookie"), r.cookie);
    EXPECT_EQ(got.Header("Accept"), r.accept);
    // Only the first row gives headers, and it gives both of these names, so an empty list means
    // neither may appear.
    EXPECT_EQ(got.HeaderCount("X-Secret"), r.x.headers.empty() ? 0 : 1);
    EXPECT_EQ(got.HeaderCount("Content-Type"), r.x.headers.empty() ? 0 : 1);
    // POST and PATCH state a length even when the body is empty; GET and HEAD state none.
    EXPECT_EQ(got.HeaderCount("Content-Length"), r.line.starts_with("POST") || r.line.starts_with("PATCH") ? 1 : 0);
  }
  // The store outlives the request, so the cookie is expired here to keep it out of later tests.
  EXPECT_TRUE(inet::InternetSetCookie(server.Url("/reuse/"), {}, "kept=; Max-Age=0; Path=/reuse"));
}

// A small POST over kept connections with no trust file of its own keeps its handle as it was
// set for the next such POST; any other request in between, and the POST after it, must go out
// as if it were the first.
TEST_F(EngineTest, AKeptPlainHandleTakesNothingFromTheRequestsAroundIt) {
  // The suite's trust file would keep these POSTs from being the kind whose handle is kept as it
  // was set.
  SetCAFile({});
  auto cache = std::make_shared<ConnectionCache>();
  RequestOptions noAccept;
  noAccept.acceptAny = false;
  struct Row {
    const char* what;
    Exchange x;
    std::string line, body, accept;
    // Expected counts of X-Secret and Content-Type: 1 in the first row and 0 after it, where any
    // other number would be a leftover.
    int secrets, types;
  } rows[] = {
      {"a POST with its own header and type",
       {server.Url("/k/a"), "POST", {"X-Secret: s3", "Content-Type: text/xml"}, "<a/>"},
       "POST /k/a HTTP/1.1", "<a/>", "*/*", 1, 1},
      {"an empty POST after it", {server.Url("/k/b"), "POST"}, "POST /k/b HTTP/1.1", "", "*/*", 0, 0},
      {"a GET without Accept", {server.Url("/k/c"), "GET", {}, {}, {}, nullptr, {}, noAccept},
       "GET /k/c HTTP/1.1", "", "", 0, 0},
      {"a custom verb", {server.Url("/k/d"), "PATCH", {}, "p"}, "PATCH /k/d HTTP/1.1", "p", "*/*", 0, 0},
      {"a POST after it", {server.Url("/k/e"), "POST", {}, "<e/>"}, "POST /k/e HTTP/1.1", "<e/>", "*/*", 0, 0},
      {"a HEAD", {server.Url("/k/f"), "HEAD"}, "HEAD /k/f HTTP/1.1", "", "*/*", 0, 0},
      {"a POST without Accept", {server.Url("/k/g"), "POST", {}, "<g/>", {}, nullptr, {}, noAccept},
       "POST /k/g HTTP/1.1", "<g/>", "", 0, 0},
      {"and one with it", {server.Url("/k/h"), "POST", {}, "<h/>"}, "POST /k/h HTTP/1.1", "<h/>", "*/*", 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // All rows share one cache, since the handle is kept only for requests over kept connections.
    ASSERT_TRUE(run(r.x, cache).ok);
    const RecordedRequest got = server.Requests().back();
    EXPECT_EQ(got.requestLine, r.line);
    EXPECT_EQ(got.body, r.body);
    EXPECT_EQ(got.Header("Accept"), r.accept);
    EXPECT_EQ(got.HeaderCount("X-Secret"), r.secrets);
    EXPECT_EQ(got.HeaderCount("Content-Type"), r.types);
    EXPECT_EQ(got.HeaderCount("User-Agent"), 1);
    EXPECT_EQ(got.HeaderCount("Content-Length"), r.line.starts_with("POST") || r.line.starts_with("PATCH") ? 1 : 0);
  }
  // Restores what the suite set, for the tests that follow.
  SetCAFile(TestCAFile());
}

TEST_F(EngineTest, CredentialsOfOneRequestDoNotAnswerTheNextOnesChallenge) {
  LoopbackServer tls({Cert::Trusted});
  Reply challenge;
  challenge.status = 401;
  challenge.headers = {"WWW-Authenticate: Basic realm=\"lumo\""};
  tls.SetResponder([&](const RecordedRequest& r) { return r.Header("Authorization").empty() ? challenge : Reply{}; });
  const std::string withUser = "https://user:pw@127.0.0.1:" + std::to_string(tls.Port()) + "/";
  // Over TLS, because Basic credentials are not sent in clear. The request and its answer to the
  // challenge make the two counted below.
  ASSERT_EQ(run({withUser}).status, 200);
  ASSERT_EQ(tls.RequestCount(), 2);
  Outcome o = run({tls.Url()});
  EXPECT_EQ(o.status, 401);
  // One more request and no second try: the engine had no credentials for this URL and must not
  // use those of the request before.
  ASSERT_EQ(tls.RequestCount(), 3);
  EXPECT_EQ(tls.Requests().back().HeaderCount("Authorization"), 0);
}

TEST_F(EngineTest, AFailedOrAbortedRequestDoesNotSpoilTheNext) {
  Reply reset;
  reset.reset = true;
  Reply cut;
  cut.body = Pattern(5000);
  cut.cutAfter = 100;
  Reply held;
  held.hold = true;
  std::atomic<bool> flag{false};
  Exchange aborted{server.Url("/held")};
  aborted.abort = &flag;
  Exchange timedOut{server.Url("/slow")};
  timedOut.timeouts.receiveMs = 200;
  Reply slow;
  slow.delayMs = 1000;
  // After each kind of failure an ordinary request follows, which must carry its own line and body
  // and get its own reply.
  struct Row {
    const char* what;
    Reply reply;
    Exchange x;
    std::uint32_t error;
  } rows[] = {{"reset", reset, {server.Url("/reset")}, kErrConnectionError},
              {"cut short", cut, {server.Url("/cut")}, kErrConnectionError},
              {"timed out", slow, timedOut, kErrTimeout},
              {"aborted", held, aborted, kErrOperationCancelled}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    server.Queue(r.reply);
    // A flag still set from before would cancel the exchange before the server has seen it.
    flag = false;
    std::thread t;
    // Only the aborted row needs the helper. n is worked out here, before run() starts, so it
    // means the request about to be made however many the earlier rows left behind.
    if (r.x.abort) t = std::thread([&, n = server.RequestCount() + 1] {
      server.WaitForRequests(n, 5s);
      flag = true;
    });
    EXPECT_EQ(run(r.x).error, r.error);
    if (t.joinable()) t.join();
    Reply fine;
    fine.body = "fine";
    server.Queue(fine);
    Outcome o = run({server.Url("/next"), "POST", {"X-After: 1"}, "b"});
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.body, "fine");
    EXPECT_EQ(server.Requests().back().requestLine, "POST /next HTTP/1.1");
    EXPECT_EQ(server.Requests().back().body, "b");
  }
  server.Release();
}

TEST_F(EngineTest, ProgressIsReportedInOrder) {
  Reply r;
  r.body = Pattern(1000);
  server.Queue(r);
  std::vector<Progress> seen;
  Exchange x{server.Url()};
  x.progress = [&](Progress p, std::uint64_t, std::uint64_t, std::string_view) {
    // A stage may be reported more than once in a row, so repeats are folded: Data, Data, Done
    // becomes Data, Done. A stage that came back after another one would still be listed and fail
    // the comparison.
    if (seen.empty() || seen.back() != p) seen.push_back(p);
  };
  ASSERT_TRUE(run(x).ok);
  const std::vector<Progress> expect = {Progress::Connecting, Progress::Connected, Progress::Sent,
                                        Progress::Headers,    Progress::Data,      Progress::Done};
  EXPECT_EQ(seen, expect);
}

}  // namespace
}  // namespace lumo::test
