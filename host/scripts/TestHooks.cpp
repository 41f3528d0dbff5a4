/*
 * Reads the test switches from the environment once, at the first call of Hooks(), and keeps them
 * in one shared record. ReloadTestHooks reads them again, and the reference Hooks() returned
 * earlier then shows the new values.
 */
#include "host/scripts/TestHooks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
TestHooks g_hooks;
bool g_read = false;

// Nothing but the exact text "1" switches a flag on; "true" or "01" leaves it off.
bool Flag(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && std::strcmp(v, "1") == 0;
}

// Days from 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as the last months of the year before, so a leap day ends its year.
  // 1970-01-01 becomes year 1969, day 306, and the result is 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The month indexes the table, so the caller must have checked it for 1 to 12 first.
bool DaysInMonthOk(int y, int m, int d) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d >= 1 && d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}
}  // namespace

bool ParseFakeClock(const char* text, std::int64_t* epochSeconds) {
  if (text == nullptr || std::strlen(text) != 19) return false;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char tail = 0;
  // The seventh field catches trailing text: a result of 7 means something followed the seconds.
  if (std::sscanf(text, "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) return false;
  // sscanf skips blanks and takes shorter numbers, so "2024-1-01  10:00:00" would pass without
  // this look at the fixed positions.
  if (text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':') return false;
  if (y < 1970 || y > 9999 || mo < 1 || mo > 12 || !DaysInMonthOk(y, mo, d) || h > 23 || mi > 59 || s > 59)
    return false;
  *epochSeconds =
      DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 + mi * 60 + s;
  return true;
}

void ReloadTestHooks() {
  // Starting from a fresh record lets a variable that was removed fall back to its default.
  g_hooks = TestHooks{};
  const char* clock = std::getenv("EMU63_FAKE_CLOCK");
  if (clock != nullptr && *clock != 0) {
    g_hooks.fakeClock = ParseFakeClock(clock, &g_hooks.fakeEpochSeconds);
    if (!g_hooks.fakeClock)
      std::fprintf(stderr, "emu63: EMU63_FAKE_CLOCK is not of the form YYYY-MM-DD hh:mm:ss; the real clock runs\n");
  }
  g_hooks.quitAtScriptEnd = Flag("EMU63_QUIT_AT_SCRIPT_END");
  g_hooks.noPlugin = Flag("EMU63_NO_PLUGIN");
  g_read = true;
}

const TestHooks& Hooks() {
  if (!g_read) ReloadTestHooks();
  return g_hooks;
}
