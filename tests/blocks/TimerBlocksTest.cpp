/*
 * Checks timers that count calculation cycles and timers that follow the device clock. The cycle
 * timers turn seconds into cycle counts, and one Calc advances them by one cycle; the clock timers
 * compare stored start and end times with the clock, so those tests move SystemRecord between Calc
 * calls. Parameters written in run mode wait as pending values until a Calc commits them, and
 * derived counts are renewed only after that.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "BlockFixture.h"
#include "blocks/TimerFamily.h"

namespace {
using TimerBlocks = BlockFixture;
}

// The Mono functions take cycles per second first, the Time1 functions take it last. Time1 adds 2
// to the product, so 1 s at 10 per second gives 12. Too large a time saturates at the 32-bit
// maximum instead of wrapping, and NaN or negative times fall back to the smallest count.
TEST(TimerFamily, CycleCountsSaturate) {
  EXPECT_EQ(MonoPulseCycles(10.0f, 1.0f), 10u);
  EXPECT_EQ(MonoPulseCycles(10.0f, 1e30f), 0xFFFFFFFFu);
  EXPECT_EQ(MonoPulseCycles(10.0f, NAN), 0u);
  EXPECT_EQ(MonoInputCycles(10.0f, 0.0f), 1u);
  EXPECT_EQ(MonoInputCycles(10.0f, -INFINITY), 1u);
  EXPECT_EQ(Time1ParamCycles(1.0f, 10.0f), 12u);
  EXPECT_EQ(Time1ParamCycles(0.0f, 10.0f), 2u);
  EXPECT_EQ(Time1ParamCycles(1e30f, 10.0f), 0xFFFFFFFFu);
  EXPECT_EQ(Time1InputCycles(-3.0f, 10.0f), 2u);
  EXPECT_EQ(Time1InputCycles(NAN, 10.0f), 2u);
}

TEST(TimerFamily, Time1LoweredDelayStillSwitches) {
  Time1State s{0, 0, 0, 0};
  Time1Step(s, 1, 102, 2);  // "T 1" 10 s at 10 cycles per second
  for (int i = 0; i < 50; ++i) Time1Step(s, 1, 102, 2);
  EXPECT_EQ(s.z, 0);
  // The count of 52 is already past the new limit of 12, so the switch must test for reaching or
  // exceeding the limit; a test for equality would never fire.
  Time1Step(s, 1, 12, 2);  // lowered to 1 s while the count stands at 52
  EXPECT_EQ(s.z, 1);
}

TEST(TimerFamily, StepSequence) {
  StepState s{};
  StepReset(s, false, 0.0f);
  EXPECT_EQ(s.out, 1.0f);
  std::uint16_t d[10] = {};
  StepStep(s, d, 0, 0, 0, false, 0.0f);
  EXPECT_EQ(s.out, 1.0f);
  d[0] = 1;
  StepStep(s, d, 0, 0, 0, false, 0.0f);
  EXPECT_EQ(s.out, 2.0f);
  StepStep(s, d, 0, 0, 1, false, 0.0f);  // skip edge
  EXPECT_EQ(s.out, 3.0f);
  StepStep(s, d, 0, 0, 1, false, 0.0f);  // skip held: "d 3" is 0
  EXPECT_EQ(s.out, 3.0f);
  StepStep(s, d, 0, 1, 0, false, 0.0f);  // stop
  EXPECT_EQ(s.out, 3.0f);
  for (auto& v : d) v = 1;
  // Seven of the twelve calls move from step 3 to step 10, where the sequence ends and active
  // becomes 0. The output adds the cascade value: 10 + 10 = 20.
  for (int i = 0; i < 12; ++i) StepStep(s, d, 0, 0, 0, true, 10.0f);
  EXPECT_EQ(s.out, 20.0f);
  EXPECT_EQ(s.active, 0);
  // The step selects one of the ten entries of d, so an oversized stored value has to be brought
  // back to 10 before it is used.
  s.step = 32767;  // a stored value out of range
  StepStep(s, d, 0, 0, 1, false, 0.0f);
  EXPECT_EQ(s.step, 10);
}

TEST_F(TimerBlocks, MonoPulseAndRetrigger) {
  Place(66, 100, 1);
  const std::int16_t d1 = FeedDigital(100, 1, 0);
  const std::int16_t d2 = FeedDigital(100, 2, 0);
  Init(100);
  EXPECT_EQ(GetDigitalOutput(100, 2), 1);
  int on = 0;
  SetDigitalOutput(d1, 1, 1);
  for (int i = 0; i < 20; ++i) {
    Calc(100);
    on += GetDigitalOutput(100, 1);
    // Input changes made after a Calc are seen by the next one: cycle 4 sees the 0 and cycle 5 the
    // new rising edge. The pulse therefore covers cycles 0 to 4 and ten more from cycle 5, which
    // makes 15.
    if (i == 3) SetDigitalOutput(d1, 1, 0);
    if (i == 4) SetDigitalOutput(d1, 1, 1);  // retriggers 5 cycles after the first edge
  }
  EXPECT_EQ(on, 15);
  SetDigitalOutput(d2, 1, 1);
  Calc(100);
  EXPECT_EQ(GetDigitalOutput(100, 3), 0);  // rising edge: nothing
  // The second pulse starts on the falling edge, unlike the first, and output 4 is its inverse.
  SetDigitalOutput(d2, 1, 0);
  Calc(100);
  EXPECT_EQ(GetDigitalOutput(100, 3), 1);
  EXPECT_EQ(GetDigitalOutput(100, 4), 0);
}

TEST_F(TimerBlocks, MonoInputModeAndChecks) {
  Place(66, 100, 1);
  const std::int16_t d1 = FeedDigital(100, 1, 0);
  FeedAnalog(100, 1, 0.0f);
  std::uint16_t out = 0;
  EXPECT_EQ(WriteFloat(100, 1000, 0.0f), 'l');
  EXPECT_EQ(WriteFloat(100, 1000, NAN), 'l');
  EXPECT_EQ(WriteFloat(100, 1000, 0.05f), 0);  // the row minimum 0.1 is not applied here
  EXPECT_EQ(WriteInt(100, 1251, 2), 'l');
  EXPECT_EQ(WriteAll(100, 4000, {0, 0}, {1.0f, -1.0f}, &out), 'l');
  // Positions count the integers first and then the floats, so the second float after two integers
  // is number 4.
  EXPECT_EQ(out, 4);
  EXPECT_EQ(WriteAll(100, 4000, {1, 2}, {1.0f, 1.0f}, &out), 'l');
  EXPECT_EQ(out, 2);
  // Integer parameter 1 set to 1 takes the first pulse time from analog input 1 instead of the
  // stored parameter.
  EXPECT_EQ(WriteInt(100, 1250, 1), 0);
  Init(100);
  SetDigitalOutput(d1, 1, 1);
  Calc(100);
  EXPECT_EQ(GetDigitalOutput(100, 1), 1);
  Calc(100);
  EXPECT_EQ(GetDigitalOutput(100, 1), 0);  // "Ti 1" = 0: one cycle
}

TEST_F(TimerBlocks, MonoCommitsFloatsThenIntegersThenDerives) {
  Place(66, 100, 1);
  Init(100);
  RunSwitch = SWITCH_RUN;
  GiveStoredRecord(100);
  EXPECT_EQ(WriteAll(100, 4000, {0, 1}, {2.0f, 1.0f}, nullptr), 0);
  EXPECT_EQ(PendingParamFlags.floatFlag[100], 1);
  EXPECT_EQ(PendingParamFlags.intFlag[100], 1);
  Calc(100);
  EXPECT_EQ(PendingParamFlags.floatFlag[100], 0);
  EXPECT_EQ(PendingParamFlags.intFlag[100], 0);
  // 2 s at 10 cycles per second gives 20. The second pulse is in input mode with nothing
  // connected, which gives the minimum of one cycle.
  EXPECT_EQ(le::LoadU32(PrivateWordBytes(100), 0), 20u);
  EXPECT_EQ(le::LoadU32(PrivateWordBytes(100), 8), 1u);
  // Floats committed but the integer persist meets a full queue: no derive yet.
  ASSERT_EQ(WriteFloat(100, 1000, 3.0f), 0);
  ASSERT_EQ(WriteInt(100, 1251, 0), 0);
  ClearNvWriteQueue();
  // Exactly one free entry is left: the float commit uses it and the integer commit finds the
  // queue full.
  for (int i = 0; i < NV_WRITE_QUEUE_ENTRIES - 1; ++i) ASSERT_EQ(QueueNvWrite(300, 300, 1), 0);
  Calc(100);
  EXPECT_EQ(GetFloatParam(100, 1), 3.0f);
  // Deriving now would combine the new float with the old integer mode, so the count stays at 20
  // until both are committed and then becomes 30.
  EXPECT_EQ(le::LoadU32(PrivateWordBytes(100), 0), 20u);
  ClearNvWriteQueue();
  Calc(100);
  EXPECT_EQ(le::LoadU32(PrivateWordBytes(100), 0), 30u);
  EXPECT_EQ(le::LoadU32(PrivateWordBytes(100), 8), 10u);
}

TEST_F(TimerBlocks, StepWarmAndColdStart) {
  Place(68, 100);
  FeedDigital(100, 1, 1);
  Init(100);
  // Input 1 ends step 1, and step 2 then waits for its own input, so further cycles stay at 2.
  Calc(100, 3);
  EXPECT_EQ(GetAnalogOutput(100, 1), 2.0f);
  WarmStart = 1;
  Init(100);
  Calc(100);
  EXPECT_EQ(GetAnalogOutput(100, 1), 2.0f);
  WarmStart = 0;
  Init(100);
  // A cold Init sets the output back to step 1 at once, without a Calc.
  EXPECT_EQ(GetAnalogOutput(100, 1), 1.0f);
  EXPECT_EQ(WriteFloat(100, 1000, 1.0f), 'i');
}

TEST_F(TimerBlocks, Time1DelaysAndDropsShortPulses) {
  Place(69, 100, 1);
  const std::int16_t d = FeedDigital(100, 1, 0);
  ASSERT_EQ(WriteFloat(100, 1000, 1.0f), 0);
  Init(100);
  SetDigitalOutput(d, 1, 1);
  int firstOn = -1;
  for (int i = 0; i < 15 && firstOn < 0; ++i) {
    Calc(100);
    if (GetDigitalOutput(100, 1)) firstOn = i;
  }
  // 1 s gives a limit of 12 cycles, and the count stands at 2 after the first Calc. It reaches 12
  // on the eleventh Calc, which is index 10.
  EXPECT_EQ(firstOn, 10);
  SetDigitalOutput(d, 1, 0);
  Calc(100);
  EXPECT_EQ(GetDigitalOutput(100, 1), 0);  // "T 2" 0: off in the falling cycle
  EXPECT_EQ(GetDigitalOutput(100, 2), 1);
  SetDigitalOutput(d, 1, 1);
  // Five cycles stay below the eleven needed to switch on, and the 20 cycles after the fall show
  // that the pulse does not appear late either.
  Calc(100, 5);
  SetDigitalOutput(d, 1, 0);
  Calc(100, 20);
  EXPECT_EQ(GetDigitalOutput(100, 1), 0);
  EXPECT_EQ(WriteFloat(100, 1001, -1.0f), 'l');
  EXPECT_EQ(WriteFloat(100, 1001, NAN), 'l');
}

TEST_F(TimerBlocks, Time1LoweredDelayMidCountStillSwitches) {
  Place(69, 100, 1);
  const std::int16_t d = FeedDigital(100, 1, 0);
  ASSERT_EQ(WriteFloat(100, 1000, 10.0f), 0);
  Init(100);
  SetDigitalOutput(d, 1, 1);
  Calc(100, 50);
  // The count has passed the new limit when the delay is lowered, so the next Calc has to switch
  // on instead of waiting for an exact match.
  ASSERT_EQ(WriteFloat(100, 1000, 1.0f), 0);
  Calc(100);
  EXPECT_EQ(GetDigitalOutput(100, 1), 1);
}

#include "runtime/system/DeviceClock.h"
#include "runtime/device/SystemBlock.h"

namespace {
// Fixture for timers that need the clock. The RTC option bit is set after the base SetUp, so
// nothing done there can undo it. SetClock writes the system record directly, and time moves only
// when a test sets it.
class ClockTimerBlocks : public BlockFixture {
 protected:
  void SetUp() override {
    BlockFixture::SetUp();
    NvImage[NV_OPTION_BITS] |= OPTION_RTC;
  }
  static void SetClock(int year, int month, int day, int hour, int minute, int second = 0) {
    SystemRecord[SR_YEAR] = static_cast<std::uint16_t>(year);
    SystemRecord[SR_MONTH] = static_cast<std::uint16_t>(month);
    SystemRecord[SR_DAY] = static_cast<std::uint16_t>(day);
    SystemRecord[SR_HOUR] = static_cast<std::uint16_t>(hour);
    SystemRecord[SR_MINUTE] = static_cast<std::uint16_t>(minute);
    SystemRecord[SR_SECOND] = static_cast<std::uint16_t>(second);
    // The schedule depends on the weekday field, which has to be recomputed after each date change
    // or it would still describe the previous day.
    ComputeWeekday();
  }
  // Sets the clock to a clock second.
  static void SetClockSeconds(std::uint32_t t) {
    const ClockDate d = DateOfClockSeconds(t);
    SetClock(d.year, d.month, d.day, d.hour, d.minute, static_cast<int>(t % 60));
  }
};
}  // namespace

TEST(TimerFamily, DateOfClockSecondsInvertsTheClock) {
  // Converting to a date and back must return the same second. The last value lies above 2^31, so
  // the arithmetic has to stay unsigned.
  for (std::uint32_t t : {0u, 68256000u, 951782400u, 2147472000u, 3124137600u}) {
    const ClockDate d = DateOfClockSeconds(t);
    EXPECT_EQ(ClockSecondsOf(static_cast<std::uint16_t>(d.year), static_cast<std::uint16_t>(d.month),
                             static_cast<std::uint16_t>(d.day), static_cast<std::uint16_t>(d.hour),
                             static_cast<std::uint16_t>(d.minute), static_cast<std::uint16_t>(t % 60)),
              t);
  }
}

TEST_F(ClockTimerBlocks, WorkingDaysScheduleSkipsTheWeekend) {
  Place(67, 100);
  // The integers give a start at 8:00 and a duration of one hour, with month and day left at 0.
  ASSERT_EQ(WriteAll(100, 4000, {0, 0, 8, 0, 0, 1, 0}, {}, nullptr), 0);
  ASSERT_EQ(WriteInt(100, 3001, 1), 0);  // Mo...Fr
  SetClock(2026, 12, 19, 8, 30);         // a Saturday
  ASSERT_EQ(SystemRecord[SR_WEEKDAY], 6);
  Init(100);
  EXPECT_EQ(GetDigitalOutput(100, 1), 0);
  // The word at byte 0 holds the next start in clock seconds; from Saturday it skips to Monday the
  // 21st.
  EXPECT_EQ(le::LoadU32(PrivateWordBytes(100), 0), ClockSecondsOf(2026, 12, 21, 8, 0, 0));
  SetClock(2026, 12, 20, 8, 30);
  Calc(100);
  EXPECT_EQ(GetDigitalOutput(100, 1), 0);
  EXPECT_EQ(GetAnalogOutput(100, 1), 0.0f);  // Sunday
  SetClock(2026, 12, 21, 7, 59);
  Calc(100);
  EXPECT_EQ(GetDigitalOutput(100, 1), 0);
  SetClock(2026, 12, 21, 8, 0);
  Calc(100);
  EXPECT_EQ(GetDigitalOutput(100, 1), 1);
  // The end is exclusive: at 9:00 sharp the output is already off.
  SetClock(2026, 12, 21, 9, 0);
  Calc(100);
  EXPECT_EQ(GetDigitalOutput(100, 1), 0);
  SetClock(2026, 12, 21, 9, 1);  // the schedule moves on once the window has passed
  Calc(100);
  EXPECT_EQ(le::LoadU32(PrivateWordBytes(100), 0), ClockSecondsOf(2026, 12, 22, 8, 0, 0));
  SetClock(2026, 12, 22, 8, 10);
  Calc(100);
  EXPECT_EQ(GetDigitalOutput(100, 1), 1);  // Tuesday again
  // The disable input switches the output off in the middle of an open window.
  const std::int16_t disabl = FeedDigital(100, 1, 1);
  Calc(100);
  EXPECT_EQ(GetDigitalOutput(100, 1), 0);
  SetDigitalOutput(disabl, 1, 0);
  SetClock(2026, 12, 25, 9, 1);  // Friday's window over: next start Monday
  Calc(100);
  EXPECT_EQ(le::LoadU32(PrivateWordBytes(100), 0), ClockSecondsOf(2026, 12, 28, 8, 0, 0));
  SetClock(2026, 12, 26, 8, 10);  // Saturday
  Calc(100);
  EXPECT_EQ(GetDigitalOutput(100, 1), 0);
}

TEST_F(ClockTimerBlocks, OnceStaysFinished) {
  Place(67, 100);
  ASSERT_EQ(WriteAll(100, 4000, {0, 0, 8, 0, 0, 1, 0}, {}, nullptr), 0);
  ASSERT_EQ(WriteInt(100, 3000, 1), 0);
  SetClock(2026, 12, 17, 7, 0);
  Init(100);
  SetClock(2026, 12, 17, 8, 30);
  Calc(100);
  EXPECT_EQ(GetDigitalOutput(100, 1), 1);
  SetClock(2026, 12, 17, 9, 0);
  Calc(100);
  // The word at byte 14 becomes 2 when the single window ends. It stays 2 the next day, so the
  // same time of day does not switch the output on again.
  EXPECT_EQ(le::LoadU16(PrivateWordBytes(100), 14), 2);
  SetClock(2026, 12, 18, 8, 30);
  Calc(100);
  EXPECT_EQ(GetDigitalOutput(100, 1), 0);
  EXPECT_EQ(le::LoadU16(PrivateWordBytes(100), 14), 2);
}

TEST_F(ClockTimerBlocks, StartDayLimitFollowsTheNewMonth) {
  Place(67, 100);
  std::uint16_t out = 0;
  EXPECT_EQ(WriteAll(100, 4000, {2, 30, 0, 0, 0, 0, 0}, {}, &out), 'l');
  EXPECT_EQ(out, 2);
  // The refused day also keeps the valid month 2 from being staged; the pending month is still 0.
  EXPECT_EQ(GetPendingIntParam(100, 1), 0);
  EXPECT_EQ(WriteAll(100, 4000, {2, 29, 0, 0, 0, 0, 0}, {}, &out), 0);
  // The day is checked against the pending month, now February, whose limit is 29 whatever the
  // year.
  EXPECT_EQ(WriteInt(100, 1251, 30), 'l');
  EXPECT_EQ(WriteInt(100, 1250, 13), 'l');
}

TEST_F(ClockTimerBlocks, StoredMonthBeyondTheRowActsAsDecember) {
  Place(67, 100);
  // SetIntParam puts 200 in place without the limit check that a normal write goes through.
  SetIntParam(100, 1, 200);  // as a stored image may hold it
  SetIntParam(100, 2, 5);
  SetIntParam(100, 3, 8);
  SetClock(2026, 6, 1, 12, 0);
  Init(100);
  EXPECT_EQ(le::LoadU32(PrivateWordBytes(100), 0), ClockSecondsOf(2026, 12, 5, 8, 0, 0));
  SetPendingIntParam(100, 1, 200);
  // December has 31 days, so day 31 is accepted while the pending month is out of range.
  EXPECT_EQ(WriteInt(100, 1251, 31), 0);
}

TEST_F(ClockTimerBlocks, Time2DelayThenDuration) {
  Place(70, 100);
  const std::int16_t start = FeedDigital(100, 3, 0);
  // One minute of delay and two minutes of duration: on from second 60 up to 179, off with the end
  // output set from 180. The start input stays at 1 and does not start a second run.
  ASSERT_EQ(WriteAll(100, 4000, {0, 0, 1, 0, 0, 2}, {}, nullptr), 0);
  const std::uint32_t t0 = ClockSecondsOf(2026, 12, 17, 10, 0, 0);
  SetClockSeconds(t0);
  Init(100);
  EXPECT_EQ(GetDigitalOutput(100, 2), 1);
  SetDigitalOutput(start, 1, 1);
  Calc(100);
  EXPECT_EQ(GetDigitalOutput(100, 2), 0);
  struct Step {
    std::uint32_t at;
    std::uint16_t z, end;
  } steps[] = {{59, 0, 0}, {60, 1, 0}, {179, 1, 0}, {180, 0, 1}, {400, 0, 1}};
  for (const Step& s : steps) {
    SetClockSeconds(t0 + s.at);
    Calc(100);
    EXPECT_EQ(GetDigitalOutput(100, 1), s.z) << s.at;
    EXPECT_EQ(GetDigitalOutput(100, 2), s.end) << s.at;
  }
}

TEST_F(TimerBlocks, ClockTimersLeaveOutputsWithoutTheClock) {
  Place(67, 100);
  Place(70, 101);
  FeedDigital(101, 3, 1);
  ASSERT_EQ(WriteAll(100, 4000, {0, 0, 0, 0, 1, 0, 0}, {}, nullptr), 0);
  Init(100);
  Init(101);
  SetDigitalOutput(100, 1, 0);
  // The planted 9 must survive: without a clock the block leaves its outputs untouched instead of
  // clearing them.
  SetAnalogOutput(100, 1, 9.0f);
  Calc(100, 3);
  Calc(101, 3);
  EXPECT_EQ(GetDigitalOutput(100, 1), 0);
  EXPECT_EQ(GetAnalogOutput(100, 1), 9.0f);
  EXPECT_EQ(GetDigitalOutput(101, 1), 0);
  EXPECT_EQ(GetDigitalOutput(101, 2), 0);
  RunSwitch = SWITCH_RUN;
  ASSERT_EQ(WriteInt(100, 1252, 5), 0);
  // The commit of pending parameters must not depend on the clock, or values written in run mode
  // would never take effect on such a device.
  Calc(100);
  EXPECT_EQ(GetIntParam(100, 3), 5);  // still committed
}
