#include <gtest/gtest.h>

#include <cmath>

#include "BlockFixture.h"
#include "blocks/TimerFamily.h"

namespace {
using TimerBlocks = BlockFixture;
}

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
  for (int i = 0; i < 12; ++i) StepStep(s, d, 0, 0, 0, true, 10.0f);
  EXPECT_EQ(s.out, 20.0f);
  EXPECT_EQ(s.active, 0);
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
    if (i == 3) SetDigitalOutput(d1, 1, 0);
    if (i == 4) SetDigitalOutput(d1, 1, 1);  // retriggers 5 cycles after the first edge
  }
  EXPECT_EQ(on, 15);
  SetDigitalOutput(d2, 1, 1);
  Calc(100);
  EXPECT_EQ(GetDigitalOutput(100, 3), 0);  // rising edge: nothing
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
  EXPECT_EQ(out, 4);
  EXPECT_EQ(WriteAll(100, 4000, {1, 2}, {1.0f, 1.0f}, &out), 'l');
  EXPECT_EQ(out, 2);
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
  EXPECT_EQ(le::LoadU32(PrivateWordBytes(100), 0), 20u);
  EXPECT_EQ(le::LoadU32(PrivateWordBytes(100), 8), 1u);
  // Floats committed but the integer persist meets a full queue: no derive yet.
  ASSERT_EQ(WriteFloat(100, 1000, 3.0f), 0);
  ASSERT_EQ(WriteInt(100, 1251, 0), 0);
  ClearNvWriteQueue();
  for (int i = 0; i < NV_WRITE_QUEUE_ENTRIES - 1; ++i) ASSERT_EQ(QueueNvWrite(300, 300, 1), 0);
  Calc(100);
  EXPECT_EQ(GetFloatParam(100, 1), 3.0f);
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
  Calc(100, 3);
  EXPECT_EQ(GetAnalogOutput(100, 1), 2.0f);
  WarmStart = 1;
  Init(100);
  Calc(100);
  EXPECT_EQ(GetAnalogOutput(100, 1), 2.0f);
  WarmStart = 0;
  Init(100);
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
  EXPECT_EQ(firstOn, 10);
  SetDigitalOutput(d, 1, 0);
  Calc(100);
  EXPECT_EQ(GetDigitalOutput(100, 1), 0);  // "T 2" 0: off in the falling cycle
  EXPECT_EQ(GetDigitalOutput(100, 2), 1);
  SetDigitalOutput(d, 1, 1);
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
  ASSERT_EQ(WriteFloat(100, 1000, 1.0f), 0);
  Calc(100);
  EXPECT_EQ(GetDigitalOutput(100, 1), 1);
}
