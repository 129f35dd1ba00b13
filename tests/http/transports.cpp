#include "tests/http/transports.h"

namespace lumo::test {

TransportCase WinInetCase();

std::vector<TransportCase> Transports() { return {WinInetCase()}; }

TLUMOError Entry(int index, const std::string& detail, const std::string& code) {
  TLUMOError e;
  setLUMOError(e, index, detail, code);
  return e;
}

}  // namespace lumo::test
