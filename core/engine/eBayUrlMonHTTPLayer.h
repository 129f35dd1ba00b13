#pragma once
// The URL-moniker transport: the URL-moniker client, run synchronously, with its own request
// body; the reply body and the request headers are the client's. It never asks for gzip; a
// reply that comes gzip-compressed all the same is inflated.
#include <memory>

#include "core/engine/eBayHTTPLayer.h"
#include "core/engine/uLUMOUrlMoniker.h"

namespace lumo {

class LUMO_CORE_API TeBayUrlMonHTTPLayer : public TeBayHTTPLayer {
  LUMO_COMPONENT(TeBayUrlMonHTTPLayer, TeBayHTTPLayer)
public:
  // Also sets the process-wide greatest number of connections per server to 32.
  explicit TeBayUrlMonHTTPLayer(TComponent* AOwner);
  ~TeBayUrlMonHTTPLayer() override;

  TMemoryStream* getRequestStream() override { return FRequestStream.get(); }
  TMemoryStream* getResponseStream() override { return &UMon->ResponseStream(); }
  TStringList* getRequestHeaderList() override { return &UMon->RequestHeaders(); }
  // "GET", "POST", "PUT" and "HEAD" go out as given (ASCII case ignored), any other verb as
  // POST; `Compression` has no effect.
  bool Call(const std::string& URL, const std::string& Method, bool Compression, std::uint16_t TimeoutSec,
            std::uint16_t MaxRetries, TLUMOError& Err, const std::atomic<bool>* PAbort) override;
  // The client's Abort: any thread, any time.
  void Abort() override { UMon->Abort(); }

  static constexpr std::uint32_t kMaxConnsPerServer = 32;

private:
  std::unique_ptr<TLUMOUrlMoniker> UMon;
  std::unique_ptr<TMemoryStream> FRequestStream;
};

namespace detail {
// The outcome of one attempt from the reply's status and the client's result: status 200 and
// result 0 succeed (entry 0); status 200 with another result is entry 6 with the result in
// signed decimal as detail and code; another status is entry 7 with the status as detail and
// code; no status (0) is entry 6 "Invalid URL". Answers the success.
LUMO_CORE_API bool UrlMonOutcome(std::uint32_t status, HRESULT result, TLUMOError& Err);
}  // namespace detail

}  // namespace lumo
