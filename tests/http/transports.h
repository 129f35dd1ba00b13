#pragma once
// The transports the HTTP suite runs, each with its own expected outcomes as data. A transport
// adds itself with one function in a case_<name>.cpp of this folder (picked up by the build)
// and one line in Transports() of transports.cpp.
#include <string>
#include <vector>

#include "core/engine/LUMOError.h"

namespace lumo::test {

enum class GzipAsk { WhenCompression, Always, Never };

struct TransportCase {
  std::string name;                   // the registered class name
  void (*registerClass)() = nullptr;  // when the library does not register it at load

  // Request side.
  GzipAsk gzip = GzipAsk::WhenCompression;
  bool acceptAny = true;          // sends "Accept: */*"
  bool sendsCredentials = true;   // URL credentials answer an https server's challenge
  bool freshConnections = false;  // a new connection for every attempt
  bool honoursMethod = true;      // GET goes out as GET
  // Names of the header lines of a POST with Compression and the caller's lines "X-First" and
  // "Content-Type", in the order they go out.
  std::vector<std::string> headerOrder;

  // Reply side.
  bool keepsResponseOnFailure = false;  // a failed attempt leaves the response buffer as it was
  bool keepsErrorBody = false;          // a status other than 200 leaves that reply's body there
  bool timeoutPerReceive = true;        // TimeoutSec bounds each silence, not the whole reply

  // Err after each scenario (whole EStr, except corruptGzip: its EStr begins so).
  TLUMOError (*statusError)(const std::string& status) = nullptr;  // any status but 200
  TLUMOError abortBefore;      // the abort flag set before Call (no connection made)
  TLUMOError abortDuring;      // Abort() while the server holds the reply
  TLUMOError refused;          // nothing listens on the port
  TLUMOError timeout;          // TimeoutSec 1, the server silent for longer before its status line
  TLUMOError partialBody;      // Content-Length larger than the body sent before the close
  TLUMOError corruptGzip;      // Content-Encoding "gzip" over truncated or damaged bytes
  TLUMOError headerInjection;  // a header line carrying CR LF
  TLUMOError unanswered;       // the connection closed after the request was read, not a byte sent
  TLUMOError badReply;         // a reply whose first header line is folded (begins with a blank)
  TLUMOError handshakeTimeout; // TimeoutSec 2 against a TLS server silent in its handshake
  TLUMOError tlsUntrusted, tlsWrongName, tlsExpired;
};

// Every transport of the suite, WinInet first.
std::vector<TransportCase> Transports();

// Err for entry `index` of the table with this detail and code, as setLUMOError fills it.
TLUMOError Entry(int index, const std::string& detail = {}, const std::string& code = {});

}  // namespace lumo::test
