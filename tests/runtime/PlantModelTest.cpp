/*
 * Checks a simulated plant that answers controller outputs with a process value. Two time
 * constants are derived from tu and tg, and each step then turns the drive signals into a model
 * input, passes it through the lag and scales it to the range. Coupling supplies the parameters
 * and RunSteps drives the step function; the PlantModelState handed in carries the model from step
 * to step, and a set start flag resets it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/device/PlantModel.h"

namespace {

// Range 0..100 and unit gains make the process value read directly as percent of model output;
// tests change just the fields they are about.
PlantCoupling Coupling(std::uint8_t kind, float kp, float tu, float tg) {
  PlantCoupling c{};
  c.kind = kind;
  c.travelTime = 60.0f;
  c.gainPositive = 1.0f;
  c.gainNegative = 1.0f;
  c.kp = kp;
  c.tu = tu;
  c.tg = tg;
  c.rangeStart = 0.0f;
  c.rangeEnd = 100.0f;
  c.reserved2 = 2;
  c.reserved4 = 4;
  c.cycleTime = PLANT_CYCLE_TIME;
  return c;
}

// Runs n steps with the given drive; the first step resets the model.
PlantResultValues RunSteps(const PlantCoupling& c, PlantDriveValues d, PlantModelState& s, int n) {
  PlantResultValues r{};
  // The flag must be set for the first step alone, since a model reset in each step would never
  // settle. The drive is a copy, so the caller's flags stay as they were.
  d.startFlag1 = 1;
  for (int i = 0; i < n; ++i) {
    StepInternalPlant(&d, &r, &c, &s);
    d.startFlag1 = 0;
  }
  return r;
}

TEST(PlantModel, TimeConstantsReproduceTuAndTg) {
  double t1 = 0, t2 = 0;
  ASSERT_TRUE(Pt2TimeConstants(5.0, 50.0, &t1, &t2));
  // The order of the two constants is left open, hence min and max. Putting them back into the
  // formulas must give tu / tg = 5 / 50 = 0.1 and the balance time 50.
  EXPECT_NEAR(std::min(t1, t2), 14.09, 0.01);
  EXPECT_NEAR(std::max(t1, t2), 23.06, 0.01);
  EXPECT_NEAR(Pt2TuTgRatio(t1, t2), 0.1, 0.0002);
  EXPECT_NEAR(Pt2BalanceTime(t1, t2), 50.0, 0.01);
}

// The quotient search stops at a part of the ratio, not at an absolute
// bound that is as large as the ratio itself for a long balance time.
TEST(PlantModel, TimeConstantsKeepSmallRatiosExact) {
  double t1 = 0, t2 = 0;
  ASSERT_TRUE(Pt2TimeConstants(1.0, 10000.0, &t1, &t2));
  EXPECT_NEAR(Pt2TuTgRatio(t1, t2), 1e-4, 1e-9);
  EXPECT_NEAR(Pt2BalanceTime(t1, t2), 10000.0, 1.0);
}

TEST(PlantModel, StepResponseReachesKpTimesFullDrive) {
  PlantModelState s{};
  PlantDriveValues d{};
  d.up = 1;
  // At 0.1 per step, as the actuator test below counts, 6000 steps span 600, twelve times tg, so
  // the lag has settled. The result of 150 lies above rangeEnd: the range scales the output but
  // does not limit it.
  const PlantResultValues r = RunSteps(Coupling(0, 1.5f, 5.0f, 50.0f), d, s, 6000);
  EXPECT_NEAR(r.processValue, 150.0, 0.01);
  EXPECT_EQ(r.valid, 1);
}

TEST(PlantModel, ReverseDirectionMirrorsTheRange) {
  PlantModelState s{};
  PlantDriveValues d{};
  d.up = 1;
  PlantCoupling c = Coupling(0, 0.3f, 5.0f, 50.0f);
  c.direction = 1;
  c.rangeStart = 100.0f;
  c.rangeEnd = 300.0f;
  const PlantResultValues r = RunSteps(c, d, s, 6000);
  EXPECT_NEAR(r.processValue, 100.0 + 200.0 * 0.70, 0.02);  // 30 % model output -> 70 %
}

TEST(PlantModel, SteppingActuatorMovesPerTravelTimeAndReportsOneCycleLate) {
  PlantModelState s{};
  PlantDriveValues d{};
  d.up = 1;
  const PlantCoupling c = Coupling(8, 1.0f, 5.0f, 50.0f);
  PlantResultValues r{};
  const double stepPct = 100.0 * 0.1 / 60.0;
  for (int i = 0; i < 5; ++i) {
    d.startFlag1 = i == 0;
    StepInternalPlant(&d, &r, &c, &s);
    // One step moves 100 * 0.1 / 60, about 0.167 percent. The result holds the position from
    // before the step and the state the one after it, so in the first step they are 0 and 0.167.
    EXPECT_NEAR(r.actuatorPosition, i * stepPct, 1e-4) << i;
    EXPECT_NEAR(s.actuatorPosition, (i + 1) * stepPct, 1e-4) << i;
  }
}

// Dialog-legal time constants for which a fixed-point iteration of the step
// diverges; and parameters that must be refused.
TEST(PlantModel, ShortTimeConstantsAndBadParametersStayFinite) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double kp, tu, tg;
    bool valid;
  } cases[] = {
      {1.0, 0.01, 100.0, true}, {1.0, 0.005, 0.05, true}, {1.0, 0.03, 1.0, true},
      {1.0, 0.0, 50.0, false},  {1.0, -1.0, 50.0, false}, {1.0, nan, 50.0, false},
      {1.0, 5.0, 0.0, false},   {nan, 5.0, 50.0, false},  {1.0, 6.0, 50.0, false},
  };
  // Refused are zero, negative or NaN parameters and 6 / 50 = 0.12, because two lags in series
  // cannot exceed a ratio of about 0.104. A refused model must output exactly 0, whereas a valid
  // one settles near 100 * kp.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kp << " " << c.tu << " " << c.tg);
    PlantModelState s{};
    PlantDriveValues d{};
    d.up = 1;
    PlantCoupling pc = Coupling(0, static_cast<float>(c.kp), static_cast<float>(c.tu), static_cast<float>(c.tg));
    const PlantResultValues r = RunSteps(pc, d, s, 10000);
    ASSERT_TRUE(std::isfinite(r.processValue));
    EXPECT_EQ(s.modelValid, c.valid ? 1 : 0);
    if (c.valid)
      EXPECT_NEAR(r.processValue, 100.0 * c.kp, 0.5);
    else
      EXPECT_EQ(r.processValue, 0.0f);
  }
}

TEST(PlantModel, RefusedResetAfterAValidOneOutputsZero) {
  PlantModelState s{};
  PlantDriveValues d{};
  d.up = 1;
  RunSteps(Coupling(0, 1.0f, 5.0f, 50.0f), d, s, 100);
  // Uses the same state again: the refused reset must not leave the old model's output standing.
  const PlantResultValues r = RunSteps(Coupling(0, 1.0f, 0.0f, 50.0f), d, s, 10);
  EXPECT_EQ(r.processValue, 0.0f);
}

TEST(PlantModel, ModelInputByKind) {
  // Kp 1 with a near-instant process shows the model input after a while.
  struct Case {
    std::uint8_t kind;
    std::int8_t up, down;
    float drive1, drive2;
    double expect;
  } cases[] = {
      {0, 1, 1, 0, 0, 0.0},    {1, 1, 1, 0, 0, 100.0}, {3, 0, 1, 0, 0, -100.0}, {4, 0, 1, 40, 0, -60.0},
      {5, 1, 0, 0, 30, 70.0},  {6, 1, 1, 0, 0, 300.0}, {9, 0, 0, 50, 20, 30.0}, {16, 0, 0, 50, 20, 30.0},
      {17, 0, 0, 42, 0, 42.0}, {12, 1, 0, 0, 0, 0.0},
  };
  // Switch signals count 100 and analog drives their own value: kind 4 gives 40 - 100 = -60, kind
  // 5 gives 100 - 30 = 70, and kinds 9 and 16 give 50 - 20 = 30.
  for (const Case& c : cases) {
    // Cast because a uint8_t would be streamed as a character.
    SCOPED_TRACE(int(c.kind));
    PlantModelState s{};
    PlantDriveValues d{};
    d.up = c.up;
    d.down = c.down;
    d.drive1 = c.drive1;
    d.drive2 = c.drive2;
    const PlantResultValues r = RunSteps(Coupling(c.kind, 1.0f, 0.01f, 0.2f), d, s, 400);
    EXPECT_NEAR(r.processValue, c.expect, 0.01);
  }
}

}  // namespace
