/*
 * Packs bytes into base64 text, three bytes to four characters, and reads such text back. Both
 * directions work on whole strings in memory; the two stream functions wrap them, encoding
 * straight from the stream's memory and handing the decoded bytes over in one Assign. The decoder
 * forgives whitespace and absent padding, and its other checks all end in one helper that throws.
 */
#include "core/model/uLUMOEncoding.h"

#include "platform/Exceptions.h"

namespace lumo {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kLine = 64;

constexpr int sextet(char c) noexcept {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

[[noreturn]] void invalid() { throw EConvertError("Invalid base64 text"); }

}  // namespace

std::string Base64Encode(std::span<const std::uint8_t> bytes, bool lineBreaks) {
  std::string plain;
  plain.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // The bytes 4D 61 6E form 0x4D616E, whose sextets 19, 22, 5 and 46 give "TWFu".
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    plain += kAlphabet[(v >> 18) & 63];
    plain += kAlphabet[(v >> 12) & 63];
    plain += kAlphabet[(v >> 6) & 63];
    plain += kAlphabet[v & 63];
  }
  if (const std::size_t left = bytes.size() - i; left) {
    const std::uint32_t v = (bytes[i] << 16) | (left == 2 ? bytes[i + 1] << 8 : 0);
    plain += kAlphabet[(v >> 18) & 63];
    plain += kAlphabet[(v >> 12) & 63];
    plain += left == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    plain += '=';
  }
  // Text of exactly 64 characters stays on one line, and breaks go between lines, not after the
  // last.
  if (!lineBreaks || plain.size() <= kLine) return plain;
  std::string out;
  out.reserve(plain.size() + plain.size() / kLine * 2);
  for (std::size_t p = 0; p < plain.size(); p += kLine) {
    if (p) out += "\r\n";
    out.append(plain, p, kLine);
  }
  return out;
}

std::string Base64Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t acc = 0;
  int n = 0;        // sextets in the current group
  int padding = 0;  // '=' seen
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == '\t' || c == ' ') continue;
    if (c == '=') {
      // A full group sets n back to 0, so "TWFu=" is rejected here.
      if (n < 2 || ++padding > 2) invalid();
      continue;
    }
    const int v = sextet(c);
    if (v < 0 || padding) invalid();
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    if (++n == 4) {
      out += static_cast<char>((acc >> 16) & 0xFF);
      out += static_cast<char>((acc >> 8) & 0xFF);
      out += static_cast<char>(acc & 0xFF);
      acc = 0;
      n = 0;
    }
  }
  // Partial padding fails: "TQ=" has n 2 and padding 1, while "TQ" and "TQ==" pass.
  if (padding && n + padding != 4) invalid();
  switch (n) {
    case 0: break;
    case 1: invalid();
    // Twelve bits hold one byte and four spare bits: "TQ" gives 19 * 64 + 16 = 1232, and 1232 >> 4
    // is 77.
    case 2: out += static_cast<char>((acc >> 4) & 0xFF); break;
    case 3:
      out += static_cast<char>((acc >> 10) & 0xFF);
      out += static_cast<char>((acc >> 2) & 0xFF);
      break;
  }
  return out;
}

std::string LUMO_EncodeStreamToBase64UnicodeString(TMemoryStream& stream) {
  stream.SetPosition(0);
  return Base64Encode({stream.Memory(), static_cast<std::size_t>(stream.Size())});
}

void LUMO_DecodeBase64UnicodeStringToStream(std::string_view text, TMemoryStream& stream) {
  stream.Assign(Base64Decode(text));
}

}  // namespace lumo
