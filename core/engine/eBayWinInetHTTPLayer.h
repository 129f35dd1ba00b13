#pragma once
// The default transport: one exchange over the process-wide HTTP session, repeated up to the
// caller's number of attempts; connections are kept per transport object.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/engine/eBayHTTPLayer.h"

namespace lumo {

namespace http {
class Connection;
class ConnectionCache;
class Request;
}  // namespace http

class LUMO_CORE_API TeBayWinInetHTTPLayer : public TeBayAttemptHTTPLayer {
  LUMO_COMPONENT(TeBayWinInetHTTPLayer, TeBayAttemptHTTPLayer)
public:
  // Also sets the process-wide greatest number of connections per server to 1,024.
  explicit TeBayWinInetHTTPLayer(TComponent* AOwner);
  ~TeBayWinInetHTTPLayer() override;

  // Closes the request, then the connection of the attempt in progress; any thread, any time.
  void Abort() override;

  static constexpr std::uint32_t kMaxConnsPerServer = 1024;

private:
  bool InternalCall(const std::string& URL, const std::string& Method, bool Compression, std::uint16_t TimeoutSec,
                    TLUMOError& Err, const std::atomic<bool>* PAbort) override;

  std::mutex FHandleLock;  // taking a handle and closing it are one step
  std::shared_ptr<http::Connection> FhConnect;  // of the attempt in progress; null outside one
  std::shared_ptr<http::Request> FhRequest;
  std::shared_ptr<http::ConnectionCache> FCache;  // connections kept between attempts and calls
  // Kept from attempt to attempt so that their room is allocated once, not per call.
  std::vector<std::string> FLines;
  std::unique_ptr<std::uint8_t[]> FChunk;
};

namespace detail {
// Part of LumoCore's load and unload routines: registers the class by name and opens (closes)
// the process-wide session with the agent text.
void LoadWinInetLayer();
void UnloadWinInetLayer() noexcept;
}  // namespace detail

}  // namespace lumo
