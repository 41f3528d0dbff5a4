/*
 * Checks debouncing, an edge-clocked store and the logic gates, first as plain functions on a
 * state struct and then as placed blocks. Each step call stands for one cycle and leaves its
 * history in the struct, so the calls build on each other. For the blocks, a cold Init sets output
 * 1 to 0 and its inverse, output 2, to 1 before the first Calc, whereas a warm start of the store
 * keeps what it held.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "blocks/LogicFamily.h"

TEST(LogicFamily, BounceDelayCyclesRoundsUpAndSaturates) {
  // The count is delay / t rounded up, so 0.25 / 0.1 = 2.5 gives 3. A quotient too large for 32
  // bits ends at 0xFFFFFFFF, and a negative or NaN delay counts as none.
  struct Case {
    float delay, t;
    std::uint32_t n;
  } cases[] = {
      {0.25f, 0.1f, 3},
      {0.0f, 0.1f, 0},
      {2.0f, 0.8f, 3},
      {1.0f, 0.1f, 10},
      {1e30f, 0.1f, 0xFFFFFFFFu},
      {INFINITY, 0.1f, 0xFFFFFFFFu},
      {NAN, 0.1f, 0},
      {-1.0f, 0.1f, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(BounceDelayCycles(c.delay, c.t), c.n) << c.delay << " at " << c.t;
}

TEST(LogicFamily, BounceTakesAHeldChangeInTheNthCycleAndDropsAShortOne) {
  BounceState s{3, 0, 0, 0};
  const std::uint16_t held[] = {1, 1, 1, 1, 1};
  // With a count of 3 the change is first seen in cycle 0 and taken over in cycle 3.
  const std::uint16_t expect[] = {0, 0, 0, 1, 1};
  for (int i = 0; i < 5; ++i) {
    BounceStep(s, held[i]);
    EXPECT_EQ(s.z, expect[i]) << "cycle " << i;
  }
  BounceStep(s, 0);
  BounceStep(s, 0);
  BounceStep(s, 1);  // reverted after 2 cycles
  // Five more steps show that the dropped pulse left no count running that would act later.
  for (int i = 0; i < 5; ++i) BounceStep(s, 1);
  EXPECT_EQ(s.z, 1);
  BounceState z{0, 0, 0, 0};
  BounceStep(z, 1);
  EXPECT_EQ(z.z, 1);  // delay 0 follows at once
}

TEST(LogicFamily, FlipTakesSignalOnRisingClockOnlyAndResetWins) {
  FlipState s{0, 0};
  FlipStep(s, 1, 1, 0);
  EXPECT_EQ(s.z, 1);
  FlipStep(s, 0, 1, 0);  // clock stays 1
  EXPECT_EQ(s.z, 1);
  // The arguments are signal, clock and reset. The clock goes to 0 here so that the next call is a
  // true rising edge for reset to override.
  FlipStep(s, 1, 0, 1);
  FlipStep(s, 1, 1, 1);  // reset wins, clock still recorded
  EXPECT_EQ(s.z, 0);
  FlipStep(s, 1, 1, 0);  // clock already 1 when reset drops: no edge
  EXPECT_EQ(s.z, 0);
  FlipStep(s, 1, 2, 0);
  FlipStep(s, 1, 0, 0);
  FlipStep(s, 1, 2, 0);  // only 0 -> 1 is an edge
  EXPECT_EQ(s.z, 0);
}

#include "BlockFixture.h"

namespace {
using LogicBlocks = BlockFixture;
}

TEST_F(LogicBlocks, AndTreatsUnconnectedInputsAsOne) {
  Place(60, 100);
  const std::int16_t d1 = FeedDigital(100, 1, 1);
  Init(100);
  EXPECT_EQ(GetDigitalOutput(100, 1), 0);
  EXPECT_EQ(GetDigitalOutput(100, 2), 1);
  Calc(100);
  // Input 1 alone is wired, so a 1 here needs the open inputs to read as 1.
  EXPECT_EQ(GetDigitalOutput(100, 1), 1);
  SetDigitalOutput(d1, 1, 0);
  Calc(100);
  EXPECT_EQ(GetDigitalOutput(100, 1), 0);
  EXPECT_EQ(GetDigitalOutput(100, 2), 1);
}

TEST_F(LogicBlocks, GatesTable) {
  struct Case {
    int type;
    std::uint16_t d[4];
    std::uint16_t z;
  } cases[] = {
      {62, {0, 0, 0, 0}, 0}, {62, {0, 0, 1, 0}, 1}, {64, {1, 1, 0, 0}, 0},
      {64, {1, 0, 0, 0}, 1}, {60, {1, 1, 1, 1}, 1}, {60, {1, 0, 1, 1}, 0},
  };
  std::int16_t b = 100;
  for (const Case& c : cases) {
    Place(c.type, b);
    // Feeds as many inputs as the type has. The rows of d hold four values, so J must not exceed
    // 4.
    const std::uint16_t J = BlockRow(b)->J;
    for (std::uint8_t n = 1; n <= J; ++n) FeedDigital(b, n, c.d[n - 1]);
    Init(b);
    Calc(b);
    EXPECT_EQ(GetDigitalOutput(b, 1), c.z) << "type " << c.type;
    EXPECT_EQ(GetDigitalOutput(b, 2), c.z ? 0 : 1) << "type " << c.type;
    ++b;
  }
  Place(61, b);
  const std::int16_t s = FeedDigital(b, 1, 0);
  Init(b);
  EXPECT_EQ(GetDigitalOutput(b, 1), 0);
  Calc(b);
  EXPECT_EQ(GetDigitalOutput(b, 1), 1);
  SetDigitalOutput(s, 1, 1);
  Calc(b);
  EXPECT_EQ(GetDigitalOutput(b, 1), 0);
}

TEST_F(LogicBlocks, WarmStartKeepsOutputsAndFlipClock) {
  Place(65, 100);
  const std::int16_t sig = FeedDigital(100, 1, 1);
  const std::int16_t clk = FeedDigital(100, 2, 0);
  Init(100);
  Calc(100);
  SetDigitalOutput(clk, 1, 1);
  Calc(100);
  EXPECT_EQ(GetDigitalOutput(100, 1), 1);
  WarmStart = 1;
  // Init has to keep the recorded clock of 1. If it were cleared, the next Calc would see an edge
  // and take over the signal 0.
  Init(100);
  SetDigitalOutput(sig, 1, 0);
  Calc(100);  // clock still 1: no edge after the warm start
  EXPECT_EQ(GetDigitalOutput(100, 1), 1);
  EXPECT_EQ(GetDigitalOutput(100, 2), 0);
  WarmStart = 0;
  Init(100);
  EXPECT_EQ(GetDigitalOutput(100, 1), 0);
  EXPECT_EQ(GetDigitalOutput(100, 2), 1);
}

TEST_F(LogicBlocks, BounceDelayFromTimeGroup) {
  Place(63, 100, 1);
  const std::int16_t d = FeedDigital(100, 1, 0);
  ASSERT_EQ(WriteFloat(100, 1000, 0.25f), 0);
  Init(100);
  Calc(100);
  SetDigitalOutput(d, 1, 1);
  int firstOn = -1;
  // Cycle 0 is the one that sees the change, and a result of -1 would mean the output did not
  // follow within six cycles.
  for (int i = 0; i < 6 && firstOn < 0; ++i) {
    Calc(100);
    if (GetDigitalOutput(100, 1) == 1) firstOn = i;
  }
  EXPECT_EQ(firstOn, 3);  // the third cycle after the change cycle
}

TEST_F(LogicBlocks, BounceDelayChecks) {
  Place(63, 100);
  std::uint16_t out = 0;
  EXPECT_EQ(WriteFloat(100, 1000, -1.0f), 'l');
  EXPECT_EQ(WriteFloat(100, 1000, NAN), 'l');
  EXPECT_EQ(WriteAll(100, 4000, {}, {NAN}, &out), 'l');
  EXPECT_EQ(out, 1);
  EXPECT_EQ(GetFloatParam(100, 1), 0.0f);
  EXPECT_EQ(WriteFloat(100, 1000, 5000000.0f), 0);
  EXPECT_EQ(GetFloatParam(100, 1), 5000000.0f);
  // 'y' answers a wrong number of values, here one integer too many, and 'i' a parameter number
  // the type does not have.
  EXPECT_EQ(WriteAll(100, 4000, {0}, {1.0f}, &out), 'y');
  EXPECT_EQ(WriteInt(100, 1250, 1), 'i');
  // A huge delay saturates the count instead of overflowing it.
  ASSERT_EQ(WriteFloat(100, 1000, 1e30f), 0);
  Init(100);
  EXPECT_EQ(le::LoadU32(PrivateWordBytes(100), 0), 0xFFFFFFFFu);
}

TEST_F(LogicBlocks, BounceStagedDelayActsAfterCommit) {
  Place(63, 100);
  Init(100);
  RunSwitch = SWITCH_RUN;
  ASSERT_EQ(WriteFloat(100, 1000, 0.25f), 0);
  EXPECT_EQ(PendingParamFlags.floatFlag[100], 1);
  EXPECT_EQ(GetFloatParam(100, 1), 0.0f);
  // While running, a write is staged: the old value stays readable until this Calc takes the new
  // one over, clears the flag and recomputes the count as 3.
  Calc(100);
  EXPECT_EQ(PendingParamFlags.floatFlag[100], 0);
  EXPECT_EQ(GetFloatParam(100, 1), 0.25f);
  EXPECT_EQ(le::LoadU32(PrivateWordBytes(100), 0), 3u);
}

TEST_F(LogicBlocks, NoParaTypesAnswerI) {
  for (int type : {60, 61, 62, 64, 65}) {
    ResetDevice();
    ClearEngineering();
    Place(type, 100);
    std::uint16_t out = 7;
    EXPECT_EQ(WriteFloat(100, 1000, 1.0f, &out), 'i');
    EXPECT_EQ(out, 0);
    EXPECT_EQ(WriteInt(100, -1000, 0, &out), 'i');
  }
}
