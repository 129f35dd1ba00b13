// The default transport: entry 6 at every attempt's start, the failing step's name and the
// error number in hexadecimal.
#include "tests/http/transports.h"

namespace lumo::test {

// Builds the outcomes expected of the WinINet transport. A failure before the reply's headers are
// in, from a refused connection to a bad certificate, stands under HttpSendRequest, and one while
// the body is read under InternetReadFile, so the step tells how far the attempt got.
TransportCase WinInetCase() {
  TransportCase c;
  c.name = "TeBayWinInetHTTPLayer";
  c.gzip = GzipAsk::WhenCompression;
  c.acceptAny = true;
  c.sendsCredentials = true;
  c.freshConnections = false;
  c.headerOrder = {"Host", "User-Agent", "Accept", "Accept-Encoding", "X-First", "Content-Type", "Content-Length"};
  c.statusError = [](const std::string& status) { return Entry(7, "HTTP Response Code", status); };
  c.abortBefore = Entry(6);
  c.abortDuring = Entry(6, "HttpSendRequest", "0x2EF1");
  // 0x2EFD is 12029, no connection; 0x2EE2 in the next entry is 12002, a time-out.
  c.refused = Entry(6, "HttpSendRequest", "0x2EFD");
  c.timeout = Entry(6, "HttpSendRequest", "0x2EE2");
  c.partialBody = Entry(6, "InternetReadFile", "0x2EFE");
  c.corruptGzip = Entry(6, "Reply body is");
  c.headerInjection = Entry(6, "HttpSendRequest", "0x57");
  c.unanswered = Entry(6, "HttpSendRequest", "0x2EFE");
  c.badReply = Entry(6, "HttpSendRequest", "0x2F78");
  c.handshakeTimeout = Entry(6, "HttpSendRequest", "0x2EE2");
  c.tlsUntrusted = Entry(6, "HttpSendRequest", "0x2F0D");
  c.tlsWrongName = Entry(6, "HttpSendRequest", "0x2F06");
  c.tlsExpired = Entry(6, "HttpSendRequest", "0x2F05");
  return c;
}

}  // namespace lumo::test
