/*
 * Performs one HTTP exchange in InternalCall over a session that the whole process shares and that
 * LoadWinInetLayer must have opened before. Connections are opened through the object's own
 * FCache. The connection and request in use are also stored in members under FHandleLock, where
 * Abort can take and close them from another thread. The reply is read in chunks, inflated if it
 * came as gzip, and left rewound in FResponseStream; on failure Err names the step or carries the
 * exception's text.
 */
#include "core/engine/eBayWinInetHTTPLayer.h"

#include <charconv>
#include <memory>
#include <utility>
#include <vector>

#include "platform/http/HttpEngine.h"

namespace lumo {

LUMO_COMPONENT_IMPL(TeBayWinInetHTTPLayer, TeBayHTTPLayer)

namespace {
// The process-wide session: written only by the load and unload routines.
constinit std::shared_ptr<http::Session>* hInternetSession = nullptr;

constexpr std::size_t kReadChunk = 65536;
// The status and header queries read into a buffer of 4,097 bytes: 2,048 UTF-16 units with
// the terminator. A longer header value does not fit and counts as absent.
constexpr std::size_t kQueryCapacity = 2048;

std::string lastErrorCode() { return http::HexErrorCode(http::LastError()); }
}  // namespace

namespace detail {
void LoadWinInetLayer() {
  RegisterClass(TeBayWinInetHTTPLayer::Meta);
  hInternetSession = new std::shared_ptr<http::Session>(http::Session::Open(std::string(UserAgentText())));
}

void UnloadWinInetLayer() noexcept {
  // Allows an unload without a load, and a second unload.
  if (!hInternetSession) return;
  if (*hInternetSession) (*hInternetSession)->Close();
  // A running attempt holds its own reference to the session, but this pointer is read without a
  // lock: no attempt may start while the unload runs.
  delete hInternetSession;
  hInternetSession = nullptr;
}
}  // namespace detail

TeBayWinInetHTTPLayer::TeBayWinInetHTTPLayer(TComponent* AOwner)
    : TeBayAttemptHTTPLayer(AOwner), FCache(std::make_shared<http::ConnectionCache>()) {
  http::SetMaxConnsPerServer(kMaxConnsPerServer);
}

TeBayWinInetHTTPLayer::~TeBayWinInetHTTPLayer() = default;

void TeBayWinInetHTTPLayer::Abort() {
  // Held while closing, so that the attempt's own clean-up waits for an Abort from another
  // thread and no handle is closed twice.
  std::lock_guard g(FHandleLock);
  // The exchange leaves null, so a second Abort does nothing. The session stays open, as it is
  // shared by the whole process.
  if (auto r = std::exchange(FhRequest, nullptr)) r->Close();
  if (auto c = std::exchange(FhConnect, nullptr)) c->Close();
}

bool TeBayWinInetHTTPLayer::InternalCall(const std::string& URL, const std::string& Method, bool Compression,
                                         std::uint16_t TimeoutSec, TLUMOError& Err,
                                         const std::atomic<bool>* PAbort) {
  FResponseStream->Clear();
  FRequestStream->SetPosition(0);
  // Kept by an attempt that stops at an abort check or finds no session.
  setLUMOError(Err, 6);
  const auto aborted = [PAbort] { return PAbort && PAbort->load(); };

  std::unique_ptr<TMemoryStream> raw;
  std::string exception;
  bool ok = false;
  try {
    [&] {
      http::UrlParts parts;
      if (aborted()) return;
      if (!http::CrackUrl(URL, parts)) {
        setLUMOError(Err, 6, "InternetCrackUrl", lastErrorCode());
        return;
      }
      if (aborted()) return;
      std::shared_ptr<http::Session> session = hInternetSession ? *hInternetSession : nullptr;
      if (!session) return;
      if (aborted()) return;

      auto connection = http::Connection::Open(session, parts.scheme, parts.host, parts.port, parts.user,
                                               parts.password, FCache);
      if (!connection) {
        setLUMOError(Err, 6, "InternetConnect", lastErrorCode());
        return;
      }
      {
        std::lock_guard g(FHandleLock);
        // The local reference stays as well, so an Abort that takes the member away closes the
        // connection without destroying the object this thread is still using.
        FhConnect = connection;
      }
      // The receive time-out alone; the rest keep the stack's own values.
      http::Timeouts t = connection->GetTimeouts();
      t.receiveMs = static_cast<std::uint32_t>(TimeoutSec) * 1000;
      connection->SetTimeouts(t);
      if (aborted()) return;

      auto request = http::Request::Open(connection, Method, parts.path + parts.extra);
      if (!request) {
        setLUMOError(Err, 6, "HttpOpenRequest", lastErrorCode());
        return;
      }
      {
        std::lock_guard g(FHandleLock);
        FhRequest = request;
      }
      request->SetAbortFlag(PAbort);
      if (aborted()) return;

      std::vector<std::string>& lines = FLines;  // assigned line by line into the room of the last call
      // Surplus lines of a longer earlier call are dropped here, so they do not go out again.
      // Three headers with Compression give four lines, the first asking for gzip.
      lines.resize(static_cast<std::size_t>(FRequestHeaders->Count()) + (Compression ? 1 : 0));
      auto line = lines.begin();
      if (Compression) *line++ = "Accept-Encoding: gzip";
      for (const std::string& l : *FRequestHeaders) *line++ = l;

      FRequestStream->SetPosition(0);
      const std::span<const std::uint8_t> body(FRequestStream->Memory(),
                                               static_cast<std::size_t>(FRequestStream->Size()));
      // ReceiveResponse runs only after a successful Send; a failure of either is reported under
      // the one name.
      if (!request->Send(lines, body) || !request->ReceiveResponse()) {
        setLUMOError(Err, 6, "HttpSendRequest", lastErrorCode());
        return;
      }
      if (aborted()) return;

      char digits[8];
      const auto end = std::to_chars(digits, digits + sizeof digits, request->Status()).ptr;
      // to_chars writes no terminator, so the text is taken up to its end pointer: 404 fills three
      // of the eight places and gives "404".
      const std::string status(digits, end);
      if (status != "200") {
        setLUMOError(Err, 7, "HTTP Response Code", status);
        return;
      }

      std::string encoding;
      const bool compressed = request->QueryHeader("Content-Encoding", encoding) &&
                              encoding.size() < kQueryCapacity && encoding == "gzip";
      if (compressed) raw = std::make_unique<TMemoryStream>();
      FResponseStream->SetPosition(0);
      // Compressed bytes are gathered apart, since they are inflated in one go at the end; plain
      // ones go straight to the response stream.
      TMemoryStream& sink = compressed ? *raw : *FResponseStream;
      std::string length;
      // The length just makes room; the loop below reads on until a read brings nothing.
      if (request->QueryHeader("Content-Length", length)) http::ReserveBody(sink, length);

      // Kept in the object without a lock, like FLines, so one object must not run two attempts at
      // the same time.
      if (!FChunk) FChunk = std::make_unique_for_overwrite<std::uint8_t[]>(kReadChunk);  // scratch: not cleared
      std::uint8_t* const chunk = FChunk.get();
      for (;;) {
        if (aborted()) return;
        std::size_t got = 0;
        if (!request->Read(chunk, kReadChunk, got)) {
          setLUMOError(Err, 6, "InternetReadFile", lastErrorCode());
          return;
        }
        if (got == 0) break;
        sink.WriteBuffer(chunk, got);
      }
      if (compressed)
        http::InflateHttpBody({raw->Memory(), static_cast<std::size_t>(raw->Size())}, *FResponseStream);
      FResponseStream->SetPosition(0);
      ok = setLUMOError(Err, 0);
    }();
  } catch (const std::exception& e) {
    exception = e.what();
    if (exception.empty()) exception = "exception";
  }
  // Runs after a success too, since both members are to be null outside an attempt.
  Abort();
  if (!exception.empty()) {
    if (raw) FResponseStream->Clear();  // no half-inflated body
    setLUMOError(Err, 6, exception);
    return false;
  }
  return ok;
}

}  // namespace lumo
