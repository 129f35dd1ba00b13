#pragma once
// The transport contract: an object that owns a request buffer, a reply buffer and a list of
// request headers, and exchanges one HTTP request for one reply in up to MaxRetries attempts.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/engine/LUMOError.h"
#include "platform/Component.h"
#include "platform/Export.h"
#include "platform/StringList.h"
#include "platform/Streams.h"

namespace lumo {

class LUMO_CORE_API TeBayHTTPLayer : public TComponent {
  LUMO_COMPONENT(TeBayHTTPLayer, TComponent)
public:
  using TComponent::TComponent;
  ~TeBayHTTPLayer() override;

  virtual TMemoryStream* getRequestStream() = 0;
  virtual TMemoryStream* getResponseStream() = 0;
  // One header per line: name, colon, blank, value.
  virtual TStringList* getRequestHeaderList() = 0;

  // One exchange. Success: true, Err at entry 0, the response buffer holds exactly the whole
  // (inflated) body. Status other than 200: entry 7; a failed step: entry 6. MaxRetries 0
  // counts as one attempt; a set abort flag stops before sending and between attempts.
  virtual bool Call(const std::string& URL, const std::string& Method, bool Compression,
                    std::uint16_t TimeoutSec, std::uint16_t MaxRetries, TLUMOError& Err,
                    const std::atomic<bool>* PAbort) = 0;
  // Ends the exchange in progress as soon as possible; may come from another thread.
  virtual void Abort() = 0;

  TMemoryStream* RequestStream() { return getRequestStream(); }
  TMemoryStream* ResponseStream() { return getResponseStream(); }
  TStringList* RequestHeaderList() { return getRequestHeaderList(); }
};

using TeBayHTTPLayerClass = const TMetaClass*;

// Base of the transports that own their three buffers: Call repeats one attempt (InternalCall)
// up to MaxRetries times, stopping after a success or when the abort flag is set.
class LUMO_CORE_API TeBayAttemptHTTPLayer : public TeBayHTTPLayer {
  LUMO_COMPONENT(TeBayAttemptHTTPLayer, TeBayHTTPLayer)
public:
  explicit TeBayAttemptHTTPLayer(TComponent* AOwner);
  ~TeBayAttemptHTTPLayer() override;

  TMemoryStream* getRequestStream() override { return FRequestStream.get(); }
  TMemoryStream* getResponseStream() override { return FResponseStream.get(); }
  TStringList* getRequestHeaderList() override { return FRequestHeaders.get(); }
  bool Call(const std::string& URL, const std::string& Method, bool Compression, std::uint16_t TimeoutSec,
            std::uint16_t MaxRetries, TLUMOError& Err, const std::atomic<bool>* PAbort) override;

protected:
  virtual bool InternalCall(const std::string& URL, const std::string& Method, bool Compression,
                            std::uint16_t TimeoutSec, TLUMOError& Err, const std::atomic<bool>* PAbort) = 0;

  std::unique_ptr<TMemoryStream> FRequestStream;
  std::unique_ptr<TMemoryStream> FResponseStream;
  std::unique_ptr<TStringList> FRequestHeaders;
};

}  // namespace lumo
