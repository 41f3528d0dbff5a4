// Time as the programs see it: a monotonic millisecond tick for timing and
// the local wall clock for the device's real-time clock.
#pragma once

#include <cstdint>

namespace plat {

// Milliseconds since an arbitrary start; never goes backwards.
std::uint64_t TickMilliseconds();

// The tick as the programs know it: milliseconds in an unsigned 32-bit count
// that wraps to 0 after 49.7 days. Differences taken in unsigned 32-bit
// arithmetic (now - before) stay right across the wrap.
std::uint32_t GetTickCount();

struct LocalTime {
  int year, month, day;      // month 1..12, day 1..31
  int hour, minute, second;  // 0..23, 0..59, 0..59
  int weekday;               // 0 Sunday .. 6 Saturday
  int millisecond;
};
LocalTime LocalNow();

}  // namespace plat
