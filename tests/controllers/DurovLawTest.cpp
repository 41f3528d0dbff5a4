// DUROV's PID law on the controller core: the textbook two-degree-of-freedom
// PID, bumpless parameter changes, the dead band and the written results.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DurovRig.h"

namespace {

// Kp 2, Tn 20, Tv 5, VD 4, bW_p 0.6, cW_d 0.5, Tsat 10, Y0 50 on a range of
// 0..200 (a percent used for units would show), at rest at W = X = x.
DurovRig LawRig(float x, bool direct) {
  DurovRig r;
  r.cfg.rangeHigh = 200.0f;
  r.SetAction(direct ? 1 : 0);
  r.SetDurovSet(2.0f, 20.0f, 5.0f);
  r.Set(DSET_VD, 4.0f);
  r.Set(DSET_BWP, 0.6f);
  r.Set(DSET_CWD, 0.5f);
  r.Set(DSET_TSAT, 10.0f);
  r.par.y0 = 50.0f;
  r.ret.wRetained = x;
  r.in.x1 = x;
  r.Init();
  r.Cycles(400);  // the derivative filter settles from 0 to x
  // The rig goes out by value, so the adaptation state may end up at another address than the one
  // Init attached. DurovRig::Cycle attaches it again before every core cycle, which keeps the copy
  // valid.
  return r;
}

// Both steps start from W = X = 0, so dw and dx are also the absolute W and X the expected formula
// uses.
struct LawCase {
  const char* name;
  bool direct;
  float dw, dx;
};

class DurovLaw : public ::testing::TestWithParam<LawCase> {};

TEST_P(DurovLaw, FollowsTheTextbookTwoDegreeOfFreedomPid) {
  const LawCase& c = GetParam();
  DurovRig r = LawRig(0.0f, c.direct);
  ASSERT_NEAR(+r.out.y, 50.0f, 1e-5f);
  const double kp = 2.0, tn = 20.0, ts = 0.1, b = 0.6, cw = 0.5, vd = 4.0, tv = 5.0;
  // Decay of the filtered derivative per cycle: exp(-4 * 0.1 / 5) = exp(-0.08), about 0.923.
  const double alpha = std::exp(-vd * ts / tv);
  const double sign = c.direct ? -1.0 : 1.0;
  if (c.dw != 0.0f) r.SetW(c.dw);
  r.in.x1 = c.dx;
  for (int k = 0; k < 300; ++k) {
    r.Cycle();
    ASSERT_FLOAT_EQ(+r.out.wEff, c.dw) << "the step is in place at k = 0";
    const double e = c.dw - c.dx;
    const double p = kp * (b * c.dw - c.dx);
    // Trapezoidal sum: the error was 0 in the cycle before the step, so cycle 0 adds only half an
    // area, hence k + 0.5. For dw 5 that is 0.1 * 5 * 0.1 * 0.5 = 0.025.
    const double i = kp / tn * e * ts * (k + 0.5);
    // The kick is VD * Kp times the weighted step, full at k = 0 and shrinking by alpha each
    // cycle.
    const double d = vd * kp * (cw * c.dw - c.dx) * std::pow(alpha, k);
    ASSERT_NEAR(+r.out.y, 50.0 + sign * (p + i + d), 2e-4) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, DurovLaw,
                         ::testing::Values(LawCase{"SetpointInverse", false, 5.0f, 0.0f},
                                           LawCase{"ProcessInverse", false, 0.0f, 4.0f},
                                           LawCase{"SetpointDirect", true, 5.0f, 0.0f},
                                           LawCase{"ProcessDirect", true, 0.0f, 4.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DurovLawDetails, FirstCycleValues) {
  DurovRig w = LawRig(0.0f, false);
  w.SetW(5.0f);
  w.Cycle();
  // 50 + P 2 * 0.6 * 5 = 6, + I 0.025, + D 4 * 2 * 0.5 * 5 = 20.
  EXPECT_NEAR(w.out.y, 76.025f, 2e-4f);
  DurovRig x = LawRig(0.0f, false);
  x.in.x1 = 4.0f;
  x.Cycle();
  // X enters P and D unweighted: 50 - 8 - 0.02 - 32.
  EXPECT_NEAR(x.out.y, 9.98f, 2e-4f);
}

// A change of Kp or bW_p while b W differs from X does not move the output.
TEST(DurovLawDetails, ParameterChangesAreBumpless) {
  for (int k : {DSET_KP, DSET_BWP}) {
    DurovRig r = LawRig(10.0f, false);
    const float before = r.out.y;
    ASSERT_NEAR(before, 50.0f + 2.0f * (0.6f * 10.0f - 10.0f), 1e-4f);
    // At W = X = 10 the P part is -8. Kp 3 would make it -12 and bW_p 1 would make it 0, so the
    // difference has to be absorbed elsewhere for Y to stay at 42.
    r.Set(k, k == DSET_KP ? 3.0f : 1.0f);
    r.Hold();
    r.Cycle();
    EXPECT_NEAR(+r.out.y, before, 1e-4f) << k;
    // The control error is 0, so nothing may creep in later cycles either.
    r.Cycles(10);
    EXPECT_NEAR(+r.out.y, before, 1e-4f) << k;
  }
}

TEST(DurovLawDetails, PiHasNoDerivativePart) {
  DurovRig r;
  r.SetDurovSet(2.0f, 20.0f, 0.0f);
  // With full setpoint weight on D, a leftover derivative part would show in the setpoint step
  // below.
  r.Set(DSET_CWD, 1.0f);
  r.Init();
  r.Cycles(3);
  EXPECT_EQ(+r.a.structure, 6);
  EXPECT_EQ(+r.a.kD, 0.0f);
  const float before = r.out.y;
  r.SetW(5.0f);
  r.Cycle();
  EXPECT_NEAR(+r.out.y - before, 2.0f * 5.0f + 0.1f * 5.0f * 0.1f * 0.5f, 1e-4f) << "P and I only";
}

TEST(DurovLawDetails, DeadBandFreezesTheIntegralOnly) {
  DurovRig r = LawRig(10.0f, false);
  r.Set(DSET_XSH, 1.0f);
  r.Hold();
  // The new band must be taken over before the integral and Y are recorded for comparison.
  r.Cycle();
  const float integral = r.a.integral, before = r.out.y;
  r.in.x1 = 10.5f;
  r.Cycle();
  EXPECT_EQ(+r.a.integral, integral);
  // The error of -0.5 lies inside the band of 1: P gives -1 and the fresh D kick -4, together -5.
  EXPECT_NEAR(+r.out.y - before, -2.0f * 0.5f - 4.0f * 2.0f * 0.5f, 1e-4f) << "P and D act";
  r.Cycles(50);
  EXPECT_EQ(+r.a.integral, integral);
  r.in.x1 = 12.0f;  // outside the band the integral moves again
  r.Cycle();
  EXPECT_NE(+r.a.integral, integral);
}

TEST(DurovLawDetails, AntiWindupCoefficient) {
  // Tsat 10 gives 1 / 10. Tsat 0.05 is below 0.1, so Kp / Tn = 0.1 applies instead of 1 / 0.05 =
  // 20. The manual coefficient is the same for both.
  for (float tsat : {10.0f, 0.05f}) {
    DurovRig r;
    r.SetDurovSet(2.0f, 20.0f, 5.0f);
    r.Set(DSET_TSAT, tsat);
    r.Init();
    r.Cycle();
    EXPECT_FLOAT_EQ(+r.a.kAw, tsat < 0.1f ? 2.0f / 20.0f : 1.0f / tsat) << tsat;
    EXPECT_FLOAT_EQ(+r.a.kAwManual, 1.0f / (0.1f * 2.6f));
  }
  // With Tn 0 the fallback Kp / Tn has no divisor; the coefficient is 0 and already set after
  // Init.
  DurovRig r;
  r.SetDurovSet(2.0f, 0.0f, 5.0f);
  r.Set(DSET_TSAT, 0.05f);
  r.Init();
  EXPECT_EQ(+r.a.kAw, 0.0f) << "no I part";
}

struct WriteCase {
  float kp, tn, vd;
  float wantKp, wantTn, wantVd;
};

// Results are limited to their parameter's bounds, then rounded to 0.001.
TEST(DurovLawDetails, WrittenResultsAreLimitedAndRounded) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The rows cover plain rounding, values outside the bounds, and NaN, which must land on the
  // lower bound 0.001 rather than reach the parameter set.
  for (const WriteCase& c :
       {WriteCase{2.34567f, 17.0004f, 0.0f, 2.346f, 17.0f, 1.0f}, WriteCase{0.0f, 3e6f, 5.5f, 0.001f, 999999.0f, 5.5f},
        WriteCase{nan, 1e12f, 1e9f, 0.001f, 999999.0f, 999999.0f}}) {
    DurovRig r;
    r.Init();
    r.Cycle();
    r.a.resultKp = c.kp;
    r.a.resultTn = c.tn;
    r.a.resultTv = 1.0f;
    r.a.resultVd = c.vd;
    r.a.resultBwp = 2.0f;
    r.a.resultCwd = -1.0f;
    r.a.newParamsAvailable = 1;
    r.a.cSpeedParam = 2;  // a speed change writes the stored results again
    r.Cycle();
    // The tolerance grows with the value, since a float near 999999 cannot resolve 1e-6.
    EXPECT_NEAR(r.Get(DSET_KP), c.wantKp, 1e-6f * std::fmax(1.0f, c.wantKp));
    EXPECT_NEAR(r.Get(DSET_TN), c.wantTn, 1e-6f * std::fmax(1.0f, c.wantTn));
    EXPECT_NEAR(r.Get(DSET_VD), c.wantVd, 1e-6f * std::fmax(1.0f, c.wantVd));
    EXPECT_EQ(r.Get(DSET_BWP), 1.0f);
    EXPECT_EQ(r.Get(DSET_CWD), 0.0f);
    EXPECT_EQ(+r.a.kp, r.Get(DSET_KP));
    EXPECT_EQ(+r.st.tuneResultReady, 1);
  }
}

}  // namespace
