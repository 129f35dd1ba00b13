// What the default transport alone does: its connection limit and its URL split.
#include <gtest/gtest.h>

#include "core/engine/eBayWinInetHTTPLayer.h"
#include "platform/http/HttpEngine.h"
#include "tests/http/transports.h"
#include "tests/support/LoopbackServer.h"

namespace lumo::test {
namespace {

TEST(WinInetLayer, SetsTheProcessWideConnectionLimitWhenMade) {
  // Starting from 32 ties the 1024 read below to the constructor, whatever limit an earlier test
  // left in the process.
  http::SetMaxConnsPerServer(32);
  TeBayWinInetHTTPLayer layer(nullptr);
  EXPECT_EQ(http::MaxConnsPerServer(), 1024u);
}

TEST(WinInetLayer, AUrlItCannotSplitFailsBeforeAnyConnection) {
  ClearProxyEnvironment();
  LoopbackServer server;
  const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
  // Each long path or query row comes to 2048 characters, its leading slash or question mark plus
  // 2047, and fails. The call at the end sends a slash plus 2046, 2047 in all, and passes.
  struct Row {
    std::string url;
    std::string code;
  } rows[] = {
      {"http://" + std::string(256, 'h') + "/", "0x2EE5"},
      {base + "/" + std::string(2047, 'p'), "0x2EE5"},
      {base + "/?" + std::string(2047, 'q'), "0x2EE5"},
      {"ftp://127.0.0.1:" + std::to_string(server.Port()) + "/", "0x2EE6"},
      {"file:///etc/passwd", "0x2EE6"},
  };
  TeBayWinInetHTTPLayer layer(nullptr);
  for (const Row& r : rows) {
    TLUMOError err;
    EXPECT_FALSE(layer.Call(r.url, "POST", true, 5, 2, err, nullptr));
    EXPECT_EQ(err, Entry(6, "InternetCrackUrl", r.code));
  }
  // Counting connections rather than requests also catches a connection opened and dropped without
  // a request.
  EXPECT_EQ(server.ConnectionCount(), 0);
  // One character less fits.
  TLUMOError err;
  EXPECT_TRUE(layer.Call(base + "/" + std::string(2046, 'p'), "POST", true, 5, 1, err, nullptr));
}

}  // namespace
}  // namespace lumo::test
