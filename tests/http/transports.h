#pragma once
// The transports the HTTP suite runs, each with its own expected outcomes as data. A transport
// adds itself with one function in a case_<name>.cpp of this folder (picked up by the build) and
// one line in Transports() of transports.cpp.
#include <cstddef>
#include <string>
#include <vector>

#include "core/engine/LUMOError.h"

namespace lumo::test {

enum class GzipAsk { WhenCompression, Always, Never };

struct TransportCase {
  std::string name;  // the registered class name
  void (*registerClass)() = nullptr;  // registers the class when the library does not (or nullptr)

  // Request side.
  GzipAsk gzip = GzipAsk::WhenCompression;
  bool acceptAny = true;         // sends "Accept: */*"
  bool userAgentText = true;     // sends User-Agent UserAgentText()
  bool sendsCredentials = true;  // URL credentials answer a server's challenge (never Basic over http)
  bool freshConnections = false;  // a new connection for every attempt
  bool honoursMethod = true;      // GET goes out as GET

  // Reply side.
  bool keepsResponseOnFailure = false;  // a failed attempt leaves the response buffer as it was
  std::size_t contentEncodingLimit = 0;  // a Content-Encoding this long counts as absent (0: none)

  // Err after each scenario; the texts are whole EStr values.
  TLUMOError abortBefore;      // the abort flag set before Call (no connection made)
  TLUMOError abortDuring;      // Abort() while the server holds the reply (as the transport leaves it)
  TLUMOError refused;          // nothing listens on the port
  TLUMOError status404;        // status 404 (201, 204, 304 likewise with their numbers)
  TLUMOError timeout;          // TimeoutSec 1, the server silent for longer before its status line
  TLUMOError partialBody;      // Content-Length larger than the body sent before the close
  TLUMOError corruptGzip;      // Content-Encoding "gzip" over damaged bytes
  TLUMOError refusedRedirect;  // 302 to another port
  TLUMOError headerInjection;  // a header line carrying CR LF
  TLUMOError tlsUntrusted, tlsWrongName, tlsExpired;
};

// Every transport of the suite, WinInet first.
std::vector<TransportCase> Transports();

// Err for entry `index` of the table with this detail and code (as setLUMOError fills it).
TLUMOError Entry(int index, const std::string& detail = {}, const std::string& code = {});

}  // namespace lumo::test
