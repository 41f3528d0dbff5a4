/*
 * Checks the output side of the controller: PI and PID response, contact timing, manual operation,
 * override limits, failure behaviour and the change from manual to automatic. Settled or a test's
 * own set-up takes a CoreRig through Init; the test then runs cycles, often after changing inputs,
 * and compares Y, the two continuous outputs or the contacts with values worked out beforehand.
 * One cycle stands for 0.1 s and the gain is 100 / Xp1, and many of the expected numbers follow
 * from these two.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CoreRig.h"

namespace {

// A rig at rest with W = 50 and X = 50, past its start-up cycles.
CoreRig Settled(std::uint8_t type, float xp1, float tn, float tv) {
  CoreRig r;
  r.SetType(type);
  r.SetSet(xp1, tn, tv);
  r.ret.wRetained = 50.0f;
  r.in.x1 = 50.0f;
  r.Init();
  r.Cycles(5);
  return r;
}

TEST(ControllerOutputTest, PiReference) {
  CoreRig r;
  r.SetSet(100.0f, 10.0f, 0.0f);
  r.ret.wRetained = 51.0f;
  r.in.x1 = 50.0f;
  r.Init();
  r.Cycle();
  EXPECT_EQ(+r.out.y, 0.0f);
  for (int k = 1; k <= 50; ++k) {
    r.Cycle();
    // Xp1 = 100 gives gain 1, so the deviation of 1 yields 1 at once, and the integral adds 0.1 s
    // / 10 s = 0.01 a cycle. After 50 cycles Y is 1.5.
    ASSERT_NEAR(r.out.y, 1.0f + 0.01f * k, 1e-4f) << k;
  }
}

TEST(ControllerOutputTest, PidSeriesReference) {
  CoreRig r = Settled(CORE_CONTINUOUS, 100.0f, 10.0f, 2.0f);
  ASSERT_EQ(+r.out.y, 0.0f);
  const double alpha = 2.0 / (2.0 + 4.0 * 0.1);
  r.in.x1 = 49.0f;
  double sum = 0.0;
  for (int n = 0; n < 40; ++n) {
    r.Cycle();
    // The derivative part starts at 4 * 0.8333 and fades by the factor alpha each cycle; the
    // integral takes in v after the check, one cycle late. So Y is 4.3333 at n = 0 and 3.7778 +
    // 0.0433 = 3.8211 at n = 1.
    const double v = 1.0 + 4.0 * std::pow(alpha, n + 1);
    ASSERT_NEAR(r.out.y, v + 0.01 * sum, 1e-4) << n;
    sum += v;
  }
}

TEST(ControllerOutputTest, TwoPointDutyFollowsOutput) {
  CoreRig r = Settled(CORE_TWO_POINT, 10.0f, 0.0f, 0.0f);
  r.in.x1 = 48.0f;  // deviation 2 % -> Y 20 %
  r.Cycles(10);
  EXPECT_FLOAT_EQ(r.out.y, 20.0f);
  int on = 0;
  const int total = 7812;  // about 100 contact periods
  for (int i = 0; i < total; ++i) {
    r.Cycle();
    on += r.out.y1;
    ASSERT_EQ(+r.out.y2, 0);
  }
  // A period is about 78 cycles with 16 of them on. One period cut off at the end shifts the share
  // by at most about 16 / 7812 = 0.2 %, within the tolerance.
  EXPECT_NEAR(100.0 * on / total, 20.0, 0.5);
}

TEST(ControllerOutputTest, TwoPointPeriodAtHalfOutputIsTp1) {
  // From a reset balance at Y 50 % the contact period is Tp1 (5 s, 50 cycles).
  CoreRig r;
  r.SetType(CORE_TWO_POINT);
  r.SetSet(10.0f, 0.0f, 0.0f);
  r.ret.wRetained = 50.0f;
  r.in.x1 = 45.0f;
  r.Init();
  r.Cycles(20);
  ASSERT_FLOAT_EQ(r.out.y, 50.0f);
  int lastRise = -1, period = 0;
  std::uint8_t prev = r.out.y1;
  for (int i = 0; i < 400; ++i) {
    r.Cycle();
    if (r.out.y1 && !prev) {
      // The first rising edge just sets lastRise, since -1 means there is no earlier edge to
      // measure from. Later edges overwrite period, so the last full one within the 400 cycles is
      // checked.
      if (lastRise >= 0) period = i - lastRise;
      lastRise = i;
    }
    prev = r.out.y1;
  }
  EXPECT_EQ(period, 50);
}

TEST(ControllerOutputTest, ManualKeyRateSpeedsUp) {
  CoreRig r = Settled(CORE_CONTINUOUS, 100.0f, 10.0f, 0.0f);
  r.in.manualCmd = 1;
  r.Cycles(2);
  r.in.keyInc = 1;
  float last = r.st.manualValue;
  for (int i = 1; i <= 70; ++i) {
    r.Cycle();
    const float step = r.st.manualValue - last;
    last = r.st.manualValue;
    // The steps equal about 1, 2.5 and 10 % per second. Cycles 30, 31, 60 and 61 are left
    // unchecked because the rate changes around them.
    if (i <= 29) {
      ASSERT_NEAR(step, 0.1001f, 1e-4f) << i;
    } else if (i >= 32 && i <= 59) {
      ASSERT_NEAR(step, 0.25025f, 1e-4f) << i;
    } else if (i >= 62) {
      ASSERT_NEAR(step, 1.001f, 1e-3f) << i;
    }
  }
  // The shown output follows at the key rate, rounded to 0.1.
  EXPECT_LT(+r.st.manualOutput, +r.st.manualValue);
  EXPECT_FLOAT_EQ(r.st.manualOutput * 10.0f, std::round(r.st.manualOutput * 10.0f));
}

TEST(ControllerOutputTest, ManualOutputRounding) {
  const struct {
    float preset, shown;
  } cases[] = {{0.04f, 0.0f}, {-0.04f, 0.0f}, {0.16f, 0.2f}, {-0.16f, -0.2f}, {12.34f, 12.3f}, {12.35f, 12.4f}};
  for (const auto& c : cases) {
    CoreRig r = Settled(CORE_SPLIT_RANGE, 100.0f, 10.0f, 0.0f);
    // With a lower limit of 0 the negative presets could not show how values below zero are
    // rounded.
    r.par.yMin = -100.0f;
    r.in.manualCmd = 1;
    r.Cycles(2);
    r.in.outputMemory = c.preset;
    r.in.presetCmd = 1;
    r.Cycle();
    EXPECT_NEAR(r.st.manualOutput, c.shown, 1e-5f) << c.preset;
    EXPECT_NEAR(r.out.y, c.shown, 1e-5f) << c.preset;
  }
}

TEST(ControllerOutputTest, OverrideLimitsAutomaticOutput) {
  const struct {
    std::uint8_t covc;
    float ovcPlus, ovcMinus, deviationSign, expected;
  } cases[] = {
      {1, 40.0f, 0.0f, 1.0f, 40.0f},    // OVC+ caps the output
      {1, -10.0f, 0.0f, 1.0f, 1.0f},    // never below Ymin + 1
      {1, 40.0f, 0.0f, -1.0f, 0.0f},    // low limit untouched
      {2, 0.0f, 30.0f, -1.0f, 30.0f},   // OVC- lifts the low limit
      {2, 0.0f, 150.0f, -1.0f, 99.0f},  // never above Ymax - 1
      {3, 60.0f, 20.0f, 1.0f, 60.0f},  {3, 60.0f, 20.0f, -1.0f, 20.0f}, {0, 40.0f, 30.0f, 1.0f, 100.0f},
  };
  for (const auto& c : cases) {
    CoreRig r = Settled(CORE_CONTINUOUS, 10.0f, 0.0f, 0.0f);
    r.cfg.overrideWord = static_cast<std::uint16_t>(c.covc << 4);
    r.Init();
    r.in.ovcPlus = c.ovcPlus;
    r.in.ovcMinus = c.ovcMinus;
    // A sign of 1 puts X at 20, 30 below W; at gain 10 that asks for 300 %, and a sign of -1 for
    // -300 %. The output is driven against a limit either way, so the limit in force decides the
    // result.
    r.in.x1 = 50.0f - 30.0f * c.deviationSign;
    r.Cycles(20);
    EXPECT_FLOAT_EQ(r.out.y, c.expected) << int(c.covc) << " " << c.ovcPlus << " " << c.ovcMinus;
  }
}

TEST(ControllerOutputTest, SteppingFailOpensForTravelTimeAndTenPercent) {
  CoreRig r;
  r.SetType(CORE_STEPPING);
  r.SetAction(0, 0, 2);
  r.par.tm = 30.0f;
  r.ret.wRetained = 50.0f;
  r.in.x1 = 50.0f;
  r.Init();
  r.Cycles(10);
  r.in.dinXFail = 1;
  int up = 0, down = 0;
  for (int i = 0; i < 600; ++i) {
    r.Cycle();
    up += r.out.y1;
    down += r.out.y2;
  }
  // 30 s of travel are 300 cycles, and 10 % more makes 330. The other 270 cycles show that no
  // further opening follows.
  EXPECT_EQ(up, 330);
  EXPECT_EQ(down, 0);
  EXPECT_EQ(+r.out.y, 0.0f);
}

TEST(ControllerOutputTest, SteppingAutomaticDrivesTowardSetpoint) {
  CoreRig r;
  r.SetType(CORE_STEPPING_YP);
  r.SetSet(20.0f, 30.0f, 0.0f);
  r.ret.wRetained = 60.0f;
  r.in.x1 = 40.0f;
  r.in.yp = 37.0f;
  r.Init();
  int up = 0, down = 0;
  for (int i = 0; i < 200; ++i) {
    r.Cycle();
    up += r.out.y1;
    down += r.out.y2;
    ASSERT_FALSE(r.out.y1 && r.out.y2);
  }
  EXPECT_GT(up, 0);
  EXPECT_EQ(down, 0);
  EXPECT_EQ(+r.out.y, 37.0f);  // the position feedback is shown as Y
}

TEST(ControllerOutputTest, SignallerContacts) {
  const struct {
    const char* name;
    float lw, x;
    std::uint8_t fail, y1, y2;
  } cases[] = {
      {"contact 2 off while LW is off", -32000.0f, 80.0f, 0, 0, 0},
      {"contact 2 off while LW is off, other side", -32000.0f, 20.0f, 0, 1, 0},
      {"contact 2 on with LW set", 0.0f, 20.0f, 0, 1, 1},
      {"contact 2 off above", 0.0f, 80.0f, 0, 0, 0},
      {"fail Ymax forces both on", -32000.0f, 80.0f, 2, 1, 1},
  };
  for (const auto& c : cases) {
    CoreRig r;
    r.SetType(CORE_SIGNAL2);
    r.SetAction(0, 0, 2);
    r.par.lw = c.lw;
    r.ret.wRetained = 50.0f;
    r.in.x1 = c.x;
    r.in.dinXFail = c.fail ? 1 : 0;
    r.Init();
    r.Cycles(5);
    EXPECT_EQ(+r.out.y1, c.y1) << c.name;
    EXPECT_EQ(+r.out.y2, c.y2) << c.name;
  }
}

TEST(ControllerOutputTest, SplitRangeSplitsHeatingAndCooling) {
  CoreRig r;
  r.SetType(CORE_SPLIT_RANGE);
  r.SetSet(100.0f, 0.0f, 0.0f);
  r.par.yMin = -100.0f;
  r.ret.wRetained = 50.0f;
  r.in.x1 = 80.0f;
  r.Init();
  r.Cycles(5);
  // Without an integral Y is 50 - 80 = -30. yOut2 carries the size of a negative Y as a positive
  // number and yOut1 a positive Y, so the other one is 0.
  EXPECT_FLOAT_EQ(r.out.y, -30.0f);
  EXPECT_FLOAT_EQ(r.out.yOut1, 0.0f);
  EXPECT_FLOAT_EQ(r.out.yOut2, 30.0f);
  r.in.x1 = 30.0f;
  r.Cycles(5);
  EXPECT_FLOAT_EQ(r.out.yOut1, 20.0f);
  EXPECT_FLOAT_EQ(r.out.yOut2, 0.0f);
}

TEST(ControllerOutputTest, ManualToAutomaticKeepsOutput) {
  CoreRig r = Settled(CORE_CONTINUOUS, 20.0f, 30.0f, 0.0f);
  r.in.manualCmd = 1;
  r.Cycle();
  r.in.outputMemory = 37.5f;
  r.in.presetCmd = 1;
  r.Cycles(3);
  ASSERT_FLOAT_EQ(r.out.y, 37.5f);
  r.in.x1 = 45.0f;
  r.Cycle();
  // With X at 45 the proportional part alone is 5 * 5 = 25 %, which must not jump onto the output.
  // The integral then adds about 25 * 0.1 / 30 = 0.08 a cycle, so Y stays well under the 40
  // checked below.
  r.in.manualCmd = 0;
  r.Cycle();
  EXPECT_FLOAT_EQ(r.out.y, 37.5f);  // held in the switch cycle
  r.Cycle();
  EXPECT_GT(+r.out.y, 37.5f);  // then the integral moves on from there
  EXPECT_LT(+r.out.y, 40.0f);
}

}  // namespace
