#pragma once
// The benchmarks' stand-in server: one reply to every request, for as long as a run lasts.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "examples/standin/LoopbackServer.h"

namespace lumo::benchsupport {

inline std::unique_ptr<standin::LoopbackServer> ReplyServer(
    std::string body, std::vector<std::string> headers,
    std::size_t maxRequestBytes = standin::ServerOptions{}.maxRequestBytes) {
  standin::ClearProxyEnvironment();
  standin::ServerOptions o;
  o.lifetime = std::chrono::minutes(10);
  o.maxRequestBytes = maxRequestBytes;
  auto srv = std::make_unique<standin::LoopbackServer>(o);
  standin::Reply r;
  r.headers = std::move(headers);
  r.body = std::move(body);
  srv->SetDefaultReply(std::move(r));
  return srv;
}

}  // namespace lumo::benchsupport
