#include "platform/http/HttpEngine.h"

#include "platform/http/Cookies.h"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <utility>

namespace lumo {

std::string_view UserAgentText() noexcept {
  static constexpr char kAgent[] = "LumoKit ( " LUMO_VENDOR_URL " / " LUMO_VENDOR_CONTACT " )";
  return kAgent;
}

namespace http {

EDecompressionError::~EDecompressionError() = default;

namespace {

// Process-wide state: constant-initialized, touched by the load routines.
constinit std::atomic<int> g_started{0};
constinit std::atomic<std::uint64_t> g_replyLimit{kDefaultReplyLimit};
constinit std::atomic<std::uint32_t> g_maxConns{0};
constinit thread_local std::uint32_t t_lastError = 0;

// Bodies below libcurl's limit for sending a body in the same write as the request head.
constexpr std::size_t kInlineBody = 64 * 1024;

// Multi handles kept between transfers: making one and freeing it cost more than the rest of a
// small request's set-up (it opens and closes a socket pair).
template <class T, T* (*Make)(), auto Free>
class HandlePool {
public:
  T* take() noexcept {
    if (T* h = tryTake()) return h;
    return Make();
  }
  T* tryTake() noexcept {
    std::lock_guard g(m_);
    return n_ > 0 ? idle_[--n_] : nullptr;
  }
  void give(T* h) noexcept {
    {
      std::lock_guard g(m_);
      if (n_ < kKeep && g_started.load() > 0) {
        idle_[n_++] = h;
        return;
      }
    }
    Free(h);
  }
  void drain() noexcept {
    for (;;) {
      T* h;
      {
        std::lock_guard g(m_);
        if (n_ == 0) return;
        h = idle_[--n_];
      }
      Free(h);
    }
  }

private:
  static constexpr int kKeep = 16;
  std::mutex m_;
  int n_ = 0;
  T* idle_[kKeep] = {};
};

// Easy handles are never kept: each transfer has a new one, freed when it ends. A handle that
// has made a transfer keeps state of it that a reset does not clear, and this libcurl reads
// freed memory through it when a later reply opens with a folded header line. Connections are
// kept by the multi handle of a connection cache, not by easy handles, so nothing is lost.

// The multi handle of a request without a connection cache, kept once its transfer has ended
// cleanly: its connection was closed with it, so it holds none for the next request.
constinit HandlePool<CURLM, &curl_multi_init, &curl_multi_cleanup> g_multiPool;

struct CAFileSetting {
  std::mutex m;
  std::string path;
};
CAFileSetting& caFileSetting() {
  static CAFileSetting s;
  return s;
}

struct ErrorTextEntry {
  std::uint32_t number;
  std::string_view text;
};
constexpr ErrorTextEntry kErrorTexts[] = {
    {8, "Not enough memory resources are available to process this command."},
    {87, "The parameter is incorrect."},
    {12001, "Out of handles."},
    {12002, "Time out."},
    {12004, "Internal error."},
    {12005, "Invalid URL."},
    {12006, "Unrecognized Scheme."},
    {12007, "Name not resolved."},
    {12009, "Invalid option."},
    {12011, "Option not settable."},
    {12012, "Shutdown."},
    {12015, "Login failure."},
    {12017, "Operation cancelled."},
    {12018, "Incorrect handle type."},
    {12019, "Incorrect handle state."},
    {12029, "Can not connect."},
    {12030, "Connection error."},
    {12032, "Resend request."},
    {12037, "Secure Cert Date Invalid."},
    {12038, "Secure Cert CN Invalid."},
    {12044, "Client auth cert needed."},
    {12045, "Secure Invalid CA."},
    {12057, "Secure Cert Rev Failed."},
    {12100, "Can not call before open."},
    {12101, "Can not call before send."},
    {12102, "Can not call after send."},
    {12103, "Can not call after open."},
    {12150, "Header not found."},
    {12152, "Invalid Server Response."},
    {12154, "Invalid query request."},
    {12155, "Header already exists."},
    {12156, "Redirect failed."},
    {12157, "Secure Channel Error."},
    {12166, "Bad auto proxy script."},
    {12167, "Unable to download Script."},
    {12169, "Secure Invalid Cert."},
    {12170, "Secure Cert Revoked."},
    {12172, "Not initialized."},
    {12175, "Secure Failure."},
    {12178, "Auto proxy service error."},
    {12179, "Secure Cert Wrong Usage."},
    {12180, "Auto Detection Failed."},
    {12181, "Header Count Exceeded."},
    {12182, "Header Size Overflow."},
    {12183, "Chunked Encoding Header Size Overflow."},
    {12184, "Response Drain Overflow."},
};

bool fail(std::uint32_t number) noexcept {
  t_lastError = number;
  return false;
}

char lower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsNoCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string_view trim(std::string_view s) noexcept {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// Length in UTF-16 units of UTF-8 text (a four-byte sequence is a surrogate pair).
std::size_t utf16Units(std::string_view s) noexcept {
  std::size_t n = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) == 0x80) continue;
    n += (c >= 0xF0) ? 2 : 1;
  }
  return n;
}

bool fits(std::string_view part, std::size_t capacity) noexcept { return utf16Units(part) + 1 <= capacity; }

std::string urlPart(CURLU* u, CURLUPart part, unsigned flags) {
  char* v = nullptr;
  if (curl_url_get(u, part, &v, flags) != CURLUE_OK || !v) return {};
  std::string s(v);
  curl_free(v);
  return s;
}

const char* schemeText(Scheme s) noexcept { return s == Scheme::Https ? "https" : "http"; }

struct UrlHandle {
  CURLU* u = curl_url();
  ~UrlHandle() { curl_url_cleanup(u); }
};

// Origin check for redirects: same scheme, host (ASCII case ignored) and port.
bool sameOrigin(const std::string& from, const std::string& to) {
  UrlParts a, b;
  if (!CrackUrl(from, a) || !CrackUrl(to, b)) return false;
  return a.scheme == b.scheme && equalsNoCase(a.host, b.host) && a.port == b.port;
}

std::string resolveLocation(const std::string& base, std::string_view location) {
  UrlHandle h;
  if (!h.u || curl_url_set(h.u, CURLUPART_URL, base.c_str(), CURLU_PATH_AS_IS) != CURLUE_OK) return {};
  std::string loc(trim(location));
  if (curl_url_set(h.u, CURLUPART_URL, loc.c_str(), CURLU_PATH_AS_IS) != CURLUE_OK) return {};
  return urlPart(h.u, CURLUPART_URL, 0);
}

std::uint32_t verifyError(long result) noexcept {
  switch (result) {
    case X509_V_OK:               // the chain is sound: the name is what failed,
    case X509_V_ERR_UNSPECIFIED:  // which is how the library's own host check reports it
      return kErrSecCertCNInvalid;
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return kErrSecCertDateInvalid;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return kErrSecCertCNInvalid;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
      return kErrSecInvalidCA;
    case X509_V_ERR_CERT_REVOKED:
      return kErrSecCertRevoked;
    default:
      return kErrSecureFailure;
  }
}

std::uint32_t mapCurlError(CURLcode code, long verifyResult) noexcept {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL: return kErrUnrecognizedScheme;
    case CURLE_URL_MALFORMAT: return kErrInvalidUrl;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST: return kErrNameNotResolved;
    case CURLE_COULDNT_CONNECT: return kErrCannotConnect;
    case CURLE_WEIRD_SERVER_REPLY: return kErrInvalidServerResponse;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: return kErrConnectionError;
    case CURLE_OUT_OF_MEMORY: return kErrNotEnoughMemory;
    case CURLE_OPERATION_TIMEDOUT: return kErrTimeout;
    case CURLE_ABORTED_BY_CALLBACK: return kErrOperationCancelled;
    case CURLE_TOO_MANY_REDIRECTS: return kErrRedirectFailed;
    case CURLE_SSL_CONNECT_ERROR: return kErrSecureChannelError;
    case CURLE_PEER_FAILED_VERIFICATION: return verifyError(verifyResult);
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER: return kErrSecureFailure;
    default: return kErrInternal;
  }
}

}  // namespace

std::string_view ErrorText(std::uint32_t number) noexcept {
  for (const auto& e : kErrorTexts)
    if (e.number == number) return e.text;
  return {};
}

std::string HexErrorCode(std::uint32_t number) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, number, 16);
  std::string s = "0x";
  for (char* p = buf; p != r.ptr; ++p) s += (*p >= 'a' && *p <= 'f') ? static_cast<char>(*p - 'a' + 'A') : *p;
  return s;
}

std::uint32_t LastError() noexcept { return t_lastError; }
void SetLastError(std::uint32_t number) noexcept { t_lastError = number; }

bool GlobalInit() noexcept {
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return false;
  g_started.fetch_add(1);
  return true;
}

void GlobalCleanup() noexcept {
  int n = g_started.load();
  while (n > 0 && !g_started.compare_exchange_weak(n, n - 1)) {
  }
  if (n == 1) g_multiPool.drain();
  if (n > 0) curl_global_cleanup();
}

bool Started() noexcept { return g_started.load() > 0; }

void SetCAFile(std::string path) {
  auto& s = caFileSetting();
  std::lock_guard g(s.m);
  s.path = std::move(path);
}

std::string CAFile() {
  auto& s = caFileSetting();
  std::lock_guard g(s.m);
  return s.path;
}

void SetReplyLimit(std::uint64_t bytes) noexcept { g_replyLimit.store(bytes); }
std::uint64_t ReplyLimit() noexcept { return g_replyLimit.load(); }
void SetMaxConnsPerServer(std::uint32_t n) noexcept { g_maxConns.store(n); }
std::uint32_t MaxConnsPerServer() noexcept { return g_maxConns.load(); }

namespace {
bool crackUrl(std::string_view url, UrlParts& parts, const UrlCapacity& capacity) {
  parts = {};
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7F) return fail(kErrInvalidUrl);
  const auto sep = url.find("://");
  if (sep == std::string_view::npos || sep == 0) return fail(kErrUnrecognizedScheme);
  const std::string_view scheme = url.substr(0, sep);
  if (equalsNoCase(scheme, "http"))
    parts.scheme = Scheme::Http;
  else if (equalsNoCase(scheme, "https"))
    parts.scheme = Scheme::Https;
  else
    return fail(kErrUnrecognizedScheme);

  UrlHandle h;
  if (!h.u) return fail(kErrNotEnoughMemory);
  const std::string text(url);
  if (curl_url_set(h.u, CURLUPART_URL, text.c_str(), CURLU_PATH_AS_IS) != CURLUE_OK) return fail(kErrInvalidUrl);
  parts.host = urlPart(h.u, CURLUPART_HOST, 0);
  if (parts.host.empty()) return fail(kErrInvalidUrl);
  const std::string port = urlPart(h.u, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  unsigned p = 0;
  auto r = std::from_chars(port.data(), port.data() + port.size(), p);
  if (r.ec != std::errc() || r.ptr != port.data() + port.size() || p == 0 || p > 65535)
    return fail(kErrInvalidUrl);
  parts.port = static_cast<std::uint16_t>(p);
  parts.user = urlPart(h.u, CURLUPART_USER, CURLU_URLDECODE);
  parts.password = urlPart(h.u, CURLUPART_PASSWORD, CURLU_URLDECODE);

  // Path and extra straight from the text, so that every escape stays as written.
  const std::size_t authority = sep + 3;
  std::size_t end = url.find_first_of("/?#", authority);
  if (end == std::string_view::npos) end = url.size();
  if (end == authority) return fail(kErrInvalidUrl);  // no host
  std::string_view rest = url.substr(end);
  std::size_t q = rest.find_first_of("?#");
  if (q == std::string_view::npos) q = rest.size();
  parts.path = rest.substr(0, q);
  parts.extra = rest.substr(q);
  if (parts.path.empty()) parts.path = "/";

  if (!fits(parts.host, capacity.host) || !fits(parts.user, capacity.user) ||
      !fits(parts.password, capacity.password) || !fits(parts.path, capacity.path) ||
      !fits(parts.extra, capacity.extra))
    return fail(kErrInvalidUrl);
  return true;
}

bool sameCapacity(const UrlCapacity& a, const UrlCapacity& b) noexcept {
  return a.host == b.host && a.user == b.user && a.password == b.password && a.path == b.path &&
         a.extra == b.extra;
}
}  // namespace

bool CrackUrl(std::string_view url, UrlParts& parts, const UrlCapacity& capacity) {
  // Every call splits the same address, some twice: the last one split on this thread is kept,
  // unless it carries credentials, which are kept nowhere past their request.
  struct Last {
    std::string url;
    UrlCapacity capacity;
    UrlParts parts;
  };
  thread_local Last last;
  if (!last.url.empty() && url == last.url && sameCapacity(capacity, last.capacity)) {
    parts = last.parts;
    return true;
  }
  if (!crackUrl(url, parts, capacity)) return false;
  if (parts.user.empty() && parts.password.empty()) {
    last.url.assign(url);
    last.capacity = capacity;
    last.parts = parts;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Handles

Handle::~Handle() = default;

void Handle::Close() noexcept {
  if (closed_.exchange(true)) return;
  onClose();
  std::vector<std::weak_ptr<Handle>> kids;
  {
    std::lock_guard g(m_);
    kids.swap(children_);
  }
  for (auto& w : kids)
    if (auto k = w.lock()) k->Close();
}

void Handle::adopt(const std::shared_ptr<Handle>& child) {
  {
    std::lock_guard g(m_);
    if (!closed_.load()) {
      std::erase_if(children_, [](const std::weak_ptr<Handle>& w) { return w.expired(); });
      children_.push_back(child);
      return;
    }
  }
  child->Close();
}

Session::Session(std::string userAgent) : agent_(std::move(userAgent)) {}

std::shared_ptr<Session> Session::Open(std::string userAgent) {
  if (!Started()) {
    fail(kErrInternal);
    return nullptr;
  }
  return std::make_shared<Session>(std::move(userAgent));
}

void Session::SetTimeouts(const Timeouts& t) {
  std::lock_guard g(m_);
  timeouts_ = t;
}
Timeouts Session::GetTimeouts() const {
  std::lock_guard g(m_);
  return timeouts_;
}

Connection::Connection(std::shared_ptr<Session> session, Target target, std::shared_ptr<ConnectionCache> cache)
    : session_(std::move(session)), target_(std::move(target)), cache_(std::move(cache)),
      timeouts_(session_->GetTimeouts()) {}

std::shared_ptr<Connection> Connection::Open(const std::shared_ptr<Session>& session, Scheme scheme, std::string host,
                                             std::uint16_t port, std::string user, std::string password,
                                             std::shared_ptr<ConnectionCache> cache) {
  if (!session || host.empty() || scheme == Scheme::Unknown || port == 0) {
    fail(kErrInvalidParameter);
    return nullptr;
  }
  if (session->Closed()) {
    fail(kErrIncorrectHandleState);
    return nullptr;
  }
  auto c = std::make_shared<Connection>(
      session, Target{scheme, std::move(host), port, std::move(user), std::move(password)}, std::move(cache));
  session->adopt(c);
  return c;
}

void Connection::SetTimeouts(const Timeouts& t) {
  std::lock_guard g(m_);
  timeouts_ = t;
}
Timeouts Connection::GetTimeouts() const {
  std::lock_guard g(m_);
  return timeouts_;
}

// ---------------------------------------------------------------------------------------------
// Connection cache: one multi handle whose connections outlive its requests. A request released
// on another thread while the cache is driven is handed over here and detached by the driver.

struct ConnectionCache::Impl {
  CURLM* multi = nullptr;
  std::mutex m;
  bool driving = false;
  std::vector<std::shared_ptr<Request::Impl>> orphans;

  void detachOrphans();
  // Marks the cache as driven or not, detaching the requests released meanwhile: one lock.
  void setDriving(bool on);
};

ConnectionCache::ConnectionCache() : impl_(std::make_unique<Impl>()) {
  impl_->multi = curl_multi_init();
  if (impl_->multi && MaxConnsPerServer())
    curl_multi_setopt(impl_->multi, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(MaxConnsPerServer()));
}

// ---------------------------------------------------------------------------------------------
// Request

struct Request::Impl {
  using Clock = std::chrono::steady_clock;

  // Set at open.
  std::shared_ptr<Connection> conn;
  std::string method, object;
  RequestOptions options;
  Timeouts timeouts;
  const std::atomic<bool>* abortFlag = nullptr;
  std::uint32_t pollMs = 100;
  ProgressHandler progress;
  const Handle* owner = nullptr;  // the request, for its closed state; null once released

  // The transfer.
  std::mutex wakeM;  // guards `multi` against a wake-up from another thread
  CURLM* multi = nullptr;
  bool ownMulti = false;
  std::shared_ptr<ConnectionCache> cache;
  CURL* easy = nullptr;
  // The header list handed to libcurl, which only reads it: nodes and texts of its own, two
  // allocations for the whole list instead of two a line.
  std::vector<curl_slist> headerNodes;
  std::string headerText;
  curl_slist* headerList = nullptr;  // the first node in use
  curl_slist proxyAgent{};  // the agent line for a tunnel's CONNECT; data null when none
  std::span<const std::uint8_t> body;
  std::size_t bodyOffset = 0;
  std::string url, verb;
  bool sendBody = false;
  std::atomic<bool> orphaned{false};
  std::atomic<bool> driving{false};  // a thread is in drive(), and may wait in the poll

  enum class State { Open, Sent, Headers, Done, Failed } state = State::Open;
  bool started = false;
  bool transferDone = false;
  CURLcode result = CURLE_OK;
  std::uint32_t failure = 0;
  bool overLimit = false;
  bool outOfMemory = false;  // the body could not be kept
  TMemoryStream* sink = nullptr;

  // Reply headers.
  std::vector<std::string> block;
  int blockStatus = 0;
  bool anyHeader = false;
  std::vector<std::string> finalHeaders;
  int status = 0;
  bool headersFinal = false;
  bool authPending = false;  // a 401/407 the library may answer with credentials
  std::string followUrl;
  int redirects = 0;
  std::string effectiveUrl;

  // Body.
  std::string pending;
  std::size_t pendingOffset = 0;
  std::uint64_t bodyBytes = 0;
  std::uint64_t contentLength = 0;

  // Timing.
  Clock::time_point begin, lastSend, lastReceive;
  Clock::time_point deadline = Clock::time_point::max();  // of a Pump
  bool connected = false, sentAll = false;
  // The connection is made and its TLS handshake under way: waiting on the server, as for a
  // reply, so the receive limit bounds it (the connect limit would allow a minute).
  bool handshaking = false;
  Clock::time_point handshakeSince;
  curl_off_t uploaded = 0;
  // The last drive ended right after a perform: libcurl has done all it can until its socket
  // or a timer wakes it, so the next drive waits first, as libcurl's own loop does.
  bool waitFirst = false;
  // The request has gone to a connection and no reply byte has come back since. libcurl sends
  // it again on a new connection when a kept one dies so; that second sending is refused.
  bool awaitingReply = false;
  bool resendRefused = false;

  ~Impl() { release(); }

  void notify(Progress what, std::uint64_t done = 0, std::uint64_t total = 0, std::string_view text = {}) {
    if (progress) progress(what, done, total, text);
  }

  bool closed() const noexcept { return owner && owner->Closed(); }
  bool aborted() const noexcept { return closed() || (abortFlag && abortFlag->load()); }

  // After the closed flag or the abort flag has been set. A driver that is not waiting yet
  // sees the flag before it waits (both sides are sequentially consistent), so only a driver
  // needs the wake-up write.
  void wake() noexcept {
    if (!driving.load()) return;
    std::lock_guard g(wakeM);
    if (multi) curl_multi_wakeup(multi);
  }

  // Removes the easy handle from its multi handle and frees both where owned.
  void release() noexcept {
    if (easy) {
      if (multi) curl_multi_remove_handle(multi, easy);
      curl_easy_cleanup(easy);
      easy = nullptr;
    }
    if (ownMulti && multi) {
      CURLM* m;
      {
        std::lock_guard g(wakeM);
        m = multi;
        multi = nullptr;
      }
      if (state == State::Done)
        g_multiPool.give(m);
      else
        curl_multi_cleanup(m);
    }
  }

  // -- callbacks, on the driving thread

  static std::size_t onHeader(char* data, std::size_t size, std::size_t n, void* p) {
    auto* self = static_cast<Impl*>(p);
    const std::size_t len = size * n;
    if (self->orphaned.load()) return 0;
    self->lastReceive = Clock::now();
    self->anyHeader = true;
    self->awaitingReply = false;
    std::string_view line(data, len);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.substr(0, 5) == "HTTP/") {
      self->block.clear();
      self->block.reserve(8);  // a reply's usual few lines without regrowing
      self->block.emplace_back(line);
      self->blockStatus = 0;
      const auto sp = line.find(' ');
      if (sp != std::string_view::npos) {
        std::string_view code = line.substr(sp + 1, 3);
        std::from_chars(code.data(), code.data() + code.size(), self->blockStatus);
      }
      self->authPending = false;
    } else if (line.empty()) {
      self->endOfBlock();
    } else if (!self->block.empty()) {
      self->block.emplace_back(line);
    }
    return len;
  }

  void endOfBlock() {
    if (blockStatus < 200) return;  // interim reply
    if (blockStatus >= 300 && blockStatus < 400 && blockStatus != 304) {
      std::string location = headerOf(block, "Location");
      if (!location.empty()) {
        std::string target = resolveLocation(url, location);
        if (!target.empty() && redirects < 10 && sameOrigin(url, target)) {
          followUrl = target;
          return;
        }
      }
    }
    if ((blockStatus == 401 || blockStatus == 407) && !conn->target().user.empty()) {
      authPending = true;  // final only if no second round follows
      return;
    }
    finish();
  }

  void finish() {
    if (headersFinal) return;
    finalHeaders = std::move(block);  // the block is done with: nothing reads it after the final one
    block.clear();
    status = blockStatus;
    headersFinal = true;
    authPending = false;
    curl_off_t cl = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &cl);
    contentLength = cl > 0 ? static_cast<std::uint64_t>(cl) : 0;
    effectiveUrl = url;
    notify(Progress::Headers, 0, contentLength);
  }

  static std::size_t onWrite(char* data, std::size_t size, std::size_t n, void* p) {
    auto* self = static_cast<Impl*>(p);
    const std::size_t len = size * n;
    if (self->orphaned.load()) return 0;
    self->lastReceive = Clock::now();
    if (!self->followUrl.empty()) return len;  // body of a redirect being followed
    if (!self->headersFinal) self->finish();
    self->bodyBytes += len;
    if (self->bodyBytes > ReplyLimit()) {
      self->overLimit = true;
      return 0;
    }
    try {  // nothing may be thrown through libcurl
      if (self->sink) {
        if (self->bodyBytes == len) ReserveBody(*self->sink, self->contentLength);
        self->sink->WriteBuffer(data, len);
      } else {
        self->pending.append(data, len);
      }
    } catch (const std::exception&) {
      self->outOfMemory = true;
      return 0;
    }
    self->notify(Progress::Data, self->bodyBytes, self->contentLength);
    return len;
  }

  // Before each sending of the request on a connection.
  static int onPrereq(void* p, char*, char*, int, int) {
    auto* self = static_cast<Impl*>(p);
    if (self->awaitingReply) {
      self->resendRefused = true;
      return CURL_PREREQFUNC_ABORT;
    }
    self->awaitingReply = true;
    return CURL_PREREQFUNC_OK;
  }

  static std::size_t onRead(char* buffer, std::size_t size, std::size_t n, void* p) {
    auto* self = static_cast<Impl*>(p);
    if (self->orphaned.load()) return CURL_READFUNC_ABORT;
    const std::size_t room = size * n;
    const std::size_t left = self->body.size() - self->bodyOffset;
    const std::size_t k = std::min(room, left);
    if (k) std::memcpy(buffer, self->body.data() + self->bodyOffset, k);
    self->bodyOffset += k;
    return k;
  }

  static int onSeek(void* p, curl_off_t offset, int origin) {
    auto* self = static_cast<Impl*>(p);
    if (origin != SEEK_SET || offset < 0 || static_cast<std::size_t>(offset) > self->body.size())
      return CURL_SEEKFUNC_FAIL;
    self->bodyOffset = static_cast<std::size_t>(offset);
    return CURL_SEEKFUNC_OK;
  }

  static std::string headerOf(const std::vector<std::string>& lines, std::string_view name, std::size_t index = 0) {
    for (std::size_t i = 1; i < lines.size(); ++i) {
      std::string_view l = lines[i];
      const auto colon = l.find(':');
      if (colon == std::string_view::npos || !equalsNoCase(trim(l.substr(0, colon)), name)) continue;
      if (index-- == 0) return std::string(trim(l.substr(colon + 1)));
    }
    return {};
  }

  // -- the transfer

  bool buildHeaders(const std::vector<std::string>& lines) {
    // The agent and Accept lines lead the list, where libcurl would put its own: given as an
    // option, the agent text would be formatted twice per request (once into a line of its
    // own, once into the head). A caller's line of either name replaces it, as it did before.
    const std::string& agent = conn->session()->UserAgent();
    static constexpr std::string_view kAgentName = "User-Agent: ", kAcceptAny = "Accept: */*";
    std::size_t size =
        kAgentName.size() + agent.size() + kAcceptAny.size() + sizeof "\0\0Expect:\0Accept:\0Content-Type:";
    for (const std::string& l : lines) size += l.size() + 2;
    // Sized once for every line as it may go out: the nodes point into it.
    headerText.resize(size);
    char* out = headerText.data();
    auto text = [&out](std::string_view line, std::string_view tail = {}) {
      char* const start = out;
      if (!line.empty()) std::memcpy(out, line.data(), line.size());
      if (!tail.empty()) std::memcpy(out + line.size(), tail.data(), tail.size());
      out += line.size() + tail.size();
      *out++ = '\0';
      return start;
    };
    headerNodes.clear();
    headerNodes.reserve(lines.size() + 5);
    headerNodes.resize(2);  // the places of the agent and Accept lines, if they go
    auto add = [&](std::string_view line, std::string_view tail = {}) {
      headerNodes.push_back({text(line, tail), nullptr});
    };
    bool contentType = false, ownAgent = !agent.empty(), ownAccept = options.acceptAny;
    for (const std::string& l : lines) {
      const std::string_view all(l);
      const auto colon = all.find(':');
      const std::string_view name = trim(all.substr(0, colon)), value = trim(all.substr(colon + 1));
      // libcurl takes "Name:" as "remove the header"; "Name;" sends it empty.
      if (value.empty())
        add(name, ";");
      else
        add(all);
      // The name as libcurl matches it, from the start of the line that goes out.
      const std::string_view sent = value.empty() ? name : all.substr(0, colon);
      if (equalsNoCase(name, "Content-Type")) contentType = true;
      if (equalsNoCase(sent, "User-Agent"))
        ownAgent = false;
      else if (equalsNoCase(sent, "Accept"))
        ownAccept = false;
    }
    proxyAgent = {};
    if (!agent.empty()) {
      char* const line = text(kAgentName, agent);
      if (ownAgent) headerNodes[0].data = line;
      // A tunnel's CONNECT takes the proxy's list only, and is sent the agent whatever the
      // server is sent; plain http through a proxy sends the server's list to the proxy, so
      // there the agent would go twice.
      if (conn->target().scheme == Scheme::Https) proxyAgent.data = line;
    }
    if (ownAccept) headerNodes[1].data = text(kAcceptAny);
    add("Expect:");  // no 100-continue round trip
    if (!options.acceptAny) add("Accept:");
    if (!contentType) add("Content-Type:");
    curl_slist** link = &headerList;
    for (curl_slist& n : headerNodes) {
      if (!n.data) continue;
      *link = &n;
      link = &n.next;
    }
    *link = nullptr;
    return true;
  }

  bool startTransfer() {
    const std::string ca = CAFile();
    easy = curl_easy_init();
    if (!easy) return fail(kErrNotEnoughMemory);
    auto set = [this](CURLoption o, auto v) { return curl_easy_setopt(easy, o, v) == CURLE_OK; };
    const auto& t = conn->target();
    bool ok = set(CURLOPT_URL, url.c_str()) && set(CURLOPT_PROTOCOLS_STR, "http,https") &&
              set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https") && set(CURLOPT_FOLLOWLOCATION, 0L) &&
              set(CURLOPT_PATH_AS_IS, 1L) && set(CURLOPT_NOSIGNAL, 1L) &&
              set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) &&
              set(CURLOPT_HTTP_CONTENT_DECODING, 0L) && set(CURLOPT_SSL_VERIFYPEER, 1L) &&
              set(CURLOPT_SSL_VERIFYHOST, 2L) && set(CURLOPT_BUFFERSIZE, 65536L) &&
              // Each handshake in full: no session is resumed from an earlier connection.
              set(CURLOPT_SSL_SESSIONID_CACHE, 0L) &&
              set(CURLOPT_HEADERFUNCTION, &Impl::onHeader) && set(CURLOPT_HEADERDATA, this) &&
              set(CURLOPT_WRITEFUNCTION, &Impl::onWrite) && set(CURLOPT_WRITEDATA, this) &&
              set(CURLOPT_PREREQFUNCTION, &Impl::onPrereq) && set(CURLOPT_PREREQDATA, this) &&
              set(CURLOPT_HTTPHEADER, headerList);
    if (proxyAgent.data) ok = ok && set(CURLOPT_PROXYHEADER, &proxyAgent);
    if (timeouts.connectMs) ok = ok && set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connectMs));
    if (!ca.empty()) ok = ok && set(CURLOPT_CAINFO, ca.c_str());
    if (!t.user.empty()) {
      // Credentials only after the server's challenge, and never in clear over plain http.
      const unsigned long auth = t.scheme == Scheme::Https ? CURLAUTH_ANY : CURLAUTH_ANYSAFE;
      ok = ok && set(CURLOPT_USERNAME, t.user.c_str()) && set(CURLOPT_PASSWORD, t.password.c_str()) &&
           set(CURLOPT_HTTPAUTH, auth);
    }
    if (verb == "GET" && !sendBody) {
      ok = ok && set(CURLOPT_HTTPGET, 1L);
    } else if (verb == "HEAD") {
      ok = ok && set(CURLOPT_NOBODY, 1L);
    } else if (body.size() < kInlineBody) {
      // A copy of libcurl's own goes out with the request head in one write: no second
      // segment for the server to wait for, and nothing of the caller's read afterwards.
      ok = ok && set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())) &&
           set(CURLOPT_COPYPOSTFIELDS, body.empty() ? "" : reinterpret_cast<const char*>(body.data()));
      if (verb != "POST") ok = ok && set(CURLOPT_CUSTOMREQUEST, verb.c_str());
    } else {
      bodyOffset = 0;
      ok = ok && set(CURLOPT_POST, 1L) && set(CURLOPT_READFUNCTION, &Impl::onRead) && set(CURLOPT_READDATA, this) &&
           set(CURLOPT_SEEKFUNCTION, &Impl::onSeek) && set(CURLOPT_SEEKDATA, this) &&
           set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      if (verb != "POST") ok = ok && set(CURLOPT_CUSTOMREQUEST, verb.c_str());
    }
    // Without a cache nothing is kept: no connection, and, on a kept multi handle, no name.
    if (!cache)
      ok = ok && set(CURLOPT_FRESH_CONNECT, 1L) && set(CURLOPT_FORBID_REUSE, 1L) &&
           set(CURLOPT_DNS_CACHE_TIMEOUT, 0L);
    if (options.cookies) {
      // The store in memory; no cookie file is read or written.
      void* share = detail::CookieShare();
      ok = ok && share && set(CURLOPT_SHARE, share) && set(CURLOPT_COOKIEFILE, "");
    }
    if (!ok) return fail(kErrInternal);
    return addTransfer();
  }

  bool addTransfer() {
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) return fail(kErrInternal);
    started = true;
    connected = sentAll = transferDone = handshaking = false;
    awaitingReply = resendRefused = false;
    uploaded = 0;
    result = CURLE_OK;
    block.clear();
    blockStatus = 0;
    anyHeader = false;
    notify(Progress::Connecting);
    return true;
  }

  // Starts the next leg of a followed redirect.
  bool follow() {
    ++redirects;
    std::string next = std::move(followUrl);
    followUrl.clear();
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    easy = nullptr;
    // As browsers and the Windows stacks do: 303 always, 301/302 for a POST, turn into GET.
    if ((blockStatus == 303 && verb != "HEAD") || ((blockStatus == 301 || blockStatus == 302) && verb == "POST")) {
      verb = "GET";
      sendBody = false;
    }
    url = std::move(next);
    notify(Progress::Redirecting, 0, 0, url);
    return startTransfer();
  }

  void track(Clock::time_point now) {
    if (!connected) {
      curl_off_t pre = 0;
      long requestSize = 0;
      curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &pre);
      curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &requestSize);
      if (pre > 0 || requestSize > 0 || anyHeader) {
        connected = true;
        handshaking = false;
        lastSend = now;
        notify(Progress::Connected);
      } else if (!handshaking && conn->target().scheme == Scheme::Https) {
        // The peer's address is known once the connection is made, before the handshake.
        char* ip = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_PRIMARY_IP, &ip) == CURLE_OK && ip && *ip) {
          handshaking = true;
          handshakeSince = now;
        }
      }
    }
    if (connected && !sentAll) {
      curl_off_t up = 0;
      long requestSize = 0;
      curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &up);
      curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &requestSize);
      if (up != uploaded) {
        uploaded = up;
        lastSend = now;
      }
      const bool bodyOut = !sendBody || static_cast<std::size_t>(up) >= body.size();
      if ((requestSize > 0 && bodyOut) || anyHeader) {
        sentAll = true;
        if (!anyHeader) lastReceive = now;
        notify(Progress::Sent);
      }
    }
  }

  bool expired(Clock::time_point now) const {
    using std::chrono::milliseconds;
    if (timeouts.totalMs && now - begin > milliseconds(timeouts.totalMs)) return true;
    if (handshaking && timeouts.receiveMs && now - handshakeSince > milliseconds(timeouts.receiveMs)) return true;
    if (connected && !sentAll && timeouts.sendMs && now - lastSend > milliseconds(timeouts.sendMs)) return true;
    if (sentAll && timeouts.receiveMs && now - lastReceive > milliseconds(timeouts.receiveMs)) return true;
    return false;
  }

  int waitMs(Clock::time_point now) const {
    using namespace std::chrono;
    auto left = milliseconds(pollMs ? pollMs : 100);
    auto until = [&](Clock::time_point from, std::uint32_t ms) {
      auto d = duration_cast<milliseconds>(from + milliseconds(ms) - now) + milliseconds(1);
      left = std::min(left, std::max(d, milliseconds(0)));
    };
    if (timeouts.totalMs) until(begin, timeouts.totalMs);
    if (handshaking && timeouts.receiveMs) until(handshakeSince, timeouts.receiveMs);
    if (connected && !sentAll && timeouts.sendMs) until(lastSend, timeouts.sendMs);
    if (sentAll && timeouts.receiveMs) until(lastReceive, timeouts.receiveMs);
    return static_cast<int>(left.count());
  }

  bool failWith(std::uint32_t number) {
    if (!failure) {
      failure = number;
      state = State::Failed;
      if (easy && multi) {
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        easy = nullptr;
      }
    }
    return fail(failure);
  }

  // Drives the transfer until `until` holds (true) or it fails (false, error number set). A
  // transfer that ends before `until` holds answers true too: the caller looks at the state.
  template <class Until>
  bool drive(Until until);

  bool bodyReady() const noexcept { return pendingOffset < pending.size(); }
};

namespace {
// Marks the cache as driven for one scope, detaching requests released meanwhile.
struct Driving {
  ConnectionCache::Impl* c;
  explicit Driving(ConnectionCache::Impl* cache) : c(cache) {
    if (c) c->setDriving(true);
  }
  ~Driving() {
    if (c) c->setDriving(false);
  }
};
}  // namespace

void ConnectionCache::Impl::setDriving(bool on) {
  std::vector<std::shared_ptr<Request::Impl>> list;  // destroyed after the lock is let go
  std::lock_guard g(m);
  driving = on;
  if (!orphans.empty()) list.swap(orphans);  // each one's destructor detaches its transfer
}

void ConnectionCache::Impl::detachOrphans() {
  std::vector<std::shared_ptr<Request::Impl>> list;
  {
    std::lock_guard g(m);
    list.swap(orphans);
  }
  list.clear();  // each one's destructor detaches its transfer
}

ConnectionCache::~ConnectionCache() {
  impl_->detachOrphans();
  if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

template <class Until>
bool Request::Impl::drive(Until until) {
  Driving scope(cache ? &cache->impl() : nullptr);
  struct Mark {
    std::atomic<bool>& on;
    explicit Mark(std::atomic<bool>& f) : on(f) { on.store(true); }
    ~Mark() { on.store(false); }
  } mark(driving);
  for (;;) {
    if (aborted()) return failWith(kErrOperationCancelled);
    if (until()) return true;
    if (failure) return fail(failure);
    if (transferDone) {
      if (!followUrl.empty()) {
        if (!follow()) return failWith(LastError());
        continue;
      }
      if (result != CURLE_OK) {
        long verify = 0;
        curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &verify);
        if (overLimit) return failWith(kErrReplyTooLarge);
        if (outOfMemory) return failWith(kErrNotEnoughMemory);
        // The connection ended before the reply began: failed as on a new connection.
        if (resendRefused) return failWith(kErrConnectionError);
        // libcurl's word for a reply it could not parse once it had begun.
        if (result == CURLE_BAD_FUNCTION_ARGUMENT && anyHeader) return failWith(kErrInvalidServerResponse);
        return failWith(mapCurlError(result, verify));
      }
      if (!headersFinal) {
        if (blockStatus == 0) return failWith(kErrInvalidServerResponse);
        finish();
      }
      if (state != State::Done) {
        state = State::Done;
        if (easy) {  // the connection goes back to the cache; the handle goes
          curl_multi_remove_handle(multi, easy);
          curl_easy_cleanup(easy);
          easy = nullptr;
        }
        notify(Progress::Done, bodyBytes, contentLength);
      }
      return true;
    }
    const bool performNow = !std::exchange(waitFirst, false);
    if (performNow) {
      int running = 0;
      if (curl_multi_perform(multi, &running) != CURLM_OK) return failWith(kErrInternal);
      int queued = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
          transferDone = true;
          result = msg->data.result;
        }
      }
    }
    const auto now = Clock::now();
    if (performNow) {
      if (easy) track(now);
      if (transferDone) continue;
      if (until()) {
        waitFirst = true;
        continue;
      }
    }
    if (expired(now)) return failWith(kErrTimeout);
    int wait = waitMs(now);
    if (deadline != Clock::time_point::max()) {
      if (now >= deadline) return true;  // the Pump's budget is spent; the transfer goes on later
      wait = static_cast<int>(std::min<std::int64_t>(
          wait, std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count()));
    }
    if (curl_multi_poll(multi, nullptr, 0, wait, nullptr) != CURLM_OK) return failWith(kErrInternal);
  }
}

Request::Request(std::shared_ptr<Connection> connection, std::string method, std::string object,
                 const RequestOptions& options)
    : impl_(std::make_shared<Impl>()) {
  Impl& d = *impl_;
  d.conn = std::move(connection);
  d.method = std::move(method);
  d.object = std::move(object);
  d.options = options;
  d.timeouts = d.conn->GetTimeouts();
  d.cache = d.conn->cache();
  d.owner = this;
}

Request::~Request() {
  Impl& d = *impl_;
  d.owner = nullptr;
  if (d.cache && d.easy) {
    ConnectionCache::Impl& c = d.cache->impl();
    std::lock_guard g(c.m);
    if (c.driving) {
      // Another thread drives the cache right now: it detaches this transfer itself.
      d.orphaned.store(true);
      c.orphans.push_back(std::move(impl_));
      curl_multi_wakeup(c.multi);
      return;
    }
    d.release();
  }
}

std::shared_ptr<Request> Request::Open(const std::shared_ptr<Connection>& connection, std::string method,
                                       std::string object, const RequestOptions& options) {
  if (!connection || method.empty()) {
    fail(kErrInvalidParameter);
    return nullptr;
  }
  if (connection->Closed()) {
    fail(kErrOperationCancelled);
    return nullptr;
  }
  if (object.empty() || object.front() != '/') object.insert(0, "/");
  auto r = std::make_shared<Request>(connection, std::move(method), std::move(object), options);
  connection->adopt(r);
  return r;
}

void Request::onClose() noexcept { impl_->wake(); }

void Request::SetTimeouts(const Timeouts& t) { impl_->timeouts = t; }

void Request::SetAbortFlag(const std::atomic<bool>* flag, std::uint32_t pollMs) {
  impl_->abortFlag = flag;
  impl_->pollMs = pollMs ? pollMs : 100;
}

void Request::SetProgressHandler(ProgressHandler handler) { impl_->progress = std::move(handler); }

void Request::SetBodySink(TMemoryStream* sink) { impl_->sink = sink; }

bool Request::Send(const std::vector<std::string>& headerLines, std::span<const std::uint8_t> body) {
  Impl& d = *impl_;
  if (!Start(headerLines, body)) return false;
  if (!d.drive([&d] { return d.sentAll || d.headersFinal; })) return false;
  if (d.state == Impl::State::Open) d.state = Impl::State::Sent;
  return true;
}

bool Request::Start(const std::vector<std::string>& headerLines, std::span<const std::uint8_t> body) {
  Impl& d = *impl_;
  if (Closed() || d.aborted()) return fail(kErrOperationCancelled);
  if (d.state != Impl::State::Open || d.started) return fail(kErrIncorrectHandleState);
  for (const std::string& l : headerLines) {
    // Three scans of the line: find_first_of would search the set once per character.
    if (l.find('\r') != l.npos || l.find('\n') != l.npos || l.find('\0') != l.npos)
      return fail(kErrInvalidParameter);
    const auto colon = l.find(':');
    if (colon == std::string::npos || trim(std::string_view(l).substr(0, colon)).empty())
      return fail(kErrInvalidParameter);
  }
  d.body = body;
  d.verb = d.method;
  d.sendBody = !(d.method == "GET" && body.empty()) && d.method != "HEAD";
  const auto& t = d.conn->target();
  d.url = std::string(schemeText(t.scheme)) + "://" + t.host + ":" + std::to_string(t.port) + d.object;
  {
    CURLM* m = d.cache ? d.cache->impl().multi : g_multiPool.take();
    std::lock_guard g(d.wakeM);
    d.multi = m;
    d.ownMulti = !d.cache;
  }
  if (!d.multi) return d.failWith(kErrNotEnoughMemory);
  if (!d.buildHeaders(headerLines)) return d.failWith(kErrNotEnoughMemory);
  d.begin = Impl::Clock::now();
  {
    Driving scope(d.cache ? &d.cache->impl() : nullptr);
    if (!d.startTransfer()) return d.failWith(LastError());
  }
  return true;
}

bool Request::Pump(std::chrono::milliseconds budget, bool& complete) {
  Impl& d = *impl_;
  complete = false;
  if (d.failure) return fail(d.failure);
  if (!d.started) return fail(kErrIncorrectHandleState);
  d.deadline = Impl::Clock::now() + budget;
  const bool ok = d.drive([&d] { return d.state == Impl::State::Done; });
  d.deadline = Impl::Clock::time_point::max();
  if (!ok) return false;
  complete = d.state == Impl::State::Done;
  return true;
}

bool Request::ReceiveResponse() {
  Impl& d = *impl_;
  if (d.failure) return fail(d.failure);
  if (!d.started) return fail(kErrIncorrectHandleState);
  if (!d.drive([&d] { return d.headersFinal && d.followUrl.empty(); })) return false;
  if (d.state == Impl::State::Sent || d.state == Impl::State::Open) d.state = Impl::State::Headers;
  return true;
}

int Request::Status() const noexcept { return impl_->headersFinal ? impl_->status : 0; }

bool Request::QueryHeader(std::string_view name, std::string& value, std::size_t index) const {
  const Impl& d = *impl_;
  value.clear();
  if (!d.headersFinal) return fail(kErrIncorrectHandleState);
  for (std::size_t i = 1, seen = 0; i < d.finalHeaders.size(); ++i) {
    std::string_view l = d.finalHeaders[i];
    const auto colon = l.find(':');
    if (colon == std::string_view::npos || !equalsNoCase(trim(l.substr(0, colon)), name)) continue;
    if (seen++ == index) {
      value = trim(l.substr(colon + 1));
      return true;
    }
  }
  return fail(kErrHeaderNotFound);
}

std::vector<std::string> Request::ResponseHeaderLines() const { return impl_->finalHeaders; }
std::string Request::EffectiveUrl() const { return impl_->headersFinal ? impl_->effectiveUrl : impl_->url; }
int Request::RedirectCount() const noexcept { return impl_->redirects; }

bool Request::Read(void* buffer, std::size_t size, std::size_t& got) {
  Impl& d = *impl_;
  got = 0;
  if (!d.headersFinal && !ReceiveResponse()) return false;
  if (!d.drive([&d] { return d.bodyReady(); })) return false;
  if (d.bodyReady()) {
    got = std::min(size, d.pending.size() - d.pendingOffset);
    std::memcpy(buffer, d.pending.data() + d.pendingOffset, got);
    d.pendingOffset += got;
    if (d.pendingOffset == d.pending.size()) {
      d.pending.clear();
      d.pendingOffset = 0;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Inflation

namespace {

// Inflates `in` whole, every member in turn. The first `room` bytes of the result go to `dst`,
// the rest to `spill` when given, else they are only counted. Answers the result's size.
std::uint64_t inflateInto(std::span<const std::uint8_t> in, std::uint8_t* dst, std::uint64_t room,
                          std::uint64_t limit, TStream* spill) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 32) != Z_OK) throw EDecompressionError("Reply body cannot be inflated");
  struct End {
    z_stream& z;
    ~End() { inflateEnd(&z); }
  } end{z};
  z.next_in = const_cast<Bytef*>(in.data());
  std::size_t left = in.size();
  std::uint64_t total = 0;
  std::unique_ptr<std::uint8_t[]> scratch;
  constexpr uInt kScratch = 65536;
  constexpr std::uint64_t kSlice = 1u << 30;  // zlib counts in 32-bit units
  if (left == 0) throw EDecompressionError("Reply body is truncated");
  for (;;) {
    const uInt slice = static_cast<uInt>(std::min<std::uint64_t>(left, kSlice));
    z.avail_in = slice;
    std::uint8_t* out;
    uInt space;
    if (total < room) {
      out = dst + total;
      space = static_cast<uInt>(std::min(room - total, kSlice));
    } else {
      if (!scratch) scratch = std::make_unique_for_overwrite<std::uint8_t[]>(kScratch);
      out = scratch.get();
      space = kScratch;
    }
    z.next_out = out;
    z.avail_out = space;
    const int rc = inflate(&z, Z_NO_FLUSH);
    left -= slice - z.avail_in;
    const std::size_t produced = space - z.avail_out;
    total += produced;
    if (total > limit) throw EDecompressionError("Reply body exceeds " + std::to_string(limit) + " bytes");
    if (produced && out == scratch.get() && spill) spill->WriteBuffer(out, produced);
    if (rc == Z_STREAM_END) {
      if (left == 0) return total;
      if (inflateReset(&z) != Z_OK) throw EDecompressionError("Reply body cannot be inflated");
      continue;  // the next gzip member
    }
    if (rc == Z_OK) {
      if (left == 0 && z.avail_out != 0) throw EDecompressionError("Reply body is truncated");
      continue;
    }
    if (rc == Z_BUF_ERROR && left == 0) throw EDecompressionError("Reply body is truncated");
    throw EDecompressionError(std::string("Reply body is damaged: ") + (z.msg ? z.msg : "inflate failed"));
  }
}

// The inflated size a single-member gzip body announces in its trailer (modulo 2^32), when it
// is one deflate could have made from that many bytes and within the limit; else 0.
std::uint64_t announcedSize(std::span<const std::uint8_t> in, std::uint64_t limit) noexcept {
  if (in.size() < 18 || in[0] != 0x1F || in[1] != 0x8B) return 0;
  const std::uint8_t* t = in.data() + in.size() - 4;
  const std::uint64_t n = std::uint64_t{t[0]} | std::uint64_t{t[1]} << 8 | std::uint64_t{t[2]} << 16 |
                          std::uint64_t{t[3]} << 24;
  constexpr std::uint64_t kMaxRatio = 1032;  // deflate's densest: 258 bytes from 2 bits
  return n <= limit && n <= in.size() * kMaxRatio ? n : 0;
}

}  // namespace

void ReserveBody(TMemoryStream& body, std::string_view contentLength) noexcept {
  std::uint64_t n = 0;
  const auto r = std::from_chars(contentLength.data(), contentLength.data() + contentLength.size(), n);
  if (r.ec == std::errc() && r.ptr == contentLength.data() + contentLength.size()) ReserveBody(body, n);
}

void ReserveBody(TMemoryStream& body, std::uint64_t n) noexcept {
  if (n == 0 || n > ReplyLimit()) return;
  try {
    body.Reserve(static_cast<std::size_t>(body.Size()) + static_cast<std::size_t>(n));
  } catch (const std::exception&) {
    // room made as the body comes instead
  }
}

void InflateHttpBody(std::span<const std::uint8_t> in, TStream& out, std::uint64_t limit) {
  auto* memory = dynamic_cast<TMemoryStream*>(&out);
  if (!memory) {
    inflateInto(in, nullptr, 0, limit, &out);
    return;
  }
  // Room for the whole result made once: growing it as it fills held up to three times the
  // result while the last growth copied it.
  const auto pos = static_cast<std::size_t>(memory->Position());
  auto place = [&](std::uint64_t size) {
    memory->SetSize(static_cast<std::int64_t>(pos));
    memory->Reserve(pos + static_cast<std::size_t>(size));
    memory->SetSize(static_cast<std::int64_t>(pos + size));
  };
  try {
    std::uint64_t total;
    if (const std::uint64_t announced = announcedSize(in, limit)) {
      place(announced);
      total = inflateInto(in, memory->Memory() + pos, announced, limit, nullptr);
      if (total > announced) {  // the trailer told less (more members): again, into room that fits
        place(total);
        inflateInto(in, memory->Memory() + pos, total, limit, nullptr);
      }
    } else {
      total = inflateInto(in, nullptr, 0, limit, nullptr);  // counts, and refuses a bad body unplaced
      place(total);
      inflateInto(in, memory->Memory() + pos, total, limit, nullptr);
    }
    memory->SetSize(static_cast<std::int64_t>(pos + total));
    memory->SetPosition(static_cast<std::int64_t>(pos + total));
  } catch (...) {
    memory->SetSize(static_cast<std::int64_t>(pos));
    throw;
  }
}

}  // namespace http
}  // namespace lumo
