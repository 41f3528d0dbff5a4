/*
 * Checks the blocks whose output depends on earlier cycles: lead, lag, filter, integrator and two
 * delays. The plain functions are stepped on local state first, with coefficients derived from a
 * time constant and the cycle time before any step. The block tests then cover what is kept
 * between calcs: ring contents, warm and cold start, presets and resets. Expected values follow
 * from a cycle of 0.1 s, so a change of that time shifts most of the numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BlockFixture.h"
#include "blocks/DynamicFamily.h"

namespace {
using DynamicBlocks = BlockFixture;
}

// The delay time is turned into whole cycles and limited to 255: 204 / 0.8 is just 255, while 204
// / 0.1 = 2040 is cut to it. Half a cycle counts as 1. NaN and 1e30 have to be caught before the
// conversion to an integer, which would be undefined for them.
TEST(DynamicFamily, Dela2CyclesTable) {
  struct Case {
    float td, dt;
    std::uint16_t n;
  } cases[] = {{1.0f, 0.1f, 10}, {204.0f, 0.8f, 255}, {204.0f, 0.1f, 255}, {0.0f, 0.1f, 0},
               {NAN, 0.1f, 0},   {1e30f, 0.1f, 255},  {0.05f, 0.1f, 1}};
  for (const Case& c : cases) EXPECT_EQ(Dela2Cycles(c.td, c.dt), c.n) << c.td << " at " << c.dt;
  // The ring has 256 places and wraps both ways: 2 - 3 gives 255, and 300 - 256 gives 44.
  EXPECT_EQ(RingReadIndex(2, 3), 255);
  EXPECT_EQ(RingReadIndex(300, 0), 44);
}

TEST(DynamicFamily, LagAndFilt) {
  // A time constant of 0 leaves nothing of the old output and takes the input in full. With 1 s,
  // the share of the input is 0.1 / 1.1 = 1/11, so 11 gives 1 after one step from 0.
  const LagCoefficients zero = LagCoefficientsFor(0.0f, 0.1f);
  EXPECT_EQ(zero.c1, 0.0f);
  EXPECT_EQ(zero.c2, 1.0f);
  EXPECT_EQ(Lag1Value(5.0f, 0.0f, zero, false), 5.0f);
  const LagCoefficients c = LagCoefficientsFor(1.0f, 0.1f);
  EXPECT_FLOAT_EQ(Lag1Value(11.0f, 0.0f, c, false), 1.0f);
  EXPECT_EQ(FiltValue(5.0f, 0.0f, c, 0.0f, false), 5.0f);  // Diff 0 passes every change
  EXPECT_FLOAT_EQ(FiltValue(0.5f, 0.0f, c, 1.0f, false), 0.5f / 11.0f);
}

TEST(DynamicFamily, LeadModeOneIgnoresFallingInputs) {
  LeadState s{0, 0, LeadCoefficient(1.0f, 0.1f), 0};
  LeadStep(s, 10.0f, 1.0f, 0.0f, 1, false);
  // Saved before the falling input, since the next step changes s.d in place.
  const float d = s.d;
  EXPECT_GT(d, 0.0f);
  LeadStep(s, 5.0f, 1.0f, 0.0f, 1, false);
  EXPECT_FLOAT_EQ(s.d, d * s.c);  // only decays
  const float y = LeadStep(s, 5.0f, 1.0f, 3.0f, 1, true);
  EXPECT_EQ(y, 3.0f);
  EXPECT_EQ(s.d, 0.0f);
}

TEST(DynamicFamily, InteRampLimitAndHysteresis) {
  InteParams p{60.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0};
  InteState s{};
  // Has to run before the first step: InteStep is not given the cycle time and relies on what is
  // derived here.
  InteDerive(s, p, 0.1f);
  InteStep(s, p, 1.0f, 0.0f, false, false, false);
  EXPECT_NEAR(s.y, 0.1 / 60.0, 1e-9);
  // Each step adds 0.1 / 60 = 1/600, so 700 steps are more than the 600 needed, and the output
  // rests at Max.
  for (int i = 0; i < 700; ++i) InteStep(s, p, 1.0f, 0.0f, false, false, false);
  EXPECT_EQ(s.y, 1.0f);
  EXPECT_EQ(s.atMax, 1);
  // Coming down: "max" stays while above Max - 0.01.
  for (int i = 0; i < 5; ++i) InteStep(s, p, -1.0f, 0.0f, false, false, false);
  EXPECT_EQ(s.atMax, 1);
  for (int i = 0; i < 2; ++i) InteStep(s, p, -1.0f, 0.0f, false, false, false);
  EXPECT_EQ(s.atMax, 0);
  InteStep(s, p, 1.0f, 0.0f, false, true, false);
  EXPECT_EQ(s.y, 0.0f);  // reset gives Min
}

TEST(DynamicFamily, InteRemainderKeepsTheRateNearLargeValues) {
  InteParams p{60.0f, 0.0f, 990000.0f, 999999.0f, 0.0f, 0};
  InteState s{};
  InteDerive(s, p, 0.1f);
  InteStep(s, p, 0.0f, 0.0f, false, false, true);
  ASSERT_EQ(s.y, 990000.0f);
  // Each increment (1/600) lies far below half the f32 spacing there (1/32).
  for (int i = 0; i < 6000; ++i) InteStep(s, p, 1.0f, 0.0f, false, false, false);
  // 6000 steps of 1/600 make 10. Added one by one in f32 they would all round away, so the state
  // has to carry the lost part along. The tolerance is just over one f32 step of 1/16.
  EXPECT_NEAR(s.y, 990010.0f, 0.07f);
}

TEST_F(DynamicBlocks, Dela2DelaysByTdAndPresetFillsTheRing) {
  Place(54, 100, 1);
  const std::int16_t x = FeedAnalog(100, 1, 0.0f);
  FeedAnalog(100, 2, 7.0f);
  const std::int16_t preset = FeedDigital(100, 2, 0);
  ASSERT_EQ(WriteFloat(100, 1000, 1.0f), 0);
  Init(100);
  std::vector<float> out;
  for (int i = 1; i <= 15; ++i) {
    SetAnalogOutput(x, 1, static_cast<float>(i));
    Calc(100);
    out.push_back(GetAnalogOutput(100, 1));
  }
  EXPECT_EQ(out[10], 1.0f);  // the input of cycle 1 in cycle 11
  EXPECT_EQ(out[14], 5.0f);
  SetDigitalOutput(preset, 1, 1);
  Calc(100);
  SetDigitalOutput(preset, 1, 0);
  Calc(100);  // the fall fills the ring
  // During these ten calcs the input 15 is written behind the filled values, and it appears on the
  // eleventh.
  for (int i = 0; i < 10; ++i) {
    Calc(100);
    EXPECT_EQ(GetAnalogOutput(100, 1), 7.0f) << i;
  }
  Calc(100);
  EXPECT_EQ(GetAnalogOutput(100, 1), 15.0f);
}

TEST_F(DynamicBlocks, Dela2WriteIndexBeyondTheRingStaysInside) {
  Place(54, 100);
  Place(54, 101);
  FeedAnalog(100, 1, 3.0f);
  Init(100);
  Init(101);
  // Both stored words are larger than the ring. The 300 calcs go round its 256 places more than
  // once, so any write without a wrap would reach the words of block 101.
  le::StoreU16(PrivateWordBytes(100), 0, 300);  // as a reload may leave it
  le::StoreU16(PrivateWordBytes(100), 2, 1000);
  std::vector<std::uint16_t> before(BlockDataPool, BlockDataPool + BLOCK_DATA_POOL_WORDS);
  const std::int32_t w101 = InstanceWord(101);
  Calc(100, 300);
  for (int i = 0; i < 554; ++i) ASSERT_EQ(BlockDataPool[w101 + i], before[w101 + i]) << i;
  EXPECT_LT(le::LoadU16(PrivateWordBytes(100), 0), 256);
}

TEST_F(DynamicBlocks, Dela1ClockPulsesAndWarmStart) {
  Place(53, 100);
  const std::int16_t x = FeedAnalog(100, 1, 0.0f);
  const std::int16_t clock = FeedDigital(100, 3, 0);
  ASSERT_EQ(WriteInt(100, 1250, 3), 0);
  Init(100);
  for (int i = 1; i <= 6; ++i) {
    SetAnalogOutput(x, 1, static_cast<float>(i));
    SetDigitalOutput(clock, 1, 1);
    Calc(100);
    SetDigitalOutput(clock, 1, 0);
    Calc(100);  // no edge: holds
  }
  // The delay is 3 clock pulses, so the sixth pulse puts out the input of the third.
  EXPECT_EQ(GetAnalogOutput(100, 1), 3.0f);
  WarmStart = 1;
  Init(100);
  SetAnalogOutput(x, 1, 7.0f);
  SetDigitalOutput(clock, 1, 1);
  Calc(100);
  EXPECT_EQ(GetAnalogOutput(100, 1), 4.0f);  // the ring survived
  WarmStart = 0;
  Init(100);
  EXPECT_EQ(GetAnalogOutput(100, 1), 0.0f);
  // The clock is still high from before, so it must fall first to give a new edge. Had the ring
  // survived the cold start, this pulse would put out 5.
  SetDigitalOutput(clock, 1, 0);
  Calc(100);
  SetDigitalOutput(clock, 1, 1);
  Calc(100);
  EXPECT_EQ(GetAnalogOutput(100, 1), 0.0f);  // the cold start cleared it
}

TEST_F(DynamicBlocks, InteBlockRisesPerCycleAndResetsToMin) {
  Place(51, 100, 1);
  FeedAnalog(100, 1, 1.0f);
  const std::int16_t reset = FeedDigital(100, 2, 0);
  ASSERT_EQ(WriteFloat(100, 1004, -5.0f), 0);
  Init(100);
  EXPECT_EQ(GetAnalogOutput(100, 1), -5.0f);
  Calc(100, 60);
  // 60 calcs of 1/600 raise the output by 0.1 from its start at -5.
  EXPECT_NEAR(GetAnalogOutput(100, 1), -4.9f, 1e-5f);
  SetDigitalOutput(reset, 1, 1);
  Calc(100);
  EXPECT_EQ(GetAnalogOutput(100, 1), -5.0f);
  EXPECT_EQ(WriteFloat(100, 1003, -6.0f), 'l');  // Max below Min
  EXPECT_EQ(WriteFloat(100, 1000, 0.05f), 'l');
}

TEST_F(DynamicBlocks, LeadAndLagBlocks) {
  Place(50, 100);
  const std::int16_t x = FeedAnalog(100, 1, 0.0f);
  ASSERT_EQ(WriteFloat(100, 1001, 2.0f), 0);
  Init(100);
  EXPECT_EQ(GetAnalogOutput(100, 1), 2.0f);
  SetAnalogOutput(x, 1, 11.0f);
  Calc(100);
  EXPECT_NEAR(GetAnalogOutput(100, 1), 2.0f + 10.0f, 1e-5f);  // 11 * c with c = 1 / 1.1
  Place(52, 101);
  FeedAnalog(101, 1, 4.0f);
  ASSERT_EQ(WriteFloat(101, 1000, 0.0f), 0);
  // With a time constant of 0 the lag passes its input through in the first calc.
  Init(101);
  Calc(101);
  EXPECT_EQ(GetAnalogOutput(101, 1), 4.0f);
}

TEST_F(DynamicBlocks, FiltFiltersInsideItsBandAndFollowsOutsideOrOnReset) {
  Place(55, 100);
  const std::int16_t x = FeedAnalog(100, 1, 0.0f);
  const std::int16_t reset = FeedDigital(100, 1, 0);
  ASSERT_EQ(WriteFloat(100, 1000, 0.9f), 0);  // T: c2 = 0.1 / (0.1 + 0.9); "Diff" stays 1
  Init(100);
  // The steps build on each other, each one starting from the last output: 0 + 0.1 * 0.5 = 0.05,
  // and at the end 5.5 + 0.1 * (6 - 5.5) = 5.55. The 5.5 lies within "Diff" of 5, so only the
  // reset explains why it is taken unfiltered.
  const struct {
    float in;
    std::uint16_t reset;
    float want;
  } steps[] = {
      {0.5f, 0, 0.05f},  // within "Diff": filtered
      {5.0f, 0, 5.0f},   // beyond "Diff": takes the input
      {5.5f, 1, 5.5f},   // reset: takes the input
      {6.0f, 0, 5.55f},  // within "Diff" again
  };
  for (const auto& s : steps) {
    SetAnalogOutput(x, 1, s.in);
    SetDigitalOutput(reset, 1, s.reset);
    Calc(100);
    EXPECT_FLOAT_EQ(GetAnalogOutput(100, 1), s.want) << s.in;
  }
}
