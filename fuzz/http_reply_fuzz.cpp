// Feeds arbitrary bytes to the transports as a server's raw HTTP reply. A server on 127.0.0.1,
// in this process, reads each request and answers it with the input after its first byte, then
// closes the connection, so a complete reply never waits for a time-out. The first byte chooses
// the transport (bits 0-1), whether compression is asked for (bit 2) and whether the call is
// made twice (bit 3), so that what a transport keeps from one transfer meets the next reply.
// Whatever comes back, a call answers true with the error record clear or false with it set; a
// crash, a sanitizer report, an exception or an answer that disagrees with the record is a
// finding.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "core/engine/eBayHTTPLayer.h"
#include "core/engine/eBayUrlMonHTTPLayer.h"
#include "core/engine/eBayWinHttpComHTTPLayer.h"
#include "core/engine/eBayWinHttpHTTPLayer.h"
#include "core/engine/eBayWinInetHTTPLayer.h"
#include "platform/http/HttpEngine.h"

namespace {

using namespace lumo;

// Answers every connection with the current reply: reads the request head and its
// Content-Length body, writes the reply, closes. One connection at a time.
class RawServer {
public:
  RawServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
        ::listen(listener_, 64) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      std::abort();
    port_ = ntohs(a.sin_port);
    std::thread([this] { serve(); }).detach();  // lives as long as the process
  }
  std::uint16_t port() const noexcept { return port_; }
  void setReply(std::string_view r) {
    std::lock_guard<std::mutex> l(m_);
    reply_.assign(r);
  }

private:
  void serve() {
    for (;;) {
      const int c = ::accept(listener_, nullptr, nullptr);
      if (c < 0) continue;
      if (readRequest(c)) {
        std::string r;
        {
          std::lock_guard<std::mutex> l(m_);
          r = reply_;
        }
        for (std::size_t at = 0; at < r.size();) {
          const ssize_t n = ::send(c, r.data() + at, r.size() - at, MSG_NOSIGNAL);
          if (n <= 0) break;
          at += static_cast<std::size_t>(n);
        }
      }
      ::shutdown(c, SHUT_WR);
      ::close(c);
    }
  }
  // The head up to its blank line, then as many body bytes as its Content-Length says; false
  // when the client goes quiet for a second or closes first.
  static bool readRequest(int c) {
    std::string in;
    std::size_t need = std::string::npos;
    char buf[4096];
    while (need == std::string::npos || in.size() < need) {
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) return false;
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) return false;
      in.append(buf, static_cast<std::size_t>(n));
      if (need != std::string::npos) continue;
      const std::size_t end = in.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      need = end + 4 + contentLength(std::string_view(in).substr(0, end));
    }
    return true;
  }
  static std::size_t contentLength(std::string_view head) {
    constexpr std::string_view kName = "\r\ncontent-length:";
    for (std::size_t i = 0; i + kName.size() <= head.size(); ++i) {
      bool match = true;
      for (std::size_t k = 0; k < kName.size() && match; ++k) {
        char ch = head[i + k];
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        match = ch == kName[k];
      }
      if (!match) continue;
      std::size_t n = 0;
      for (std::size_t k = i + kName.size(); k < head.size() && (head[k] == ' ' || (head[k] >= '0' && head[k] <= '9'));
           ++k)
        if (head[k] != ' ') n = n * 10 + static_cast<std::size_t>(head[k] - '0');
      return n;
    }
    return 0;
  }

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::mutex m_;
  std::string reply_;
};

struct Setup {
  Setup() {
    // Loopback only: no proxy in between.
    for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                          "no_proxy", "NO_PROXY"})
      ::unsetenv(v);
    // A body that inflates without end is refused at this size, not after a gigabyte.
    http::SetReplyLimit(std::uint64_t{16} << 20);
    server = std::make_unique<RawServer>();
    url = "http://127.0.0.1:" + std::to_string(server->port()) + "/call";
    layers[0] = std::make_unique<TeBayWinInetHTTPLayer>(nullptr);
    layers[1] = std::make_unique<TeBayWinHttpHTTPLayer>(nullptr);
    layers[2] = std::make_unique<TeBayWinHttpComHTTPLayer>(nullptr);
    layers[3] = std::make_unique<TeBayUrlMonHTTPLayer>(nullptr);
  }
  std::unique_ptr<RawServer> server;
  std::string url;
  std::unique_ptr<TeBayHTTPLayer> layers[4];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumo;
  if (size == 0) return 0;
  static Setup* setup = new Setup();  // one server and one object per transport, kept as an application keeps them
  const std::uint8_t selector = data[0];
  TeBayHTTPLayer& layer = *setup->layers[selector & 3];
  const bool compression = (selector & 4) != 0;
  const int calls = (selector & 8) ? 2 : 1;
  setup->server->setReply(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  for (int i = 0; i < calls; ++i) {
    layer.RequestStream()->Assign(std::string_view("<ping/>"));
    layer.RequestHeaderList()->Clear();
    layer.RequestHeaderList()->Add("Content-Type: text/xml");
    TLUMOError err;
    // One attempt of at most a second: the server closes after its reply, so only a client
    // that waits for more than a reply says would wait that long.
    if (layer.Call(setup->url, "POST", compression, 1, 1, err, nullptr) != (err.EType == 0)) std::abort();
  }
  return 0;
}
