/*
 * Checks the controller core from single functions up to a closed loop. ClampValue and
 * ControllerProcessValue are called directly with tables of cases. The other tests set
 * configuration, parameters and inputs in a CoreRig, call Init and then run cycles, in that order,
 * because expectations such as the start at Y0 are about what Init makes of the values set before
 * it. For the last test, RunLoop feeds the output of each cycle through a plant model back into
 * the measured value and sums up the response in a LoopResult.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CoreRig.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct ClampCase {
  float v, low, high, expected;
};

TEST(ClampValueTest, Cases) {
  const ClampCase cases[] = {
      {50.0f, 0.0f, 100.0f, 50.0f},
      {-1.0f, 0.0f, 100.0f, 0.0f},
      {101.0f, 0.0f, 100.0f, 100.0f},
      {kNaN, 0.0f, 100.0f, 0.0f},
      {0.0f, 0.0f, 100.0f, 0.0f},
      {100.0f, 0.0f, 100.0f, 100.0f},
      // low above high: a value at or above low gives high, below gives low.
      {10.0f, 20.0f, 5.0f, 20.0f},
      {30.0f, 20.0f, 5.0f, 5.0f},
      {20.0f, 20.0f, 5.0f, 5.0f},
      {-INFINITY, -5.0f, 5.0f, -5.0f},
      {INFINITY, -5.0f, 5.0f, 5.0f},
  };
  // Exact comparison fits here, since the expected result is one of the three numbers passed in. A
  // NaN fails every ordered comparison, so its row pins down which limit it ends at: the low one.
  for (const auto& c : cases)
    EXPECT_EQ(ClampValue(c.v, c.low, c.high), c.expected) << c.v << " " << c.low << " " << c.high;
}

struct PvCase {
  const char* name;
  std::uint8_t structure, formula;
  float x1, x2, x3, offset, a, mean;
  float expected;
};

TEST(ControllerProcessValueTest, Structures) {
  // The structure picks how X is formed: ratio 0 gives (10 + 2) / 4 = 3, three component 10 + 2 *
  // (8 - 3) = 20, weighted mean 0.75 * 10 + 0.25 * 30 = 15. The result is held between -29999 and
  // 999999.
  const PvCase cases[] = {
      {"standard", 0, 0, 42.0f, 7.0f, 3.0f, 0.0f, 1.0f, 0.0f, 42.0f},
      {"unknown structure as standard", 7, 0, 42.0f, 7.0f, 3.0f, 0.0f, 1.0f, 0.0f, 42.0f},
      {"ratio 0", 1, 0, 10.0f, 4.0f, 0.0f, 2.0f, 1.0f, 0.0f, 3.0f},
      {"ratio 1", 1, 1, 6.0f, 2.0f, 0.0f, 2.0f, 1.0f, 0.0f, 1.0f},
      {"ratio 2", 1, 2, 2.0f, 8.0f, 0.0f, 2.0f, 1.0f, 0.0f, 1.0f},
      {"ratio x2 zero limited", 1, 0, 5.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 999999.0f},
      {"ratio x2 NaN bounded", 1, 0, 5.0f, kNaN, 0.0f, 0.0f, 1.0f, 0.0f, 999999.0f},
      {"three component", 2, 0, 10.0f, 8.0f, 3.0f, 0.0f, 2.0f, 0.0f, 20.0f},
      {"weighted mean", 3, 0, 10.0f, 30.0f, 0.0f, 0.0f, 1.0f, 0.25f, 15.0f},
      {"below limit", 0, 0, -50000.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, -29999.0f},
      {"above limit", 0, 0, 2e6f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 999999.0f},
      {"NaN to low limit", 0, 0, kNaN, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, -29999.0f},
  };
  for (const auto& c : cases) {
    CoreRig r;
    r.SetType(CORE_CONTINUOUS, c.structure);
    // The formula number sits from bit 12 upward: 2 becomes 0x2000.
    r.cfg.ratioWord = static_cast<std::uint16_t>(c.formula << 12);
    r.in.x1 = c.x1;
    r.in.x2 = c.x2;
    r.in.x3 = c.x3;
    r.par.ratioOffset = c.offset;
    r.par.a = c.a;
    r.par.meanFactor = c.mean;
    ControllerProcessValue(&r.in, &r.out, &r.par, &r.cfg, &r.st);
    EXPECT_FLOAT_EQ(r.out.x, c.expected) << c.name;
    // Outside the ratio structure the divisor must stay neutral at 1. The unary plus passes a
    // temporary value to the macro instead of a reference to the member.
    if (c.structure != 1) {
      EXPECT_EQ(+r.st.ratioDivisor, 1.0f) << c.name;
    }
  }
}

TEST(ControllerCoreTest, RatioScalesPercentByDivisorAndReturnsRatio) {
  CoreRig r;
  r.SetType(CORE_CONTINUOUS, 1);
  r.cfg.ratioFactor = 2.0f;
  r.cfg.rangeHigh = 10.0f;
  r.ret.wRetained = 1.5f;
  r.in.x1 = 20.0f;
  r.in.x2 = 4.0f;  // ratio 5
  r.Init();
  r.Cycles(2);
  EXPECT_FLOAT_EQ(r.st.ratioDivisor, 4.0f);
  EXPECT_FLOAT_EQ(r.st.xPercent, 5.0f * 10.0f * 4.0f);
  // X and XW come back divided by the ratio factor.
  EXPECT_FLOAT_EQ(r.out.x, 2.5f);
}

TEST(ControllerCoreTest, DeviationJumpNeedsMoreThanAQuarter) {
  const struct {
    float change;
    std::uint8_t expected;
  } cases[] = {{0.25f, 0}, {-0.25f, 0}, {0.2501f, 1}, {-0.26f, 1}, {3.0f, 1}};
  for (const auto& c : cases) {
    CoreRig r;
    r.ret.wRetained = 50.0f;
    r.in.x1 = 40.0f;
    r.Init();
    r.Cycles(3);
    EXPECT_EQ(+r.st.deviationJump, 0);
    // 40.25 is exact in float, so a change of 0.25 tests the limit itself, which does not yet
    // count as a jump.
    r.in.x1 = 40.0f + c.change;
    r.Cycle();
    EXPECT_EQ(+r.st.deviationJump, c.expected) << c.change;
  }
}

TEST(ControllerCoreTest, ZeroSpanKeepsEveryOutputFinite) {
  for (float high : {50.0f, INFINITY}) {
    CoreRig r;
    r.cfg.rangeLow = 50.0f;
    r.cfg.rangeHigh = high;
    r.in.x1 = 20.0f;
    r.Init();
    EXPECT_EQ(+r.st.rangeScale, 0.0f);
    for (int i = 0; i < 50; ++i) {
      r.Cycle();
      for (float v : {r.out.x, r.out.y, r.out.xw, r.out.wEff, r.out.xPercent, r.out.wPercent, r.out.yOut1})
        ASSERT_TRUE(std::isfinite(v));
    }
  }
}

TEST(ControllerCoreTest, CoreTypeWithoutOutputStageComputesNothing) {
  CoreRig r;
  r.SetType(12);
  r.ret.wRetained = 80.0f;
  r.in.x1 = 10.0f;
  r.Init();
  r.Cycles(20);
  EXPECT_EQ(+r.out.y, 0.0f);
  EXPECT_EQ(+r.out.yOut1, 0.0f);
  EXPECT_EQ(+r.out.yOut2, 0.0f);
  EXPECT_EQ(+r.out.y1, 0);
  EXPECT_EQ(+r.out.y2, 0);
  EXPECT_FLOAT_EQ(r.out.wEff, 80.0f);
  EXPECT_FLOAT_EQ(r.out.xw, -70.0f);
}

TEST(ControllerCoreTest, TypeSetupStartsAtY0UnlessWarm) {
  CoreRig r;
  r.par.y0 = 12.5f;
  r.in.outputMemory = 77.0f;
  r.Init();
  EXPECT_EQ(+r.in.outputMemory, 12.5f);
  EXPECT_EQ(+r.st.presetReq, 1);
  EXPECT_EQ(+r.st.resetReq, 1);
  EXPECT_EQ(+r.st.outputFamily, 1);
}

// The loop of a continuous PI controller on a second-order plant.
struct LoopResult {
  bool finite = true, yInRange = true;
  float overshoot = 0.0f, finalError = 0.0f;
  float settleTime = -1.0f;  // first time after which |X - 60| stays <= 0.5
};

LoopResult RunLoop(bool direct) {
  CoreRig r;
  r.SetType(CORE_CONTINUOUS);
  r.SetAction(direct ? 1 : 0);
  r.SetSet(20.0f, 30.0f, 0.0f);
  r.ret.wRetained = 20.0f;
  Pt2Plant plant(1.0, 20.0, 5.0);
  // For direct action the measurement is mirrored, so X falls when the output rises and the loop
  // still has negative feedback.
  auto measure = [&](double pt2) { return static_cast<float>(direct ? 100.0 - pt2 : pt2); };
  r.in.x1 = measure(plant.x2);
  r.Init();
  LoopResult res;
  // 6000 cycles of 0.1 s, 600 s in all, let the loop come to rest at W = 20, so that the result
  // shows the step to 60 alone.
  for (int i = 0; i < 6000; ++i) {
    r.Cycle();
    r.in.x1 = measure(plant.Step(r.out.y));
  }
  r.in.wInternal = 60.0f;
  r.in.wHandOver = 1;
  for (int i = 0; i < 6000; ++i) {
    r.Cycle();
    for (float v : {r.out.wEff, r.out.x, r.out.y, r.out.xw, r.out.w, r.out.yOut1, r.out.yOut2})
      if (!std::isfinite(v)) res.finite = false;
    if (r.out.y < 0.0f || r.out.y > 100.0f) res.yInRange = false;
    const float x = measure(plant.Step(r.out.y));
    r.in.x1 = x;
    // X approaches 60 from below in both variants.
    const float err = x - 60.0f;
    if (err > res.overshoot) res.overshoot = err;
    // Entering the band at i = 499 notes 50 s; leaving it sets -1 again, and a return at i = 799
    // notes 80 s. What remains is the time of the last entry, or -1 if the run ends outside.
    const bool inBand = std::fabs(x - 60.0f) <= 0.5f;
    if (!inBand)
      res.settleTime = -1.0f;
    else if (res.settleTime < 0.0f)
      res.settleTime = (i + 1) * 0.1f;
    res.finalError = std::fabs(x - 60.0f);
  }
  return res;
}

TEST(ControllerCoreTest, ClosedLoopSettlesOnSecondOrderPlant) {
  for (bool direct : {false, true}) {
    const LoopResult res = RunLoop(direct);
    EXPECT_TRUE(res.finite) << direct;
    EXPECT_TRUE(res.yInRange) << direct;
    // Without this lower bound the -1 of a loop that did not settle would pass the 200 s limit.
    EXPECT_GE(res.settleTime, 0.0f) << direct;
    EXPECT_LE(res.settleTime, 200.0f) << direct;
    EXPECT_LE(res.overshoot, 2.0f) << direct;
    EXPECT_LT(res.finalError, 0.05f) << direct;
  }
}

}  // namespace
