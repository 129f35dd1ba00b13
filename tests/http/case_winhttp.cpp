// The WinHTTP transport: entry 6 at every attempt's start, a fresh session and connection for
// each attempt, no Accept header and no URL credentials, the failing step's name and, from the
// send on, the error number with WinHTTP's text.
#include "tests/http/transports.h"

namespace lumo::test {

TransportCase WinHttpCase() {
  TransportCase c;
  c.name = "TeBayWinHttpHTTPLayer";
  c.gzip = GzipAsk::WhenCompression;
  c.acceptAny = false;
  c.sendsCredentials = false;
  c.freshConnections = true;
  c.headerOrder = {"Host", "User-Agent", "Accept-Encoding", "X-First", "Content-Type", "Content-Length"};
  c.statusError = [](const std::string& status) { return Entry(7, "HTTP Response Code", status); };
  c.abortBefore = Entry(6);
  c.abortDuring = Entry(6, "WinHttpReceiveResponse", "0x2EF1 : Operation cancelled.");
  c.refused = Entry(6, "WinHttpSendRequest", "0x2EFD : Can not connect.");
  c.timeout = Entry(6, "WinHttpReceiveResponse", "0x2EE2 : Time out.");
  c.partialBody = Entry(6, "WinHttpReadData", "0x2EFE : Connection error.");
  c.corruptGzip = Entry(6, "Reply body is");
  c.headerInjection = Entry(6, "WinHttpSendRequest", "0x57 : The parameter is incorrect.");
  c.tlsUntrusted = Entry(6, "WinHttpSendRequest", "0x2F0D : Secure Invalid CA.");
  c.tlsWrongName = Entry(6, "WinHttpSendRequest", "0x2F06 : Secure Cert CN Invalid.");
  c.tlsExpired = Entry(6, "WinHttpSendRequest", "0x2F05 : Secure Cert Date Invalid.");
  return c;
}

}  // namespace lumo::test
