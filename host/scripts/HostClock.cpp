/*
 * Supplies the local date and time, either from the system or, with the fake clock hook set,
 * computed from a fixed instant plus 100 ms for each counted device cycle. CountDeviceCycle and
 * ResetDeviceCycles change the one shared counter, and HostLocalNow reads it, so fake time stands
 * still between cycles.
 */
#include "host/scripts/HostClock.h"

#include <cstdint>

#include "host/scripts/TestHooks.h"
#include "platform/Clock.h"

namespace {
std::int64_t g_cycles = 0;

// Counts in years that begin on 1 March, which puts the leap day last, and in eras of 400 years or
// 146097 days. Day 0 gives era 4, year 369 of it, day 306 and month index 10: 1 January, and the
// year moves on by one to 1970.
void CivilFromDays(std::int64_t z, int* year, int* month, int* day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (*month <= 2));
}
}  // namespace

void CountDeviceCycle() { ++g_cycles; }

void ResetDeviceCycles() { g_cycles = 0; }

HostDateTime HostLocalNow() {
  HostDateTime d{};
  if (Hooks().fakeClock) {
    // No time zone is applied; the hook's text already is local time. After 25 cycles 2500 ms are
    // added, so the clock is two seconds on and shows 500 ms.
    const std::int64_t ms = Hooks().fakeEpochSeconds * 1000 + g_cycles * 100;
    const std::int64_t secs = ms / 1000;
    const std::int64_t days = secs / 86400;
    const std::int64_t rest = secs % 86400;
    int y = 0, m = 0, day = 0;
    CivilFromDays(days, &y, &m, &day);
    d.year = static_cast<std::uint16_t>(y);
    d.month = static_cast<std::uint8_t>(m);
    d.day = static_cast<std::uint8_t>(day);
    d.hour = static_cast<std::uint8_t>(rest / 3600);
    d.minute = static_cast<std::uint8_t>(rest / 60 % 60);
    d.second = static_cast<std::uint8_t>(rest % 60);
    d.weekday = static_cast<std::uint8_t>((days + 4) % 7);  // 1970-01-01 was a Thursday
    d.millisecond = static_cast<std::uint16_t>(ms % 1000);
    return d;
  }
  const plat::LocalTime t = plat::LocalNow();
  d.year = static_cast<std::uint16_t>(t.year);
  d.month = static_cast<std::uint8_t>(t.month);
  d.day = static_cast<std::uint8_t>(t.day);
  d.hour = static_cast<std::uint8_t>(t.hour);
  d.minute = static_cast<std::uint8_t>(t.minute);
  d.second = static_cast<std::uint8_t>(t.second);
  d.weekday = static_cast<std::uint8_t>(t.weekday);
  d.millisecond = static_cast<std::uint16_t>(t.millisecond);
  return d;
}
