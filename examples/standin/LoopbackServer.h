#pragma once
// An HTTP/1.1 stand-in server on 127.0.0.1 for the examples and the tests: it records every
// request and answers scripted replies, with faults and TLS on demand. Port 0 (the system picks),
// bounded in connections and bytes, and it stops by itself after `lifetime` at the latest.
//
// Replies are taken in this order: the queue (Queue), then the responder (SetResponder), then
// the default reply (SetDefaultReply; at first status 200, body "OK").
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumo::standin {

// One request as it arrived.
struct RecordedRequest {
  int connection = 0;               // index of the connection it came on, from 0
  std::string requestLine;          // "POST /a?b=%26 HTTP/1.1"
  std::string method, target;       // target exactly as sent
  std::vector<std::string> headers;  // "Name: value" lines, in order, without CR LF
  std::string head;                 // the raw bytes from the request line to the blank line
  std::string body;                 // de-chunked when it came chunked
  bool tls = false;

  // The first value of `name` (ASCII case ignored), trimmed; empty when absent.
  std::string Header(std::string_view name) const;
  int HeaderCount(std::string_view name) const;
};

enum class Framing : std::uint8_t {
  ContentLength,   // "Content-Length: n"
  Chunked,         // "Transfer-Encoding: chunked", chunks of `chunkSize`
  CloseDelimited,  // no length; the body ends when the connection closes
};

struct Reply {
  int status = 200;
  std::string reason;                // empty: the usual text for the status
  std::vector<std::string> headers;  // extra "Name: value" lines, sent in order
  std::string body;
  Framing framing = Framing::ContentLength;
  std::size_t chunkSize = 16384;
  bool keepAlive = false;  // false: "Connection: close" and the connection ends after it
  // When not empty, these bytes go out as they stand in place of the status line, headers and
  // body (none of the fields above is added), and the connection ends after them unless
  // keepAlive says otherwise: for replies no well-behaved server would send.
  std::string raw;

  // Faults.
  std::uint32_t delayMs = 0;       // wait this long before the status line
  bool acceptAndClose = false;     // read the request, then close without a byte (on a kept
                                   // connection too: queued after a keepAlive reply)
  bool reset = false;              // read the request, then reset the connection
  std::size_t cutAfter = SIZE_MAX; // send only this many body bytes, then close...
  bool resetAtCut = false;         // ...by a reset instead
  std::size_t stallAfter = SIZE_MAX;  // after this many body bytes wait `stallMs`, then go on
  std::uint32_t stallMs = 0;
  std::uint32_t dripMs = 0;        // send the body one byte every dripMs
  bool hold = false;               // send nothing until Release() (or the server stops)
};

// A reply of XML text: the lines in `headers`, then the content type `type`.
inline Reply XmlReply(std::string body, std::vector<std::string> headers = {},
                      const std::string& type = "text/xml;charset=utf-8") {
  Reply r;
  r.headers = std::move(headers);
  r.headers.push_back("Content-Type: " + type);
  r.body = std::move(body);
  return r;
}

// Certificates made at test time with OpenSSL, once per process: a test authority and leaves
// for 127.0.0.1/localhost signed by it (trusted, wrong name, expired), and a self-signed leaf
// (untrusted). CAFile() is the authority's PEM file for the client's trust setting.
enum class Cert : std::uint8_t { None, Trusted, Untrusted, WrongName, Expired };
const std::string& TestCAFile();

struct ServerOptions {
  Cert cert = Cert::None;  // None: plain HTTP
  int maxConnections = 64;  // further connections are closed at once
  std::chrono::milliseconds lifetime{30000};
  std::size_t maxRequestBytes = 64u << 20;
  // With a certificate: accept each connection and then stay silent, never answering the TLS
  // handshake nor reading a request, until the server stops.
  bool silentHandshake = false;
};

class LoopbackServer {
public:
  explicit LoopbackServer(ServerOptions options = {});
  ~LoopbackServer();  // Stop()
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::uint16_t Port() const noexcept;
  // "http://127.0.0.1:<port>" + pathAndQuery ("https://" with a certificate).
  std::string Url(std::string_view pathAndQuery = "/") const;

  void Queue(Reply r);
  void SetResponder(std::function<Reply(const RecordedRequest&)> f);
  void SetDefaultReply(Reply r);

  std::vector<RecordedRequest> Requests() const;
  int RequestCount() const;
  int ConnectionCount() const;  // connections accepted so far
  // True once `n` requests have arrived, false after `timeout`.
  bool WaitForRequests(int n, std::chrono::milliseconds timeout) const;

  void Release();  // lets held replies go
  void Stop();     // closes everything and joins the server's threads

private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

// A port on 127.0.0.1 where nothing listens (connections are refused).
std::uint16_t ClosedPort();

// Body makers.
std::string Gzip(std::string_view data);                        // one gzip member
std::string GzipMembers(const std::vector<std::string>& parts);  // one member per part
std::string Zlib(std::string_view data);                        // zlib-wrapped deflate
std::string Pattern(std::size_t n);                             // n bytes of a repeating text

// Removes the proxy variables, so that loopback requests go straight to the server. Call before
// any thread starts (e.g. in SetUpTestSuite).
void ClearProxyEnvironment();

}  // namespace lumo::standin
