// One findItemsByKeywords call against a small server of its own on 127.0.0.1, built from an
// installed LumoKit; it also makes a component of the second API library. Exit status 0 when
// the call succeeds and its reply reads back.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <iostream>
#include <string>
#include <thread>

#include "api1/services/eBayFinding.h"
#include "api2/eBayReturnMgt.h"

namespace {

const char kReply[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<findItemsByKeywordsResponse xmlns=\"http://www.ebay.com/marketplace/search/v1/services\">"
    "<ack>Success</ack><version>1.13.0</version>"
    "<searchResult count=\"1\"><item><itemId>110000000011</itemId><title>Brass compass</title></item>"
    "</searchResult></findItemsByKeywordsResponse>";

// Answers every request with kReply until stopped; remembers the last request's head.
class StandIn {
public:
  // The socket is bound to port 0, so the system picks a free port, and getsockname reads it back
  // into addr for Url.
  StandIn() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        listen(listener_, 4) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      throw std::runtime_error("no loopback socket");
    port_ = ntohs(addr.sin_port);
    // Started last, once port_ is set and the socket listens; a throw above leaves no thread to
    // join.
    thread_ = std::thread([this] { serve(); });
  }
  // The order matters: serve must have left accept and been joined before the descriptor is
  // closed, or it could use a number already given to something else.
  ~StandIn() {
    shutdown(listener_, SHUT_RDWR);  // wakes accept
    thread_.join();
    close(listener_);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/services/search/FindingService/v1"; }
  std::string Head() const { return head_; }

private:
  void serve() {
    for (int fd; (fd = accept(listener_, nullptr, nullptr)) >= 0; close(fd)) {
      std::string in;
      char buf[4096];
      std::size_t end, need = std::string::npos;
      // While need is npos the size test holds, so reading goes on until the head is complete; a
      // closed or failed connection also ends it.
      for (ssize_t n; in.size() < need && (n = read(fd, buf, sizeof buf)) > 0;) {
        in.append(buf, static_cast<std::size_t>(n));
        if (need == std::string::npos && (end = in.find("\r\n\r\n")) != std::string::npos) {
          const std::size_t cl = in.find("Content-Length: ");
          // The request's full size: a head ending at 200 with Content-Length 57 gives 200 + 4 +
          // 57 = 261. A missing header, or a match beyond the head, counts as no body.
          need = end + 4 + (cl < end ? std::stoul(in.substr(cl + 16)) : 0);
          head_ = in.substr(0, end);
        }
      }
      // The length leaves out the terminating zero of kReply, which the streamed text does not
      // carry either.
      const std::string out = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: " +
                              std::to_string(sizeof kReply - 1) + "\r\n\r\n" + kReply;
      if (write(fd, out.data(), out.size()) < 0) break;
    }
  }
  int listener_;
  int port_ = 0;
  std::thread thread_;
  std::string head_;
};

}  // namespace

int main() {
  // Declared before the components, so it is destroyed after them.
  StandIn server;
  lumo::TeBayFinding finding(nullptr);
  finding.Session()->setAppID("consumer-app");
  finding.Session()->setFindingUrl(server.Url());
  finding.HTTP()->SetTimeOut(10);
  finding.findItemsByKeywords().Request()->keywords()->SetW3CValue("compass");

  const bool ok = finding.Call();
  const lumo::TLUMOError error = finding.Error();
  const auto* items = finding.findItemsByKeywords().Response()->searchResult()->item();
  // The count is tested first, so begin() is dereferenced only when there is exactly one item.
  const std::string title = ok && items->Count() == 1 ? (*items->begin())->title()->TryGetValue("") : "";
  lumo::TeBayReturnMgt returns(nullptr);

  std::cout << "call: " << (ok ? "succeeded" : "failed: " + error.EStr) << "\ntitle: " << title
            << "\nsecond library: " << returns.ClassName() << "\n";
  const bool named = server.Head().find("X-EBAY-SOA-OPERATION-NAME: findItemsByKeywords") != std::string::npos;
  if (!named) std::cout << "request head:\n" << server.Head() << "\n";
  // The conditional binds last: 0 needs all four checks to hold.
  return ok && title == "Brass compass" && named && returns.ClassName() == "TeBayReturnMgt" ? 0 : 1;
}
