/*
 * Runs a scripted HTTP/1.1 server inside the test process, with optional TLS from certificates
 * made at run time, and supplies helpers for compressed and patterned bodies. One acceptor thread
 * takes connections and starts a worker thread for each. A worker loops through reading a request,
 * recording it while choosing a reply, and sending that reply with its planned faults, until the
 * connection is not to be kept. The public methods and the threads meet in one state object, under
 * one mutex and one condition variable. Shutting down first wakes the threads, then joins the
 * acceptor, then the workers, and only then frees what they used.
 */
#include "examples/standin/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace lumo::standin {

namespace {

using Clock = std::chrono::steady_clock;

// Folds ASCII letters only, so the result does not depend on the locale.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}
// The result is a view into the caller's bytes, so those must outlive it.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

const char* reasonFor(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    // A status not listed still gets a non-empty reason, so 418 goes out as "HTTP/1.1 418 Status".
    default: return "Status";
  }
}

// --- certificates -----------------------------------------------------------------------------

struct KeyCert {
  // Both pointers are owned but have no destructor behind them: copies of the struct share them,
  // and TestPki frees each pair once.
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
};

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificates: ") + what);
}

// Adds one extension written in OpenSSL's configuration syntax. The context names subject and
// issuer because values such as "hash" are computed from the certificate, so its public key must
// already be set.
void addExt(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  check(ext != nullptr, "extension");
  // The certificate takes its own copy, appended at the end because of the -1, so the local
  // extension is freed next.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for `cn` with `san` (nullptr for an authority), valid between the two offsets
// from now (seconds), signed by `issuer` (self-signed when null).
KeyCert makeCert(const char* cn, const char* san, long fromSec, long toSec, const KeyCert* issuer, long serial) {
  KeyCert kc;
  kc.key = EVP_EC_gen("P-256");
  check(kc.key != nullptr, "key");
  kc.cert = X509_new();
  // The field counts from zero: 2 means X.509 version 3, the version that allows extensions.
  X509_set_version(kc.cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(kc.cert), serial);
  X509_gmtime_adj(X509_getm_notBefore(kc.cert), fromSec);
  X509_gmtime_adj(X509_getm_notAfter(kc.cert), toSec);
  X509_set_pubkey(kc.cert, kc.key);
  X509_NAME* name = X509_get_subject_name(kc.cert);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Lumo tests"), -1, -1,
                             0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  // Without an issuer the certificate names itself as issuer and is signed with its own key below.
  X509* issuerCert = issuer ? issuer->cert : kc.cert;
  X509_set_issuer_name(kc.cert, X509_get_subject_name(issuerCert));
  // The choice between leaf and authority rests on `san`, not on `issuer`: a self-signed
  // certificate with a `san` is still a leaf with CA:FALSE.
  if (san) {
    addExt(kc.cert, issuerCert, NID_basic_constraints, "critical,CA:FALSE");
    addExt(kc.cert, issuerCert, NID_subject_alt_name, san);
    addExt(kc.cert, issuerCert, NID_ext_key_usage, "serverAuth");
  } else {
    addExt(kc.cert, issuerCert, NID_basic_constraints, "critical,CA:TRUE");
    addExt(kc.cert, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
  }
  addExt(kc.cert, issuerCert, NID_subject_key_identifier, "hash");
  // Signing comes last because the signature covers the names, dates, key and extensions set
  // above. X509_sign returns the signature's length, so zero means failure.
  check(X509_sign(kc.cert, issuer ? issuer->key : kc.key, EVP_sha256()) > 0, "sign");
  return kc;
}

// Holds the authority and four leaves for the life of the process. Each bad leaf differs from the
// trusted one in one respect a client checks: name, dates or issuer. A test can therefore tell
// which check refused it.
class TestPki {
public:
  TestPki() {
    constexpr long day = 86400;
    // The authority is valid from a day ago, so its dates also cover the start of the leaves below
    // that begin an hour ago.
    ca_ = makeCert("Lumo Test CA", nullptr, -day, 30 * day, nullptr, 1);
    trusted_ = makeCert("127.0.0.1", "DNS:localhost,IP:127.0.0.1", -3600, day, &ca_, 2);
    wrongName_ = makeCert("wrong.invalid", "DNS:wrong.invalid", -3600, day, &ca_, 3);
    // Valid from two days ago until one day ago, so name and signature are right and only the
    // dates fail.
    expired_ = makeCert("127.0.0.1", "DNS:localhost,IP:127.0.0.1", -2 * day, -day, &ca_, 4);
    // Same names as the trusted leaf but no issuer, so it is self-signed and does not chain to the
    // authority in the PEM file.
    untrusted_ = makeCert("127.0.0.1", "DNS:localhost,IP:127.0.0.1", -3600, day, nullptr, 5);
    // A writable array is needed because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/lumo-pki-XXXXXX";
    check(mkdtemp(tmpl) != nullptr, "temporary folder");
    dir_ = tmpl;
    caFile_ = dir_ + "/ca.pem";
    FILE* f = std::fopen(caFile_.c_str(), "w");
    check(f != nullptr, "CA file");
    // Only the authority's certificate is written; the private keys stay in memory.
    PEM_write_X509(f, ca_.cert);
    std::fclose(f);
  }
  ~TestPki() {
    std::error_code ec;
    // The overload with an error code is used so that a failed removal does not throw out of the
    // destructor.
    std::filesystem::remove_all(dir_, ec);
    for (KeyCert* kc : {&ca_, &trusted_, &wrongName_, &expired_, &untrusted_}) {
      X509_free(kc->cert);
      EVP_PKEY_free(kc->key);
    }
  }
  const std::string& caFile() const { return caFile_; }
  const KeyCert& leaf(Cert c) const {
    switch (c) {
      case Cert::Untrusted: return untrusted_;
      case Cert::WrongName: return wrongName_;
      case Cert::Expired: return expired_;
      // Cert::None would also land here, but start() asks for a leaf only when TLS is wanted.
      default: return trusted_;
    }
  }

private:
  KeyCert ca_, trusted_, wrongName_, expired_, untrusted_;
  std::string dir_, caFile_;
};

// Built on the first call, so a run with neither TLS nor TestCAFile() creates no keys or folder.
// The language makes this first construction happen once even when several threads arrive
// together.
TestPki& pki() {
  static TestPki p;
  return p;
}

}  // namespace

const std::string& TestCAFile() { return pki().caFile(); }

// Lines without a colon are skipped. An empty result means either an absent header or one with an
// empty value; HeaderCount tells the two apart.
std::string RecordedRequest::Header(std::string_view name) const {
  for (const std::string& l : headers) {
    const auto colon = l.find(':');
    if (colon != std::string::npos && equalsNoCase(trim(std::string_view(l).substr(0, colon)), name))
      return std::string(trim(std::string_view(l).substr(colon + 1)));
  }
  return {};
}

// Counts repeated lines, which lets a test notice a header sent twice where Header() would show
// just the first.
int RecordedRequest::HeaderCount(std::string_view name) const {
  int n = 0;
  for (const std::string& l : headers) {
    const auto colon = l.find(':');
    if (colon != std::string::npos && equalsNoCase(trim(std::string_view(l).substr(0, colon)), name)) ++n;
  }
  return n;
}

// --- the server -------------------------------------------------------------------------------

struct LoopbackServer::Impl {
  // The options, listening socket, port, TLS context and deadline are set before the acceptor
  // thread exists, and stop() clears the socket and context after the joins. The threads therefore
  // read them without the mutex.
  ServerOptions options;
  int listenFd = -1;
  std::uint16_t port = 0;
  SSL_CTX* ctx = nullptr;
  Clock::time_point deadline;

  // Guards the fields from `stopping` down to `workers` once the threads run.
  mutable std::mutex m;
  // Shared by waits for stopping, for release and for a request count, so wake-ups use notify_all
  // and each waiter tests its own condition again.
  mutable std::condition_variable cv;
  bool stopping = false;
  // Never set back to false: after Release(), later replies marked `hold` go out without waiting.
  bool released = false;
  std::deque<Reply> queue;
  std::function<Reply(const RecordedRequest&)> responder;
  Reply defaultReply;
  std::vector<RecordedRequest> requests;
  // `connections` only grows and gives each connection its index; `active` falls again as
  // connections close and is what the limit is compared with.
  int connections = 0, active = 0;
  std::vector<int> openFds;
  // Finished threads stay here, still joinable, until stop() joins them.
  std::vector<std::thread> workers;
  std::thread acceptor;

  // One connection's transport, plain or TLS.
  struct Conn {
    int fd;
    SSL* ssl = nullptr;
    std::string in;  // read but not yet used
    // Appends one read of at most 16384 bytes to `in`. End of stream, time-out and error all give
    // false, and the callers then end the connection.
    bool recv() {
      char buf[16384];
      int n = ssl ? SSL_read(ssl, buf, sizeof buf) : static_cast<int>(::recv(fd, buf, sizeof buf, 0));
      if (n <= 0) return false;
      in.append(buf, static_cast<std::size_t>(n));
      return true;
    }
    // Repeats until all bytes are taken, since a single write may accept only part of them.
    bool send(std::string_view data) {
      while (!data.empty()) {
        int n = ssl ? SSL_write(ssl, data.data(), static_cast<int>(data.size()))
                    : static_cast<int>(::send(fd, data.data(), data.size(), MSG_NOSIGNAL));
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
      }
      return true;
    }
  };

  // Waits `ms` or until the server stops; false when stopping.
  bool sleep(std::uint32_t ms) {
    std::unique_lock g(m);
    // The predicate form returns the value of `stopping` at the end, so a notification for a new
    // request or a release does not cut the delay short.
    return !cv.wait_for(g, std::chrono::milliseconds(ms), [&] { return stopping; });
  }

  void start() {
    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0) throw std::runtime_error("loopback server: socket");
    int one = 1;
    setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname below reads back which one, so
    // parallel test runs do not collide.
    a.sin_port = 0;
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd, 64) != 0)
      throw std::runtime_error("loopback server: bind");
    socklen_t len = sizeof a;
    getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    if (options.cert != Cert::None) {
      const KeyCert& kc = pki().leaf(options.cert);
      ctx = SSL_CTX_new(TLS_server_method());
      // The context takes its own references to certificate and key, so freeing it in stop()
      // leaves the shared TestPki objects usable by other servers.
      if (!ctx || SSL_CTX_use_certificate(ctx, kc.cert) != 1 || SSL_CTX_use_PrivateKey(ctx, kc.key) != 1)
        throw std::runtime_error("loopback server: TLS context");
    }
    deadline = Clock::now() + options.lifetime;
    // Started last, because the loop reads the socket, TLS context and deadline at once. Clients
    // may connect before it runs, since the listening socket already queues them.
    acceptor = std::thread([this] { acceptLoop(); });
  }

  void acceptLoop() {
    for (;;) {
      {
        // This lock ends before the deadline check because shutdownAll() takes the same mutex,
        // which is not recursive.
        std::lock_guard g(m);
        if (stopping) return;
      }
      if (Clock::now() > deadline) {
        // Runs on the acceptor thread itself, so it only signals and closes down connections; the
        // joins are left to stop().
        shutdownAll();  // stops by itself
        return;
      }
      pollfd p{listenFd, POLLIN, 0};
      // Waking at least every 50 ms bounds how late a stop or the passed deadline is noticed when
      // no client connects.
      if (::poll(&p, 1, 50) <= 0) continue;
      int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      // Held until the worker is registered. A concurrent shutdownAll() either finds the new
      // socket in `openFds` or has already set `stopping`, which is tested next, so no connection
      // slips between the two.
      std::lock_guard g(m);
      if (stopping || active >= options.maxConnections) {
        ::close(fd);
        continue;
      }
      // Also limits an idle kept connection: when no next request comes within 10 seconds, the
      // read fails and the worker closes it.
      timeval tv{10, 0};  // no client holds a connection thread for long
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
      const int one = 1;  // head and body go out in separate writes: no delayed-ack stall between
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      const int index = connections++;
      ++active;
      openFds.push_back(fd);
      workers.emplace_back([this, fd, index] { serve(fd, index); });
    }
  }

  void shutdownAll() {
    std::lock_guard g(m);
    stopping = true;
    // Shuts the sockets down but does not close them: a blocked read or write returns, and the
    // owning worker closes the descriptor in closeConn().
    for (int fd : openFds) ::shutdown(fd, SHUT_RDWR);
    cv.notify_all();
  }

  void closeConn(Conn& c, bool reset, bool orderly) {
    if (c.ssl) {
      // Sends the TLS closing alert. After a planned cut it is left out, so the client can tell a
      // truncated body from a proper end.
      if (orderly) SSL_shutdown(c.ssl);
      SSL_free(c.ssl);
      c.ssl = nullptr;
    }
    if (reset) {
      // Lingering switched on with a time of zero makes close() drop unsent data and send a reset
      // instead of the normal ending.
      linger l{1, 0};
      setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    // Removing the descriptor and closing it happen under one lock. Otherwise the system could
    // reuse the number in between and shutdownAll() would shut down an unrelated socket.
    std::lock_guard g(m);
    std::erase(openFds, c.fd);
    ::close(c.fd);
    --active;
  }

  void serve(int fd, int index) {
    Conn c{fd, nullptr, {}};
    bool reset = false, orderly = true;
    if (ctx && options.silentHandshake) {
      std::unique_lock g(m);
      // The thread waits here without touching the socket, and the connection counts towards the
      // limit until the server stops.
      cv.wait(g, [&] { return stopping; });
      g.unlock();
      closeConn(c, false, false);
      return;
    }
    if (ctx) {
      c.ssl = SSL_new(ctx);
      SSL_set_fd(c.ssl, fd);
      if (SSL_accept(c.ssl) != 1) {  // the client refused the certificate
        ERR_clear_error();
        closeConn(c, false, false);
        return;
      }
    }
    // One pass per request. Bytes read beyond a request stay in `c.in` and begin the next one.
    for (;;) {
      RecordedRequest r;
      if (!readRequest(c, r)) break;
      r.connection = index;
      r.tls = c.ssl != nullptr;
      Reply reply = pick(r);
      if (reply.acceptAndClose) break;
      if (reply.reset) {
        reset = true;
        break;
      }
      bool keep = false;
      if (!answer(c, r, reply, keep, reset, orderly) || !keep) break;
    }
    // A reset skips the TLS closing alert, which would otherwise announce an orderly end before
    // it.
    closeConn(c, reset, orderly && !reset);
  }

  // Records the request before choosing its reply, so a test woken by WaitForRequests() may run
  // before any byte of the answer is sent.
  Reply pick(const RecordedRequest& r) {
    std::function<Reply(const RecordedRequest&)> f;
    {
      std::lock_guard g(m);
      requests.push_back(r);
      cv.notify_all();
      if (!queue.empty()) {
        Reply next = std::move(queue.front());
        queue.pop_front();
        return next;
      }
      if (!responder) return defaultReply;
      // The responder is copied and then called without the lock, so it may itself call Queue() or
      // Requests(). Calls from several connections can overlap.
      f = responder;
    }
    return f(r);
  }

  bool readRequest(Conn& c, RecordedRequest& r) {
    std::size_t end;
    while ((end = c.in.find("\r\n\r\n")) == std::string::npos) {
      // The size is tested before each read, so the head may pass the limit by up to one read.
      if (c.in.size() > options.maxRequestBytes || !c.recv()) return false;
    }
    r.head = c.in.substr(0, end + 4);
    c.in.erase(0, end + 4);
    std::string_view head(r.head);
    std::size_t lineEnd = head.find("\r\n");
    r.requestLine = head.substr(0, lineEnd);
    {
      std::string_view rl = r.requestLine;
      // The target lies between the first and the last space. For "POST /a HTTP/1.1" these are at
      // 4 and 7, giving the two characters "/a". A line with fewer than two spaces ends the
      // connection unrecorded.
      auto s1 = rl.find(' '), s2 = rl.rfind(' ');
      if (s1 == std::string_view::npos || s2 == s1) return false;
      r.method = rl.substr(0, s1);
      r.target = rl.substr(s1 + 1, s2 - s1 - 1);
    }
    // Stops before the final CR LF, which is the blank line. With no headers the start already
    // equals that limit and nothing is added.
    for (std::size_t pos = lineEnd + 2; pos < head.size() - 2;) {
      std::size_t e = head.find("\r\n", pos);
      r.headers.emplace_back(head.substr(pos, e - pos));
      pos = e + 2;
    }
    // Must go out before the body is read, since a client that sent this header may hold its body
    // back until it sees the interim reply.
    if (equalsNoCase(r.Header("Expect"), "100-continue") && !c.send("HTTP/1.1 100 Continue\r\n\r\n")) return false;
    // Tested before Content-Length, so chunked framing wins when both are present.
    if (equalsNoCase(r.Header("Transfer-Encoding"), "chunked")) return readChunked(c, r.body);
    const std::string cl = r.Header("Content-Length");
    if (!cl.empty()) {
      const std::size_t n = std::stoull(cl);
      if (n > options.maxRequestBytes) return false;
      while (c.in.size() < n)
        if (!c.recv()) return false;
      r.body = c.in.substr(0, n);
      c.in.erase(0, n);
    }
    return true;
  }

  bool readChunked(Conn& c, std::string& body) {
    for (;;) {
      std::size_t e;
      while ((e = c.in.find("\r\n")) == std::string::npos)
        if (!c.recv()) return false;
      // The size is hexadecimal and parsing stops at the first other character, so "1a;x" gives
      // 26.
      const std::size_t n = std::stoull(c.in.substr(0, e), nullptr, 16);
      c.in.erase(0, e + 2);
      if (body.size() + n > options.maxRequestBytes) return false;
      // The two extra bytes are the CR LF after the chunk's data. For the last chunk, of size 0,
      // they are the blank line that ends the body.
      while (c.in.size() < n + 2)
        if (!c.recv()) return false;
      body.append(c.in, 0, n);
      c.in.erase(0, n + 2);
      if (n == 0) return true;  // no trailers from our clients
    }
  }

  // Sends one reply with its faults; false when the connection is to end now.
  bool answer(Conn& c, const RecordedRequest& r, const Reply& reply, bool& keep, bool& reset, bool& orderly) {
    // The wait for release comes first and the delay after it. Both apply to raw replies too,
    // whereas cutting, stalling and dripping affect only the normal body below.
    if (reply.hold) {
      std::unique_lock g(m);
      cv.wait(g, [&] { return released || stopping; });
      if (stopping) return false;
    }
    if (reply.delayMs && !sleep(reply.delayMs)) return false;
    if (!reply.raw.empty()) {
      keep = reply.keepAlive;
      return c.send(reply.raw);
    }
    // A HEAD reply still announces the length of the body it leaves out; 204 and 304 carry no
    // framing header at all.
    const bool noBody = r.method == "HEAD" || reply.status == 204 || reply.status == 304;
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                       (reply.reason.empty() ? reasonFor(reply.status) : reply.reason) + "\r\n";
    for (const std::string& h : reply.headers) head += h + "\r\n";
    if (reply.status != 204 && reply.status != 304) {
      if (reply.framing == Framing::ContentLength)
        head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
      else if (reply.framing == Framing::Chunked)
        head += "Transfer-Encoding: chunked\r\n";
    }
    // Without a length or chunks only the closing marks the end of the body, so such a reply
    // overrides keepAlive.
    keep = reply.keepAlive && reply.framing != Framing::CloseDelimited;
    if (!keep) head += "Connection: close\r\n";
    head += "\r\n";
    if (!c.send(head)) return false;
    if (noBody) return true;

    const std::string& b = reply.body;
    const bool chunked = reply.framing == Framing::Chunked;
    // Sends the body in pieces whose borders fall exactly on the fault offsets. With 10 bytes,
    // chunkSize 4, stallAfter 6 and cutAfter 9, the pieces are 4 and 2, then the stall, then 3,
    // then the cut.
    for (std::size_t off = 0; off < b.size();) {
      // Reached only while body bytes remain, so a cutAfter equal to the body size or larger has
      // no effect.
      if (off >= reply.cutAfter) {
        keep = false;
        reset = reply.resetAtCut;
        orderly = false;
        return false;
      }
      // The test for equality works because the piece size below is shortened to end at
      // stallAfter; a larger step would jump over it.
      if (off == reply.stallAfter && reply.stallMs && !sleep(reply.stallMs)) return false;
      if (reply.dripMs && !sleep(reply.dripMs)) return false;
      // Dripping overrides chunkSize, and a chunkSize of 0 means all the rest in one piece.
      std::size_t n = reply.dripMs ? 1 : std::min(b.size() - off, reply.chunkSize ? reply.chunkSize : b.size());
      if (off < reply.stallAfter) n = std::min(n, reply.stallAfter - off);
      if (off < reply.cutAfter) n = std::min(n, reply.cutAfter - off);
      std::string_view piece(b.data() + off, n);
      if (chunked) {
        char size[24];
        // The size line is hexadecimal: a piece of 16384 bytes is announced as "4000".
        std::snprintf(size, sizeof size, "%zx\r\n", n);
        if (!c.send(size) || !c.send(piece) || !c.send("\r\n")) return false;
      } else if (!c.send(piece)) {
        return false;
      }
      off += n;
    }
    // Goes out only after the whole body, so a cut chunked reply lacks its end mark. An empty body
    // consists of this mark alone.
    if (chunked && !c.send("0\r\n\r\n")) return false;
    return true;
  }

  // A second call finds nothing left to join or free, which matters because the destructor calls
  // it after an explicit Stop(). It must not be called from a responder, whose worker thread it
  // would join.
  void stop() {
    shutdownAll();
    {
      std::lock_guard g(m);
      if (listenFd >= 0) ::shutdown(listenFd, SHUT_RDWR);
    }
    // The acceptor has to end before the workers are collected, as it is the one that adds them.
    if (acceptor.joinable()) acceptor.join();
    std::vector<std::thread> all;
    {
      std::lock_guard g(m);
      // The threads are moved out and joined without the lock, because each worker needs the mutex
      // in closeConn() to finish.
      all.swap(workers);
    }
    for (auto& t : all) t.join();
    if (listenFd >= 0) ::close(listenFd);
    listenFd = -1;
    if (ctx) SSL_CTX_free(ctx);
    ctx = nullptr;
  }
};

LoopbackServer::LoopbackServer(ServerOptions options) : impl_(std::make_shared<Impl>()) {
  // A client that hangs up mid-reply must not end the test process.
  std::signal(SIGPIPE, SIG_IGN);
  // Options and default reply are set before start(), which reads the options and launches the
  // thread that leads to both.
  impl_->options = options;
  impl_->defaultReply.body = "OK";
  impl_->start();
}

LoopbackServer::~LoopbackServer() { Stop(); }

std::uint16_t LoopbackServer::Port() const noexcept { return impl_->port; }

std::string LoopbackServer::Url(std::string_view pathAndQuery) const {
  return std::string(impl_->options.cert == Cert::None ? "http" : "https") + "://127.0.0.1:" +
         std::to_string(impl_->port) + std::string(pathAndQuery);
}

// A queued reply is used once, by whichever connection's request is picked next, not by a
// particular client.
void LoopbackServer::Queue(Reply r) {
  std::lock_guard g(impl_->m);
  impl_->queue.push_back(std::move(r));
}

void LoopbackServer::SetResponder(std::function<Reply(const RecordedRequest&)> f) {
  std::lock_guard g(impl_->m);
  impl_->responder = std::move(f);
}

void LoopbackServer::SetDefaultReply(Reply r) {
  std::lock_guard g(impl_->m);
  impl_->defaultReply = std::move(r);
}

std::vector<RecordedRequest> LoopbackServer::Requests() const {
  std::lock_guard g(impl_->m);
  return impl_->requests;
}

int LoopbackServer::RequestCount() const {
  std::lock_guard g(impl_->m);
  return static_cast<int>(impl_->requests.size());
}

int LoopbackServer::ConnectionCount() const {
  std::lock_guard g(impl_->m);
  return impl_->connections;
}

bool LoopbackServer::WaitForRequests(int n, std::chrono::milliseconds timeout) const {
  std::unique_lock g(impl_->m);
  return impl_->cv.wait_for(g, timeout, [&] { return static_cast<int>(impl_->requests.size()) >= n; });
}

void LoopbackServer::Release() {
  std::lock_guard g(impl_->m);
  impl_->released = true;
  impl_->cv.notify_all();
}

void LoopbackServer::Stop() { impl_->stop(); }

// Binding makes the system pick a free port, and listen() is never called, so nothing accepts
// there. The descriptor is closed before returning, so the number is not reserved for the caller.
std::uint16_t ClosedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

namespace {
std::string deflateWith(std::string_view data, int windowBits) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // deflateBound gives the largest possible output for these settings, so the single Z_FINISH call
  // below can complete. It needs the initialised stream.
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}
}  // namespace

// Adding 16 to the window bits makes zlib write a gzip header and trailer; a plain 15 gives the
// zlib wrapper.
std::string Gzip(std::string_view data) { return deflateWith(data, 15 + 16); }
std::string Zlib(std::string_view data) { return deflateWith(data, 15); }

std::string GzipMembers(const std::vector<std::string>& parts) {
  std::string out;
  // Members simply follow one another, so a reader that stops after the first one loses the
  // remaining parts.
  for (const std::string& p : parts) out += Gzip(p);
  return out;
}

// The text is 60 bytes long, so n = 130 gives two full copies and its first 10 bytes. The content
// depends on n alone, which lets a test build the expected body again.
std::string Pattern(std::size_t n) {
  static constexpr std::string_view kText = "LumoKit loopback body 0123456789 abcdefghijklmnopqrstuvwxyz\n";
  std::string s;
  s.reserve(n);
  while (s.size() < n) s.append(kText.substr(0, std::min(kText.size(), n - s.size())));
  return s;
}

void ClearProxyEnvironment() {
  // Names are cleared in both cases because environment variables are case-sensitive; the
  // exemption for loopback is likewise set in both below.
  for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    ::unsetenv(v);
  ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  ::setenv("no_proxy", "127.0.0.1,localhost", 1);
}

}  // namespace lumo::standin
