/*
 * Both conversions walk their input once; encoding at most doubles the length, while decoding
 * writes one byte per step and never outgrows its reserve.
 */
#include "platform/AnsiText.h"

namespace lumo {

std::string AnsiToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out += ch;
    } else {
      // 0xE9 becomes 0xC3 0xA9: top two bits in the lead byte, low six in the next.
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

std::string Utf8ToAnsi(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += text[i++];
      continue;
    }
    // Length of the sequence and its first bits; continuation bytes are checked below.
    std::size_t len = 0;
    unsigned cp = 0;
    if ((b & 0xE0) == 0xC0) len = 2, cp = b & 0x1F;
    else if ((b & 0xF0) == 0xE0) len = 3, cp = b & 0x0F;
    else if ((b & 0xF8) == 0xF0) len = 4, cp = b & 0x07;
    std::size_t n = 1;
    if (len) {
      while (n < len && i + n < text.size() &&
             (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) {
        cp = (cp << 6) | (static_cast<unsigned char>(text[i + n]) & 0x3F);
        ++n;
      }
    }
    // A two-byte form of an ASCII character is refused: C1 81 would give 0x41.
    const bool whole = len && n == len && !(len == 2 && cp < 0x80);
    out += (whole && cp <= 0xFF) ? static_cast<char>(cp) : '?';
    // Skips only the bytes accepted, at least one, so a byte that breaks a sequence is read
    // afresh: C3 41 gives "?A".
    i += n;
  }
  return out;
}

}  // namespace lumo
