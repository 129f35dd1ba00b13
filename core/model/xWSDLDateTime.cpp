// Date-time and duration values.
#include <array>
#include <charconv>
#include <string>

#include "core/model/xWSDLIntf.h"
#include "platform/Exceptions.h"

namespace lumo {

namespace {

// Converts between W3C date-time or duration text and TDateTime values. Date-time text is parsed
// at fixed positions and shifted to UTC, and is written back in UTC; the TXWSDLDateTime accessors
// build on these two functions. TXWSDLDuration works from its text: Decode and AddToDateTime crack
// it into eight 16-bit parts at each call, while Encode and FromDateTimeDiff build it from such
// parts. Date-time text that does not parse gives 0, whereas a duration without its leading P
// raises.
bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// The decimal number of exactly `n` digits at `pos`, or -1.
int fixedNumber(std::string_view s, std::size_t pos, std::size_t n) noexcept {
  if (pos + n > s.size()) return -1;
  int v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (!isDigit(s[i])) return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// Pads with zeros on the left, so 7 at width 3 gives "007"; a longer number is not cut.
void appendPadded(std::string& out, int v, int width) {
  const std::string d = std::to_string(v);
  if (static_cast<int>(d.size()) < width) out.append(static_cast<std::size_t>(width) - d.size(), '0');
  out += d;
}

}  // namespace

// YYYY-MM-DDThh:mm:ss(.f+)?(Z|[+-]hh:mm)?
TDateTime XWSDLTextToDateTime(std::string_view s) noexcept {
  const int year = fixedNumber(s, 0, 4), month = fixedNumber(s, 5, 2), day = fixedNumber(s, 8, 2);
  const int hour = fixedNumber(s, 11, 2), minute = fixedNumber(s, 14, 2), second = fixedNumber(s, 17, 2);
  // The number tests must come first: a second read at position 17 proves the text has at least 19
  // characters, which makes the separator lookups valid.
  if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || s[4] != '-' ||
      s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':')
    return 0;
  std::size_t i = 19;
  int msec = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    const std::size_t start = i;
    while (i < s.size() && isDigit(s[i])) {
      // Digits after the third are passed over, not rounded: ".1239" gives 123.
      if (i - start < 3) msec = msec * 10 + (s[i] - '0');
      ++i;
    }
    if (i == start) return 0;
    // Scales short fractions to milliseconds: ".5" is read as 5 and multiplied twice to 500.
    for (std::size_t n = i - start; n < 3; ++n) msec *= 10;
  }
  int offsetMinutes = 0;
  if (i < s.size() && s[i] == 'Z') {
    ++i;
  } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    const int oh = fixedNumber(s, i + 1, 2), om = fixedNumber(s, i + 4, 2);
    // A valid `om` proves that the text reaches past the colon at i + 3, so it is tested before
    // that character is read.
    if (oh < 0 || om < 0 || s[i + 3] != ':' || oh > 14 || om > 59) return 0;
    offsetMinutes = (oh * 60 + om) * (s[i] == '-' ? -1 : 1);
    i += 6;
  }
  // Anything left after the zone makes the whole text invalid.
  if (i != s.size()) return 0;
  const TDateTimeParts p{year, month, day, hour, minute, second, msec};
  if (!IsValidDateTimeParts(p)) return 0;
  const TDateTime local = EncodeDateTime(year, month, day, hour, minute, second, msec);
  // Local time is UTC plus the offset, so the offset is taken off: 12:00+02:00 becomes 10:00. Text
  // without a zone is taken as UTC.
  return IncMinute(local, -offsetMinutes);
}

std::string XWSDLDateTimeToText(TDateTime v) {
  const auto p = DecodeDateTime(v);
  if (!p) throw EConvertError("Invalid date-time value");
  const struct {
    int value, width;
    char after;
  } fields[] = {{p->year, 4, '-'},   {p->month, 2, '-'},  {p->day, 2, 'T'}, {p->hour, 2, ':'},
                {p->minute, 2, ':'}, {p->second, 2, '.'}, {p->msec, 3, 'Z'}};
  std::string out;
  // The exact length for a four-digit year, as in "2024-01-31T08:05:09.007Z".
  out.reserve(24);
  for (const auto& f : fields) {
    appendPadded(out, f.value, f.width);
    out += f.after;
  }
  return out;
}

// Raises when the value is null, as GetW3CValue does.
TDateTime TXWSDLDateTime::GetGMTValue() const { return XWSDLTextToDateTime(GetW3CValue()); }
void TXWSDLDateTime::SetGMTValue(TDateTime v) { SetW3CValue(XWSDLDateTimeToText(v)); }
TDateTime TXWSDLDateTime::GetLocalValue() const { return UTCToLocal(GetGMTValue()); }
void TXWSDLDateTime::SetLocalValue(TDateTime v) { SetGMTValue(LocalToUTC(v)); }

// The result tells whether a value is set, not whether its text could be parsed.
bool TXWSDLDateTime::TryGetGMTValue(TDateTime& v, TDateTime def) const {
  v = TryGetGMTValue(def);
  return !IsNull();
}

bool TXWSDLDateTime::TryGetLocalValue(TDateTime& v, TDateTime def) const {
  v = TryGetLocalValue(def);
  return !IsNull();
}

// ---- TXWSDLDuration ------------------------------------------------------------------------

namespace {

// These index Parts, and Encode fills its list by position, so the order here must match its
// parameters.
enum Part { kSign, kYear, kMonth, kDay, kHour, kMinute, kSecond, kMilliSecond };
using Parts = std::array<std::uint16_t, 8>;

// No digits count as 0, which from_chars would report as an error. 65535 is the largest part
// accepted.
std::uint16_t toPart(std::string_view digits) {
  if (digits.empty()) return 0;
  std::uint64_t v = 0;
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (r.ec != std::errc() || v > 0xFFFF)
    throw EConvertError("Duration part " + std::string(digits) + " does not fit 16 bits");
  return static_cast<std::uint16_t>(v);
}

// The run of digits that ends right before the first `letter` of the section.
std::uint16_t numberBefore(std::string_view section, char letter) {
  // For "P1Y10M" and 'M' the walk back from the letter stops at 'Y' and yields 10. A missing
  // letter gives 0.
  const std::size_t pos = section.find(letter);
  if (pos == std::string_view::npos) return 0;
  std::size_t b = pos;
  while (b > 0 && isDigit(section[b - 1])) --b;
  return toPart(section.substr(b, pos - b));
}

std::string_view trimmed(std::string_view s) noexcept {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.remove_suffix(1);
  return s;
}

Parts crackDurationParts(std::string text) {
  // Upper case throughout lets the searches below accept lower-case designators too.
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  Parts parts{};
  const std::string_view all(text);
  // The split is needed because M means months before the T and minutes after it: "P2MT3M" has 2
  // months and 3 minutes. Without a T everything is date.
  const std::size_t t = all.find('T');
  std::string_view date = trimmed(t == std::string_view::npos ? all : all.substr(0, t));
  const std::string_view time = t == std::string_view::npos ? std::string_view() : trimmed(all.substr(t + 1));
  if (!date.empty() && date[0] == '-') {
    parts[kSign] = 1;
    date.remove_prefix(1);
  }
  if (date.empty() || date[0] != 'P') throw Exception("Unknown W3C Duration Format");
  parts[kYear] = numberBefore(date, 'Y');
  parts[kMonth] = numberBefore(date, 'M');
  parts[kDay] = numberBefore(date, 'D');
  parts[kHour] = numberBefore(time, 'H');
  parts[kMinute] = numberBefore(time, 'M');
  if (const std::size_t s = time.find('S'); s != std::string_view::npos) {
    std::size_t b = s;
    while (b > 0 && (isDigit(time[b - 1]) || time[b - 1] == '.')) --b;
    const std::string_view run = time.substr(b, s - b);
    const std::size_t dot = run.find('.');
    if (dot != std::string_view::npos && run.find('.', dot + 1) != std::string_view::npos)
      throw EConvertError("'" + std::string(run) + "' is not a valid seconds value");
    // Without a dot, substr up to npos takes the whole run; ".5" has an empty whole part and gives
    // 0 seconds.
    parts[kSecond] = toPart(run.substr(0, dot));
    if (dot != std::string_view::npos) {
      const std::string_view frac = run.substr(dot + 1);
      int ms = 0;
      // Missing digits count as 0 and those past the third are dropped: "5" gives 500, "2345"
      // gives 234.
      for (std::size_t i = 0; i < 3; ++i) ms = ms * 10 + (i < frac.size() ? frac[i] - '0' : 0);
      parts[kMilliSecond] = static_cast<std::uint16_t>(ms);
    }
  }
  return parts;
}

// Zero parts are left out except the seconds, so a zero duration reads "PT0S" and one day
// "P1DT0S".
std::string buildDurationString(const Parts& p) {
  std::string out;
  if (p[kSign] != 0) out += '-';
  out += 'P';
  if (p[kYear]) out += std::to_string(p[kYear]) + 'Y';
  if (p[kMonth]) out += std::to_string(p[kMonth]) + 'M';
  if (p[kDay]) out += std::to_string(p[kDay]) + 'D';
  out += 'T';
  if (p[kHour]) out += std::to_string(p[kHour]) + 'H';
  if (p[kMinute]) out += std::to_string(p[kMinute]) + 'M';
  out += std::to_string(p[kSecond]);
  if (p[kMilliSecond]) {
    out += '.';
    // Without the padding 7 ms would be written ".7" and read back as 700.
    appendPadded(out, p[kMilliSecond], 3);
  }
  out += 'S';
  return out;
}

// Raises instead of letting the narrowing cast wrap a value silently.
std::uint16_t fitPart(std::int64_t v) {
  if (v < 0 || v > 0xFFFF)
    throw EConvertError("Duration part " + std::to_string(v) + " does not fit 16 bits");
  return static_cast<std::uint16_t>(v);
}

}  // namespace

void TXWSDLDuration::Decode(std::uint16_t& Sign, std::uint16_t& Year, std::uint16_t& Month,
                            std::uint16_t& Day, std::uint16_t& Hour, std::uint16_t& Minute,
                            std::uint16_t& Second, std::uint16_t& MilliSecond) const {
  const Parts p = crackDurationParts(GetW3CValue());
  Sign = p[kSign];
  Year = p[kYear];
  Month = p[kMonth];
  Day = p[kDay];
  Hour = p[kHour];
  Minute = p[kMinute];
  Second = p[kSecond];
  MilliSecond = p[kMilliSecond];
}

// Any nonzero Sign means negative. Parts are not carried over: 90 minutes stay "PT90M0S".
void TXWSDLDuration::Encode(std::uint16_t Sign, std::uint16_t Year, std::uint16_t Month,
                            std::uint16_t Day, std::uint16_t Hour, std::uint16_t Minute,
                            std::uint16_t Second, std::uint16_t MilliSecond) {
  SetW3CValue(buildDurationString({Sign, Year, Month, Day, Hour, Minute, Second, MilliSecond}));
}

TDateTime TXWSDLDuration::AddToDateTime(TDateTime DT) const {
  const Parts p = crackDurationParts(GetW3CValue());
  // The parts promote to int, so the sign can turn each step backwards.
  const int s = p[kSign] ? -1 : 1;
  // The order matters because months differ in length. P1M1D added to 30 January 2023 goes to 28
  // February, then 1 March; adding the day first would end on 28 February.
  DT = IncYear(DT, s * p[kYear]);
  DT = IncMonth(DT, s * p[kMonth]);
  DT = IncDay(DT, s * p[kDay]);
  DT = IncHour(DT, s * p[kHour]);
  DT = IncMinute(DT, s * p[kMinute]);
  DT = IncSecond(DT, s * p[kSecond]);
  return IncMilliSecond(DT, s * p[kMilliSecond]);
}

void TXWSDLDuration::FromDateTimeDiff(TDateTime FromDT, TDateTime ToDT) {
  Parts p{};
  TDateTime earlier = FromDT, later = ToDT;
  // The parts are counted forward from the earlier instant in either case; only the sign records
  // the direction.
  if (DateTimeToMSecs(FromDT) > DateTimeToMSecs(ToDT)) {
    p[kSign] = 1;
    std::swap(earlier, later);
  }
  const auto e = DecodeDateTime(earlier), l = DecodeDateTime(later);
  if (!e || !l) throw EConvertError("Invalid date-time value");
  const std::int64_t laterMs = DateTimeToMSecs(later);
  // Whole calendar years, then months: the largest count that does not pass the later instant.
  int years = l->year - e->year;
  while (years > 0 && DateTimeToMSecs(IncYear(earlier, years)) > laterMs) --years;
  // Months are counted from the date moved by the whole years, so no year is counted twice.
  earlier = IncYear(earlier, years);
  const auto e2 = DecodeDateTime(earlier);
  // From 31 January to 1 March 2023 this starts at 2; two months reach 31 March, past the end, so
  // it drops to 1. That lands on 28 February and leaves one day.
  int months = (l->year * 12 + l->month) - (e2->year * 12 + e2->month);
  while (months > 0 && DateTimeToMSecs(IncMonth(earlier, months)) > laterMs) --months;
  earlier = IncMonth(earlier, std::max(months, 0));
  // What remains is split by repeated remainders: 90,061,001 ms become 1 day, 1 hour, 1 minute, 1
  // second and 1 ms.
  std::int64_t rest = laterMs - DateTimeToMSecs(earlier);
  p[kYear] = fitPart(years);
  p[kMonth] = fitPart(std::max(months, 0));
  p[kDay] = fitPart(rest / kMSecsPerDay);
  rest %= kMSecsPerDay;
  p[kHour] = fitPart(rest / 3'600'000);
  rest %= 3'600'000;
  p[kMinute] = fitPart(rest / 60'000);
  rest %= 60'000;
  p[kSecond] = fitPart(rest / 1000);
  p[kMilliSecond] = fitPart(rest % 1000);
  SetW3CValue(buildDurationString(p));
}

}  // namespace lumo
