#include <gtest/gtest.h>

#include <cmath>

#include "blocks/LogicFamily.h"

TEST(LogicFamily, BounceDelayCyclesRoundsUpAndSaturates) {
  struct Case {
    float delay, t;
    std::uint32_t n;
  } cases[] = {
      {0.25f, 0.1f, 3}, {0.0f, 0.1f, 0}, {2.0f, 0.8f, 3}, {1.0f, 0.1f, 10},
      {1e30f, 0.1f, 0xFFFFFFFFu}, {INFINITY, 0.1f, 0xFFFFFFFFu}, {NAN, 0.1f, 0}, {-1.0f, 0.1f, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(BounceDelayCycles(c.delay, c.t), c.n) << c.delay << " at " << c.t;
}

TEST(LogicFamily, BounceTakesAHeldChangeInTheNthCycleAndDropsAShortOne) {
  BounceState s{3, 0, 0, 0};
  const std::uint16_t held[] = {1, 1, 1, 1, 1};
  const std::uint16_t expect[] = {0, 0, 0, 1, 1};
  for (int i = 0; i < 5; ++i) {
    BounceStep(s, held[i]);
    EXPECT_EQ(s.z, expect[i]) << "cycle " << i;
  }
  BounceStep(s, 0);
  BounceStep(s, 0);
  BounceStep(s, 1);  // reverted after 2 cycles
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
