#pragma once
// The WinHTTP transport: every attempt opens its own session, connection and request (nothing
// is carried from one attempt to the next), sets the connect, send and receive time-outs, and
// adds WinHTTP's message text to the error codes of the sending, receiving and reading steps.
#include <atomic>
#include <memory>

#include "core/engine/eBayHTTPLayer.h"
#include "platform/http/WinHttpApi.h"

namespace lumo {

class LUMO_CORE_API TeBayWinHttpHTTPLayer : public TeBayAttemptHTTPLayer {
  LUMO_COMPONENT(TeBayWinHttpHTTPLayer, TeBayAttemptHTTPLayer)
public:
  explicit TeBayWinHttpHTTPLayer(TComponent* AOwner);
  ~TeBayWinHttpHTTPLayer() override;

  // Closes the request, the connection and the session of the attempt in progress; any
  // thread, any time.
  void Abort() override;

private:
  bool InternalCall(const std::string& URL, const std::string& Method, bool Compression, std::uint16_t TimeoutSec,
                    TLUMOError& Err, const std::atomic<bool>* PAbort) override;
  static void UrlComponentsAlloc(winhttp::URL_COMPONENTS& uc);
  static void UrlComponentsDispose(winhttp::URL_COMPONENTS& uc);
  static int GetResponseStatusCode(winhttp::HINTERNET hRequest);
  static std::string GetResponseHeader(winhttp::HINTERNET hRequest, std::uint32_t InfoLevel);

  // Of the attempt in progress, null outside one; whoever takes a handle out closes it.
  std::atomic<winhttp::HINTERNET> FhSession{nullptr};
  std::atomic<winhttp::HINTERNET> FhConnect{nullptr};
  std::atomic<winhttp::HINTERNET> FhRequest{nullptr};
};

}  // namespace lumo
