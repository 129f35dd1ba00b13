/*
 * Turns an error index into a type, code and text from one constant table. ErrorTable returns the
 * entry as a fresh record and setLUMOError writes it into the caller's, both looking it up through
 * entry, which checks the range first.
 */
#include "core/engine/LUMOError.h"

#include "platform/Exceptions.h"

namespace lumo {

namespace {

struct Entry {
  std::uint16_t type;
  std::string_view code, text;
};

// Constant data: usable from any start-up routine, nothing to release.
constexpr Entry kTable[kLUMOErrorCount] = {
    {0, "0", ""},
    {5, "1", "Operation Aborted"},
    {6, "1", "eBay.Response is NIL"},
    {6, "2", "eBay.SRequest is NIL"},
    {4, "2", "XML Parsing Error"},
    {2, "1", "EBAY Error"},
    {3, "2", "HTTP Layer Error"},
    {3, "1", "HTTP Error"},
    {1, "1", "EBAY Warning"},
    {6, "3", "EBAY Session is NOT valid"},
    {6, "5", "EPS Error"},
    {6, "6", "File not found"},
    {2, "2", "Call not supported by server"},
    {4, "1", "XML Parsing Error"},
};

bool isBlank(const std::string& s) {
  // Unsigned, so bytes from 0x80 up count as text instead of comparing as negative.
  for (unsigned char c : s)
    if (c > ' ') return false;
  return true;
}

const Entry& entry(int index) {
  if (index < 0 || index >= kLUMOErrorCount)
    throw Exception("setLUMOError: no error entry " + std::to_string(index));
  return kTable[index];
}

}  // namespace

TLUMOError ErrorTable(int index) {
  const Entry& e = entry(index);
  return {e.type, std::string(e.code), std::string(e.text)};
}

bool setLUMOError(TLUMOError& err, int index, const std::string& detail, const std::string& code) {
  const Entry& e = entry(index);
  err.EType = e.type;
  err.ECode = code.empty() ? std::string(e.code) : code;
  err.EStr = e.text;
  // Index 6 with detail "timed out" gives "HTTP Layer Error : timed out".
  if (!isBlank(detail)) err.EStr += " : " + detail;
  return index == 0;
}

}  // namespace lumo
