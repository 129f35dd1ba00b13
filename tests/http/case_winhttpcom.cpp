// The WinHTTP request-object transport: gzip always asked for, a fresh connection for each
// attempt, no URL credentials; an abort leaves the error record as it was, a failed attempt
// the response buffer; a failure is its text and the error number in decimal.
#include <gtest/gtest.h>

#include "core/engine/eBayWinHttpComHTTPLayer.h"
#include "tests/http/transports.h"
#include "tests/support/LoopbackServer.h"

namespace lumo::test {

TransportCase WinHttpComCase() {
  TransportCase c;
  c.name = "TeBayWinHttpComHTTPLayer";
  c.gzip = GzipAsk::Always;
  c.acceptAny = true;
  c.sendsCredentials = false;
  c.freshConnections = true;
  c.headerOrder = {"Host", "User-Agent", "Accept", "Accept-Encoding", "X-First", "Content-Type", "Content-Length"};
  c.keepsResponseOnFailure = true;
  c.statusError = [](const std::string& status) { return Entry(7, "HTTP Response Code", status); };
  c.abortBefore = Entry(0);  // as the test left it
  c.abortDuring = Entry(0);
  c.refused = Entry(6, "Can not connect. : 12029");
  c.timeout = Entry(6, "Time out. : 12002");
  c.partialBody = Entry(6, "Connection error. : 12030");
  c.corruptGzip = Entry(6, "Reply body is");
  c.headerInjection = Entry(6, "The parameter is incorrect. : 87");
  c.unanswered = Entry(6, "Connection error. : 12030");
  c.badReply = Entry(6, "Invalid Server Response. : 12152");
  c.handshakeTimeout = Entry(6, "Time out. : 12002");
  c.tlsUntrusted = Entry(6, "Secure Invalid CA. : 12045");
  c.tlsWrongName = Entry(6, "Secure Cert CN Invalid. : 12038");
  c.tlsExpired = Entry(6, "Secure Cert Date Invalid. : 12037");
  return c;
}

// What only this transport does.
namespace {

TEST(WinHttpComTransport, HeaderValuesAreCutAndLinesWithoutASeparatorRefused) {
  ClearProxyEnvironment();
  LoopbackServer server;
  TeBayWinHttpComHTTPLayer layer(nullptr);
  const std::string longValue(10000, 'v');
  layer.RequestHeaderList()->Add("X-Long: " + longValue);
  layer.RequestHeaderList()->Add("X-Fits: " + longValue.substr(0, 9999));
  layer.RequestHeaderList()->Add("X-Euro: " + std::string(9998, 'e') + "\xE2\x82\xAC" "tail");  // cut after the euro
  TLUMOError err;
  ASSERT_TRUE(layer.Call(server.Url(), "POST", false, 5, 1, err, nullptr));
  const RecordedRequest r = server.Requests().at(0);
  EXPECT_EQ(r.Header("X-Long"), longValue.substr(0, TeBayWinHttpComHTTPLayer::kMaxHeaderValue));
  EXPECT_EQ(r.Header("X-Fits").size(), 9999u);
  EXPECT_EQ(r.Header("X-Euro"), std::string(9998, 'e') + "\xE2\x82\xAC");

  layer.RequestHeaderList()->Clear();
  layer.RequestHeaderList()->Add("X-No-Blank:value");
  EXPECT_FALSE(layer.Call(server.Url(), "POST", false, 5, 1, err, nullptr));
  EXPECT_EQ(err, Entry(6, "The parameter is incorrect. : 87"));
  EXPECT_EQ(server.RequestCount(), 1);
}

}  // namespace
}  // namespace lumo::test