// The device clock.
//
// The clock lives in the system block's record (year with four digits, month,
// day, hour, minute as integer parameters, the second and weekday in its
// private words). Without the real-time clock option it stands at
// 1970-01-01 00:00; with it, it follows the PC's local time.
//
// The calculations here take their values as arguments so that timer blocks,
// the system block and tests share them.
#pragma once

#include <cstddef>
#include <cstdint>

// Seconds since 1970-01-01 00:00 in unsigned 32-bit arithmetic, without time
// zone or daylight saving; exact for 1970..2069. Months outside 1..12 count
// as January.
std::uint32_t ClockSecondsOf(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour,
                             std::uint16_t minute, std::uint16_t second);

// 0 Sunday .. 6 Saturday, as the unit computes it (valid 1901..2099).
std::uint16_t WeekdayOf(std::uint16_t year, std::uint16_t month, std::uint16_t day);

// 1 for 0..99 and 1970..2069, else 0.
int IsValidClockYear(std::int16_t year);

// Days of the month: 31, 30, 28/29 (every fourth year), 1 for a month that is
// no month.
std::int16_t DaysOfMonth(std::int16_t month, std::int16_t year);
