/*
 * Calendar arithmetic that works on its arguments alone; an out-of-range month counts as January
 * where a time or weekday is computed.
 */
#include "runtime/system/DeviceClock.h"

namespace {
constexpr std::uint16_t kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
}  // namespace

std::uint32_t ClockSecondsOf(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour,
                             std::uint16_t minute, std::uint16_t second) {
  const std::uint32_t m = (month >= 1 && month <= 12) ? month : 1;
  const std::uint32_t y = year >= 1970 ? year - 1970u : 0u;
  // Leap days of the years before this one (1972 is the first), and this
  // year's from March on; 2000 is a leap year, and the range ends before 2100.
  std::uint32_t days = 365u * y + (y + 1u) / 4u + kDaysBeforeMonth[m - 1];
  // The sum above holds leap days of earlier years only: 1972-03-01 gives 730 + 0 + 59, and this
  // day makes it 790.
  if (m > 2 && (year % 4u) == 0) days += 1;
  // Day 0 counts as day 1; the unsigned subtraction would wrap otherwise.
  days += day > 0 ? day - 1u : 0u;
  return days * 86400u + hour * 3600u + minute * 60u + second;
}

std::uint16_t WeekdayOf(std::uint16_t year, std::uint16_t month, std::uint16_t day) {
  const std::int32_t y = static_cast<std::int32_t>(year) - 1900;
  const std::uint16_t m = (month >= 1 && month <= 12) ? month : 1;
  std::int32_t n = kDaysBeforeMonth[m - 1] + y / 4 + 365 * y + day;
  // y / 4 already holds this year's leap day, which January and February have not reached.
  if (m <= 2 && y % 4 == 0) n -= 1;
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>(n) % 7u);
}

int IsValidClockYear(std::int16_t year) { return (year >= 0 && year <= 99) || (year >= 1970 && year <= 2069); }

std::int16_t DaysOfMonth(std::int16_t month, std::int16_t year) {
  switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12: return 31;
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    // Two-digit years work too, since 1900 and 2000 are both multiples of four.
    case 2: return (year % 4 == 0) ? 29 : 28;
    default: return 1;
  }
}
