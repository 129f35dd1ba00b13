#pragma once
// Header lines as the engines build and send them.
#include <string>
#include <vector>

#include "platform/StringList.h"
#include "tests/support/LoopbackServer.h"

namespace lumo::test {

#ifdef LUMO_VENDOR_URL
// The engine's vendor line, from the build's vendor settings.
inline const std::string kVendorLine = "XML-ENGINE-VENDOR: " LUMO_VENDOR_URL " / " LUMO_VENDOR_CONTACT " ";
#endif

inline std::vector<std::string> Lines(const TStringList& l) { return {l.begin(), l.end()}; }

// True when `want` appears in `lines` in this order (other lines may stand between).
inline bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& want) {
  std::size_t k = 0;
  for (const std::string& l : lines)
    if (k < want.size() && l == want[k]) ++k;
  return k == want.size();
}

// The service's own lines of a recorded request, as they came: the X-EBAY- and EBAY- families
// and the content type (the transport adds Host, Content-Length and the like).
inline std::vector<std::string> ServiceLines(const RecordedRequest& rq) {
  std::vector<std::string> out;
  for (const std::string& h : rq.headers)
    if (h.starts_with("X-EBAY-") || h.starts_with("EBAY-") || h.starts_with("Content-Type:"))
      out.push_back(h);
  return out;
}

}  // namespace lumo::test
