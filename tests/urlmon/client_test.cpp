// The URL-moniker client against the loopback server: methods and bodies, headers, busy and
// invalid starts, repeats, redirects, time limits, aborts, asynchronous runs and connectivity.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "core/engine/uLUMOUrlMoniker.h"
#include "platform/http/Connectivity.h"
#include "platform/http/Cookies.h"
#include "platform/http/HttpEngine.h"
#include "tests/support/LoopbackServer.h"

namespace lumo::test {
namespace {

using namespace std::chrono_literals;
using M = TLUMOUrlMonikerMethod;

// What OnComplete reported, for waiting on an asynchronous request.
struct Completion {
  // Guards both vectors, since the handler runs on a client's thread while the test waits on its
  // own. Tests read the vectors without it, so they do that only once no further completion can be
  // on its way.
  std::mutex m;
  std::condition_variable cv;
  std::vector<HRESULT> results;
  std::vector<std::thread::id> threads;

  // The closure keeps a pointer to this object, so the Completion has to outlive every client it
  // is installed in. Notifying under the lock keeps a waiter from returning before notify_all is
  // done.
  TLUMOUrlMoniker_Event1 handler() {
    return [this](TLUMOUrlMoniker*, HRESULT r) {
      std::lock_guard g(m);
      results.push_back(r);
      threads.push_back(std::this_thread::get_id());
      cv.notify_all();
    };
  }
  // Counts all results since the last clear, not new ones: wait(3) passes at once if three are
  // already there. Returns false when the time runs out first.
  bool wait(std::size_t n, std::chrono::milliseconds t = 5000ms) {
    std::unique_lock g(m);
    return cv.wait_for(g, t, [&] { return results.size() >= n; });
  }
};

// A reply with the fields `set` gives it.
template <class F>
Reply reply(F&& set) {
  Reply r;
  set(r);
  return r;
}

class UrlMonikerClient : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    ClearProxyEnvironment();
    http::SetCAFile(TestCAFile());
  }
  void SetUp() override { client.SetOnComplete(done.handler()); }

  // The order of these members matters: they are destroyed in reverse, so the client goes first,
  // while the Completion its handler points to and the server it talks to still exist.
  LoopbackServer server;
  Completion done;
  TLUMOUrlMoniker client{nullptr};
};

TEST_F(UrlMonikerClient, SendsTheMethodTheWholeBodyAndTheHeaders) {
  std::string body(100000, '\0');
  // As 7 and 256 share no factor, the pattern runs through all 256 byte values, NUL, CR and LF
  // among them; i = 37 gives 259, stored as 3. A body cut at a NUL or treated as text would not
  // compare equal.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
  TMemoryStream source;
  source.WriteBuffer(body);
  // Set once for all four rows and not rewound after the write. POST and PUT must both send it
  // whole, so the first send may not use it up, and GET and HEAD must leave it out.
  client.setBodyStream(source);
  client.RequestHeaders().Add("X-One: 1");
  client.SetCookie("session=abc");
  client.SetUserAgent("Agent/1");
  server.SetDefaultReply(reply([&](Reply& r) { r.headers = {"X-Reply: yes"}; r.body = "reply"; }));

  struct Row {
    M method;
    const char* verb;
    bool withBody;
  } rows[] = {{M::Post, "POST", true}, {M::Put, "PUT", true}, {M::Get, "GET", false}, {M::Head, "HEAD", false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.verb);
    client.SetMethod(r.method);
    // The escapes have to reach the server as written: decoded, %26 would become a separator and
    // %2B a plus sign, changing the query's meaning.
    client.SetURL(server.Url("/p?q=%26a%2B"));
    EXPECT_EQ(client.StartSync(), 0);
    EXPECT_EQ(client.HTTPStatus(), 200u);
    // The server has the same reply for every verb, but a reply to HEAD carries no body, so the
    // client's text must be empty and not left over from the GET before it.
    EXPECT_EQ(client.Body(), r.method == M::Head ? "" : "reply");
    ASSERT_GE(client.ResponseHeaders().Count(), 2);
    EXPECT_EQ(client.ResponseHeaders().Strings(0), "HTTP/1.1 200 OK");
    EXPECT_NE(client.ResponseHeaders().IndexOf("X-Reply: yes"), -1);
    EXPECT_FALSE(client.Busy());
    EXPECT_EQ(client.RefCount(), 0);

    const RecordedRequest got = server.Requests().back();
    EXPECT_EQ(got.method, r.verb);
    EXPECT_EQ(got.target, "/p?q=%26a%2B");
    EXPECT_EQ(got.body, r.withBody ? body : "");
    EXPECT_EQ(got.Header("X-One"), "1");
    EXPECT_EQ(got.Header("Cookie"), "session=abc");
    EXPECT_EQ(got.Header("User-Agent"), "Agent/1");
    // Without this header the server is not invited to compress, so the body arrives as the bytes
    // that are compared above.
    EXPECT_EQ(got.HeaderCount("Accept-Encoding"), 0);
  }
  EXPECT_EQ(done.results, std::vector<HRESULT>(4, 0));  // once per request
}

TEST_F(UrlMonikerClient, BodyTextGoesOutAsItsBytes) {
  client.SetMethod(M::Post);
  // The accented letter is two bytes in UTF-8 and must stay two in both directions; a conversion
  // to a single-byte code page would send one.
  client.SetBody("caf\xC3\xA9 <x/>");
  server.SetDefaultReply(reply([&](Reply& r) { r.body = "r\xC3\xA9ponse"; }));
  client.SetURL(server.Url());
  ASSERT_EQ(client.StartSync(), 0);
  EXPECT_EQ(server.Requests().back().body, "caf\xC3\xA9 <x/>");
  EXPECT_EQ(client.Body(), "r\xC3\xA9ponse");
  // An empty text replaces the earlier body, and the POST still states a length of 0 instead of
  // leaving the header out.
  client.SetBody("");
  ASSERT_EQ(client.StartSync(), 0);
  EXPECT_EQ(server.Requests().back().body, "");
  EXPECT_EQ(server.Requests().back().Header("Content-Length"), "0");
}

TEST_F(UrlMonikerClient, RejectedAddressLeavesTheClientIdleAndReady) {
  // A successful request comes first so that there is a 200 to lose: each rejected start below
  // must set the status back to 0 rather than show the old one.
  client.SetURL(server.Url());
  ASSERT_EQ(client.StartSync(), 0);
  ASSERT_EQ(client.HTTPStatus(), 200u);
  // In turn: a space in the host, a scheme other than HTTP, nothing at all, and text without a
  // scheme.
  for (const char* bad : {"http://exa mple/", "ftp://127.0.0.1/", "", "no-scheme"}) {
    client.SetURL(bad);
    EXPECT_EQ(client.StartSync(), S_FALSE) << bad;
    EXPECT_EQ(client.LastError(), S_FALSE);
    EXPECT_EQ(client.HTTPStatus(), 0u);
    EXPECT_FALSE(client.Busy());
  }
  EXPECT_EQ(done.results.size(), 1u);  // no OnComplete for a start that never bound
  client.SetURL(server.Url());
  EXPECT_EQ(client.StartSync(), 0);
  EXPECT_EQ(client.HTTPStatus(), 200u);
}

TEST_F(UrlMonikerClient, AStartWhileBusyIsRefusedAndTheRunningRequestGoesOn) {
  server.Queue(reply([&](Reply& r) { r.body = "held"; r.hold = true; }));
  client.SetURL(server.Url("/held"));
  ASSERT_EQ(client.StartASync(), 0);
  // Once the request has reached the server, and its reply is held, the client is certain to be
  // busy; checking right after StartASync would depend on timing.
  ASSERT_TRUE(server.WaitForRequests(1, 5000ms));
  EXPECT_TRUE(client.Busy());
  // A refused start returns kBusy and leaves no other trace: the single completion and the request
  // count of 1 below show that it neither raised OnComplete nor sent anything.
  EXPECT_EQ(client.StartSync(), TLUMOUrlMoniker::kBusy);
  EXPECT_EQ(client.StartASync(), TLUMOUrlMoniker::kBusy);
  server.Release();
  ASSERT_TRUE(done.wait(1));
  EXPECT_EQ(done.results, std::vector<HRESULT>{0});
  EXPECT_NE(done.threads[0], std::this_thread::get_id());  // raised on the client's own thread
  EXPECT_EQ(client.Body(), "held");
  EXPECT_EQ(server.RequestCount(), 1);
}

TEST_F(UrlMonikerClient, RepeatsFailuresUpToAutoRetryButNotAnAbort) {
  server.SetDefaultReply(reply([&](Reply& r) { r.reset = true; }));
  // The setting is the total number of attempts, not of extra ones: 0 and 1 both give one request,
  // and 3 gives three.
  for (std::uint8_t retries : {0, 1, 3}) {
    SCOPED_TRACE(retries);
    // The server counts over all passes of the loop, so each pass compares with the count it
    // started from.
    const int before = server.RequestCount();
    done.results.clear();
    client.SetAutoRetry(retries);
    client.SetURL(server.Url());
    const HRESULT r = client.StartSync();
    EXPECT_EQ(r, urlmon::INET_E_DOWNLOAD_FAILURE);
    EXPECT_EQ(server.RequestCount() - before, retries ? retries : 1);
    EXPECT_EQ(done.results, std::vector<HRESULT>{r});  // once, after the last attempt
  }

  // Failing, failing, then answered: the third attempt succeeds.
  LoopbackServer flaky;
  // AutoRetry is still 3 from the last pass of the loop, just enough for two resets and an answer.
  flaky.Queue(reply([&](Reply& r) { r.reset = true; }));
  flaky.Queue(reply([&](Reply& r) { r.reset = true; }));
  flaky.Queue(reply([&](Reply& r) { r.body = "third"; }));
  client.SetURL(flaky.Url());
  EXPECT_EQ(client.StartSync(), 0);
  EXPECT_EQ(client.Body(), "third");
  EXPECT_EQ(flaky.RequestCount(), 3);

  // An abort ends the request without another attempt.
  LoopbackServer held;
  // AutoRetry is 3 here too, so the single request counted at the end shows that the abort itself
  // stopped the repeats, not a lack of attempts.
  held.SetDefaultReply(reply([&](Reply& r) { r.hold = true; }));
  done.results.clear();
  client.SetURL(held.Url());
  ASSERT_EQ(client.StartASync(), 0);
  // Aborting only after the request has arrived makes sure that a running request is cut off, not
  // one still to be sent.
  ASSERT_TRUE(held.WaitForRequests(1, 5000ms));
  client.Abort();
  ASSERT_TRUE(done.wait(1));
  EXPECT_EQ(done.results, std::vector<HRESULT>{urlmon::E_ABORT});
  EXPECT_EQ(held.RequestCount(), 1);
}

TEST_F(UrlMonikerClient, RedirectLeavesTheNewAddress) {
  // The Location has no host, so the client must resolve it against the address it asked; URL() is
  // then the full address on the same server.
  server.Queue(reply([&](Reply& r) { r.status = 302; r.headers = {"Location: /moved?x=1"}; }));
  server.Queue(reply([&](Reply& r) { r.body = "there"; }));
  client.SetURL(server.Url("/start"));
  ASSERT_EQ(client.StartSync(), 0);
  EXPECT_EQ(client.HTTPStatus(), 200u);
  EXPECT_TRUE(client.Redirected());
  EXPECT_EQ(client.URL(), server.Url("/moved?x=1"));
  EXPECT_EQ(client.Body(), "there");
  // The next start clears it.
  ASSERT_EQ(client.StartSync(), 0);
  // URL() now holds the target, so the second start went straight to /moved and met no redirect.
  EXPECT_FALSE(client.Redirected());
}

TEST_F(UrlMonikerClient, TimeLimitsEndTheRequestAsATimeOut) {
  // Each row turns on one limit and sets the other to 0. The first server is silent for 3000 ms;
  // the second sends 1000 bytes and then stalls, which only the receive limit can catch.
  struct Row {
    const char* what;
    std::uint32_t total, receive;
    Reply reply;
  } rows[] = {
      {"overall", 1000, 0, reply([&](Reply& r) { r.body = "late"; r.delayMs = 3000; })},
      {"receive", 0, 1000, reply([&](Reply& r) { r.body = Pattern(100000); r.stallAfter = 1000; r.stallMs = 3000; })},
  };
  for (Row& r : rows) {
    SCOPED_TRACE(r.what);
    LoopbackServer slow;
    slow.SetDefaultReply(r.reply);
    client.SetTimeOut(r.total);
    client.SetReceiveTimeOut(r.receive);
    client.SetURL(slow.Url());
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(client.StartSync(), urlmon::INET_E_CONNECTION_TIMEOUT);
    // The bound lies between the limit of 1000 ms and the server's 3000 ms, so passing it shows
    // that the limit ended the request and not the server.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 2500ms);
    EXPECT_FALSE(client.Busy());
  }
  // No limit at all: a slow reply arrives.
  LoopbackServer slow;
  slow.SetDefaultReply(reply([&](Reply& r) { r.body = "late"; r.delayMs = 1200; }));
  // The client keeps its limits between requests, so both are cleared here. The delay of 1200 ms
  // is longer than the 1000 ms used above: a limit left in force would fail this request.
  client.SetTimeOut(0);
  client.SetReceiveTimeOut(0);
  client.SetURL(slow.Url());
  EXPECT_EQ(client.StartSync(), 0);
  EXPECT_EQ(client.Body(), "late");
}

TEST_F(UrlMonikerClient, ReportsProgressInOrder) {
  std::vector<std::uint32_t> statuses;
  client.SetOnRequestProgress([&](TLUMOUrlMoniker*, std::uint32_t s, std::uint32_t, std::uint32_t) {
    // Drops only direct repeats, as a status may be reported many times while data arrives. A
    // status that came back after a different one would be recorded again and break the comparison
    // below.
    if (statuses.empty() || statuses.back() != s) statuses.push_back(s);
  });
  server.SetDefaultReply(reply([&](Reply& r) { r.body = Pattern(200000); }));
  client.SetURL(server.Url());
  ASSERT_EQ(client.StartSync(), 0);
  using namespace urlmon;
  EXPECT_EQ(statuses, (std::vector<std::uint32_t>{BINDSTATUS_FINDINGRESOURCE, BINDSTATUS_CONNECTING,
                                                  BINDSTATUS_SENDINGREQUEST, BINDSTATUS_BEGINDOWNLOADDATA,
                                                  BINDSTATUS_DOWNLOADINGDATA, BINDSTATUS_ENDDOWNLOADDATA}));
  EXPECT_EQ(client.ResponseStream().Size(), 200000);
}

TEST_F(UrlMonikerClient, FailuresBeforeAnyReply) {
  client.SetURL("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/");
  EXPECT_EQ(client.StartSync(), urlmon::INET_E_CANNOT_CONNECT);
  EXPECT_EQ(client.HTTPStatus(), 0u);

  ServerOptions tls;
  // The certificate is refused during the TLS handshake, before any HTTP is sent; hence status 0
  // and no recorded request.
  tls.cert = Cert::Untrusted;
  LoopbackServer untrusted(tls);
  client.SetURL(untrusted.Url());
  client.SetShowSecurityError(1);  // a window to prompt under changes nothing: no prompt exists
  EXPECT_EQ(client.StartSync(), urlmon::INET_E_INVALID_CERTIFICATE);
  EXPECT_EQ(client.HTTPStatus(), 0u);
  EXPECT_EQ(untrusted.RequestCount(), 0);

  // The status line arrives before the cut, so the client ends with status 200 and a failure
  // result together. The status alone does not tell whether a request succeeded.
  server.Queue(reply([&](Reply& r) { r.body = Pattern(100000); r.cutAfter = 5000; }));
  client.SetURL(server.Url());
  EXPECT_EQ(client.StartSync(), urlmon::INET_E_DOWNLOAD_FAILURE);  // a cut body is no success
  EXPECT_EQ(client.HTTPStatus(), 200u);
}

TEST_F(UrlMonikerClient, DestroyedWhileRunningWaitsForItsThread) {
  server.SetDefaultReply(reply([&](Reply& r) { r.hold = true; }));
  // Made on the heap so that the test decides when it is destroyed: while its request is held, and
  // before the Completion its handler points to goes out of scope.
  auto* c = new TLUMOUrlMoniker(nullptr);
  Completion seen;
  c->SetOnComplete(seen.handler());
  c->SetURL(server.Url());
  ASSERT_EQ(c->StartASync(), 0);
  ASSERT_TRUE(server.WaitForRequests(1, 5000ms));
  delete c;  // aborts, joins; no OnComplete while being destroyed
  EXPECT_TRUE(seen.results.empty());
}

TEST_F(UrlMonikerClient, AStartFromOnCompleteRunsOnANewThread) {
  int runs = 0;
  client.SetOnComplete([&](TLUMOUrlMoniker* c, HRESULT r) {
    // Signal last: once the third completion is seen the test body (and `runs`) may be gone.
    if (++runs < 3) {
      EXPECT_EQ(c->StartASync(), 0);
    }
    done.handler()(c, r);
  });
  client.SetURL(server.Url());
  ASSERT_EQ(client.StartASync(), 0);
  ASSERT_TRUE(done.wait(3));
  EXPECT_TRUE(server.WaitForRequests(3, 5000ms));
  EXPECT_EQ(done.results, std::vector<HRESULT>(3, 0));
}

TEST(UrlMonikerConnectivity, OfflineModemAndAProbeMadeOnce) {
  // These settings belong to the process, not to a client, so the destructor puts them back
  // however the test is left; otherwise they would reach the tests that follow.
  struct Reset {
    ~Reset() {
      inet::SetConnectedStateSource(nullptr);
      inet::SetOffline(false);
      TLUMOUrlMoniker::SetProbeURL({});
    }
  } reset;
  std::uint32_t state = inet::INTERNET_CONNECTION_LAN;
  bool connected = true;
  // Reads the two locals by reference, so assigning to them below changes what the simulated
  // system reports from the next call on.
  inet::SetConnectedStateSource([&](std::uint32_t& flags) {
    flags = state;
    return connected;
  });
  EXPECT_TRUE(TLUMOUrlMoniker::IsInternetConnected());
  // Offline mode outweighs a working route: the source still reports a LAN connection here.
  inet::SetOffline(true);
  EXPECT_FALSE(TLUMOUrlMoniker::IsInternetConnected());
  EXPECT_TRUE(TLUMOUrlMoniker::ConnectInternet(0));  // going online is enough
  EXPECT_TRUE(TLUMOUrlMoniker::IsInternetConnected());

  connected = false;
  state = inet::INTERNET_CONNECTION_MODEM;
  EXPECT_FALSE(TLUMOUrlMoniker::IsInternetConnected());
  EXPECT_FALSE(TLUMOUrlMoniker::ConnectInternet(0));  // no window: no dialling

  ClearProxyEnvironment();
  LoopbackServer probe;
  TLUMOUrlMoniker::SetProbeURL(probe.Url("/probe"));
  // The source still reports no connection, so the answers of true below can only come from the
  // probe.
  state = 0;
  EXPECT_TRUE(TLUMOUrlMoniker::IsInternetConnected());
  EXPECT_TRUE(TLUMOUrlMoniker::IsInternetConnected());
  EXPECT_EQ(probe.RequestCount(), 1);  // the answer is kept for the address
  // Offline mode also outweighs the kept answer of the probe.
  inet::SetOffline(true);
  EXPECT_FALSE(TLUMOUrlMoniker::IsInternetConnected());
}

// A client's cookie joins the process's store for the URL: a later request of another client
// to that address sends it, a request to another host does not.
TEST_F(UrlMonikerClient, ACookieIsKeptForItsURLAndSentThereOnly) {
  // A cookie without a Path takes the directory of its URL, here /jar. That covers /jar/b but not
  // /elsewhere.
  const std::string here = server.Url("/jar/a");
  client.SetCookie("k18=v18");
  client.SetURL(here);
  ASSERT_EQ(client.StartSync(), 0);
  // Searches the header instead of comparing it whole, since the store is shared by the process
  // and may add cookies that other tests left for this host.
  EXPECT_NE(server.Requests().back().Header("Cookie").find("k18=v18"), std::string::npos);

  // Never given a cookie of its own, so whatever it sends comes from the store.
  TLUMOUrlMoniker later{nullptr};
  later.SetURL(server.Url("/jar/b"));
  ASSERT_EQ(later.StartSync(), 0);
  EXPECT_NE(server.Requests().back().Header("Cookie").find("k18=v18"), std::string::npos);

  // The same server and port under another host name: cookies are matched by name, not by the
  // machine behind it.
  later.SetURL("http://localhost:" + std::to_string(server.Port()) + "/jar/b");
  ASSERT_EQ(later.StartSync(), 0);
  EXPECT_EQ(server.Requests().back().Header("Cookie").find("k18="), std::string::npos);
  later.SetURL(server.Url("/elsewhere"));  // outside the cookie's path
  ASSERT_EQ(later.StartSync(), 0);
  EXPECT_EQ(server.Requests().back().Header("Cookie").find("k18="), std::string::npos);

  // An expiry in the past takes it out of the store again.
  ASSERT_TRUE(inet::InternetSetCookie(here, {}, "k18=gone; Max-Age=0"));
  later.SetURL(server.Url("/jar/b"));
  ASSERT_EQ(later.StartSync(), 0);
  EXPECT_EQ(server.Requests().back().Header("Cookie").find("k18="), std::string::npos);
  // A cookie for another site is refused, and the request is not sent.
  const int sent = server.RequestCount();
  client.SetCookie("k18=v; Domain=example.com");
  EXPECT_NE(client.StartSync(), 0);
  EXPECT_EQ(server.RequestCount(), sent);
}

// A call without a probe address answers from the route alone and fixes nothing: an address
// set later is probed, and another address is probed anew.
TEST(UrlMonikerConnectivity, AProbeAddressSetLaterTakesEffect) {
  struct Reset {
    ~Reset() {
      inet::SetConnectedStateSource(nullptr);
      TLUMOUrlMoniker::SetProbeURL({});
    }
  } reset;
  TLUMOUrlMoniker::SetProbeURL({});
  bool route = false;
  inet::SetConnectedStateSource([&](std::uint32_t& flags) {
    flags = route ? inet::INTERNET_CONNECTION_LAN : 0;
    return route;
  });
  EXPECT_FALSE(TLUMOUrlMoniker::IsInternetConnected());
  route = true;
  EXPECT_TRUE(TLUMOUrlMoniker::IsInternetConnected());
  // The answer follows the route both ways, so without a probe address no earlier answer is kept.
  route = false;
  EXPECT_FALSE(TLUMOUrlMoniker::IsInternetConnected());

  ClearProxyEnvironment();
  LoopbackServer first, second;
  // The route is still down, so a true answer must come from the probe; the second call then
  // reuses it without another request.
  TLUMOUrlMoniker::SetProbeURL(first.Url("/probe"));
  EXPECT_TRUE(TLUMOUrlMoniker::IsInternetConnected());
  EXPECT_TRUE(TLUMOUrlMoniker::IsInternetConnected());
  EXPECT_EQ(first.RequestCount(), 1);
  // A kept answer holds for its own address only: the new one gets its one request, and the first
  // is not asked again.
  TLUMOUrlMoniker::SetProbeURL(second.Url("/probe"));
  EXPECT_TRUE(TLUMOUrlMoniker::IsInternetConnected());
  EXPECT_EQ(second.RequestCount(), 1);
  EXPECT_EQ(first.RequestCount(), 1);
}

}  // namespace
}  // namespace lumo::test
