#pragma once
// The fixed 8-bit code page of the library: ISO-8859-1, so every byte maps to one character
// and back. Characters above U+00FF become '?' on the way to bytes.
#include <string>
#include <string_view>

#include "platform/Export.h"

namespace lumo {

// 8-bit bytes to UTF-8 text.
LUMO_CORE_API std::string AnsiToUtf8(std::string_view bytes);
// UTF-8 text to 8-bit bytes; invalid UTF-8 sequences become '?'.
LUMO_CORE_API std::string Utf8ToAnsi(std::string_view text);

// ASCII letter case, as names and keys compare.
constexpr char LowerAscii(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr bool SameTextAscii(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

}  // namespace lumo
