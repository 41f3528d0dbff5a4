// The model frame: actuator, dead time, disturbance, range and the guard
// against a diverging model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "interfaces/KvxPlugin.h"
#include "plantplugin/PlantModel.h"

namespace {

using namespace kvx;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A model of one type with its defaults, zero drives, continuous actuator.
struct Rig {
  explicit Rig(int type = 2, double dt = 0.1) {
    m = std::make_unique<PlantModelState>();
    std::memset(m.get(), 0, sizeof(PlantModelState));
    m->up = &in.up;
    m->down = &in.down;
    m->input1 = &in.input1;
    m->input2 = &in.input2;
    m->direction = 1;
    m->travelTime = 60.0;
    m->rangeEnd = 1200.0;
    m->params.type = type;
    m->params.cycleTime = dt;
    WriteTypeDefaults(&m->params, type, dt);
  }
  Rig& Init() {
    InitPlantModel(m.get());
    return *this;
  }
  int Step(int n = 1) {
    int r = 0;
    for (int i = 0; i < n; ++i) r = StepPlantModel(m.get());
    return r;
  }
  KvxInput in{};
  std::unique_ptr<PlantModelState> m;
};

TEST(PlantFrame, SteppingActuatorMovesByTravelTimeAndStopsAtItsEnds) {
  Rig r(1);
  r.Init();
  r.m->stepping = 1;
  r.in.up = 1;
  r.Step(10);
  EXPECT_NEAR(r.m->position, 10.0 / 60.0 * 10.0, 1e-9);
  r.Step(700);
  EXPECT_EQ(r.m->position, 100.0);
  r.in.down = 1;  // both: unchanged
  r.Step(5);
  EXPECT_EQ(r.m->position, 100.0);
  r.in.up = 0;
  r.Step(700);
  EXPECT_EQ(r.m->position, 0.0);
}

// A travel time of 0 (or not a number) puts the actuator at the end it is
// driven to and leaves it where it is while idle or driven both ways.
TEST(PlantFrame, NoTravelTimeJumpsToTheDrivenEndAndKeepsItIdle) {
  for (double travel : {0.0, -5.0, kNaN}) {
    Rig r(1);
    r.Init();
    r.m->stepping = 1;
    r.m->travelTime = travel;
    r.in.up = 1;
    r.Step();
    EXPECT_EQ(r.m->position, 100.0) << travel;
    r.in.up = 0;
    r.Step(3);
    EXPECT_EQ(r.m->position, 100.0) << travel;
    r.in.up = r.in.down = 1;
    r.Step();
    EXPECT_EQ(r.m->position, 100.0) << travel;
    r.in.up = 0;
    r.Step();
    EXPECT_EQ(r.m->position, 0.0) << travel;
  }
}

TEST(PlantFrame, ContinuousDrivesAddFullScaleForUpAndDown) {
  Rig r(1);
  r.Init();
  r.in = {1, 0, 20.0, 30.0};
  r.Step();
  EXPECT_EQ(r.m->drive1, 120.0);
  EXPECT_EQ(r.m->drive2, -30.0);
  EXPECT_EQ(r.m->position, 0.0);
}

// Direct action starts at rangeStart; reverse mirrors from rangeEnd.
TEST(PlantFrame, RangeScalesTypeOne) {
  struct Case {
    double start, end, y;
    int direction;
    double want;
  } cases[] = {{0, 1200, 50, 1, 600},  {0, 1200, 50, 0, 600},  {0, 1200, 25, 1, 300},  {0, 1200, 25, 0, 900},
               {100, 200, 50, 1, 150}, {100, 200, 50, 0, 150}, {100, 200, 25, 1, 125}, {100, 200, 25, 0, 175}};
  for (const Case& c : cases) {
    Rig r(1);
    // Gain y / 100 on drive 1, held at 100: after settling the block gives y.
    r.m->params.type1[0].gain = c.y / 100.0;
    r.m->params.type1[1].gain = 0.0;
    r.Init();
    r.m->rangeStart = c.start;
    r.m->rangeEnd = c.end;
    r.m->direction = c.direction;
    r.in.up = 1;
    r.Step(100000);
    EXPECT_NEAR(r.m->processValue, c.want, 1e-4) << c.start << " " << c.y << " " << c.direction;
  }
}

TEST(PlantFrame, DeadTimeSamplesAndSlots) {
  EXPECT_EQ(DeadTimeSamples(5.0, 0.1), 50);
  EXPECT_EQ(DeadTimeSamples(5.0, static_cast<double>(0.1f)), 50);
  EXPECT_EQ(DeadTimeSamples(1000.0, static_cast<double>(0.1f)), 10000);
  EXPECT_EQ(DeadTimeSamples(0.05, 0.1), 0);
  EXPECT_EQ(DeadTimeSamples(1e300, 1e-300), 2147483647);
  double in = 0.0;
  DeadTimeLine line{};
  line.dt = 0.1;
  line.deadTime = 1000.0;
  line.input = &in;
  DeadTimeInit(&line);
  EXPECT_EQ(line.samplesPerSlot, 51);
  EXPECT_EQ(line.writeIndex, 196);
  in = 1.0;
  int first = 0;
  for (int i = 1; i <= 20000 && first == 0; ++i) {
    DeadTimeStep(&line);
    if (line.output > 0.5) first = i;
  }
  EXPECT_EQ(first, 9996 + 51);  // the whole first slot is 1 once its 51 samples are in
}

TEST(PlantFrame, DeadTimeOfFiveSecondsDelaysFiftyCyclesAtBothCycleTimes) {
  for (double dt : {0.1, static_cast<double>(0.1f)}) {
    Rig r(2, dt);
    r.m->params.deadTime1 = 5.0;
    r.Init();
    r.in.input1 = 10.0;
    int arrived = 0;
    for (int i = 1; i <= 100 && arrived == 0; ++i) {
      r.Step();
      if (r.m->x1 != 0.0) arrived = i;
    }
    EXPECT_EQ(arrived, 51) << dt;  // 50 cycles after the first step
  }
  Rig none(2);
  none.m->params.deadTime1 = 0.05;
  none.Init();
  none.in.input1 = 10.0;
  none.Step();
  EXPECT_EQ(none.m->x1, 10.0);
}

TEST(PlantFrame, SquareDisturbanceAlternatesStartingHigh) {
  Rig r(2);
  r.Init();
  r.m->disturb = {1, 5.0, 10.0, DISTURB_TO_OUTPUT, DISTURB_SQUARE};
  int high = 0, low = 0;
  for (int i = 0; i < 100; ++i) {
    r.Step();
    if (i == 0) {
      EXPECT_EQ(r.m->processValue, 5.0);
    }
    (r.m->processValue > 0 ? high : low)++;
  }
  EXPECT_NEAR(high, 50, 1);
  EXPECT_NEAR(low, 50, 1);
  r.m->disturb.enabled = 0;
  r.Step();
  EXPECT_EQ(r.m->processValue, 0.0);
}

// The triangle comes from the phase: +A a quarter period after the start,
// and after 6000 s still within +-A (a summed triangle drifts).
TEST(PlantFrame, TriangleStaysWithinItsAmplitude) {
  Rig r(2);
  r.Init();
  r.m->disturb = {1, 3.0, 30.05, DISTURB_TO_OUTPUT, DISTURB_TRIANGLE};
  DisturbGenerator& g = r.m->disturbGen;
  r.m->disturb.period = 40.0;
  r.Step(100);  // a quarter of 400 steps
  EXPECT_NEAR(g.value, 3.0, 1e-9);
  r.Init();
  r.m->disturb.period = 30.05;
  double lo = 0, hi = 0;
  for (int i = 0; i < 60000; ++i) {
    r.Step();
    lo = std::min(lo, g.value);
    hi = std::max(hi, g.value);
  }
  EXPECT_GE(lo, -3.0 - 1e-9);
  EXPECT_LE(hi, 3.0 + 1e-9);
  EXPECT_LT(lo, -2.9);
  EXPECT_GT(hi, 2.9);
}

TEST(PlantFrame, RandomStepsUseTheFifteenBitGenerator) {
  DisturbRandomReset();
  EXPECT_EQ(DisturbRandom(), 41);
  EXPECT_EQ(DisturbRandom(), 18467);
  EXPECT_EQ(DisturbRandom(), 6334);
  DisturbRandomReset();
  Rig r(2);
  r.Init();
  r.m->disturb = {1, 5.0, 0.05, DISTURB_TO_OUTPUT, DISTURB_RANDOM};
  r.Step();
  EXPECT_NEAR(r.m->processValue, -4.98749, 1e-5);
  r.Step();
  EXPECT_NEAR(r.m->processValue, 0.63568, 1e-5);
}

TEST(PlantFrame, ChangedCycleTimeResetsBeforeTheStep) {
  Rig r(2);
  r.Init();
  r.m->params.deadTime1 = 0.0;
  r.m->disturb = {1, 5.0, 10.0, DISTURB_TO_OUTPUT, DISTURB_SINE};
  r.in.input1 = 50.0;
  r.Step(100);
  ASSERT_NE(r.m->blocks.lagState[0][0], 0.0);
  r.m->params.cycleTime = 0.2;
  r.Step();
  EXPECT_EQ(r.m->initParams.cycleTime, 0.2);
  EXPECT_NEAR(r.m->disturbGen.phase, 2.0 * M_PI / 50.0, 1e-12);
  // One step from zero states at dt 0.2.
  EXPECT_NEAR(r.m->blocks.lagState[0][0], 0.2 / 15.0 * 50.0, 1e-12);
}

TEST(PlantFrame, BadCycleTimeStepsNothing) {
  for (double dt : {0.0, -1.0, kNaN, kInf}) {
    Rig r(2);
    r.Init();
    r.m->params.cycleTime = dt;
    r.in.input1 = 10.0;
    EXPECT_EQ(r.Step(), 0) << dt;
    EXPECT_EQ(r.m->blocks.lagState[0][0], 0.0);
  }
}

// A model that leaves the finite range holds its last output and steps no
// more until it is set up again.
TEST(PlantFrame, DivergingModelHoldsItsLastOutput) {
  Rig r(2);
  r.m->params.lag[0].t[0] = 0.01;  // dt / T = 10: the Euler lag explodes
  r.Init();
  r.in.input1 = 10.0;
  int steps = 0;
  while (r.Step() == 1 && steps < 10000) ++steps;
  ASSERT_LT(steps, 10000);
  const double held = r.m->processValue;
  EXPECT_TRUE(std::isfinite(held));
  EXPECT_LE(std::fabs(held), MODEL_OUTPUT_LIMIT + 2000);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.m->processValue, held);
  r.m->params.lag[0].t[0] = 15.0;
  r.Init();
  EXPECT_EQ(r.Step(), 1);
}

}  // namespace
