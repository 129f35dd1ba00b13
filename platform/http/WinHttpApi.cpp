/*
 * Implements WinHTTP-style calls over the HTTP engine by translating numeric handles into shared
 * engine objects. A process-wide table maps each number to an Entry, and an Entry's filled fields
 * tell whether it is a session, a connection or a request. Calls go from open to connect to open
 * request, then send, receive, query and read on the request handle. Lookups copy shared pointers
 * out under a lock and call the engine on a request without one, so another thread can close a
 * handle while a call on it waits. Failures leave their number through http::SetLastError.
 */
#include "platform/http/WinHttpApi.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/http/HttpEngine.h"

namespace lumo::winhttp {

namespace {

constexpr std::uint32_t kErrInvalidHandle = 6;

// What a handle number stands for. A connect handle knows its server only: the scheme comes
// with each request (WINHTTP_FLAG_SECURE), so it keeps one engine connection per scheme.
struct Entry {
  // Set on session and connect entries, null on request entries. A session entry is the one with
  // nothing else set.
  std::shared_ptr<http::Session> session;
  std::string host;
  std::uint16_t port = 0;
  // Guards the three pointers below. After add publishes an entry, only `secure` still changes,
  // when the first https request opens it.
  std::mutex m;
  std::shared_ptr<http::Connection> plain, secure;  // connect handles
  std::shared_ptr<http::Request> request;           // request handles

  // Copies the pointers under the lock and closes them after releasing it, so a slow Close never
  // holds up a thread that needs this entry.
  void close() {
    std::shared_ptr<http::Connection> p, s;
    std::shared_ptr<http::Request> r;
    {
      std::lock_guard lock(m);
      p = plain, s = secure, r = request;
    }
    if (r) r->Close();
    if (p) p->Close();
    if (s) s->Close();
    // A connect entry shares its session with the session handle and with other connections, so
    // only a pure session entry may close it.
    if (session && !p && !s && !r) session->Close();
  }
};

struct Table {
  std::mutex m;
  std::unordered_map<std::uintptr_t, std::shared_ptr<Entry>> entries;
  // Starts at 1 so that no handle converts to a null pointer, which callers read as failure.
  std::uintptr_t next = 1;
};

Table& table() {
  static Table* t = new Table;  // never freed: handles may be closed while the library unloads
  return *t;
}

HINTERNET add(std::shared_ptr<Entry> e) {
  Table& t = table();
  std::lock_guard lock(t.m);
  std::uintptr_t n = t.next++;
  t.entries.emplace(n, std::move(e));
  return reinterpret_cast<HINTERNET>(n);
}

// The returned pointer keeps the entry alive even if another thread closes the handle right after
// the lookup.
std::shared_ptr<Entry> find(HINTERNET h) {
  Table& t = table();
  std::lock_guard lock(t.m);
  auto it = t.entries.find(reinterpret_cast<std::uintptr_t>(h));
  if (it == t.entries.end()) {
    http::SetLastError(kErrInvalidHandle);
    return nullptr;
  }
  return it->second;
}

// Answers false so that a bool function can set the error and leave in one statement.
bool fail(std::uint32_t number) {
  http::SetLastError(number);
  return false;
}

// Gives the engine request itself, so callers wait on it without holding the entry's lock, which
// close() needs. A session or connect handle is found but has no request, and is refused as an
// invalid handle.
std::shared_ptr<http::Request> requestOf(HINTERNET h) {
  auto e = find(h);
  if (!e) return nullptr;
  std::lock_guard lock(e->m);
  if (!e->request) http::SetLastError(kErrInvalidHandle);
  return e->request;
}

}  // namespace

// The length fields go in as capacities and are not rewritten; each returned string carries its
// own length. When the split fails, `c` is left untouched.
bool WinHttpCrackUrl(std::string_view url, URL_COMPONENTS& c) {
  http::UrlCapacity cap;
  cap.host = c.dwHostNameLength;
  cap.user = c.dwUserNameLength;
  cap.password = c.dwPasswordLength;
  cap.path = c.dwUrlPathLength;
  cap.extra = c.dwExtraInfoLength;
  http::UrlParts parts;
  if (!http::CrackUrl(url, parts, cap)) return false;
  c.nScheme = parts.scheme == http::Scheme::Https ? INTERNET_SCHEME_HTTPS : INTERNET_SCHEME_HTTP;
  c.nPort = parts.port;
  // A part with capacity 0 was not asked for, so its string keeps whatever it held before.
  if (c.dwHostNameLength) c.lpszHostName = parts.host;
  if (c.dwUserNameLength) c.lpszUserName = parts.user;
  if (c.dwPasswordLength) c.lpszPassword = parts.password;
  if (c.dwUrlPathLength) c.lpszUrlPath = parts.path;
  if (c.dwExtraInfoLength) c.lpszExtraInfo = parts.extra;
  return true;
}

// Only the agent text is used; access type, proxy settings and flags are ignored.
HINTERNET WinHttpOpen(std::string_view agent, std::uint32_t, std::string_view, std::string_view, std::uint32_t) {
  auto s = http::Session::Open(std::string(agent));
  if (!s) return nullptr;
  auto e = std::make_shared<Entry>();
  e->session = std::move(s);
  return add(std::move(e));
}

bool WinHttpSetTimeouts(HINTERNET session, std::int32_t, std::int32_t connectMs, std::int32_t sendMs,
                        std::int32_t receiveMs) {
  auto e = find(session);
  if (!e) return false;
  // Accepts session handles only. A request entry stops at the first test and a connect entry at
  // `plain`, so `secure`, which another thread may be setting, is not read here without its lock.
  if (!e->session || e->plain || e->secure || e->request) return fail(http::kErrIncorrectHandleState);
  if (connectMs < -1 || sendMs < -1 || receiveMs < -1) return fail(http::kErrInvalidParameter);
  auto ms = [](std::int32_t v) { return v <= 0 ? 0u : static_cast<std::uint32_t>(v); };  // -1 and 0: none
  http::Timeouts t;
  t.connectMs = ms(connectMs);
  t.sendMs = ms(sendMs);
  t.receiveMs = ms(receiveMs);
  e->session->SetTimeouts(t);
  return true;
}

HINTERNET WinHttpConnect(HINTERNET session, std::string_view serverName, std::uint16_t port, std::uint32_t) {
  auto s = find(session);
  if (!s) return nullptr;
  if (!s->session || s->plain || s->secure || s->request) {
    http::SetLastError(http::kErrIncorrectHandleState);
    return nullptr;
  }
  // Made now so that a bad server name fails here, as the system's does.
  auto plain = http::Connection::Open(s->session, http::Scheme::Http, std::string(serverName), port);
  if (!plain) return nullptr;
  auto e = std::make_shared<Entry>();
  // Sharing the session keeps the object alive for as long as this connect entry exists.
  e->session = s->session;
  e->host = serverName;
  e->port = port;
  // Besides serving http requests, a non-null `plain` is what marks the entry as a connect handle.
  e->plain = std::move(plain);
  return add(std::move(e));
}

HINTERNET WinHttpOpenRequest(HINTERNET connect, std::string_view verb, std::string_view objectName,
                             std::string_view, std::string_view, const char* const* acceptTypes,
                             std::uint32_t flags) {
  auto c = find(connect);
  if (!c) return nullptr;
  std::shared_ptr<http::Connection> conn;
  {
    // Held while the https connection is opened, so two threads asking for the first secure
    // request share one connection instead of each making their own.
    std::lock_guard lock(c->m);
    if (!c->plain) {
      http::SetLastError(http::kErrIncorrectHandleState);
      return nullptr;
    }
    if (flags & WINHTTP_FLAG_SECURE) {
      // If opening fails, `secure` stays null and the next secure request tries again.
      if (!c->secure) c->secure = http::Connection::Open(c->session, http::Scheme::Https, c->host, c->port);
      conn = c->secure;
    } else {
      conn = c->plain;
    }
  }
  if (!conn) return nullptr;
  http::RequestOptions options;
  // Only whether the list has a first entry matters; the types themselves are not passed on. A
  // null list and an empty one count the same.
  options.acceptAny = acceptTypes != nullptr && acceptTypes[0] != nullptr;
  auto r = http::Request::Open(conn, verb.empty() ? "GET" : std::string(verb),
                               objectName.empty() ? "/" : std::string(objectName), options);
  if (!r) return nullptr;
  auto e = std::make_shared<Entry>();
  // The entry holds no session or connection, so closing this handle closes the request alone.
  e->request = std::move(r);
  return add(std::move(e));
}

bool WinHttpSendRequest(HINTERNET request, std::string_view headers, const void* optional,
                        std::uint32_t optionalLength, std::uint32_t totalLength, std::uintptr_t) {
  auto r = requestOf(request);
  if (!r) return false;
  if (totalLength < optionalLength || (optionalLength && !optional)) return fail(http::kErrInvalidParameter);
  std::vector<std::string> lines;
  // Cuts the block at each CR LF and skips empty lines: "A: 1\r\nB: 2\r\n" gives "A: 1" and "B:
  // 2". A last line without CR LF is still taken, because substr with npos runs to the end.
  while (!headers.empty()) {
    std::size_t end = headers.find("\r\n");
    std::string_view line = headers.substr(0, end);
    if (!line.empty()) lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    headers.remove_prefix(end + 2);
  }
  return r->Send(lines, {static_cast<const std::uint8_t*>(optional), optionalLength});
}

bool WinHttpReceiveResponse(HINTERNET request, void*) {
  auto r = requestOf(request);
  return r && r->ReceiveResponse();
}

bool WinHttpQueryHeaders(HINTERNET request, std::uint32_t infoLevel, void* buffer, std::uint32_t& bufferLength,
                         std::uint32_t* index) {
  auto r = requestOf(request);
  if (!r) return false;
  // The status code as a number is the one query served here. The mask removes the flag bits:
  // 0x20000013 & 0xFFFF is 19, the status code query.
  if (!(infoLevel & WINHTTP_QUERY_FLAG_NUMBER) || (infoLevel & 0xFFFF) != WINHTTP_QUERY_STATUS_CODE || index)
    return fail(http::kErrInvalidParameter);
  if (r->Status() == 0) return fail(http::kErrIncorrectHandleState);
  if (bufferLength < 4 || !buffer) {
    bufferLength = 4;
    return fail(ERROR_INSUFFICIENT_BUFFER);
  }
  auto status = static_cast<std::uint32_t>(r->Status());
  // Copied bytewise, so the caller's buffer needs no particular alignment.
  std::memcpy(buffer, &status, 4);
  bufferLength = 4;
  return true;
}

// Serves two headers, and `infoLevel` must match exactly, without flags. A null `index` asks for
// occurrence 0.
bool WinHttpQueryHeaders(HINTERNET request, std::uint32_t infoLevel, std::string& value, std::uint32_t& bufferLength,
                         std::uint32_t* index) {
  auto r = requestOf(request);
  if (!r) return false;
  const char* name = infoLevel == WINHTTP_QUERY_CONTENT_ENCODING ? "Content-Encoding"
                     : infoLevel == WINHTTP_QUERY_CONTENT_LENGTH  ? "Content-Length"
                                                                  : nullptr;
  if (!name) return fail(http::kErrInvalidParameter);
  std::string text;
  if (!r->QueryHeader(name, text, index ? *index : 0)) return fail(http::kErrHeaderNotFound);
  const std::size_t bytes = text.size() * 2;  // header values are ASCII: one UTF-16 unit a byte
  // Room must include the two-byte terminator, but success reports the length without it: "gzip"
  // needs 10 bytes and answers 8.
  if (bytes + 2 > bufferLength) {
    bufferLength = static_cast<std::uint32_t>(bytes + 2);
    return fail(ERROR_INSUFFICIENT_BUFFER);
  }
  value = std::move(text);
  bufferLength = static_cast<std::uint32_t>(bytes);
  // Moved on only after success, so a retry with a larger buffer gets the same value and a loop
  // can go on to the next.
  if (index) ++*index;
  return true;
}

bool WinHttpReadData(HINTERNET request, void* buffer, std::uint32_t bytesToRead, std::uint32_t& bytesRead) {
  // Cleared first so that every failing path reports zero bytes.
  bytesRead = 0;
  auto r = requestOf(request);
  if (!r) return false;
  std::size_t got = 0;
  if (!r->Read(buffer, bytesToRead, got)) return false;
  bytesRead = static_cast<std::uint32_t>(got);
  return true;
}

// The number leaves the table first, so later calls and a second close fail as invalid. The engine
// objects are closed after the table lock is released, which keeps other handles usable meanwhile.
bool WinHttpCloseHandle(HINTERNET handle) {
  std::shared_ptr<Entry> e;
  {
    Table& t = table();
    std::lock_guard lock(t.m);
    auto it = t.entries.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == t.entries.end()) return fail(kErrInvalidHandle);
    e = std::move(it->second);
    t.entries.erase(it);
  }
  e->close();
  return true;
}

}  // namespace lumo::winhttp
