#pragma once
// The WinHTTP request-object transport: one request object per attempt, used asynchronously and
// polled. It always asks for gzip. Abort does nothing: the attempt notices the abort flag while
// it waits, within 200 milliseconds.
#include <memory>

#include "core/engine/eBayHTTPLayer.h"

namespace lumo {

class LUMO_CORE_API TeBayWinHttpComHTTPLayer : public TeBayAttemptHTTPLayer {
  LUMO_COMPONENT(TeBayWinHttpComHTTPLayer, TeBayAttemptHTTPLayer)
public:
  explicit TeBayWinHttpComHTTPLayer(TComponent* AOwner);
  ~TeBayWinHttpComHTTPLayer() override;

  void Abort() override {}

  // A header value is cut to this many characters.
  static constexpr std::size_t kMaxHeaderValue = 9999;

private:
  // `Compression` has no effect: gzip is always asked for.
  bool InternalCall(const std::string& URL, const std::string& Method, bool Compression, std::uint16_t TimeoutSec,
                    TLUMOError& Err, const std::atomic<bool>* PAbort) override;
};

}  // namespace lumo
