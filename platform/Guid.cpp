/*
 * Fills sixteen bytes from the system's random source, stamps the version and variant bits over
 * them, packs them into the numeric fields, and prints those fields as fixed-width hexadecimal
 * text.
 */
#include "platform/Guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "platform/Exceptions.h"

namespace lumo {

TGUID CreateGUID() {
  std::uint8_t b[16];
  std::size_t got = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
  // on from what it already has.
  while (got < sizeof b) {
    ssize_t n = ::getrandom(b + got, sizeof b - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Exception("No random source for a GUID");
    }
    got += static_cast<std::size_t>(n);
  }
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  TGUID g;
  // High byte first, so the text shows the bytes in array order: 0x12, 0x34 in front gives
  // "{1234".
  g.D1 = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
  g.D2 = static_cast<std::uint16_t>((b[4] << 8) | b[5]);
  g.D3 = static_cast<std::uint16_t>((b[6] << 8) | b[7]);
  std::memcpy(g.D4, b + 8, 8);
  return g;
}

std::string GUIDToString(const TGUID& g) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(38);
  auto put = [&](std::uint64_t v, int digits) {
    for (int i = digits - 1; i >= 0; --i) s += kHex[(v >> (4 * i)) & 0xF];
  };
  s += '{';
  put(g.D1, 8);
  s += '-';
  put(g.D2, 4);
  s += '-';
  put(g.D3, 4);
  s += '-';
  put(g.D4[0], 2);
  put(g.D4[1], 2);
  s += '-';
  for (int i = 2; i < 8; ++i) put(g.D4[i], 2);
  s += '}';
  return s;
}

}  // namespace lumo
