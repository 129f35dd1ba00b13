/*
 * Supplies the part that attempt-based transports share: it creates the three buffers and turns
 * one Call into repeated runs of InternalCall through http::RunAttempts.
 */
#include "core/engine/eBayHTTPLayer.h"

#include "platform/http/HttpEngine.h"

namespace lumo {
LUMO_ABSTRACT_COMPONENT_IMPL(TeBayHTTPLayer, TComponent)
TeBayHTTPLayer::~TeBayHTTPLayer() = default;

LUMO_ABSTRACT_COMPONENT_IMPL(TeBayAttemptHTTPLayer, TeBayHTTPLayer)

TeBayAttemptHTTPLayer::TeBayAttemptHTTPLayer(TComponent* AOwner)
    : TeBayHTTPLayer(AOwner), FRequestStream(std::make_unique<TMemoryStream>()),
      FResponseStream(std::make_unique<TMemoryStream>()), FRequestHeaders(std::make_unique<TStringList>()) {}

TeBayAttemptHTTPLayer::~TeBayAttemptHTTPLayer() = default;

bool TeBayAttemptHTTPLayer::Call(const std::string& URL, const std::string& Method, bool Compression,
                                 std::uint16_t TimeoutSec, std::uint16_t MaxRetries, TLUMOError& Err,
                                 const std::atomic<bool>* PAbort) {
  // MaxRetries is used up here and InternalCall never sees it. All attempts write to the same Err,
  // captured by reference.
  return http::RunAttempts(MaxRetries, PAbort,
                           [&] { return InternalCall(URL, Method, Compression, TimeoutSec, Err, PAbort); });
}
}  // namespace lumo
