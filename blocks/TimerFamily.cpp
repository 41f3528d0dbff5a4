/*
 * Advances the cycle-counting and clock-driven blocks one call at a time, on state the caller
 * keeps between calls. Times in seconds first become cycle counts, which MonoStep and Time1Step
 * count up to. For the clock switch, TimerDerive places the start and sets the phase, then
 * TimerStep moves both; the caller must fill the period from TimerPeriod, as TimerDerive leaves it
 * alone.
 */
#include "blocks/TimerFamily.h"

#include <cmath>

#include "interfaces/FloatToInt.h"
#include "runtime/system/DeviceClock.h"

namespace {
constexpr std::uint32_t DAY = 86400;
constexpr std::uint32_t WEEK = 604800;

// Saturates, since 0xFFFFFFFE + 2 would wrap to 0 and end the delay at once.
std::uint32_t PlusTwo(std::uint32_t n) { return n > 0xFFFFFFFDu ? 0xFFFFFFFFu : n + 2; }

bool LeapYear(int year) { return year % 4 == 0; }

}  // namespace

// Without the 0.0001 a float just above its decimal value would cost a cycle: c 10 and t 0.3f give
// about 3.0000001, which ceil would lift to 4 instead of 3.
std::uint32_t MonoPulseCycles(float c, float t) {
  return fconv::SatToUInt32(std::ceil(static_cast<double>(c) * static_cast<double>(t) - static_cast<double>(0.0001f)));
}

std::uint32_t MonoInputCycles(float c, float t) {
  if (t <= 0.0f) return 1;
  return MonoPulseCycles(c, t);
}

// The edge call counts as 1, so n = 3 keeps z at 1 for three calls, while n of 0 or 1 gives one.
// An edge during the pulse restarts the count.
void MonoStep(MonoFlop& m, bool edge, std::uint16_t& z) {
  if (edge) {
    z = 1;
    m.counter = 1;
  } else if (z == 1 && m.counter < m.n) {
    ++m.counter;
    z = 1;
  } else {
    z = 0;
    m.counter = 0;
  }
}

// The factor lifts products just below a whole number before truncation: t 0.7f and c 10 give
// about 6.9999999, then 7.00007, so 9 cycles rather than 8.
std::uint32_t Time1ParamCycles(float t, float c) {
  return PlusTwo(fconv::SatToUInt32(static_cast<double>(t) * static_cast<double>(c) * 1.00001));
}

std::uint32_t Time1InputCycles(float t, float c) {
  if (t < 0.0f) return 2;
  return PlusTwo(fconv::SatToUInt32(static_cast<double>(t) * static_cast<double>(c)));
}

// A counter starts at 1 and steps in the same call, so a count of 2 switches at once and 5
// switches three calls later. Counts below 2 would wrap the unsigned subtractions.
void Time1Step(Time1State& s, std::uint16_t d, std::uint32_t nOn, std::uint32_t nOff) {
  if (d != s.prev) {
    if (s.prev == 0) {
      s.onCounter = 1;
      // Drops a pending off that would end together with the new on or after it: nOn 5, nOff 10
      // and offCounter 4 give 6 > 3.
      if (nOff - s.offCounter > nOn - 2) s.offCounter = 0;
    } else if (d == 0) {
      s.offCounter = 1;
      if (nOn - s.onCounter > nOff - 2) s.onCounter = 0;
    }
  }
  // A count compared with >=, so that a delay lowered below a running count
  // still ends it.
  if (s.onCounter != 0) {
    ++s.onCounter;
    if (s.onCounter >= nOn) {
      s.onCounter = 0;
      s.z = 1;
    }
  }
  if (s.offCounter != 0) {
    ++s.offCounter;
    if (s.offCounter >= nOff) {
      s.offCounter = 0;
      s.z = 0;
    }
  } else if (s.onCounter == 0 && d == 0) {
    s.z = 0;
  }
  s.prev = d;
}

namespace {
float StepOutput(int step, float casc) {
  return static_cast<float>(fconv::TruncToInt16Low(static_cast<double>(step) + casc + 0.5));
}
}  // namespace

void StepReset(StepState& s, bool cascConnected, float casc) {
  s.step = 0;
  s.prevSkip = 0;
  s.active = 1;
  s.out = cascConnected ? static_cast<float>(fconv::TruncToInt16Low(static_cast<double>(casc) + 0.5)) : 1.0f;
}

// Moves at most one step per call, by priority: reset, stop, skip edge, start from 0, then the
// current step's own input.
void StepStep(StepState& s, const std::uint16_t d[10], std::uint16_t reset, std::uint16_t stop, std::uint16_t skip,
              bool cascConnected, float casc) {
  if (reset == 1) {
    StepReset(s, cascConnected, casc);
    return;
  }
  int step = s.step;
  if (stop == 1) {
    // the step number stays
  } else if (skip == 1 && s.prevSkip == 0) {
    ++step;
  } else if (step == 0) {
    step = 1;
  } else if (step >= 1 && step <= 10 && d[step - 1] == 1) {
    ++step;
  }
  if (step > 10) {
    step = 10;
    s.active = 0;
  }
  s.step = static_cast<std::int16_t>(step);
  s.out = StepOutput(step, cascConnected ? casc : 0.0f);
  // Also stored while stopped, so a skip edge arriving during stop is used up.
  s.prevSkip = skip;
}

std::int16_t TimerDaysOfStartMonth(std::int16_t month) {
  static constexpr std::int16_t Days[13] = {31, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 0) month = 0;
  if (month > 12) month = 12;
  return Days[month];
}

ClockDate DateOfClockSeconds(std::uint32_t seconds) {
  std::uint32_t days = seconds / DAY;
  const std::uint32_t rest = seconds % DAY;
  ClockDate d{};
  int year = 1970;
  for (;;) {
    const std::uint32_t len = LeapYear(year) ? 366u : 365u;
    if (days < len) break;
    days -= len;
    ++year;
  }
  int month = 1;
  for (;;) {
    const std::uint32_t len =
        static_cast<std::uint32_t>(DaysOfMonth(static_cast<std::int16_t>(month), static_cast<std::int16_t>(year)));
    if (days < len || month == 12) break;
    days -= len;
    ++month;
  }
  d.year = year;
  d.month = month;
  d.day = static_cast<int>(days) + 1;
  d.hour = static_cast<int>(rest / 3600);
  d.minute = static_cast<int>(rest % 3600 / 60);
  return d;
}

std::uint32_t TimerPeriod(const TimerSettings& t) {
  if (t.func1 == 1) return 0;
  return t.func2 == 3 ? WEEK : DAY;
}

std::uint32_t TimerWeekdayRule(std::uint32_t start, std::int16_t func2) {
  // Day 0 was a Thursday, hence + 4 with Sunday as 0: day 2 gives 6, a Saturday, which func2 1
  // moves two days on to Monday.
  const std::uint32_t w = (start / DAY + 4) % 7;
  if (func2 == 1) {
    if (w == 6) return start + 2 * DAY;
    if (w == 0) return start + DAY;
  } else if (func2 == 2) {
    if (w == 0) return start + DAY;
  }
  return start;
}

std::uint32_t ClockSpanSeconds(std::int16_t days, std::int16_t hours, std::int16_t minutes) {
  const std::uint32_t d = static_cast<std::uint32_t>(days), h = static_cast<std::uint32_t>(hours),
                      m = static_cast<std::uint32_t>(minutes);
  return ((d * 24u + h) * 60u + m) * 60u;
}

void TimerDerive(TimerState& s, const TimerSettings& t, std::uint32_t now, std::uint16_t& z) {
  s.duration = ClockSpanSeconds(t.dDays, t.dHours, t.dMinutes);
  // Looking back by the duration keeps a window that is still open. For a daily 08:00 start
  // lasting 2 h, 09:00 gives ref 07:00 and today's start stands; 11:00 gives ref 09:00 and
  // tomorrow's is taken.
  const ClockDate ref = DateOfClockSeconds(now - s.duration);
  const int y = ref.year % 100;
  const int m = ref.month;
  const std::int16_t tsMo = t.month < 0 ? 0 : (t.month > 12 ? 12 : t.month);
  const bool passed = t.hour < ref.hour || (t.hour == ref.hour && t.minute < ref.minute);
  int Y = y, M, D;
  const bool dayPassed = t.day < ref.day || (t.day == ref.day && passed);
  if (tsMo == 0) {
    M = m;
    if (t.day == 0) {
      D = ref.day + (passed ? 1 : 0);
    } else {
      D = t.day;
      if (dayPassed) M = m + 1;
    }
  } else {
    M = tsMo;
    if (tsMo < m) {
      Y = y + 1;
      D = t.day == 0 ? 1 : t.day;
    } else if (tsMo == m) {
      if (t.day == 0) {
        D = ref.day + (passed ? 1 : 0);
      } else {
        D = t.day;
        if (dayPassed) Y = y + 1;
      }
    } else {
      D = t.day == 0 ? 1 : t.day;
    }
  }
  if (M > 12) {
    M = 1;
    ++Y;
  }
  Y %= 100;
  int year = Y >= 70 ? 1900 + Y : 2000 + Y;
  const int len = DaysOfMonth(static_cast<std::int16_t>(M), static_cast<std::int16_t>(year));
  // Carries a day past the month's end into the next month, such as April 31 to May 1.
  if (D > len) {
    D -= len;
    if (++M > 12) {
      M = 1;
      Y = (Y + 1) % 100;
      year = Y >= 70 ? 1900 + Y : 2000 + Y;
    }
  }
  s.start =
      ClockSecondsOf(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(M), static_cast<std::uint16_t>(D),
                     static_cast<std::uint16_t>(t.hour), static_cast<std::uint16_t>(t.minute), 0);
  if (t.func1 == 0) s.start = TimerWeekdayRule(s.start, t.func2);
  const std::uint16_t on = now >= s.start ? 1 : 0;
  s.on = on;
  s.phase = on;
  z = on;
}

void TimerStep(TimerState& s, std::int16_t func1, std::int16_t func2, std::uint32_t now) {
  const std::uint32_t end = s.start + s.duration;
  switch (s.phase) {
    case 0:
      if (s.start <= now && now < end) {
        s.on = 1;
        s.phase = 1;
      }
      break;
    case 1:
      if (now >= end || now < s.start) {
        s.on = 0;
        s.phase = func1 == 1 ? 2 : 0;
      }
      break;
    default:
      // A clock set back before the end arms a finished single run again.
      if (now < end) s.phase = 0;
      break;
  }
  if (func1 == 0 && s.period != 0) {
    // Whole weeks keep the weekday, so they are jumped in one step; the loop then adds single
    // periods through the weekday rule. A daily one-hour start 17 days and 2 h old jumps 14 days,
    // then takes four periods to the next start.
    if (now > s.start + s.duration)
      s.start += WEEK * ((now - s.start) / WEEK);
    else if (now <= s.start - s.period + s.duration)
      s.start -= WEEK * ((s.start - now) / WEEK + 1);
    // After the whole-week step at most a week of periods is left; the bound
    // only guards a clock near the end of the 32-bit range.
    for (int i = 0; i < 16 && now > s.start + s.duration; ++i) s.start = TimerWeekdayRule(s.start + s.period, func2);
  }
}

void Time2Step(Time2State& s, std::uint32_t now, std::uint16_t reset, std::uint16_t start, std::uint16_t& end) {
  if (reset == 1) {
    end = 1;
    s.on = 0;
    s.prevStart = 0;
  } else if (end == 1) {
    if (start != 0 && s.prevStart == 0) {
      end = 0;
      s.reference = now;
    }
    s.prevStart = start;
  } else if (s.on == 0) {
    if (now >= s.reference + s.delay) {
      s.on = 1;
      s.reference = now;
    }
  } else if (now >= s.reference + s.duration) {
    s.on = 0;
    // Remembers a start input still held at 1, so that it must fall and rise again to begin
    // another run; reset stores 0 instead.
    s.prevStart = start;
    end = 1;
  }
}
