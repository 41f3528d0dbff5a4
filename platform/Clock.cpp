/*
 * Reads the system's monotonic clock for elapsed time and its real-time clock for the calendar,
 * cutting both to whole milliseconds.
 */
#include "platform/Clock.h"

#include <ctime>

namespace plat {

std::uint64_t TickMilliseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec / 1000000);
}

std::uint32_t GetTickCount() { return static_cast<std::uint32_t>(TickMilliseconds()); }

LocalTime LocalNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t{};
  localtime_r(&ts.tv_sec, &t);
  // tm counts years from 1900 and months from 0.
  return LocalTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                   t.tm_min,         t.tm_sec,     t.tm_wday, static_cast<int>(ts.tv_nsec / 1000000)};
}

}  // namespace plat
