/*
 * Answers whether the machine has a connection, whether a given server replies, and keeps a
 * process-wide offline switch. The connection state comes from a replaceable source function or,
 * when none is set, from the kernel's routing table; InternetDial relies on the same answer. The
 * server check sends a real request through the HTTP engine instead.
 */
#include "platform/http/Connectivity.h"

#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "platform/http/HttpEngine.h"

namespace lumo::inet {

namespace {

std::atomic<bool> gOffline{false};

struct Source {
  std::mutex m;
  ConnectedStateSource f;
};
Source& source() {
  static Source* s = new Source;  // never freed: read by any thread until the process ends
  return *s;
}

// A default route (destination 0) over an interface other than loopback.
bool defaultRoute() {
  std::ifstream in("/proc/net/route");
  std::string line;
  std::getline(in, line);  // column titles
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string iface, destination;
    if (f >> iface >> destination && destination == "00000000" && iface != "lo") return true;
  }
  return false;
}

}  // namespace

bool InternetGetConnectedState(std::uint32_t& flags, std::uint32_t) {
  ConnectedStateSource f;
  {
    std::lock_guard g(source().m);
    // Copied so that it is called without the mutex; a source may then call
    // SetConnectedStateSource itself.
    f = source().f;
  }
  bool connected;
  if (f) {
    flags = 0;
    connected = f(flags);
  } else {
    connected = defaultRoute();
    flags = connected ? INTERNET_CONNECTION_LAN : 0;
  }
  // Offline mode only adds a flag: the answer can still be true.
  if (gOffline.load()) flags |= INTERNET_CONNECTION_OFFLINE;
  return connected;
}

bool InternetCheckConnection(std::string_view url, std::uint32_t, std::uint32_t) {
  http::UrlParts parts;
  if (url.empty() || !http::CrackUrl(url, parts)) return false;
  auto session = http::Session::Open(std::string(UserAgentText()));
  if (!session) return false;
  http::Timeouts t;
  t.connectMs = 5000;
  t.totalMs = 10000;
  session->SetTimeouts(t);
  auto conn = http::Connection::Open(session, parts.scheme, parts.host, parts.port);
  auto req = conn ? http::Request::Open(conn, "HEAD", parts.path + parts.extra) : nullptr;
  return req && req->Send({}, {}) && req->ReceiveResponse();  // any reply: the server is there
}

bool InternetGoOnline(std::string_view, std::uintptr_t, std::uint32_t) {
  gOffline.store(false);
  return true;
}

// Dials nothing: it succeeds when a connection already exists, and the handle given back is 0.
std::uint32_t InternetDial(std::uintptr_t, std::string_view, std::uint32_t, std::uintptr_t* handle, std::uint32_t) {
  if (handle) *handle = 0;
  std::uint32_t flags = 0;
  return InternetGetConnectedState(flags, 0) ? ERROR_SUCCESS : http::kErrCannotConnect;
}

void SetOffline(bool offline) noexcept { gOffline.store(offline); }

void SetConnectedStateSource(ConnectedStateSource f) {
  std::lock_guard g(source().m);
  source().f = std::move(f);
}

}  // namespace lumo::inet
