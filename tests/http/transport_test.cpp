// Every registered transport against the loopback server, each checked against its own
// expected outcomes (transports.h).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <thread>

#include "core/engine/eBay.h"
#include "core/model/ClassInfo.h"
#include "core/model/xWSDLIntf.h"
#include "platform/http/HttpEngine.h"
#include "tests/http/transports.h"
#include "tests/support/LoopbackServer.h"

namespace lumo {
// GoogleTest finds PrintTo by the namespace of the argument's type, so this must stay in lumo
// beside TLUMOError. A failed comparison of err then shows type, code and text rather than raw
// bytes.
void PrintTo(const TLUMOError& e, std::ostream* os) {
  *os << "{" << e.EType << ", \"" << e.ECode << "\", \"" << e.EStr << "\"}";
}
}  // namespace lumo

namespace lumo::test {
void PrintTo(const TransportCase& c, std::ostream* os) { *os << c.name; }

namespace {

using namespace std::chrono_literals;

// Stands in for the request and response objects a call needs; the body is left empty.
class TRawDocument : public TXWSDLString {
  LUMO_SCHEMA_CLASS(TRawDocument, TXWSDLString)
};
const ClassInfo TRawDocument::Meta{{"TRawDocument", &TXWSDLString::Meta, &schemaCreate<TRawDocument>},
                                   19950, SchemaKind::Builtin, {}, 0, {}, false, nullptr};

// A service whose call is a bare exchange through the configured transport.
class TRawService : public TeBay {
public:
  TRawService() : TeBay(nullptr) {
    FRequest = new TRawDocument(this);
    FResponse = new TRawDocument(this);
  }
  // Called here, while the object is still a TRawService, so virtual calls made from it still
  // reach the overrides below; from a base destructor they no longer would.
  ~TRawService() override { BeforeDestruction(); }
  std::string url;

protected:
  // Hands over the service's own FErr and FAbort, so the outcome and an abort pass straight
  // between engine and transport. Compression, time-out and retries come from FeBayHTTP, and the
  // result is returned unchanged.
  bool MakeDaCall() override {
    return FHTTPLayer->Call(url, "POST", FeBayHTTP->GetCompression(), FeBayHTTP->GetTimeOut(),
                            FeBayHTTP->GetRetries(), FErr, &FAbort);
  }
  bool IsSessionValid() override { return true; }
};

// GoogleTest builds a new fixture for each test, so layer, server and err carry nothing over.
// Members are destroyed in reverse order: the layer goes before the server it talked to.
class TransportTest : public ::testing::TestWithParam<TransportCase> {
protected:
  // Runs once, before the suite's first test. Proxy settings in the environment could divert
  // loopback requests, and the CA file is what lets the Trusted certificate pass verification.
  static void SetUpTestSuite() {
    ClearProxyEnvironment();
    http::SetCAFile(TestCAFile());
  }
  void SetUp() override {
    // A case may have no registration function. Where it has one, it must run before FindClass
    // looks the name up on the next line.
    if (GetParam().registerClass) GetParam().registerClass();
    layer.reset(CreateAs<TeBayHTTPLayer>(FindClass(GetParam().name), nullptr));
  }
  void TearDown() override { server.Release(); }

  const TransportCase& tc() const { return GetParam(); }

  // The order differs from the layer's own Call, and the integer types convert silently: call(url,
  // 3, true, 30) means three attempts with compression and a 30 second time-out. Results land in
  // err and the layer's response stream.
  bool call(const std::string& url, std::uint16_t retries = 1, bool compression = true, std::uint16_t timeout = 10,
            const std::string& method = "POST") {
    return layer->Call(url, method, compression, timeout, retries, err, abortPtr);
  }
  void setBody(std::string_view body) { layer->RequestStream()->Assign(body); }
  std::string response() { return layer->ResponseStream()->ToString(); }
  // Counts the header lines rather than testing for presence, so a request that names
  // Accept-Encoding twice fails a comparison with 1.
  int gzipLines(const RecordedRequest& r) const { return r.HeaderCount("Accept-Encoding"); }
  // Always ignores the argument, WhenCompression follows it, and a case with neither value expects
  // no header.
  bool asksGzip(bool compression) const {
    return tc().gzip == GzipAsk::Always || (tc().gzip == GzipAsk::WhenCompression && compression);
  }

  LoopbackServer server;
  std::unique_ptr<TeBayHTTPLayer> layer;
  TLUMOError err;
  // Null unless a test points it at a flag of its own; call passes it on as it is.
  const std::atomic<bool>* abortPtr = nullptr;
};

Reply status(int code, std::string body = "reply") {
  Reply r;
  r.status = code;
  r.body = std::move(body);
  return r;
}

TEST_P(TransportTest, AttemptsStopAtSuccessOrWhenSpent) {
  // The retries value counts attempts, not repeats: 3 gives three requests and 1 gives one. Zero
  // still makes one attempt. A 200 ends the sequence early, so {200, 500} leaves the second answer
  // unused.
  struct Row {
    std::uint16_t retries;
    std::vector<int> statuses;  // the server's answers in order
    bool ok;
    int requests;
  } rows[] = {
      {0, {500, 500}, false, 1}, {1, {500, 500}, false, 1},      {3, {500, 500, 500, 500}, false, 3},
      {3, {500, 500, 200}, true, 3}, {3, {200, 500}, true, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.retries);
    // A server for each row keeps unused answers, such as the second 500 of the first row, out of
    // the next row and starts the request count at zero.
    LoopbackServer s;
    for (int code : r.statuses) s.Queue(status(code, code == 200 ? "done" : "busy"));
    EXPECT_EQ(call(s.Url(), r.retries), r.ok);
    EXPECT_EQ(s.RequestCount(), r.requests);
    // err is shared by the rows, so the fourth row also shows that a success clears both the
    // previous row's error and those of its own two failed attempts.
    EXPECT_EQ(err, r.ok ? Entry(0) : tc().statusError("500"));
    // Three attempts must not pile up their bodies: after 500, 500, 200 the stream holds "done"
    // alone, and after three failures at most one "busy".
    EXPECT_EQ(response(), r.ok ? "done" : tc().keepsErrorBody ? "busy" : "");
  }
  const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
  EXPECT_FALSE(call(refused, 3));
  EXPECT_EQ(err, tc().refused);
}

TEST_P(TransportTest, AbortBeforeTheCallMakesNoConnection) {
  std::atomic<bool> flag{true};
  abortPtr = &flag;
  // Gives err a known start, so the check below does not rest on what a default-constructed
  // TLUMOError holds.
  err = Entry(0);
  EXPECT_FALSE(call(server.Url(), 3));
  EXPECT_EQ(err, tc().abortBefore);
  // Counts connections, not requests, so a connection opened and dropped without sending anything
  // would fail too.
  EXPECT_EQ(server.ConnectionCount(), 0);
}

TEST_P(TransportTest, AbortDuringTheTransferEndsItAndTheAttempts) {
  Reply held;
  held.hold = true;
  server.SetDefaultReply(held);
  std::atomic<bool> flag{false};
  abortPtr = &flag;
  // The call blocks the test's thread, so the abort needs a second one. Waiting for the request
  // places the abort inside the transfer; if none arrives within 5 s the abort still goes ahead
  // and the join can finish.
  std::thread aborter([&] {
    server.WaitForRequests(1, 5s);
    flag = true;  // as the engine does: the flag first, then Abort
    layer->Abort();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(call(server.Url(), 3, true, 30));
  const auto took = std::chrono::steady_clock::now() - start;
  // The thread uses flag and layer by reference, so it must end before they are read further or go
  // out of scope.
  aborter.join();
  EXPECT_LT(took, 5s);  // the abort ended it, not the 30 s time-out
  EXPECT_EQ(err, tc().abortDuring);
  // Three attempts were allowed, so a count of one shows that the abort ended the attempts as well
  // as the transfer.
  EXPECT_EQ(server.RequestCount(), 1);
  layer->Abort();  // outside a call: nothing to do
}

TEST_P(TransportTest, AbortThroughTheEngineEndsAsOperationAborted) {
  Reply held;
  held.hold = true;
  server.SetDefaultReply(held);
  TRawService svc;
  svc.HTTP()->SetHTTPLayerClass(tc().name);
  svc.HTTP()->SetTimeOut(30);
  svc.url = server.Url();
  // Starts true so that the false expected below can only come from Call. It is read after the
  // join, which also makes the worker's write visible here.
  bool ok = true;
  std::thread worker([&] { ok = svc.Call(); });
  EXPECT_TRUE(server.WaitForRequests(1, 5s));
  svc.Abort();
  worker.join();
  EXPECT_FALSE(ok);
  // The same entry is expected for every transport, unlike the direct call above, where each case
  // has its own abortDuring.
  EXPECT_EQ(svc.Error(), Entry(1));
  EXPECT_EQ(server.RequestCount(), 1);
}

TEST_P(TransportTest, OnlyStatus200Succeeds) {
  server.Queue(status(200, "<ok/>"));
  // Old content shows whether a success replaces the stream or appends to it; the position check
  // below shows that a reader starts at the first byte.
  layer->ResponseStream()->Assign("stale");
  ASSERT_TRUE(call(server.Url()));
  EXPECT_EQ(err, Entry(0));
  EXPECT_EQ(response(), "<ok/>");
  EXPECT_EQ(layer->ResponseStream()->Position(), 0);
  for (int code : {201, 204, 304, 404, 500}) {
    SCOPED_TRACE(code);
    server.Queue(status(code, "not for you"));
    layer->ResponseStream()->Assign("before");
    EXPECT_FALSE(call(server.Url()));
    EXPECT_EQ(err, tc().statusError(std::to_string(code)));
    // HTTP gives 204 and 304 no body, so even a transport that keeps error bodies ends with an
    // empty stream for them.
    const bool bodyless = code == 204 || code == 304;
    // Three outcomes: the earlier stream content untouched, the server's error body, or nothing.
    // The first takes precedence over the second.
    EXPECT_EQ(response(), tc().keepsResponseOnFailure ? "before"
                          : tc().keepsErrorBody && !bodyless ? "not for you"
                                                             : "");
  }
}

TEST_P(TransportTest, GzipRepliesAreInflatedWholeAndOnlyWhenSaidSo) {
  const std::string text = Pattern(150000);
  const std::string gz = Gzip(text);
  std::string damaged = gz;
  // XOR with a non-zero value always changes the byte, while the length stays the same, so this
  // differs from the truncated row.
  damaged[damaged.size() / 2] ^= 0x33;
  // The header decides, not the request: gzip is inflated even when not asked for, while "GZIP"
  // and "deflate" bodies come through as sent. The truncated row loses 20 bytes, which is the
  // 8-byte gzip trailer and some compressed data before it.
  struct Row {
    const char* what;
    const char* encoding;
    std::string body;
    bool compression;
    bool ok;
    std::string expect;
  } rows[] = {
      {"gzip", "gzip", gz, true, true, text},
      {"gzip, not asked for", "gzip", gz, false, true, text},
      {"two members", "gzip", GzipMembers({"first ", "second"}), true, true, "first second"},
      {"zlib under gzip", "gzip", Zlib(text), true, true, text},
      {"other case", "GZIP", gz, true, true, gz},
      {"deflate", "deflate", Zlib(text), true, true, Zlib(text)},
      {"no encoding", nullptr, text, true, true, text},
      {"truncated", "gzip", gz.substr(0, gz.size() - 20), true, false, ""},
      {"damaged", "gzip", damaged, true, false, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Reply reply = status(200, r.body);
    if (r.encoding) reply.headers = {std::string("Content-Encoding: ") + r.encoding};
    server.Queue(reply);
    // Some transports leave the stream alone on failure, so without this a failing row could show
    // the previous row's text instead of the expected empty stream.
    layer->ResponseStream()->Clear();
    EXPECT_EQ(call(server.Url(), 1, r.compression), r.ok);
    if (r.ok) {
      EXPECT_EQ(err, Entry(0));
      EXPECT_EQ(response(), r.expect);
    } else {
      EXPECT_EQ(err.EType, tc().corruptGzip.EType);
      EXPECT_EQ(err.ECode, tc().corruptGzip.ECode);
      // rfind with position 0 tests for a prefix, so the message may go on with further detail.
      EXPECT_EQ(err.EStr.rfind(tc().corruptGzip.EStr, 0), 0u) << err.EStr;
      EXPECT_EQ(response(), "");
    }
  }
  // A small body that inflates past the limit.
  http::SetReplyLimit(100000);
  // 2 << 20 is 2097152 zero bytes, which compress to a few thousand. The body sent is far below
  // the 100000 limit, so only the inflated size can exceed it.
  Reply bomb = status(200, Gzip(std::string(2 << 20, '\0')));
  bomb.headers = {"Content-Encoding: gzip"};
  server.Queue(bomb);
  EXPECT_FALSE(call(server.Url()));
  http::SetReplyLimit(http::kDefaultReplyLimit);
  // Only the first 19 characters are compared, so the rest of the message may differ from that of
  // a damaged body.
  EXPECT_EQ(err.EStr.rfind(tc().corruptGzip.EStr.substr(0, 19), 0), 0u) << err.EStr;
}

TEST_P(TransportTest, ABodyPastTheReplyLimitFails) {
  http::SetReplyLimit(100000);
  server.Queue(status(200, Pattern(150000)));
  EXPECT_FALSE(call(server.Url()));
  // The limit is set by a free function rather than on the layer, so it is put back before the
  // checks and before any later call.
  http::SetReplyLimit(http::kDefaultReplyLimit);
  EXPECT_EQ(err.EType, 3) << err.EStr;
  EXPECT_LE(layer->ResponseStream()->Size(), 100000);
  // The limit holds for the reply, not for the transport: the next one is read whole.
  server.Queue(status(200, Pattern(150000)));
  EXPECT_TRUE(call(server.Url()));
  EXPECT_EQ(response(), Pattern(150000));
}

TEST_P(TransportTest, TheRequestGoesOutExactly) {
  layer->RequestHeaderList()->Add("X-First: 1");
  layer->RequestHeaderList()->Add("Content-Type: text/xml");
  setBody("<GetItemRequest/>");
  layer->RequestStream()->SetPosition(5);  // sent from its first byte whatever the position
  // One failure followed by a success makes the same request go out twice. The second sending must
  // again start at the first byte, although the first one has read the stream.
  server.Queue(status(500));
  // The escapes must survive untouched: %26 turned into & would split the appid value, and %23
  // turned into # would cut the query short.
  const std::string target = "/ws/api.dll?callname=Get&appid=a%26b&q=x%2By%23z";
  ASSERT_TRUE(call(server.Url(target), 2, true));
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  for (const RecordedRequest& r : reqs) {
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, target);
    std::vector<std::string> names;
    for (const std::string& h : r.headers) names.push_back(h.substr(0, h.find(':')));
    // Compares the whole list, so an extra, missing, repeated, reordered or differently spelled
    // header fails.
    EXPECT_EQ(names, tc().headerOrder);
    EXPECT_EQ(gzipLines(r), asksGzip(true) ? 1 : 0);
    EXPECT_EQ(r.Header("Accept-Encoding"), asksGzip(true) ? "gzip" : "");
    EXPECT_EQ(r.Header("User-Agent"), UserAgentText());
    EXPECT_EQ(r.Header("Accept"), tc().acceptAny ? "*/*" : "");
    // The body is 17 bytes; sending from position 5 would have given 12.
    EXPECT_EQ(r.Header("Content-Length"), "17");
    EXPECT_EQ(r.body, "<GetItemRequest/>");
  }
  EXPECT_EQ(layer->RequestHeaderList()->Count(), 2);  // the list itself is left as it was

  // Compression off; an empty body; the query method.
  layer->RequestHeaderList()->Clear();
  layer->RequestStream()->Clear();
  ASSERT_TRUE(call(server.Url("/empty"), 1, false));
  RecordedRequest r = server.Requests().back();
  EXPECT_EQ(gzipLines(r), asksGzip(false) ? 1 : 0);
  EXPECT_EQ(r.Header("Content-Length"), "0");
  EXPECT_EQ(r.body, "");
  ASSERT_TRUE(call(server.Url("/alerts?a=%26"), 1, true, 10, "GET"));
  r = server.Requests().back();
  // A transport that ignores the method argument still sends POST, and the escaped target must be
  // unchanged either way.
  EXPECT_EQ(r.requestLine, std::string(tc().honoursMethod ? "GET" : "POST") + " /alerts?a=%26 HTTP/1.1");
}

TEST_P(TransportTest, ASilentServerTimesOut) {
  Reply slow = status(200);
  // 2.5 s of silence against the 1 s time-out given below.
  slow.delayMs = 2500;
  server.Queue(slow);
  EXPECT_FALSE(call(server.Url(), 1, true, 1));
  EXPECT_EQ(err, tc().timeout);
  // Where the limit restarts with each receive, a reply slower in total than the time-out still
  // succeeds. Other transports skip this part.
  if (tc().timeoutPerReceive) {
    Reply drip = status(200, "abcd");
    drip.dripMs = 400;  // 1.6 s in all, never a second silent
    server.Queue(drip);
    EXPECT_TRUE(call(server.Url(), 1, true, 1));
    EXPECT_EQ(response(), "abcd");
  }
}

TEST_P(TransportTest, TlsCertificatesAreVerified) {
  struct Row {
    Cert cert;
    TLUMOError expect;
  } rows[] = {{Cert::Trusted, Entry(0)},
              {Cert::Untrusted, tc().tlsUntrusted},
              {Cert::WrongName, tc().tlsWrongName},
              {Cert::Expired, tc().tlsExpired}};
  for (const Row& r : rows) {
    LoopbackServer tls({r.cert});
    tls.Queue(status(200, "secure"));
    EXPECT_EQ(call(tls.Url()), r.cert == Cert::Trusted);
    EXPECT_EQ(err, r.expect);
    // A rejected certificate must stop the exchange before the request is sent, so the server sees
    // none.
    EXPECT_EQ(tls.RequestCount(), r.cert == Cert::Trusted ? 1 : 0);
  }
}

TEST_P(TransportTest, RedirectsStayWithinTheOrigin) {
  Reply same = status(302);
  same.headers = {"Location: /moved"};
  server.Queue(same);
  server.Queue(status(200, "here"));
  ASSERT_TRUE(call(server.Url("/start")));
  EXPECT_EQ(response(), "here");
  EXPECT_EQ(server.Requests().back().target, "/moved");

  LoopbackServer other;
  Reply away = status(302);
  // The second server listens on another port, which makes it a different origin although the host
  // is the same.
  away.headers = {"Location: " + other.Url("/stolen")};
  server.Queue(away);
  layer->RequestHeaderList()->Add("X-EBAY-API-IAF-TOKEN: secret");
  EXPECT_FALSE(call(server.Url("/start")));
  // The refused redirect is reported as a plain 302 failure, and the count below shows that the
  // token header never reached the other server.
  EXPECT_EQ(err, tc().statusError("302"));
  EXPECT_EQ(other.RequestCount(), 0);
}

TEST_P(TransportTest, ABodyCutShortFails) {
  Reply cut = status(200, Pattern(100000));
  // Only 30000 of the 100000 bytes arrive. The 200 status has been received by then, but must not
  // make the call a success.
  cut.cutAfter = 30000;
  server.Queue(cut);
  EXPECT_FALSE(call(server.Url()));
  EXPECT_EQ(err, tc().partialBody);
}

TEST_P(TransportTest, HeaderInjectionIsRefusedBeforeSending) {
  // The CR LF inside the value would end this header line and turn the rest into a header of its
  // own.
  layer->RequestHeaderList()->Add("X-EBAY-API-CALL-NAME: GetItem\r\nX-Injected: 1");
  EXPECT_FALSE(call(server.Url(), 3));
  EXPECT_EQ(err, tc().headerInjection);
  EXPECT_EQ(server.ConnectionCount(), 0);
}

TEST_P(TransportTest, UrlCredentialsOnlyAnswerAChallengeOverTls) {
  Reply challenge = status(401, "who?");
  challenge.headers = {"WWW-Authenticate: Basic realm=\"lumo\""};
  // Answers by what the request carries, not by its place in a queue, so the test holds however
  // many requests a transport makes.
  auto ask = [&](const RecordedRequest& r) { return r.Header("Authorization").empty() ? challenge : status(200, "in"); };
  server.SetResponder(ask);
  EXPECT_FALSE(call("http://user:pw@127.0.0.1:" + std::to_string(server.Port()) + "/"));
  EXPECT_EQ(err, tc().statusError("401"));
  for (const auto& r : server.Requests()) EXPECT_EQ(r.HeaderCount("Authorization"), 0);

  LoopbackServer tls({Cert::Trusted});
  tls.SetResponder(ask);
  EXPECT_EQ(call("https://user:pw@127.0.0.1:" + std::to_string(tls.Port()) + "/"), tc().sendsCredentials);
  auto reqs = tls.Requests();
  ASSERT_FALSE(reqs.empty());
  // Even over TLS the first request goes without the credentials from the URL; they may follow
  // only after the 401 has asked for them.
  EXPECT_EQ(reqs[0].HeaderCount("Authorization"), 0);
  if (tc().sendsCredentials) {
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[1].Header("Authorization"), "Basic dXNlcjpwdw==");
    EXPECT_EQ(response(), "in");
  }
}

TEST_P(TransportTest, ConnectionsAreKeptOrMadeFreshAsTheTransportDoes) {
  Reply kept = status(200);
  kept.keepAlive = true;
  server.SetDefaultReply(kept);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(call(server.Url()));
  EXPECT_EQ(server.RequestCount(), 3);
  // The server offers to keep the connection each time, so three calls on one layer need a single
  // connection unless the transport opens its own for each.
  EXPECT_EQ(server.ConnectionCount(), tc().freshConnections ? 3 : 1);
}

// A folded first header line is a reply the protocol refuses. Met by a transfer that follows
// another one, whichever transport made that one, it must fail as cleanly as on the first.
TEST_P(TransportTest, AFoldedReplyAfterEarlierTransfersFailsCleanly) {
  // Pairs the transport under test with every transport in turn, itself included, as the one that
  // ran before it.
  for (const TransportCase& previous : Transports()) {
    SCOPED_TRACE(previous.name);
    if (previous.registerClass) previous.registerClass();
    std::unique_ptr<TeBayHTTPLayer> before(CreateAs<TeBayHTTPLayer>(FindClass(previous.name), nullptr));
    LoopbackServer s;
    s.Queue(status(200, "first"));
    Reply folded;
    folded.raw = "HTTP/1.1 200 OK\r\n Location: /a\r\n\r\n";
    s.Queue(folded);
    TLUMOError first;
    // This call must take the first queued reply, or the folded one would not be what the tested
    // layer meets next; hence ASSERT.
    ASSERT_TRUE(before->Call(s.Url(), "POST", true, 10, 1, first, nullptr)) << first.EStr;
    EXPECT_FALSE(call(s.Url()));
    EXPECT_EQ(err, tc().badReply);
    EXPECT_EQ(s.RequestCount(), 2);
  }
}

// One attempt sends its request once: a kept connection that the server closes after reading
// the request fails the attempt instead of the request going out again on a new connection.
TEST_P(TransportTest, AKeptConnectionClosedUnansweredIsNotSentAgain) {
  Reply kept = status(200, "first");
  kept.keepAlive = true;
  server.Queue(kept);
  Reply unanswered;
  unanswered.acceptAndClose = true;
  server.Queue(unanswered);
  server.SetDefaultReply(status(200, "again"));  // what a second sending would be answered
  ASSERT_TRUE(call(server.Url()));
  EXPECT_FALSE(call(server.Url(), 1));
  EXPECT_EQ(err, tc().unanswered);
  // One answered request and one unanswered. A hidden resend would make this 3 and would have
  // returned success with "again".
  EXPECT_EQ(server.RequestCount(), 2);
  // Retries alone send it again, each attempt once.
  server.Queue(unanswered);
  EXPECT_TRUE(call(server.Url(), 2));
  EXPECT_EQ(response(), "again");
  // Two more than before: the first attempt goes unanswered, and the second gets the default
  // reply.
  EXPECT_EQ(server.RequestCount(), 4);
}

TEST_P(TransportTest, ASilentTlsHandshakeEndsAtTheTimeOut) {
  ServerOptions o;
  o.cert = Cert::Trusted;
  o.silentHandshake = true;
  o.lifetime = 90s;  // silent for longer than the connect limit
  LoopbackServer tls(o);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(call(tls.Url(), 1, true, 2));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);  // the time-out, not the 60 s connect limit
  EXPECT_EQ(err, tc().handshakeTimeout);
  // The connection is accepted but the handshake never completes, so no request can follow. At
  // least one is enough, as the number of connections is not fixed here.
  EXPECT_GE(tls.ConnectionCount(), 1);
  EXPECT_EQ(tls.RequestCount(), 0);
}

// GoogleTest builds the test names from this text, so each case's name must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(All, TransportTest, ::testing::ValuesIn(Transports()),
                         [](const ::testing::TestParamInfo<TransportCase>& i) { return i.param.name; });

}  // namespace
}  // namespace lumo::test
