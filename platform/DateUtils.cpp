/*
 * Converts between day-count doubles, calendar parts and local time. Values go through whole
 * milliseconds, which absorbs the rounding of the binary fraction; daysFromCivil and civilFromDays
 * then link day numbers to dates. Month and year steps decode, shift and encode again, while
 * shorter steps just add milliseconds. The zone conversions shift to the Unix epoch and rely on
 * the C library's time zone rules.
 */
#include "platform/DateUtils.h"

#include <cmath>
#include <ctime>

#include "platform/Exceptions.h"

namespace lumo {

namespace {

// Days between 1970-01-01 and 1899-12-30.
constexpr std::int64_t kEpochOffsetDays = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) noexcept {
  // January and February count as the end of the previous year, so the leap day comes last and
  // shifts no month's start.
  y -= m <= 2;
  // An era is 400 years, or 146097 days. The 399 makes the division round down for negative years.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // With March as month 0, (153 * m + 2) / 5 gives the days before each month: 0, 31, 61 and so
  // on.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the day number of 1970-01-01 counted from 0000-03-01, so that date gives 4 * 146097
  // + 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  std::int64_t y;
  unsigned m, d;
};

constexpr Civil civilFromDays(std::int64_t z) noexcept {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. The last day of an era, 146096, gives (146096
  // - 100 + 4 - 1) / 365 = 399; without the last term it would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Inverts the month formula: day 30 gives 0 (March), day 31 gives 1 (April).
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

// Built-in division rounds towards zero; this rounds down, so -1 ms falls in second -1 with 999 ms
// left over.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) noexcept {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Whole seconds since the Unix epoch and the milliseconds left over.
void splitUnix(TDateTime dt, std::time_t& secs, std::int64_t& msRest) {
  const std::int64_t ms = DateTimeToMSecs(dt) - kEpochOffsetDays * kMSecsPerDay;
  const std::int64_t s = floorDiv(ms, 1000);
  secs = static_cast<std::time_t>(s);
  msRest = ms - s * 1000;
}

// Values beyond this many days lie far outside years 1..9999 (and the int64 range of ms).
constexpr double kMaxDays = 1.0e8;

}  // namespace

bool IsLeapYear(int year) noexcept { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) noexcept {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDateTimeParts(const TDateTimeParts& p) noexcept {
  return p.year >= 1 && p.year <= 9999 && p.month >= 1 && p.month <= 12 && p.day >= 1 &&
         p.day <= DaysInMonth(p.year, p.month) && p.hour >= 0 && p.hour < 24 && p.minute >= 0 &&
         p.minute < 60 && p.second >= 0 && p.second < 60 && p.msec >= 0 && p.msec < 1000;
}

std::int64_t DateTimeToMSecs(TDateTime dt) noexcept {
  // Such values count as 0, since llround has no defined result for NaN or an overflow. At the
  // limit the product is 8.64e15, well within int64.
  if (!std::isfinite(dt) || std::fabs(dt) > kMaxDays) return 0;
  return std::llround(dt * static_cast<double>(kMSecsPerDay));
}

TDateTime MSecsToDateTime(std::int64_t ms) noexcept {
  return static_cast<double>(ms) / static_cast<double>(kMSecsPerDay);
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
  const TDateTimeParts p{year, month, day, hour, minute, second, msec};
  if (!IsValidDateTimeParts(p)) throw EConvertError("Invalid argument to date encode");
  const std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month),
                                          static_cast<unsigned>(day)) + kEpochOffsetDays;
  return MSecsToDateTime(days * kMSecsPerDay + ((hour * 60 + minute) * 60 + second) * 1000LL + msec);
}

std::optional<TDateTimeParts> DecodeDateTime(TDateTime dt) noexcept {
  // Tested here as well, because the 0 from DateTimeToMSecs would decode as a real date.
  if (!std::isfinite(dt) || std::fabs(dt) > kMaxDays) return std::nullopt;
  const std::int64_t ms = DateTimeToMSecs(dt);
  // Rounding down keeps the time of day positive: -0.25 is day -1 with 18 hours left, 1899-12-29
  // 18:00.
  const std::int64_t days = floorDiv(ms, kMSecsPerDay);
  std::int64_t rest = ms - days * kMSecsPerDay;
  const Civil c = civilFromDays(days - kEpochOffsetDays);
  if (c.y < 1 || c.y > 9999) return std::nullopt;
  TDateTimeParts p{};
  p.year = static_cast<int>(c.y);
  p.month = static_cast<int>(c.m);
  p.day = static_cast<int>(c.d);
  p.msec = static_cast<int>(rest % 1000);
  rest /= 1000;
  p.second = static_cast<int>(rest % 60);
  rest /= 60;
  p.minute = static_cast<int>(rest % 60);
  p.hour = static_cast<int>(rest / 60);
  return p;
}

TDateTime IncMonth(TDateTime dt, int months) {
  const auto p = DecodeDateTime(dt);
  if (!p) throw EConvertError("Invalid date");
  // Months counted from year 0, January being 0. 2024-01-31 plus one month gives 24289, so year
  // 2024, month 2, and the day drops to 29.
  const std::int64_t total = static_cast<std::int64_t>(p->year) * 12 + (p->month - 1) + months;
  const auto year = static_cast<int>(floorDiv(total, 12));
  const int month = static_cast<int>(total - static_cast<std::int64_t>(year) * 12) + 1;
  if (year < 1 || year > 9999) throw EConvertError("Invalid date");
  const int day = std::min(p->day, DaysInMonth(year, month));
  return EncodeDateTime(year, month, day, p->hour, p->minute, p->second, p->msec);
}

TDateTime IncYear(TDateTime dt, int years) { return IncMonth(dt, years * 12); }

TDateTime IncMilliSecond(TDateTime dt, std::int64_t msecs) {
  return MSecsToDateTime(DateTimeToMSecs(dt) + msecs);
}
TDateTime IncSecond(TDateTime dt, std::int64_t seconds) { return IncMilliSecond(dt, seconds * 1000); }
TDateTime IncMinute(TDateTime dt, std::int64_t minutes) { return IncMilliSecond(dt, minutes * 60000); }
TDateTime IncHour(TDateTime dt, std::int64_t hours) { return IncMilliSecond(dt, hours * 3600000); }
TDateTime IncDay(TDateTime dt, std::int64_t days) { return IncMilliSecond(dt, days * kMSecsPerDay); }

TDateTime UTCToLocal(TDateTime utc) {
  std::time_t secs;
  std::int64_t msRest;
  splitUnix(utc, secs, msRest);
  std::tm tm{};
  if (!localtime_r(&secs, &tm)) return utc;
  // tm_gmtoff is in seconds east of UTC. Shifting the original value keeps its milliseconds.
  return IncSecond(utc, tm.tm_gmtoff);
}

// A value that does not decode comes back unchanged. Where clocks go back, a repeated local hour
// stands for two instants and mktime picks one, so a round trip through UTCToLocal may differ
// there.
TDateTime LocalToUTC(TDateTime local) {
  const auto p = DecodeDateTime(local);
  if (!p) return local;
  std::tm tm{};
  tm.tm_year = p->year - 1900;
  tm.tm_mon = p->month - 1;
  tm.tm_mday = p->day;
  tm.tm_hour = p->hour;
  tm.tm_min = p->minute;
  tm.tm_sec = p->second;
  tm.tm_isdst = -1;  // let the zone's rules say which offset holds then
  const std::time_t t = std::mktime(&tm);
  // mktime works in whole seconds, so the milliseconds are added back here. A result of 0 gives
  // 25569.0 plus those milliseconds.
  return MSecsToDateTime((static_cast<std::int64_t>(t) + kEpochOffsetDays * 86400) * 1000 + p->msec);
}

}  // namespace lumo
