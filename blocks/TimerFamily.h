// Computation of the timer blocks MONO, STEP, TIME1, TIMER and TIME2.
//
// MONO, STEP and TIME1 count block cycles; TIMER and TIME2 work in clock
// seconds since 1970-01-01 00:00 (no time zone), compared unsigned 32-bit.
// Cycle counts derived from floats saturate to the unsigned 32-bit range.
#pragma once

#include <cstdint>

// ---- MONO ----------------------------------------------------------------------
// Pulse length in cycles for t seconds at c cycles per second:
// ceil(c * t - 0.0001).
std::uint32_t MonoPulseCycles(float c, float t);
// The same for a time from an input: 1 cycle for t <= 0.
std::uint32_t MonoInputCycles(float c, float t);
struct MonoFlop {
  std::uint32_t n;
  std::uint32_t counter;
};
// One cycle of a retriggerable monoflop; z is its output (read and written).
void MonoStep(MonoFlop& m, bool edge, std::uint16_t& z);

// ---- TIME1 ---------------------------------------------------------------------
// 2 + trunc(t * c * 1.00001) (parameter mode) or 2 + trunc(t * c), 2 for a
// negative input (input mode), saturated.
std::uint32_t Time1ParamCycles(float t, float c);
std::uint32_t Time1InputCycles(float t, float c);
struct Time1State {
  std::uint32_t onCounter;
  std::uint32_t offCounter;
  std::uint16_t prev;
  std::uint16_t z;
};
void Time1Step(Time1State& s, std::uint16_t d, std::uint32_t nOn, std::uint32_t nOff);

// ---- STEP ----------------------------------------------------------------------
struct StepState {
  std::int16_t step;
  std::uint16_t prevSkip;
  std::uint16_t active;
  float out;  // "Step"
};
// The reset of the sequence (also the cold start).
void StepReset(StepState& s, bool cascConnected, float casc);
// One cycle; d[0..9] are "d 1".."d 10".
void StepStep(StepState& s, const std::uint16_t d[10], std::uint16_t reset, std::uint16_t stop, std::uint16_t skip,
              bool cascConnected, float casc);

// ---- clock dates ---------------------------------------------------------------
struct ClockDate {
  int year;  // four digits
  int month, day, hour, minute;
};
// The date of a clock second (the inverse of ClockSecondsOf, DeviceClock.h).
ClockDate DateOfClockSeconds(std::uint32_t seconds);
// Days of a month for the "TS.Dy" limit: February always 29, month 0 (every
// month) 31; months beyond 12 act as 12.
std::int16_t TimerDaysOfStartMonth(std::int16_t month);

// ---- TIMER ---------------------------------------------------------------------
struct TimerSettings {
  std::int16_t month, day, hour, minute;  // start: TS.Mo, TS.Dy, TS.Hr, TS.Mi
  std::int16_t dDays, dHours, dMinutes;   // duration: TD.Dy, TD.Hr, TD.Mi
  std::int16_t func1;                     // 0 cyclical, 1 once
  std::int16_t func2;                     // 0 daily, 1 Mo..Fr, 2 Mo..Sa, 3 weekly
};
struct TimerState {
  std::uint32_t start;
  std::uint32_t duration;
  std::uint32_t period;
  std::uint16_t on;
  std::uint16_t phase;  // 0 waiting, 1 on, 2 finished once
};
std::uint32_t TimerPeriod(const TimerSettings& t);
// Moves a start on a day the schedule excludes to the next allowed day.
std::uint32_t TimerWeekdayRule(std::uint32_t start, std::int16_t func2);
// Derives start, duration and switch state from the settings at now; z is
// "z 1" (set with the switch state).
void TimerDerive(TimerState& s, const TimerSettings& t, std::uint32_t now, std::uint16_t& z);
// One cycle (s.on the switch state); only the functions "Func 1" and
// "Func 2" of the settings take part.
void TimerStep(TimerState& s, std::int16_t func1, std::int16_t func2, std::uint32_t now);

// ---- TIME2 ---------------------------------------------------------------------
struct Time2State {
  std::uint32_t delay;
  std::uint32_t duration;
  std::uint32_t reference;
  std::uint16_t prevStart;
  std::uint16_t on;
};
std::uint32_t ClockSpanSeconds(std::int16_t days, std::int16_t hours, std::int16_t minutes);
void Time2Step(Time2State& s, std::uint32_t now, std::uint16_t reset, std::uint16_t start, std::uint16_t& end);
