// Typed access of the boolean and number value classes, locale-free.
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "core/model/xWSDLIntf.h"
#include "platform/Exceptions.h"

namespace lumo {

namespace {

[[noreturn]] void notInteger(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}
[[noreturn]] void notFloat(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// [+-]? digits ( "." digits? )? | [+-]? "." digits, then ( [eE] [+-]? digits )?
bool isDecimalNumber(std::string_view s) noexcept {
  // A hand-written scan, so that the accepted grammar depends neither on the locale nor on what
  // from_chars tolerates.
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  }
  // Digits on both sides of the point share one count, so "5." and ".5" pass while "." and "+"
  // fail.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  // Anything left over, even a trailing space, makes the text invalid.
  return i == s.size();
}

}  // namespace

// Converts the whole text or throws EConvertError; lo and hi are inclusive, and the message quotes
// the text as it was passed in.
std::int64_t XWSDLTextToInt(std::string_view text, std::int64_t lo, std::int64_t hi) {
  std::string_view s = text;
  // from_chars accepts a minus sign but no plus.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty() || (s[0] == '-' && s.size() == 1)) notInteger(text);
  // from_chars would stop quietly at the first non-digit, so "12x" is turned down here.
  for (std::size_t i = (s[0] == '-') ? 1 : 0; i < s.size(); ++i)
    if (!isDigit(s[i])) notInteger(text);
  std::int64_t v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // Two range checks work together: from_chars reports what exceeds 64 bits, lo and hi catch the
  // rest. For TXWSDLInt, 2147483648 parses but is above hi, so it throws.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || v < lo || v > hi) notInteger(text);
  return v;
}

double XWSDLTextToFloat(std::string_view text) {
  // These spellings are matched exactly, case included; "inf" falls through to the grammar check
  // and throws.
  if (text == "INF" || text == "+INF") return std::numeric_limits<double>::infinity();
  if (text == "-INF") return -std::numeric_limits<double>::infinity();
  if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
  // Needed before from_chars, which by itself would also take words such as "inf" and "nan".
  // Passing it also proves the text is not empty, so s[0] below is valid.
  if (!isDecimalNumber(text)) notFloat(text);
  std::string_view s = text;
  if (s[0] == '+') s.remove_prefix(1);
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // A well-formed number too large for a double, such as "1e999", ends here as an error instead of
  // becoming infinity.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) notFloat(text);
  return v;
}

// Turns the value into its significant digits and a decimal exponent, then places the point
// itself. Digits beyond the fifteenth are rounded away, so 0.1 + 0.2 gives "0.3".
std::string XWSDLFloatToText(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  // Catches negative zero as well, which therefore loses its sign.
  if (v == 0) return "0.0";
  // 15 significant digits: d.dddddddddddddde[+-]x
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  std::string out;
  if (s[0] == '-') {
    out += '-';
    s.remove_prefix(1);
  }
  const std::size_t e = s.find('e');
  std::string digits;
  digits += s[0];
  // Skips the leading digit and the point: "1.25000000000000e+03" yields digits "125" once the
  // trailing zeros are dropped, with exp 3.
  digits.append(s.substr(2, e - 2));
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int exp = 0;
  std::string_view es = s.substr(e + 1);
  if (!es.empty() && es[0] == '+') es.remove_prefix(1);
  std::from_chars(es.data(), es.data() + es.size(), exp);

  // From exp 15 on, the integer part would need more than the 15 digits held.
  if (exp >= -5 && exp < 15) {  // fixed notation, always with a fraction
    if (exp >= 0) {
      const auto intLen = static_cast<std::size_t>(exp) + 1;
      // All digits lie before the point, so zeros fill the gap: "125" with exp 3 has intLen 4 and
      // gives "1250.0". With exp 1, intLen is 2 and the other branch gives "12.5".
      if (digits.size() <= intLen) {
        out += digits;
        out.append(intLen - digits.size(), '0');
        out += ".0";
      } else {
        out.append(digits, 0, intLen);
        out += '.';
        out.append(digits, intLen);
      }
    } else {
      out += "0.";
      // "125" with exp -3 needs two zeros after the point, giving "0.00125".
      out.append(static_cast<std::size_t>(-exp - 1), '0');
      out += digits;
    }
  } else {  // exponent notation as an XML Schema double: "1.0E15", "-2.5E-7"
    out += digits[0];
    out += '.';
    out += digits.size() > 1 ? digits.substr(1) : "0";
    out += 'E';
    out += std::to_string(exp);
  }
  return out;
}

// True only for "true" in any mix of ASCII case; all other text reads as false without an error.
bool TXWSDLBoolean::GetValue() const {
  const std::string t = GetW3CValue();
  if (t.size() != 4) return false;
  static constexpr char kTrue[] = "true";
  for (std::size_t i = 0; i < 4; ++i) {
    char c = t[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kTrue[i]) return false;
  }
  return true;
}

void TXWSDLBoolean::SetValue(bool v) { SetW3CValue(v ? "true" : "false"); }

std::int32_t TXWSDLInt::GetValue() const {
  // The limits passed here make the narrowing cast lossless.
  return static_cast<std::int32_t>(XWSDLTextToInt(GetW3CValue(), std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max()));
}

void TXWSDLInt::SetValue(std::int32_t v) { SetW3CValue(std::to_string(v)); }

std::int64_t TXWSDLLong::GetValue() const {
  return XWSDLTextToInt(GetW3CValue(), std::numeric_limits<std::int64_t>::min(),
                        std::numeric_limits<std::int64_t>::max());
}

void TXWSDLLong::SetValue(std::int64_t v) { SetW3CValue(std::to_string(v)); }

float TXWSDLSingle::GetValue() const {
  const double d = XWSDLTextToFloat(GetW3CValue());
  // Narrowing a finite double beyond the float range is undefined: such texts read as infinity.
  if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
    return d < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  // NaN and the infinities skip the range test above and convert as they are; finite values round
  // to float precision.
  return static_cast<float>(d);
}

// Widening shows the float's exact value, so 0.1f is written as "0.100000001490116", which reads
// back as the same float.
void TXWSDLSingle::SetValue(float v) { SetW3CValue(XWSDLFloatToText(static_cast<double>(v))); }

double TXWSDLDouble::GetValue() const { return XWSDLTextToFloat(GetW3CValue()); }

void TXWSDLDouble::SetValue(double v) { SetW3CValue(XWSDLFloatToText(v)); }

}  // namespace lumo
