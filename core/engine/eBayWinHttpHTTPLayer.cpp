/*
 * Performs one HTTP exchange over WinHTTP in InternalCall, blocking step by step from cracking the
 * URL to reading the body. A handle is stored in its atomic member as soon as it is opened, so
 * that Abort can close it from another thread. A step that fails writes its name and error code to
 * Err and leaves the inner lambda; the clean-up after it runs on every path. Success needs status
 * 200 and a body read, and if need be inflated, to its end.
 */
#include "core/engine/eBayWinHttpHTTPLayer.h"

#include <memory>
#include <vector>

#include "core/engine/uLUMOWinHTTP.h"
#include "platform/http/HttpEngine.h"

namespace lumo {

LUMO_COMPONENT_IMPL(TeBayWinHttpHTTPLayer, TeBayHTTPLayer)

using namespace winhttp;

namespace {

constexpr std::uint32_t kReadChunk = 65536;

std::string code() { return http::HexErrorCode(http::LastError()); }
std::string codeWithMessage() {
  // Taken once, so that code and message describe the same error.
  const std::uint32_t n = http::LastError();
  return http::HexErrorCode(n) + " : " + WinHttpSysErrorMessage(static_cast<int>(n));
}

void close(std::atomic<HINTERNET>& h) noexcept {
  // The exchange hands a handle to one caller alone: an Abort from another thread and the
  // attempt's own clean-up cannot both close it.
  if (HINTERNET taken = h.exchange(nullptr)) WinHttpCloseHandle(taken);
}

}  // namespace

TeBayWinHttpHTTPLayer::TeBayWinHttpHTTPLayer(TComponent* AOwner)
    : TeBayAttemptHTTPLayer(AOwner) {}

TeBayWinHttpHTTPLayer::~TeBayWinHttpHTTPLayer() = default;

void TeBayWinHttpHTTPLayer::Abort() {
  // Children before parents: the request was opened from the connection, the connection from the
  // session.
  close(FhRequest);
  close(FhConnect);
  close(FhSession);
}

void TeBayWinHttpHTTPLayer::UrlComponentsAlloc(URL_COMPONENTS& uc) {
  uc = URL_COMPONENTS{};
  uc.dwStructSize = sizeof(URL_COMPONENTS);
  uc.dwHostNameLength = 256;
  uc.dwUserNameLength = 128;
  uc.dwPasswordLength = 128;
  uc.dwUrlPathLength = 2048;
  uc.dwExtraInfoLength = 2048;
}

void TeBayWinHttpHTTPLayer::UrlComponentsDispose(URL_COMPONENTS& uc) { uc = URL_COMPONENTS{}; }

int TeBayWinHttpHTTPLayer::GetResponseStatusCode(HINTERNET hRequest) {
  std::uint32_t status = 0, size = sizeof status;
  if (!WinHttpQueryHeaders(hRequest, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, &status, size, nullptr))
    return 0;  // counts as "not 200"
  return static_cast<int>(status);
}

std::string TeBayWinHttpHTTPLayer::GetResponseHeader(HINTERNET hRequest, std::uint32_t InfoLevel) {
  std::string value;
  std::uint32_t size = 2048;  // 1,024 characters with the terminator
  // Absent, unreadable and overlong values (more than 1,023 characters) come back empty, which
  // InternalCall takes as not compressed.
  if (!WinHttpQueryHeaders(hRequest, InfoLevel, value, size, nullptr)) value.clear();
  return value;
}

bool TeBayWinHttpHTTPLayer::InternalCall(const std::string& URL, const std::string& Method, bool Compression,
                                         std::uint16_t TimeoutSec, TLUMOError& Err,
                                         const std::atomic<bool>* PAbort) {
  FResponseStream->Clear();
  FRequestStream->SetPosition(0);
  // The entry an attempt keeps when it stops at an abort check, where no step has put its own.
  setLUMOError(Err, 6);
  const auto aborted = [PAbort] { return PAbort && PAbort->load(); };

  URL_COMPONENTS uc;
  std::unique_ptr<TMemoryStream> raw;
  std::string exception;
  bool ok = false;
  try {
    // In a lambda, so that a return ends the steps yet still reaches the clean-up below.
    [&] {
      UrlComponentsAlloc(uc);
      if (aborted()) return;
      // The path and query keep their escapes: they go out exactly as given.
      if (!WinHttpCrackUrl(URL, uc)) {
        setLUMOError(Err, 6, "WinHttpCrackURL", code());
        return;
      }
      if (aborted()) return;
      HINTERNET session = WinHttpOpen(UserAgentText(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, {}, {}, 0);
      FhSession.store(session);
      if (!session) {
        setLUMOError(Err, 6, "WinHttpOpen", code());
        return;
      }
      // An Abort that came before the store found no handle to close; if its caller set the flag
      // first, this check stops the attempt.
      if (aborted()) return;
      // Milliseconds for resolving, connecting, sending and receiving; 0 puts no limit on
      // resolving. A TimeoutSec of 30 gives 30000, and the largest, 65535, gives 65,535,000, which
      // still fits 32 signed bits.
      WinHttpSetTimeouts(session, 0, 60000, 30000, static_cast<std::int32_t>(TimeoutSec) * 1000);

      // The URL's user name and password are not used.
      HINTERNET connect = WinHttpConnect(session, uc.lpszHostName, uc.nPort, 0);
      FhConnect.store(connect);
      if (!connect) {
        setLUMOError(Err, 6, "WinHttpConnect", code());
        return;
      }
      if (aborted()) return;

      std::uint32_t flags = WINHTTP_FLAG_REFRESH;
      if (uc.nScheme == INTERNET_SCHEME_HTTPS) flags |= WINHTTP_FLAG_SECURE;
      HINTERNET request =
          WinHttpOpenRequest(connect, Method, uc.lpszUrlPath + uc.lpszExtraInfo, {}, {}, nullptr, flags);
      FhRequest.store(request);
      if (!request) {
        setLUMOError(Err, 6, "WinHttpOpenRequest", code());
        return;
      }
      if (aborted()) return;

      std::string headers;
      // Decides just whether gzip is asked for; whether the body is inflated depends on the
      // reply's own header.
      if (Compression) headers = "Accept-Encoding: gzip\r\n";
      for (const std::string& line : *FRequestHeaders) {
        // In the block a line's own line break would start another header: refused unsent.
        if (line.find('\r') != line.npos || line.find('\n') != line.npos || line.find('\0') != line.npos) {
          // Set by hand because no WinHTTP call has failed here; codeWithMessage reads it to build
          // the same kind of text as for a failed send.
          http::SetLastError(http::kErrInvalidParameter);
          setLUMOError(Err, 6, "WinHttpSendRequest", codeWithMessage());
          return;
        }
        headers += line + "\r\n";
      }
      FRequestStream->SetPosition(0);
      const auto size = static_cast<std::uint32_t>(FRequestStream->Size());
      // The size stands twice, as the bytes handed over here and as the whole length: no part of
      // the body is left to write later.
      if (!WinHttpSendRequest(request, headers, FRequestStream->Memory(), size, size, 0)) {
        setLUMOError(Err, 6, "WinHttpSendRequest", codeWithMessage());
        return;
      }
      if (aborted()) return;
      if (!WinHttpReceiveResponse(request, nullptr)) {
        setLUMOError(Err, 6, "WinHttpReceiveResponse", codeWithMessage());
        return;
      }

      const int status = GetResponseStatusCode(request);
      if (status != 200) {
        setLUMOError(Err, 7, "HTTP Response Code", std::to_string(status));
        return;
      }
      if (aborted()) return;

      const bool compressed = GetResponseHeader(request, WINHTTP_QUERY_CONTENT_ENCODING) == "gzip";
      if (compressed) raw = std::make_unique<TMemoryStream>();
      FResponseStream->SetPosition(0);
      TMemoryStream& sink = compressed ? *raw : *FResponseStream;
      http::ReserveBody(sink, GetResponseHeader(request, WINHTTP_QUERY_CONTENT_LENGTH));
      if (aborted()) return;

      auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(kReadChunk);  // scratch: not cleared
      for (;;) {
        if (aborted()) return;
        std::uint32_t got = 0;
        if (!WinHttpReadData(request, chunk.get(), kReadChunk, got)) {
          setLUMOError(Err, 6, "WinHttpReadData", codeWithMessage());
          return;
        }
        if (got == 0) break;
        sink.WriteBuffer(chunk.get(), got);
      }
      if (aborted()) return;  // the body has come in, but the call is to stop
      if (compressed)
        http::InflateHttpBody({raw->Memory(), static_cast<std::size_t>(raw->Size())}, *FResponseStream);
      FResponseStream->SetPosition(0);
      ok = setLUMOError(Err, 0);
    }();
  } catch (const std::exception& e) {
    exception = e.what();
    // An empty text would count below as no exception thrown.
    if (exception.empty()) exception = "exception";
  }
  // Closes the handles after a success too, so that the next attempt starts with the members null.
  Abort();
  UrlComponentsDispose(uc);
  if (!exception.empty()) {
    if (raw) FResponseStream->Clear();  // no half-inflated body
    setLUMOError(Err, 6, exception);
    return false;
  }
  return ok;
}

}  // namespace lumo
