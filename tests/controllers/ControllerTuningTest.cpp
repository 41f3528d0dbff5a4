/*
 * Checks the tuning at three depths: the rules that turn a delay and a slope into controller
 * values, the choice of parameter sets, and whole tuning runs against a simulated plant. In the
 * runs the controller drives the plant, and the plant's output returns as x1 for the next cycle. A
 * run starts with one normal cycle before tuneCmd is raised; successful results are then read from
 * the retained record and parameter set 0.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CoreRig.h"

namespace {

// Tn and Tv of a row choose the rule, a zero leaving out that part; PI has Xp = 2.6 * a * g =
// 2.73. Kind 0 writes both Xp, both Tp, Tn and Tv. Kind 1 writes the second Xp and Tp while Tn
// keeps its 30, and kind 2 makes Xp2 4.5, half of the 9 in Xp1.
TEST(ControllerTuningRulesTest, Rows) {
  // Tu 20 cycles and V 0.05 %/cycle at 0.1 s: a = 1, g = 1.05, f = 0.64, TuS = 2 s.
  const struct {
    const char* name;
    std::uint8_t kind;
    float tn, tv;
    std::uint8_t stepping;
    float xp1, xp2, tnOut, tvOut, tp1, tp2;
  } cases[] = {
      {"P", 0, 0.0f, 0.0f, 0, 1.05f, 1.05f, 0.0f, 0.0f, 0.5f, 0.5f},
      {"PD", 0, 0.0f, 5.0f, 0, 0.525f, 0.525f, 0.0f, 1.344f, 0.5f, 0.5f},
      {"PI", 0, 30.0f, 0.0f, 0, 2.73f, 2.73f, 8.064f, 0.0f, 0.5f, 0.5f},
      {"PID", 0, 30.0f, 5.0f, 0, 1.785f, 1.785f, 2.688f, 2.688f, 0.5f, 0.5f},
      // Stepping PI: g' = clamp(2 / 30 + 0.5, 1, 2) = 1.
      {"PI stepping", 0, 30.0f, 0.0f, 1, 0.8666666f, 0.8666666f, 7.68f, 0.0f, 0.5f, 0.5f},
      {"cooling PI", 1, 30.0f, 0.0f, 0, 9.0f, 2.73f, 30.0f, 0.0f, 9.0f, 0.5f},
      {"cooling derived", 2, 30.0f, 0.0f, 0, 9.0f, 4.5f, 30.0f, 0.0f, 9.0f, 9.0f},
  };
  for (const auto& c : cases) {
    CoreRig r;
    r.st.sampleTime = 0.1f;
    r.st.steppingTune = c.stepping;
    r.par.tm = 30.0f;
    // The 9s and 7s differ from the computed results, so a value left alone can be told from one
    // that was written.
    float set[CONTROLLER_SET_VALUES] = {9.0f, 9.0f, c.tn, c.tv, 9.0f, 9.0f, 7.0f, 7.0f, 7.0f, 7.0f};
    for (int i = 0; i < CONTROLLER_SET_VALUES; ++i) r.st.paramSet[i] = set[i];
    ControllerTuningRules(c.kind, 20.0f, 0.05f, &r.par, &r.st);
    EXPECT_NEAR(r.st.paramSet[SET_XP1], c.xp1, 1e-4f) << c.name;
    EXPECT_NEAR(r.st.paramSet[SET_XP2], c.xp2, 1e-4f) << c.name;
    EXPECT_NEAR(r.st.paramSet[SET_TN], c.tnOut, 1e-4f) << c.name;
    EXPECT_NEAR(r.st.paramSet[SET_TV], c.tvOut, 1e-4f) << c.name;
    EXPECT_NEAR(r.st.paramSet[SET_TP1], c.tp1, 1e-4f) << c.name;
    EXPECT_NEAR(r.st.paramSet[SET_TP2], c.tp2, 1e-4f) << c.name;
    EXPECT_EQ(+r.st.paramSet[6], 7.0f) << "further values are kept";
  }
}

TEST(ControllerTuningRulesTest, DelayBelowTwoCyclesCountsAsTwo) {
  CoreRig a, b;
  // Tn is equal in both rigs, so the delay argument is the difference: 0.5 is raised to 2 cycles,
  // and 2 * 0.1 s gives 0.2 s.
  for (CoreRig* r : {&a, &b}) r->st.paramSet[SET_TN] = 30.0f;
  ControllerTuningRules(0, 0.5f, 1.0f, &a.par, &a.st);
  ControllerTuningRules(0, 2.0f, 1.0f, &b.par, &b.st);
  EXPECT_EQ(+a.st.delaySeconds, +b.st.delaySeconds);
  EXPECT_NEAR(a.st.delaySeconds, 0.2f, 1e-6f);
}

TEST(ControllerTuningTest, FlatWindowIsNeverTheMaximumSlope) {
  CoreRig r;
  r.st.sampleTime = 0.1f;
  r.st.slopeStart = 1;
  const float start[2] = {1.0f, 50.0f};
  TuneSlopeWindow(start, &r.st);
  r.st.slopeStart = 0;
  // Points 0.5, 0.5, 0, -0.5, -0.5, 1 above the start: the fitted slope of
  // the window (with its start point) is exactly 0 when the last one rises
  // past 0.5.
  const float ys[] = {0.5f, 0.5f, 0.0f, -0.5f, -0.5f, 1.0f};
  for (float y : ys) {
    const float pair[2] = {1.0f + y, 50.0f};
    TuneSlopeWindow(pair, &r.st);
  }
  // With time centred on the seven points, the slope sum is -1 - 0.5 + 0 - 0.5 - 1 + 3 = 0. Such a
  // slope must not count as a new maximum, since a delay divided by it would not be finite.
  EXPECT_EQ(+r.st.maxSlope, 0.0f);
  EXPECT_EQ(+r.st.slopeRiseCount, 0);
  EXPECT_TRUE(std::isfinite(r.st.delayCycles));
  EXPECT_EQ(+r.st.slopeResult, 0);
  EXPECT_EQ(+r.st.regY0, 2.0f) << "the window restarts at the last point";
}

TEST(ControllerTuningTest, StoredSetIndexIsClampedToTheBlocksSets) {
  const struct {
    std::uint8_t count, stored, expected;
  } cases[] = {{6, 9, 5}, {6, 3, 3}, {1, 4, 0}, {0, 2, 0}, {6, 255, 5}};
  for (const auto& c : cases) {
    CoreRig r;
    r.cfg.paramSetCount = c.count;
    r.ret.paramSetRetained = c.stored;
    // The other sets keep the rig's 100, so 42 in the working set proves which one was loaded. An
    // index at or past the count becomes count - 1, and a count of 0 still gives set 0.
    r.par.paramSets[c.expected][SET_XP1] = 42.0f;
    r.Init();
    EXPECT_EQ(+r.out.paramSetActive, c.expected);
    EXPECT_EQ(+r.st.paramSet[SET_XP1], 42.0f);
  }
}

TEST(ControllerTuningTest, SetSourcesSelectTheWorkingSet) {
  CoreRig r;
  r.cfg.paramSetCount = 6;
  r.cfg.tuneWord = 2;  // operator's choice
  for (int s = 0; s < 6; ++s) r.par.paramSets[s][SET_XP1] = 10.0f + s;
  r.Init();
  r.Cycle();
  r.in.paramSetInput = 3;
  r.Cycle();
  EXPECT_EQ(+r.out.paramSetActive, 3);
  EXPECT_EQ(+r.ret.paramSetRetained, 3);
  EXPECT_EQ(+r.st.paramSetChanged, 1);
  EXPECT_EQ(+r.st.paramSet[SET_XP1], 13.0f);
  r.in.paramSetInput = 40;  // beyond the sets: the last one
  r.Cycle();
  EXPECT_EQ(+r.out.paramSetActive, 5);

  r.cfg.tuneWord = 3;  // the block's input
  r.in.paramSetIndex = 1;
  r.Cycle();
  EXPECT_EQ(+r.out.paramSetActive, 1);
  EXPECT_EQ(+r.st.paramSetChanged, 0);
  // A set chosen through paramSetIndex is worked with but not retained, so the operator's last
  // choice, 40 limited to 5, stays stored.
  EXPECT_EQ(+r.ret.paramSetRetained, 5);
}

// Self-tuning on a PT2 with K 1, T1 20 s, T2 10 s: the inflection tangent
// gives Tu = 3.863 s and a rise of 2.5 %/s for a 100 % step.
struct TuneRun {
  CoreRig r;
  Pt2Plant plant{1.0, 20.0, 10.0};
  int stepCycle = -1;
  int cycles = 0;

  // Tn 30 with Tv 0 makes the tuning use the PI rule. Init runs here, yet tests can still change
  // parameters and wInternal afterwards, because the core is handed the records again in each
  // cycle.
  explicit TuneRun(std::uint8_t coreType = CORE_CONTINUOUS) {
    r.SetType(coreType);
    r.SetSet(100.0f, 30.0f, 0.0f);
    r.par.yOptm = 0.0f;
    r.par.dYopt = 100.0f;
    r.ret.wRetained = 80.0f;
    r.in.x1 = 0.0f;
    r.Init();
  }
  // The controller runs first on the x1 of the previous cycle, then the plant moves for 0.1 s
  // under the new output. stepCycle keeps the first cycle with stepApplied set and stays -1 if
  // there was none.
  void Step() {
    r.Cycle();
    ++cycles;
    if (stepCycle < 0 && r.st.stepApplied) stepCycle = cycles;
    r.in.x1 = static_cast<float>(plant.Step(r.out.y));
  }
};

TEST(ControllerTuningTest, IdentifiesAnalyticPt2AndSettles) {
  TuneRun t;
  t.Step();
  // The loop runs at least to cycle 5, as tuneRunning is not yet up right after the request and
  // would end it at once.
  t.r.in.tuneCmd = 1;
  while (t.cycles < 20000 && (t.r.out.tuneRunning || t.cycles < 5)) t.Step();
  ASSERT_EQ(+t.r.out.tuneRunning, 0);
  EXPECT_EQ(+t.r.out.tuneError, 0);
  EXPECT_EQ(+t.r.ret.tuneResultHeat, 2);
  EXPECT_GE(t.stepCycle, 600) << "the step follows at least 60 s of rest";
  EXPECT_NEAR(t.r.ret.heatDelay, 3.863f, 0.2f);
  EXPECT_NEAR(t.r.ret.heatRise, 2.5f, 0.05f);
  EXPECT_EQ(+t.r.st.tuneResultReady, 1);
  EXPECT_EQ(+t.r.st.tuneResultRetain, 1);
  // With a delay of 38.63 cycles g is 1 + 1 / 38.63 = 1.026, so Xp = 2.6 * 3.863 s * 2.5 %/s *
  // 1.026 = 25.76.
  EXPECT_NEAR(t.r.par.paramSets[0][SET_XP1], 25.76f, 25.76f * 0.05f);
  EXPECT_NEAR(t.r.par.paramSets[0][SET_TN], 23.45f, 23.45f * 0.05f);
  EXPECT_EQ(+t.r.par.paramSets[0][SET_TV], 0.0f);

  // Back in automatic with the tuned values, X reaches 80 and stays.
  for (int i = 0; i < 3000; ++i) {
    t.Step();
    ASSERT_TRUE(std::isfinite(t.r.out.y));
  }
  EXPECT_EQ(+t.r.st.modeState, MODE_AUTOMATIC);
  EXPECT_NEAR(t.r.out.x, 80.0f, 0.5f);
}

TEST(ControllerTuningTest, TooSmallStepEndsWithCode7) {
  TuneRun t;
  t.r.par.dYopt = 4.0f;
  t.Step();
  t.r.in.tuneCmd = 1;
  while (t.cycles < 5000 && !t.r.out.tuneError) t.Step();
  EXPECT_EQ(+t.r.out.tuneError, 1);
  EXPECT_EQ(+t.r.ret.tuneResultHeat, 7);
  t.Step();  // the mode machine sees the error in its next cycle
  EXPECT_EQ(+t.r.st.modeState, MODE_TUNING_ERROR);
  // Withdrawing the request ends the tuning with the output back at its start.
  t.r.in.tuneCmd = 0;
  for (int i = 0; i < 5; ++i) t.Step();
  EXPECT_EQ(+t.r.out.tuneRunning, 0);
  EXPECT_EQ(+t.r.st.modeState, MODE_AUTOMATIC);
  EXPECT_EQ(+t.r.par.paramSets[0][SET_XP1], 100.0f) << "parameters unchanged";
}

TEST(ControllerTuningTest, SetpointTooCloseHoldsTheStep) {
  TuneRun t;
  t.r.in.wInternal = 5.0f;  // less than 10 % of the setpoint range above X
  t.Step();
  t.r.in.tuneCmd = 1;
  // 1200 cycles are 120 s, well past the 60 s of rest; the distance of 5 is under the required 10,
  // so tuning keeps waiting with its step withheld.
  for (int i = 0; i < 1200; ++i) t.Step();
  EXPECT_EQ(t.stepCycle, -1);
  EXPECT_EQ(+t.r.st.tuneTooClose, 1);
  EXPECT_EQ(+t.r.out.tuneRunning, 1);
}

}  // namespace

namespace {

TEST(ControllerTuningTwoSidedTest, ThreePointTunesHeatingThenCooling) {
  TuneRun t(CORE_THREE_POINT);
  t.r.par.yMin = -100.0f;
  t.Step();
  t.r.in.tuneCmd = 1;
  bool cooled = false;
  while (t.cycles < 20000 && (t.r.out.tuneRunning || t.cycles < 5)) {
    t.Step();
    ASSERT_TRUE(std::isfinite(t.r.out.y));
    if (t.r.st.tuneState == 5) cooled = true;
  }
  ASSERT_EQ(t.r.out.tuneRunning, 0);
  EXPECT_TRUE(cooled);
  EXPECT_EQ(t.r.out.tuneError, 0);
  EXPECT_EQ(t.r.ret.tuneResultHeat, 2);
  EXPECT_EQ(t.r.ret.tuneResultCool, 2);
  EXPECT_NEAR(t.r.ret.coolDelay, 3.863f, 0.2f);
  EXPECT_NEAR(t.r.ret.coolRise, 2.5f, 0.05f);
  EXPECT_NEAR(t.r.par.paramSets[0][SET_XP1], 25.76f, 25.76f * 0.05f);
  EXPECT_NEAR(t.r.par.paramSets[0][SET_XP2], 25.76f, 25.76f * 0.05f);
}

}  // namespace

namespace {

// A stepping controller with failed position feedback tunes as one without:
// it drives the actuator closed first, then opens it to the start value.
TEST(ControllerTuningSteppingTest, FailedFeedbackDrivesClosedFirst) {
  CoreRig r;
  r.SetType(CORE_STEPPING_YP);
  r.SetSet(100.0f, 30.0f, 0.0f);
  r.par.tm = 30.0f;
  r.par.yOptm = 20.0f;
  r.par.dYopt = 60.0f;
  r.ret.wRetained = 80.0f;
  Pt2Plant plant(1.0, 20.0, 10.0);
  double position = 30.0;
  plant.Settle(position);
  r.in.x1 = static_cast<float>(plant.x2);
  r.in.dinYpFail = 1;
  r.Init();
  r.Cycle();
  r.in.tuneCmd = 1;
  bool droveClosed = false;
  int cycles = 0;
  for (; cycles < 20000; ++cycles) {
    r.Cycle();
    ASSERT_FALSE(r.out.y1 && r.out.y2);
    // Full travel takes tm = 30 s, so a 0.1 s cycle moves the actuator by 0.333 %; from 30 % it
    // needs 90 cycles to close. The next line stands for the end stops.
    position += (r.out.y1 - r.out.y2) * 100.0 / 30.0 * 0.1;
    position = position < 0.0 ? 0.0 : position > 100.0 ? 100.0 : position;
    r.in.x1 = static_cast<float>(plant.Step(position));
    if (r.st.tuneState == 1 && position < 1.0) droveClosed = true;
    if (cycles > 10 && !r.out.tuneRunning) break;
  }
  ASSERT_LT(cycles, 20000);
  EXPECT_TRUE(droveClosed);
  EXPECT_EQ(r.out.tuneError, 0);
  EXPECT_EQ(r.ret.tuneResultHeat, 2);
  EXPECT_GT(+r.par.paramSets[0][SET_XP1], 0.1f);
  EXPECT_GE(+r.par.paramSets[0][SET_TN], 1.0f);
}

}  // namespace
