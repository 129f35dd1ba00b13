#include "core/engine/eBayWinHttpComHTTPLayer.h"

#include <chrono>
#include <vector>

#include "platform/ComApartment.h"
#include "platform/http/HttpEngine.h"
#include "platform/http/WinHttpRequest.h"

namespace lumo {

LUMO_COMPONENT_IMPL(TeBayWinHttpComHTTPLayer, TeBayHTTPLayer)

namespace {

constexpr std::chrono::milliseconds kPoll{200};

// The first `n` characters (UTF-16 units) of UTF-8 text, never splitting a character.
std::string_view cut(std::string_view s, std::size_t n) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) == 0x80) continue;
    units += c >= 0xF0 ? 2 : 1;
    if (units > n) return s.substr(0, i);
  }
  return s;
}

}  // namespace

TeBayWinHttpComHTTPLayer::TeBayWinHttpComHTTPLayer(TComponent* AOwner)
    : TeBayAttemptHTTPLayer(AOwner) {}

TeBayWinHttpComHTTPLayer::~TeBayWinHttpComHTTPLayer() = default;

bool TeBayWinHttpComHTTPLayer::InternalCall(const std::string& URL, const std::string& Method, bool,
                                            std::uint16_t TimeoutSec, TLUMOError& Err,
                                            const std::atomic<bool>* PAbort) {
  const auto aborted = [PAbort] { return PAbort && PAbort->load(); };
  http::SetLastError(0);  // the detail of a failure names the number of this attempt's own
  std::string exception;
  bool ok = false;
  {
    TComScope com(TCoModel::Apartment);
    std::unique_ptr<winhttp::WinHttpRequest> request;
    try {
      [&] {
        request = std::make_unique<winhttp::WinHttpRequest>();
        request->SetTimeouts(0, 60000, 30000, static_cast<std::int32_t>(TimeoutSec) * 1000);
        if (aborted()) return;
        request->Open(Method, URL, true);
        request->SetRequestHeader("User-Agent", UserAgentText());
        request->SetRequestHeader("Accept-Encoding", "gzip");
        for (const std::string& line : *FRequestHeaders) {
          const std::size_t sep = line.find(": ");
          if (sep == std::string::npos) {
            request->SetRequestHeader({}, line);  // refused: a line without a name
            continue;
          }
          request->SetRequestHeader(std::string_view(line).substr(0, sep),
                                    cut(std::string_view(line).substr(sep + 2), kMaxHeaderValue));
        }
        if (aborted()) return;

        request->Send({FRequestStream->Memory(), static_cast<std::size_t>(FRequestStream->Size())});
        // Asked at once, then every 200 ms; each wait ends early when the reply is in.
        while (!request->WaitForResponse(std::chrono::milliseconds(0)) && !aborted())
          request->WaitForResponse(kPoll);
        if (aborted()) return;

        const int status = request->Status();
        if (status != 200) {
          setLUMOError(Err, 7, "HTTP Response Code", std::to_string(status));
          return;
        }
        // The body taken over from the request object, which is released with the attempt,
        // and put in place only once whole, so that a failure leaves the buffer as it was.
        TMemoryStream& body = request->ResponseStream();
        if (request->GetResponseHeader("Content-Encoding") == "gzip") {
          TMemoryStream inflated;
          http::InflateHttpBody({body.Memory(), static_cast<std::size_t>(body.Size())}, inflated);
          FResponseStream->Swap(inflated);
        } else {
          FResponseStream->Swap(body);
        }
        FResponseStream->SetPosition(0);
        ok = setLUMOError(Err, 0);
      }();
    } catch (const std::exception& e) {
      exception = e.what();
      if (exception.empty()) exception = "exception";
    }
    if (request) request->Abort();
  }
  if (!exception.empty()) {
    setLUMOError(Err, 6, exception + " : " + std::to_string(http::LastError()));
    return false;
  }
  return ok;
}

}  // namespace lumo
