#pragma once
// Date-time values: days since 30 December 1899 00:00 as a double, the fraction being the time
// of day. Arithmetic runs on whole milliseconds, on the proleptic Gregorian calendar.
#include <cstdint>
#include <optional>

#include "platform/Export.h"

namespace lumo {

using TDateTime = double;

inline constexpr std::int64_t kMSecsPerDay = 86'400'000;

struct TDateTimeParts {
  int year, month, day, hour, minute, second, msec;
};

LUMO_CORE_API bool IsLeapYear(int year) noexcept;
LUMO_CORE_API int DaysInMonth(int year, int month) noexcept;
LUMO_CORE_API bool IsValidDateTimeParts(const TDateTimeParts& p) noexcept;

// Milliseconds since 1899-12-30 00:00 and back (rounded to the nearest millisecond).
LUMO_CORE_API std::int64_t DateTimeToMSecs(TDateTime dt) noexcept;
LUMO_CORE_API TDateTime MSecsToDateTime(std::int64_t ms) noexcept;

// EConvertError for parts that form no date and time.
LUMO_CORE_API TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute,
                                       int second, int msec);
// nullopt for values outside years 1..9999 (and NaN).
LUMO_CORE_API std::optional<TDateTimeParts> DecodeDateTime(TDateTime dt) noexcept;

// Calendar steps: a month or year step keeps the day of the month, moved back to the last day
// of a shorter month.
LUMO_CORE_API TDateTime IncYear(TDateTime dt, int years);
LUMO_CORE_API TDateTime IncMonth(TDateTime dt, int months);
LUMO_CORE_API TDateTime IncDay(TDateTime dt, std::int64_t days);
LUMO_CORE_API TDateTime IncHour(TDateTime dt, std::int64_t hours);
LUMO_CORE_API TDateTime IncMinute(TDateTime dt, std::int64_t minutes);
LUMO_CORE_API TDateTime IncSecond(TDateTime dt, std::int64_t seconds);
LUMO_CORE_API TDateTime IncMilliSecond(TDateTime dt, std::int64_t msecs);

// Local time of the host's time zone, with the offset in force at that instant.
LUMO_CORE_API TDateTime UTCToLocal(TDateTime utc);
LUMO_CORE_API TDateTime LocalToUTC(TDateTime local);

}  // namespace lumo
