// The URL-moniker transport: entry 0 at every attempt's start, gzip never asked for, no URL
// credentials, connections kept per client, one time limit for the whole request; a status
// other than 200 is its number (the reply's body stays), no reply at all is "Invalid URL", and
// a failure after status 200 the client's result in decimal.
#include <gtest/gtest.h>

#include "core/engine/eBayUrlMonHTTPLayer.h"
#include "core/engine/eBayWinInetHTTPLayer.h"
#include "platform/http/HttpEngine.h"
#include "tests/http/transports.h"
#include "tests/support/LoopbackServer.h"

namespace lumo::test {

TransportCase UrlMonCase() {
  TransportCase c;
  c.name = "TeBayUrlMonHTTPLayer";
  c.gzip = GzipAsk::Never;
  c.acceptAny = true;
  c.sendsCredentials = false;
  c.freshConnections = false;
  c.headerOrder = {"Host", "User-Agent", "Accept", "X-First", "Content-Type", "Content-Length"};
  c.keepsErrorBody = true;
  c.timeoutPerReceive = false;
  c.statusError = [](const std::string& status) { return Entry(7, status, status); };
  c.abortBefore = Entry(0);
  c.abortDuring = Entry(0);
  c.refused = Entry(6, "Invalid URL");
  c.timeout = Entry(6, "Invalid URL");
  c.partialBody = Entry(6, "-2146697208", "-2146697208");  // INET_E_DOWNLOAD_FAILURE
  c.corruptGzip = Entry(6, "Reply body is");
  c.headerInjection = Entry(6, "Invalid URL");
  c.unanswered = Entry(6, "Invalid URL");
  c.badReply = Entry(6, "Invalid URL");
  c.handshakeTimeout = Entry(6, "Invalid URL");
  c.tlsUntrusted = Entry(6, "Invalid URL");
  c.tlsWrongName = Entry(6, "Invalid URL");
  c.tlsExpired = Entry(6, "Invalid URL");
  return c;
}

// What only this transport does.
namespace {

TEST(UrlMonTransport, ATimeOutWhileTheBodyComesIsTheClientsResult) {
  ClearProxyEnvironment();
  LoopbackServer server;
  Reply stalled;
  stalled.body = Pattern(50000);
  stalled.stallAfter = 1000;
  stalled.stallMs = 3000;
  server.Queue(stalled);
  TeBayUrlMonHTTPLayer layer(nullptr);
  TLUMOError err;
  EXPECT_FALSE(layer.Call(server.Url(), "POST", true, 1, 1, err, nullptr));
  EXPECT_EQ(err, Entry(6, "-2146697205", "-2146697205"));  // INET_E_CONNECTION_TIMEOUT
}

TEST(UrlMonTransport, TheTransportMadeLastSetsTheConnectionsPerServer) {
  {
    TeBayUrlMonHTTPLayer urlmon(nullptr);
    EXPECT_EQ(http::MaxConnsPerServer(), 32u);
    TeBayWinInetHTTPLayer wininet(nullptr);
    EXPECT_EQ(http::MaxConnsPerServer(), 1024u);
  }
  TeBayUrlMonHTTPLayer again(nullptr);
  EXPECT_EQ(http::MaxConnsPerServer(), 32u);
}

}  // namespace
}  // namespace lumo::test