/*
 * Runs the controller core one cycle at a time and watches how the effective setpoint wEff follows
 * its target, along with status bits and retained values. The tests fill parameters, configuration
 * and retained data first, then call Init, then change inputs and call Cycle. That order matters
 * because Init loads the internal setpoint and the selection commands from the retained record. A
 * cycle is 0.1 s and gradients are per minute, so 60 moves the setpoint by 0.1 per cycle.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CoreRig.h"

namespace {

TEST(ControllerSetpointTest, GradientUpRisesATenthPerCycleUntilTarget) {
  CoreRig r;
  r.par.grwPlus = 60.0f;
  r.ret.wRetained = 20.0f;
  r.in.x1 = 20.0f;
  r.Init();
  r.Cycles(3);
  ASSERT_FLOAT_EQ(r.out.wEff, 20.0f);
  r.in.wInternal = 21.0f;
  float last = r.out.wEff;
  int cycles = 0;
  // One cycle has to run before rampAtTarget is read, since until then it describes the old target
  // of 20; the limit of 100 stops a ramp that does not arrive.
  do {
    r.Cycle();
    ++cycles;
    EXPECT_NEAR(r.out.wEff - last, 0.1f, 1e-4f);
    EXPECT_EQ((r.out.setpointStatus & 8) != 0, +r.out.rampAtTarget == 0);
    last = r.out.wEff;
  } while (!r.out.rampAtTarget && cycles < 100);
  EXPECT_EQ(cycles, 10);
  // Unary plus passes EXPECT_EQ a copy, because the macro takes references and a packed record's
  // field may be misaligned.
  EXPECT_EQ(+r.out.wEff, 21.0f);
  r.Cycles(5);
  EXPECT_EQ(+r.out.wEff, 21.0f);
}

TEST(ControllerSetpointTest, TinyGradientStillMovesThroughCarries) {
  CoreRig r;
  r.par.w100 = 200000.0f;
  r.par.grwPlus = 0.001f;
  r.ret.wRetained = 100000.0f;
  r.in.x1 = 100000.0f;
  r.Init();
  r.Cycle();
  ASSERT_EQ(+r.out.wEff, 100000.0f);
  r.in.wInternal = 100001.0f;
  // One cycle's step (1.7e-6) is far below the float resolution at 1e5
  // (0.0078); the carries add up until the setpoint moves.
  r.Cycles(60000);
  // 60000 cycles are 100 minutes, so the ideal rise is 0.1; the bounds ask just for some movement
  // without overshoot.
  EXPECT_GT(+r.out.wEff, 100000.0f);
  EXPECT_LE(+r.out.wEff, 100001.0f);
}

TEST(ControllerSetpointTest, NoGradientReachesAnyTargetInOneCycle) {
  CoreRig r;
  r.par.w0 = -29999.0f;
  r.par.w100 = 999999.0f;
  r.ret.wRetained = -29999.0f;
  r.in.x1 = 0.0f;
  r.Init();
  r.Cycle();
  r.in.wInternal = 999999.0f;
  r.Cycle();
  EXPECT_EQ(+r.out.wEff, 999999.0f);
  r.in.wInternal = -29999.0f;
  r.Cycle();
  EXPECT_EQ(+r.out.wEff, -29999.0f);
}

TEST(ControllerSetpointTest, StopFreezesAndGradientOffJumps) {
  CoreRig r;
  r.par.grwPlus = 60.0f;
  r.ret.wRetained = 10.0f;
  r.in.x1 = 10.0f;
  r.Init();
  r.Cycles(2);
  r.in.wInternal = 50.0f;
  r.Cycles(5);
  const float frozen = r.out.wEff;
  r.in.wStop = 1;
  r.Cycles(5);
  EXPECT_EQ(+r.out.wEff, frozen);
  EXPECT_EQ(+r.out.setpointStatus & 4, 4);
  r.in.wStop = 0;
  // grwPlus is still 60 here, so the jump from about 10.5 to 50 comes from switching rampOn off.
  r.in.rampOn = 0;
  r.Cycle();
  EXPECT_EQ(+r.out.wEff, 50.0f);
}

TEST(ControllerSetpointTest, SuppressionDropsAfterMoreThan1600ms) {
  CoreRig r;
  r.ret.wRetained = 30.0f;
  r.Init();
  r.Cycles(30);
  ASSERT_EQ(+r.out.xwSuppress, 0);
  r.in.wInternal = 31.0f;
  int cycles = 0;
  do {
    r.Cycle();
    ++cycles;
  } while (r.out.xwSuppress && cycles < 100);
  // 16 cycles accumulate 1600 ms (not above); the 17th drops it.
  EXPECT_GE(cycles, 16);
  EXPECT_LE(cycles, 17);
}

TEST(ControllerSetpointTest, ProcessValueTrackingOnSwitchToInternal) {
  CoreRig r;
  r.SetType(CORE_CONTINUOUS, 0, 1);
  r.cfg.trackWord = 2 << 12;
  r.in.x1 = 42.0f;
  r.in.wExt = 70.0f;
  r.ret.wiRetained = 0;
  r.Init();
  r.Cycles(2);
  ASSERT_EQ(+r.out.internalActive, 0);
  ASSERT_FLOAT_EQ(r.out.wEff, 70.0f);
  r.in.dinTrack = 1;
  // Both inputs change before the same cycle, which sees the switch to internal with tracking on:
  // wInternal takes 42 from x1, neither the external 70 nor the retained 100.
  r.in.wiCmd = 1;
  r.Cycle();
  EXPECT_EQ(+r.out.internalActive, 1);
  EXPECT_FLOAT_EQ(r.in.wInternal, 42.0f);
  EXPECT_FLOAT_EQ(r.ret.wRetained, 42.0f);
  EXPECT_EQ(+r.st.retainWChanged, 1);
  EXPECT_EQ(+r.st.retainWiChanged, 1);
  EXPECT_EQ(+r.ret.wiRetained, 1);
}

TEST(ControllerSetpointTest, SnapBandCatchesFallingRamp) {
  CoreRig r;
  r.par.grwMinus = 60.0f;
  r.par.a = 1.0f;
  r.ret.wRetained = 60.0f;
  r.in.x1 = 60.0f;
  r.Init();
  r.Cycles(2);
  r.in.wInternal = 50.0f;
  r.in.x1 = 50.5f;  // the process value is already below target + a
  int cycles = 0;
  while (r.out.wEff != 50.0f && cycles < 200) {
    r.Cycle();
    ++cycles;
  }
  // 60 -> 52 in 0.1 steps takes 80 cycles; the snap ends the ramp at 52.
  EXPECT_LE(cycles, 82);
  EXPECT_GE(cycles, 78);
  EXPECT_EQ(+r.st.snapLatched, 1);
}

TEST(ControllerSetpointTest, RetainedSelectionsAndHandOver) {
  CoreRig r;
  r.SetType(CORE_CONTINUOUS, 0, 1);
  r.ret.w2Retained = 1;
  r.ret.wiRetained = 1;
  r.ret.wRetained = 40.0f;
  r.Init();
  EXPECT_EQ(+r.in.w2Cmd, 1);
  EXPECT_EQ(+r.in.wiCmd, 1);
  EXPECT_EQ(+r.in.wInternal, 40.0f);
  r.Cycle();
  EXPECT_EQ(+r.out.w2Active, 1);
  EXPECT_FLOAT_EQ(r.out.wEff, 100.0f);
  // A wired input changes the retained byte without flagging it for storing.
  r.in.dinW2 = 1;
  r.in.w2Cmd = 0;
  r.Cycle();
  EXPECT_EQ(+r.ret.w2Retained, 0);
  EXPECT_EQ(+r.st.retainW2Changed, 0);
  r.in.dinW2 = 0;
  r.Cycle();
  EXPECT_EQ(+r.out.w2Active, 0);
  // Hand-over 2 stores the internal setpoint; any other value is dropped.
  r.in.wInternal = 45.0f;
  r.in.wHandOver = 2;
  r.Cycle();
  EXPECT_EQ(+r.ret.wRetained, 45.0f);
  EXPECT_EQ(+r.st.retainWChanged, 1);
  // Cleared by hand, so that a store wrongly made for value 1 would show below.
  r.st.retainWChanged = 0;
  r.in.wInternal = 47.0f;
  r.in.wHandOver = 1;
  r.Cycle();
  EXPECT_EQ(+r.in.wHandOver, 0);
  EXPECT_EQ(+r.ret.wRetained, 45.0f);
  EXPECT_EQ(+r.st.retainWChanged, 0);
  EXPECT_FLOAT_EQ(r.out.wEff, 47.0f);
}

TEST(ControllerSetpointTest, FailedProcessValueSwitchGoesStraightToTarget) {
  CoreRig r;
  // 6 per minute is 0.01 per cycle: a ramp from x1 at 10 up to 30 would take 2000 cycles, not the
  // single one run after the switch back.
  r.par.grwPlus = 6.0f;
  r.ret.wRetained = 30.0f;
  r.in.x1 = 10.0f;
  r.Init();
  r.Cycles(2);
  r.in.dinXFail = 1;
  r.in.w2Cmd = 1;
  r.Cycle();
  r.in.w2Cmd = 0;
  r.Cycle();
  // Back from W2 with a failed process value: Weff takes the target.
  EXPECT_FLOAT_EQ(r.out.wEff, 30.0f);
}

}  // namespace
