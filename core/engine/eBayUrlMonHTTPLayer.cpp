/*
 * Sends a request through the moniker client UMon and repeats it until an attempt succeeds or the
 * attempts are used up. A pass of Call sets the client up afresh, blocks in StartSync, has
 * UrlMonOutcome turn status and result into the error entry, and then inflates a gzip body in
 * place. An exception counts as a failed attempt. The abort flag, checked before and after the
 * exchange, ends the call with false.
 */
#include "core/engine/eBayUrlMonHTTPLayer.h"

#include "platform/AnsiText.h"
#include "platform/http/HeaderLines.h"
#include "platform/http/HttpEngine.h"

namespace lumo {

LUMO_COMPONENT_IMPL(TeBayUrlMonHTTPLayer, TeBayHTTPLayer)

namespace {

TLUMOUrlMonikerMethod methodOf(std::string_view verb) {
  if (SameTextAscii(verb, "GET")) return TLUMOUrlMonikerMethod::Get;
  if (SameTextAscii(verb, "PUT")) return TLUMOUrlMonikerMethod::Put;
  if (SameTextAscii(verb, "HEAD")) return TLUMOUrlMonikerMethod::Head;
  return TLUMOUrlMonikerMethod::Post;
}

}  // namespace

namespace detail {
bool UrlMonOutcome(std::uint32_t status, HRESULT result, TLUMOError& Err) {
  if (status == 200 && result == 0) return setLUMOError(Err, 0);
  if (status == 200) {
    // A result of 0x80004004, for example, reads "-2147467260".
    const std::string r = std::to_string(result);
    return setLUMOError(Err, 6, r, r);
  }
  if (status != 0) {
    const std::string s = std::to_string(status);
    return setLUMOError(Err, 7, s, s);
  }
  return setLUMOError(Err, 6, "Invalid URL");
}
}  // namespace detail

TeBayUrlMonHTTPLayer::TeBayUrlMonHTTPLayer(TComponent* AOwner)
    : TeBayHTTPLayer(AOwner), UMon(std::make_unique<TLUMOUrlMoniker>(nullptr)),
      FRequestStream(std::make_unique<TMemoryStream>()) {
  UMon->SetUseCache(false);
  UMon->SetUserAgent(std::string(UserAgentText()));
  http::SetMaxConnsPerServer(kMaxConnsPerServer);
}

TeBayUrlMonHTTPLayer::~TeBayUrlMonHTTPLayer() {
  // Can go first: setBodyStream has copied the bytes into the client's own stream.
  FRequestStream.reset();
  UMon.reset();  // aborts a running request and waits for it
}

bool TeBayUrlMonHTTPLayer::Call(const std::string& URL, const std::string& Method, bool, std::uint16_t TimeoutSec,
                                std::uint16_t MaxRetries, TLUMOError& Err, const std::atomic<bool>* PAbort) {
  const auto aborted = [PAbort] { return PAbort && PAbort->load(); };
  bool success = false;
  // MaxRetries counts attempts, not repeats: 3 gives at most three passes, 0 still gives one.
  for (unsigned n = MaxRetries ? MaxRetries : 1; n > 0 && !success; --n) {
    try {
      setLUMOError(Err, 0);
      if (aborted()) return false;
      UMon->SetTimeOut(static_cast<std::uint32_t>(TimeoutSec) * 1000);
      UMon->SetMethod(methodOf(Method));
      UMon->SetURL(URL);
      UMon->SetAbortFlag(PAbort);
      FRequestStream->SetPosition(0);
      UMon->setBodyStream(*FRequestStream);
      const HRESULT result = UMon->StartSync();
      if (aborted()) return false;
      success = detail::UrlMonOutcome(UMon->HTTPStatus(), result, Err);
      TMemoryStream& body = UMon->ResponseStream();
      if (success && http::FindHeaderValue(UMon->ResponseHeaders(), "Content-Encoding") == "gzip") {
        TMemoryStream inflated;
        try {
          http::InflateHttpBody({body.Memory(), static_cast<std::size_t>(body.Size())}, inflated);
        } catch (...) {
          body.Clear();  // no body that cannot be read
          throw;
        }
        body.Swap(inflated);
      }
      body.SetPosition(0);
    } catch (const std::exception& e) {
      // UrlMonOutcome may have set this before the inflating threw; left true, it would end the
      // loop as a success with an emptied body.
      success = false;
      setLUMOError(Err, 6, e.what());
    }
    // Checked even after a success: an aborted call returns false and starts no further attempt.
    if (aborted()) return false;
  }
  return success;
}

}  // namespace lumo
