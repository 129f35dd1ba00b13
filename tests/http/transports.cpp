/*
 * Builds the suite's list afresh on each call, one function per transport, and fills expected
 * errors through the library's own setLUMOError.
 */
#include "tests/http/transports.h"

namespace lumo::test {

TransportCase WinInetCase();
TransportCase WinHttpCase();
TransportCase WinHttpComCase();
TransportCase UrlMonCase();

std::vector<TransportCase> Transports() { return {WinInetCase(), WinHttpCase(), WinHttpComCase(), UrlMonCase()}; }

TLUMOError Entry(int index, const std::string& detail, const std::string& code) {
  TLUMOError e;
  setLUMOError(e, index, detail, code);
  return e;
}

}  // namespace lumo::test
