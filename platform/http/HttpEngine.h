#pragma once
// The one HTTP engine under every transport: sessions, connections and requests as handles, in
// the manner of the Windows HTTP stacks, on libcurl's multi interface, so that closing a handle
// from another thread ends its transfer at once.
//
// Safe by construction: TLS peers and host names are always verified (no switch); only http and
// https; header lines carrying CR, LF or NUL are refused before anything is sent; redirects are
// followed only to the same scheme, host and port (at most 10), otherwise the redirect is the
// reply; URL credentials go out only when the server asks for them, never as Basic over plain
// http; the path and query go out exactly as given; a body cut short is a failure; one limit
// bounds a reply, raw and inflated.
//
// A failing call answers false (or null) and leaves its error number in LastError(), the
// calling thread's last error, as the Windows stacks do.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Export.h"
#include "platform/Streams.h"

namespace lumo {

// The agent text of every transport: "LumoKit ( <vendor web address> / <vendor contact> )".
LUMO_CORE_API std::string_view UserAgentText() noexcept;

namespace http {

// Error numbers, numbered as the Windows HTTP stacks number them.
inline constexpr std::uint32_t kErrNotEnoughMemory = 8;
inline constexpr std::uint32_t kErrInvalidParameter = 87;
inline constexpr std::uint32_t kErrTimeout = 12002;
inline constexpr std::uint32_t kErrInternal = 12004;
inline constexpr std::uint32_t kErrInvalidUrl = 12005;
inline constexpr std::uint32_t kErrUnrecognizedScheme = 12006;
inline constexpr std::uint32_t kErrNameNotResolved = 12007;
inline constexpr std::uint32_t kErrOperationCancelled = 12017;
inline constexpr std::uint32_t kErrIncorrectHandleState = 12019;
inline constexpr std::uint32_t kErrCannotConnect = 12029;
inline constexpr std::uint32_t kErrConnectionError = 12030;
inline constexpr std::uint32_t kErrSecCertDateInvalid = 12037;
inline constexpr std::uint32_t kErrSecCertCNInvalid = 12038;
inline constexpr std::uint32_t kErrSecInvalidCA = 12045;
inline constexpr std::uint32_t kErrHeaderNotFound = 12150;
inline constexpr std::uint32_t kErrInvalidServerResponse = 12152;
inline constexpr std::uint32_t kErrRedirectFailed = 12156;
inline constexpr std::uint32_t kErrSecureChannelError = 12157;
inline constexpr std::uint32_t kErrSecCertRevoked = 12170;
inline constexpr std::uint32_t kErrSecureFailure = 12175;
// A reply larger than ReplyLimit() is refused as memory the engine will not spend.
inline constexpr std::uint32_t kErrReplyTooLarge = kErrNotEnoughMemory;

// The text of an error number of the Windows HTTP stacks ("Time out." for 12002): the 44 texts
// of 12001..12184 and those of 8 and 87; empty for any other number.
LUMO_CORE_API std::string_view ErrorText(std::uint32_t number) noexcept;
// "0x" and the number in upper-case hexadecimal digits without padding ("0x2EE2").
LUMO_CORE_API std::string HexErrorCode(std::uint32_t number);

// The calling thread's last error number, set by every engine call that fails.
LUMO_CORE_API std::uint32_t LastError() noexcept;
LUMO_CORE_API void SetLastError(std::uint32_t number) noexcept;

// Process-wide start (libcurl) from the library's load routine; false when it cannot start,
// and then every Session::Open fails. Cleanup from the unload routine, once per start.
LUMO_CORE_API bool GlobalInit() noexcept;
LUMO_CORE_API void GlobalCleanup() noexcept;
LUMO_CORE_API bool Started() noexcept;

// Trust anchors (a PEM file) used in place of the system's; empty: the system's. Tests point it
// at the certificate authority they made; verification itself cannot be turned off.
LUMO_CORE_API void SetCAFile(std::string path);
LUMO_CORE_API std::string CAFile();

// The largest reply body accepted, raw and inflated alike.
inline constexpr std::uint64_t kDefaultReplyLimit = std::uint64_t{1} << 30;
LUMO_CORE_API void SetReplyLimit(std::uint64_t bytes) noexcept;
LUMO_CORE_API std::uint64_t ReplyLimit() noexcept;

// The process-wide greatest number of connections per server, written by the transports that
// set it when they are made (the last one made decides).
LUMO_CORE_API void SetMaxConnsPerServer(std::uint32_t n) noexcept;
LUMO_CORE_API std::uint32_t MaxConnsPerServer() noexcept;

enum class Scheme : std::uint8_t { Unknown, Http, Https };

// A URL split into its parts. Path and extra keep every %-escape as written; user and password
// are decoded (they never go on the wire as part of the URL).
struct UrlParts {
  Scheme scheme = Scheme::Unknown;
  std::string host;        // as written; an IPv6 address keeps its brackets
  std::uint16_t port = 0;  // from the URL, else the scheme's default
  std::string user, password;
  std::string path;   // "/" when the URL has none
  std::string extra;  // "?query" and "#fragment" as written; may be empty
};

// Capacities of the Windows URL split's text buffers, in UTF-16 units with the terminator: a
// part that does not fit makes the split fail.
struct UrlCapacity {
  std::size_t host = 256, user = 128, password = 128, path = 2048, extra = 2048;
};

// Splits `url` keeping its escapes. Fails (kErrInvalidUrl) on a malformed URL, a part over its
// capacity, blanks or control characters; fails (kErrUnrecognizedScheme) on a scheme other than
// http or https.
LUMO_CORE_API bool CrackUrl(std::string_view url, UrlParts& parts, const UrlCapacity& capacity = {});

// Time limits in milliseconds; 0 means none.
struct Timeouts {
  std::uint32_t connectMs = 60000;  // name resolution, connection and TLS handshake
  std::uint32_t sendMs = 30000;     // longest stall while the request goes out
  std::uint32_t receiveMs = 0;      // longest silence while the reply comes in, per receive
  std::uint32_t totalMs = 0;        // the whole exchange, from Send to the last byte
};

// Connections kept open between requests. Give one to Connection::Open to reuse connections
// (per transport object); used by one thread at a time.
class LUMO_CORE_API ConnectionCache {
public:
  ConnectionCache();
  ~ConnectionCache();
  ConnectionCache(const ConnectionCache&) = delete;
  ConnectionCache& operator=(const ConnectionCache&) = delete;
  struct Impl;
  Impl& impl() const noexcept { return *impl_; }

private:
  std::unique_ptr<Impl> impl_;
};

// Base of the three handle kinds. Close may come from any thread at any time: it ends a transfer
// in progress on this handle or any handle made from it (that call then fails with
// kErrOperationCancelled) and refuses further work; closing twice does nothing. The object
// itself lives while anyone holds it.
class LUMO_CORE_API Handle {
public:
  virtual ~Handle();
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  void Close() noexcept;
  bool Closed() const noexcept { return closed_.load(); }

protected:
  Handle() = default;
  void adopt(const std::shared_ptr<Handle>& child);  // closes `child` at once when closed
  virtual void onClose() noexcept {}

private:
  friend class Connection;
  friend class Request;
  std::atomic<bool> closed_{false};
  std::mutex m_;
  std::vector<std::weak_ptr<Handle>> children_;
};

// The agent text and default time limits for the connections made from it.
class LUMO_CORE_API Session : public Handle {
public:
  // Null (kErrInternal) when the engine has not started.
  static std::shared_ptr<Session> Open(std::string userAgent);
  const std::string& UserAgent() const noexcept { return agent_; }
  void SetTimeouts(const Timeouts& t);
  Timeouts GetTimeouts() const;

  explicit Session(std::string userAgent);

private:
  std::string agent_;
  mutable std::mutex m_;
  Timeouts timeouts_;
};

// A server (scheme, host, port) and the credentials to answer its challenge with. Nothing goes
// on the wire until a request is sent. Without a cache every request has a fresh connection,
// closed after it.
class LUMO_CORE_API Connection : public Handle {
public:
  // Null: kErrIncorrectHandleState for a closed session, kErrInvalidParameter for a missing
  // session, host or scheme.
  static std::shared_ptr<Connection> Open(const std::shared_ptr<Session>& session, Scheme scheme,
                                          std::string host, std::uint16_t port, std::string user = {},
                                          std::string password = {},
                                          std::shared_ptr<ConnectionCache> cache = nullptr);
  void SetTimeouts(const Timeouts& t);
  Timeouts GetTimeouts() const;

  struct Target {
    Scheme scheme;
    std::string host;
    std::uint16_t port;
    std::string user, password;
  };
  Connection(std::shared_ptr<Session> session, Target target, std::shared_ptr<ConnectionCache> cache);
  const std::shared_ptr<Session>& session() const noexcept { return session_; }
  const Target& target() const noexcept { return target_; }
  const std::shared_ptr<ConnectionCache>& cache() const noexcept { return cache_; }

private:
  std::shared_ptr<Session> session_;
  Target target_;
  std::shared_ptr<ConnectionCache> cache_;
  mutable std::mutex m_;
  Timeouts timeouts_;
};

struct RequestOptions {
  bool acceptAny = true;  // send "Accept: */*"; false sends no Accept header
  bool cookies = false;   // send the process's cookies for the URL and keep those set (Cookies.h)
};

// What a request reports while it runs, on the thread that drives it.
enum class Progress : std::uint8_t {
  Connecting,   // name resolution and connection begin
  Connected,    // connection (and TLS) ready, the request goes out
  Redirecting,  // text: the address followed next
  Sent,         // the whole request has gone out
  Headers,      // the final reply's headers are in
  Data,         // done: body bytes so far; total: Content-Length or 0
  Done,         // the body is complete
};
using ProgressHandler =
    std::function<void(Progress what, std::uint64_t done, std::uint64_t total, std::string_view text)>;

// One request and its reply. Used by one thread (the one that sends and reads it); only Close,
// and the abort flag, come from others.
class LUMO_CORE_API Request : public Handle {
public:
  // `object` is the URL path followed by the query, sent exactly as given. "GET" and "HEAD" go
  // without a body; any other verb sends the body given to Send (Content-Length 0 when empty).
  static std::shared_ptr<Request> Open(const std::shared_ptr<Connection>& connection, std::string method,
                                       std::string object, const RequestOptions& options = {});
  ~Request() override;

  void SetTimeouts(const Timeouts& t);  // starts as the connection's
  // A flag that ends the transfer as Close does, looked at every `pollMs` while the request
  // waits (and at once after Close).
  void SetAbortFlag(const std::atomic<bool>* flag, std::uint32_t pollMs = 100);
  void SetProgressHandler(ProgressHandler handler);
  // Appends the final reply's body to `sink` as it arrives, with room for its announced length
  // made once, instead of keeping it for Read (which then finds the body complete at once). For
  // a caller that wants the whole body in one stream: it is then held once, not twice.
  void SetBodySink(TMemoryStream* sink);

  // Sends the request with these header lines ("Name: value", in order) and the whole body, and
  // returns once the request has gone out (or the reply has begun). A line with CR, LF or NUL,
  // or without a name and colon, fails with kErrInvalidParameter before anything is sent. The
  // body must stay alive and unchanged until the request is closed.
  bool Send(const std::vector<std::string>& headerLines, std::span<const std::uint8_t> body);
  // The same exchange for a caller that polls: Start checks and starts as Send does but waits
  // for nothing; Pump then drives the whole exchange (request out, reply in, body kept for Read)
  // for at most `budget` and answers true, with `complete` once the reply is in whole.
  bool Start(const std::vector<std::string>& headerLines, std::span<const std::uint8_t> body);
  bool Pump(std::chrono::milliseconds budget, bool& complete);
  // Waits for the final reply's status line and headers, following redirects to the same
  // scheme, host and port (at most 10); a redirect elsewhere is the final reply.
  bool ReceiveResponse();

  int Status() const noexcept;  // of the final reply; 0 before one has arrived
  // The value of the `index`-th header `name` (ASCII case ignored) of the final reply, trimmed.
  bool QueryHeader(std::string_view name, std::string& value, std::size_t index = 0) const;
  // The final reply's status line, then its header lines, without CR LF.
  std::vector<std::string> ResponseHeaderLines() const;
  std::string EffectiveUrl() const;  // the address the final reply came from
  int RedirectCount() const noexcept;

  // Up to `size` body bytes into `buffer`; `got` 0 with true means the body is complete. A body
  // cut short (kErrConnectionError), a time-out (kErrTimeout), a close (kErrOperationCancelled)
  // or a body over ReplyLimit (kErrReplyTooLarge) fails.
  bool Read(void* buffer, std::size_t size, std::size_t& got);

  struct Impl;
  Request(std::shared_ptr<Connection> connection, std::string method, std::string object,
          const RequestOptions& options);

private:
  void onClose() noexcept override;
  std::shared_ptr<Impl> impl_;  // shared: a transfer left running may outlive its request
};

// A reply body that cannot be inflated: truncated, damaged, or larger than the limit.
class LUMO_CORE_API EDecompressionError : public Exception {
public:
  using Exception::Exception;
  ~EDecompressionError() override;
};

// Inflates a gzip body whole (a zlib body too: window bits 47), every gzip member in turn, and
// writes the result to `out` at its position. EDecompressionError when the input is truncated
// or damaged or the result would pass `limit`. A memory stream gets the result in room made
// once for its exact size (the size the gzip trailer gives when it can be believed, else one
// pass that only counts), never in room that doubles as it fills; what followed its position
// is dropped, and a failure leaves it at its position.
LUMO_CORE_API void InflateHttpBody(std::span<const std::uint8_t> in, TStream& out,
                                   std::uint64_t limit = ReplyLimit());

// Makes room in `body` for a reply body of the announced `contentLength` (a decimal number, as
// the header gives it) at once, so that it does not grow by doubling as the body comes; nothing
// for a length that is not a number or is above ReplyLimit.
LUMO_CORE_API void ReserveBody(TMemoryStream& body, std::string_view contentLength) noexcept;
LUMO_CORE_API void ReserveBody(TMemoryStream& body, std::uint64_t contentLength) noexcept;

// The attempt loop the transports share: up to `maxRetries` attempts (0 counts as 1), no pause,
// ending after a success or, after a failure, when the abort flag is set.
template <class Attempt>
bool RunAttempts(std::uint16_t maxRetries, const std::atomic<bool>* abort, Attempt&& attempt) {
  for (unsigned n = maxRetries ? maxRetries : 1;; ) {
    if (attempt()) return true;
    if (--n == 0) return false;
    if (abort && abort->load()) return false;
  }
}

}  // namespace http
}  // namespace lumo
