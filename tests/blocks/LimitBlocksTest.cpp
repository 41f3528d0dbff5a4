/*
 * Exercises the limit and alarm blocks at two levels: first the bare functions, driven from value
 * tables, then placed blocks run through Init and Calc. The tables hand the last result or a state
 * struct back into each alarm call, so their rows work only in the given order. Block tests wire
 * feeder blocks, write parameters by number and check both the answer to the write and the outputs
 * after Calc. An answer of 0 means accepted, 'l' a value outside its limits.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "BlockFixture.h"
#include "blocks/LimitFamily.h"

namespace {
using LimitBlocks = BlockFixture;
}

TEST(LimitFamily, AlarmSwitchingTable) {
  struct Step {
    float x;
    std::uint16_t on;
  };
  // Limit 100 with hysteresis 5: exactly 100.0 is no alarm, 100.1 raises it, 96.0 keeps it, and
  // 95.0 = 100 - 5 clears it.
  const Step maxSteps[] = {{100.0f, 0}, {100.1f, 1}, {96.0f, 1}, {95.0f, 0}};
  std::uint16_t s = 0;
  for (const Step& st : maxSteps) {
    s = MaxAlarm(s, st.x, 100.0f, 5.0f);
    EXPECT_EQ(s, st.on) << st.x;
  }
  // The mirror case with a minimum of 0 and hysteresis 2: the alarm raised at -0.1 still holds at
  // 1.9 and clears at 2.0.
  const Step minSteps[] = {{-0.1f, 1}, {1.9f, 1}, {2.0f, 0}};
  s = 0;
  for (const Step& st : minSteps) {
    s = MinAlarm(s, st.x, 0.0f, 2.0f);
    EXPECT_EQ(s, st.on) << st.x;
  }
}

TEST(LimitFamily, EqualTable) {
  struct Case {
    float x1, x2, t;
    // The outputs stand for >, =, <, <=, <> and >=. A difference of exactly the tolerance, 10.0 -
    // 9.5 = 0.5, still counts as equal, while 0.51 does not.
    std::uint16_t out[6];
  } cases[] = {
      {10.0f, 9.5f, 0.5f, {0, 1, 0, 1, 0, 1}},
      {10.01f, 9.5f, 0.5f, {1, 0, 0, 0, 1, 1}},
      {1.0f, 2.0f, 0.0f, {0, 0, 1, 1, 1, 0}},
      {NAN, 2.0f, 0.0f, {1, 0, 0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    std::uint16_t out[6];
    EqualOutputs(c.x1, c.x2, c.t, out);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], c.out[i]) << c.x1 << " output " << i + 1;
  }
  // The first argument picks the source: 0 takes the second argument, 1 the third, and a negative
  // third argument becomes 0.
  EXPECT_EQ(EqualTolerance(1, 0.5f, -1.0f), 0.0f);
  EXPECT_EQ(EqualTolerance(1, 0.5f, 2.0f), 2.0f);
  EXPECT_EQ(EqualTolerance(0, 0.5f, 2.0f), 0.5f);
}

TEST(LimitFamily, AlarmStepTable) {
  AlarmState s{};
  struct Step {
    float x;
    std::uint16_t f, sup;
    std::uint16_t out;
  } steps[] = {
      {10.5f, 0, 0, 1}, {9.5f, 0, 0, 1},  {9.0f, 0, 0, 0},    // band with hysteresis
      {12.0f, 0, 1, 0}, {12.0f, 0, 0, 0}, {0.0f, 0, 0, 0},    // suppressed until inside
      {12.0f, 0, 0, 1}, {12.0f, 0, 1, 0}, {-12.0f, 0, 0, 1},  // a direct move alarms again
  };
  for (const Step& st : steps) EXPECT_EQ(AlarmStep(s, 0, st.x, -10.0f, 10.0f, 1.0f, st.f, st.sup), st.out) << st.x;
  AlarmState m{};
  EXPECT_EQ(AlarmStep(m, 2, 50.0f, -10.0f, 10.0f, 0.0f, 0, 0), 0);  // mode 2: failure only
  EXPECT_EQ(AlarmStep(m, 2, 0.0f, -10.0f, 10.0f, 0.0f, 1, 0), 1);
  EXPECT_EQ(AlarmStep(m, 2, 0.0f, -10.0f, 10.0f, 0.0f, 1, 1), 0);
  EXPECT_EQ(AlarmStep(m, 2, 0.0f, -10.0f, 10.0f, 0.0f, 1, 0), 0);  // held while the failure stays
  EXPECT_EQ(AlarmStep(m, 2, 0.0f, -10.0f, 10.0f, 0.0f, 0, 0), 0);
  // The failure had to read 0 for one step before a new one could alarm again.
  EXPECT_EQ(AlarmStep(m, 2, 0.0f, -10.0f, 10.0f, 0.0f, 1, 0), 1);
  AlarmState big{};
  EXPECT_EQ(AlarmStep(big, 7, 50.0f, -10.0f, 10.0f, 0.0f, 1, 0), 1);  // mode 7 acts as 2
}

TEST_F(LimitBlocks, AllpLimitsAndRate) {
  Place(40, 100, 1);
  const std::int16_t x = FeedAnalog(100, 1, 10.0f);
  // With this parameter at 1 the output is the change per second. The expected values fit a cycle
  // of 0.1 s: 10 / 0.1 = 100, then (11 - 10) / 0.1 = 10.
  ASSERT_EQ(WriteInt(100, 3000, 1), 0);
  Init(100);
  Calc(100);  // the first cycle after a cold start sees the whole input as one step
  EXPECT_EQ(GetAnalogOutput(100, 1), 100.0f);
  SetAnalogOutput(x, 1, 11.0f);
  Calc(100);
  EXPECT_FLOAT_EQ(GetAnalogOutput(100, 1), 10.0f);
  Place(40, 101);
  FeedAnalog(101, 1, 50.0f);
  ASSERT_EQ(WriteFloat(101, 1002, 20.0f), 0);  // lower limit 1 above upper limit 1
  ASSERT_EQ(WriteFloat(101, 1000, 5.0f), 0);
  Init(101);
  Calc(101);
  EXPECT_EQ(GetAnalogOutput(101, 1), 5.0f);  // upper 1 wins when the limits cross
  EXPECT_EQ(GetDigitalOutput(101, 1), 1);
  EXPECT_EQ(GetDigitalOutput(101, 3), 0);
  EXPECT_EQ(WriteFloat(101, 1005, -1.0f), 'l');
  unsigned char *a = nullptr, *b = nullptr;
  Place(42, 102);
  WireAnalog(102, 1, 101, 1);
  // Follows the wire from input 1 of block 102 back to block 101 and yields pointers to that
  // block's upper and lower limit.
  EXPECT_TRUE(FindAllpSource(102, 1, &a, &b));
  EXPECT_EQ(le::LoadF32(a, 0), 5.0f);
  EXPECT_EQ(le::LoadF32(b, 0), 20.0f);
}

TEST_F(LimitBlocks, AllvAndVeloUnconnectedLimitsReadOverflow) {
  Place(41, 100);
  FeedAnalog(100, 1, 1e6f);
  Init(100);
  Calc(100);
  EXPECT_EQ(GetAnalogOutput(100, 1), 1e6f);
  EXPECT_EQ(GetDigitalOutput(100, 1), 0);
  EXPECT_EQ(GetDigitalOutput(100, 2), 1);
  Place(43, 101, 2);
  const std::int16_t x = FeedAnalog(101, 1, 10.0f);
  ASSERT_EQ(WriteFloat(101, 1000, 2.0f), 0);
  Init(101);
  // A rising rate of 2.0 per second gives 0.4 a cycle, which fits a cycle of 0.2 s, so the ramp
  // from 0 reads 0.4, 0.8 and 1.2.
  for (int i = 1; i <= 3; ++i) {
    Calc(101);
    EXPECT_NEAR(GetAnalogOutput(101, 1), 0.4f * i, 1e-5f);
  }
  ASSERT_EQ(WriteFloat(101, 1001, -29999.0f), 0);
  SetAnalogOutput(x, 1, -5.0f);
  Calc(101);
  EXPECT_EQ(GetAnalogOutput(101, 1), -5.0f);
  // Without this switch the rise would stay bound to 0.4 a cycle and reach just -4.6.
  ASSERT_EQ(WriteInt(101, 1250, 1), 0);  // rising from the unconnected input: no limit
  SetAnalogOutput(x, 1, 100.0f);
  Calc(101);
  EXPECT_EQ(GetAnalogOutput(101, 1), 100.0f);
}

TEST_F(LimitBlocks, LimitKindsAndWarmStart) {
  Place(44, 100);
  const std::int16_t x = FeedAnalog(100, 1, 100.1f);
  ASSERT_EQ(WriteFloat(100, 1000, 100.0f), 0);
  ASSERT_EQ(WriteFloat(100, 1008, 5.0f), 0);
  ASSERT_EQ(WriteInt(100, 3001, 1), 0);
  ASSERT_EQ(WriteInt(100, 3002, 2), 'l');
  Init(100);
  Calc(100);
  EXPECT_EQ(GetDigitalOutput(100, 1), 1);
  EXPECT_EQ(GetDigitalOutput(100, 2), 0);  // minimum alarm on 0
  SetAnalogOutput(x, 1, -1.0f);
  Calc(100);
  EXPECT_EQ(GetDigitalOutput(100, 2), 1);
  // A warm start keeps the alarm output through Init; the cold start below clears it before any
  // Calc.
  WarmStart = 1;
  Init(100);
  EXPECT_EQ(GetDigitalOutput(100, 2), 1);
  WarmStart = 0;
  Init(100);
  EXPECT_EQ(GetDigitalOutput(100, 2), 0);
  std::uint16_t out = 0;
  // The eighth integer is refused, and the reported position counts from 1.
  EXPECT_EQ(WriteAll(100, 4010, {0, 0, 0, 0, 0, 0, 0, 3}, {}, &out), 'l');
  EXPECT_EQ(out, 8);
}

TEST_F(LimitBlocks, EqualComparesTheInputsWithinTheTolerance) {
  Place(42, 100);
  const std::int16_t x1 = FeedAnalog(100, 1, 0.0f), x2 = FeedAnalog(100, 2, 0.0f), t = FeedAnalog(100, 3, 0.0f);
  Init(100);
  struct Case {
    float x1, x2, tolerance;
    std::int16_t fromInput;
    float input;
    std::uint16_t out[6];  // X1>X2, X1=X2, X1<X2, X1=<X2, X1<>X2, X1>=X2
  };
  const Case cases[] = {
      {5.0f, 5.5f, 1.0f, 0, 0.0f, {0, 1, 0, 1, 0, 1}},           // within the parameter
      {5.0f, 5.5f, 0.0f, 0, 1.0f, {0, 0, 1, 1, 1, 0}},           // the input is not used
      {5.0f, 5.5f, 0.0f, 1, 1.0f, {0, 1, 0, 1, 0, 1}},           // within the input
      {5.0f, 5.5f, 1.0f, 1, -1.0f, {0, 0, 1, 1, 1, 0}},          // a negative input gives 0
      {7.0f, 5.0f, 1.0f, 0, 0.0f, {1, 0, 0, 0, 1, 1}},           // above
      {std::nanf(""), 5.0f, 1.0f, 0, 0.0f, {1, 0, 0, 0, 1, 1}},  // a non-number counts as above
  };
  // One block serves the cases in turn, since parameters written after Init act in the next Calc.
  for (const Case& c : cases) {
    SetAnalogOutput(x1, 1, c.x1);
    SetAnalogOutput(x2, 1, c.x2);
    SetAnalogOutput(t, 1, c.input);
    ASSERT_EQ(WriteFloat(100, 1000, c.tolerance), 0);
    ASSERT_EQ(WriteInt(100, 1250, c.fromInput), 0);
    Calc(100);
    for (std::uint8_t n = 1; n <= 6; ++n)
      EXPECT_EQ(GetDigitalOutput(100, n), c.out[n - 1]) << c.x1 << " " << c.x2 << " output " << int{n};
  }
}

TEST_F(LimitBlocks, AlarmBlockKeepsItsStateAcrossCycles) {
  Place(45, 100);
  const std::int16_t x = FeedAnalog(100, 1, 0.0f);
  const std::int16_t failure = FeedDigital(100, 1, 0), suppress = FeedDigital(100, 2, 0);
  ASSERT_EQ(WriteFloat(100, 1000, -20.0f), 0);
  ASSERT_EQ(WriteFloat(100, 1001, 20.0f), 0);
  ASSERT_EQ(WriteFloat(100, 1002, 2.0f), 0);
  ASSERT_EQ(WriteInt(100, 3000, 1), 0);  // limits or failure
  Init(100);
  struct Step {
    float x;
    std::uint16_t failure, suppress, out;
  };
  const Step steps[] = {
      {0.0f, 0, 0, 0},   {21.0f, 0, 0, 1},  {19.0f, 0, 0, 1},   // held within the hysteresis
      {17.0f, 0, 0, 0},  {-21.0f, 0, 0, 1}, {-21.0f, 0, 1, 0},  // suppressed
      {-21.0f, 0, 0, 0},                                        // stays suppressed below
      {21.0f, 0, 0, 1},                                         // a direct move alarms again
      {0.0f, 1, 0, 1},   {0.0f, 0, 0, 0},
  };
  // The block holds the alarm state between cycles. With limits -20 and 20 and hysteresis 2, an
  // input of 19 lies above the clearing point 18 and holds the alarm, and 17 clears it.
  for (const Step& st : steps) {
    SetAnalogOutput(x, 1, st.x);
    SetDigitalOutput(failure, 1, st.failure);
    SetDigitalOutput(suppress, 1, st.suppress);
    Calc(100);
    EXPECT_EQ(GetDigitalOutput(100, 1), st.out) << st.x << " " << st.failure << " " << st.suppress;
  }
}
