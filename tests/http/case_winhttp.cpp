// The WinHTTP transport: entry 6 at every attempt's start, a fresh session and connection for
// each attempt, no Accept header and no URL credentials, the failing step's name and, from the
// send on, the error number with WinHTTP's text.
#include <gtest/gtest.h>

#include "core/engine/eBayWinHttpHTTPLayer.h"
#include "tests/http/transports.h"
#include "tests/support/LoopbackServer.h"

namespace lumo::test {

TransportCase WinHttpCase() {
  TransportCase c;
  c.name = "TeBayWinHttpHTTPLayer";
  c.gzip = GzipAsk::WhenCompression;
  c.acceptAny = false;
  c.sendsCredentials = false;
  c.freshConnections = true;
  c.headerOrder = {"Host", "User-Agent", "Accept-Encoding", "X-First", "Content-Type", "Content-Length"};
  c.statusError = [](const std::string& status) { return Entry(7, "HTTP Response Code", status); };
  c.abortBefore = Entry(6);
  c.abortDuring = Entry(6, "WinHttpReceiveResponse", "0x2EF1 : Operation cancelled.");
  c.refused = Entry(6, "WinHttpSendRequest", "0x2EFD : Can not connect.");
  c.timeout = Entry(6, "WinHttpReceiveResponse", "0x2EE2 : Time out.");
  c.partialBody = Entry(6, "WinHttpReadData", "0x2EFE : Connection error.");
  c.corruptGzip = Entry(6, "Reply body is");
  c.headerInjection = Entry(6, "WinHttpSendRequest", "0x57 : The parameter is incorrect.");
  c.unanswered = Entry(6, "WinHttpReceiveResponse", "0x2EFE : Connection error.");
  c.badReply = Entry(6, "WinHttpReceiveResponse", "0x2F78 : Invalid Server Response.");
  c.handshakeTimeout = Entry(6, "WinHttpSendRequest", "0x2EE2 : Time out.");
  c.tlsUntrusted = Entry(6, "WinHttpSendRequest", "0x2F0D : Secure Invalid CA.");
  c.tlsWrongName = Entry(6, "WinHttpSendRequest", "0x2F06 : Secure Cert CN Invalid.");
  c.tlsExpired = Entry(6, "WinHttpSendRequest", "0x2F05 : Secure Cert Date Invalid.");
  return c;
}

// What only this transport does.
namespace {

TEST(WinHttpTransport, AUrlPartOverItsRoomFailsTheSplitUnsent) {
  ClearProxyEnvironment();
  LoopbackServer server;
  const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
  TeBayWinHttpHTTPLayer layer(nullptr);
  for (const std::string& url : {"http://" + std::string(256, 'h') + "/", base + "/" + std::string(2047, 'p'),
                                 base + "/?" + std::string(2047, 'q'), std::string("ftp://127.0.0.1/")}) {
    TLUMOError err;
    EXPECT_FALSE(layer.Call(url, "POST", true, 5, 3, err, nullptr));
    EXPECT_EQ(err.EStr, "HTTP Layer Error : WinHttpCrackURL");
    EXPECT_TRUE(err.ECode == "0x2EE5" || err.ECode == "0x2EE6") << err.ECode;  // invalid URL, unknown scheme
  }
  EXPECT_EQ(server.ConnectionCount(), 0);
  // Just within the room: sent.
  TLUMOError err;
  EXPECT_TRUE(layer.Call(base + "/" + std::string(2046, 'p'), "POST", true, 5, 1, err, nullptr));
  EXPECT_EQ(server.Requests().at(0).target.size(), 2047u);
}

}  // namespace
}  // namespace lumo::test