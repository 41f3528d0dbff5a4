// DUROV's pulse logic for stepping actuators (core types 7 and 8) on the
// controller core.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "DurovRig.h"

namespace {

DurovRig SteppingRig(std::uint8_t type, float tm = 60.0f, float tpuls = 0.3f, float tpause = 0.1f) {
  DurovRig r;
  r.SetType(type);
  r.par.tm = tm;
  r.par.tpuls = tpuls;
  r.par.yOptm = tpause;
  return r;
}

// The contacts of one cycle: +1 open, -1 close, 0 none.
int Contact(const DurovRig& r) {
  EXPECT_FALSE(+r.out.y1 && +r.out.y2) << "never both contacts";
  return r.out.y1 ? 1 : r.out.y2 ? -1 : 0;
}

// Runs of equal contact state: (state, length).
std::vector<std::pair<int, int>> Runs(const std::vector<int>& trace) {
  std::vector<std::pair<int, int>> runs;
  for (int v : trace) {
    if (runs.empty() || runs.back().first != v)
      runs.push_back({v, 1});
    else
      ++runs.back().second;
  }
  return runs;
}

// A manual step: code 313 as the core sees it, for one cycle.
void Step(DurovRig& r, float percent) {
  r.in.outputStep = percent;
  r.in.stepCmd = 1;
}

int UpCycles(DurovRig& r, int cycles) {
  int up = 0;
  for (int i = 0; i < cycles; ++i) {
    r.Cycle();
    up += Contact(r) == 1;
  }
  return up;
}

TEST(DurovStepping, ManualStepsDriveTheirTravelTimeOnce) {
  DurovRig r = SteppingRig(CORE_STEPPING);
  r.Init();
  r.in.manualCmd = 1;
  r.Cycles(5);
  Step(r, 10.0f);
  EXPECT_EQ(UpCycles(r, 200), 60) << "10 % of 60 s at 0.1 s";
  EXPECT_EQ(+r.in.stepCmd, 0) << "taken once";
  Step(r, 10.0f);
  EXPECT_EQ(UpCycles(r, 200), 60) << "a second write drives again";
  Step(r, 150.0f);
  EXPECT_EQ(UpCycles(r, 1000), 660) << "at most 110 % of the travel";
}

TEST(DurovStepping, ZeroPulseTimeIsOneCycle) {
  DurovRig r = SteppingRig(CORE_STEPPING, 10.0f, 0.0f);
  r.Init();
  r.in.manualCmd = 1;
  r.Cycles(3);
  EXPECT_EQ(+r.a.step7.minOnCycles, 1);
  Step(r, 1.0f);  // 1 % of 10 s: one cycle
  EXPECT_EQ(UpCycles(r, 20), 1);
}

TEST(DurovStepping, OpenThenCloseKeepsPulseAndPause) {
  for (std::uint8_t type : {CORE_STEPPING, CORE_STEPPING_YP}) {
    DurovRig r = SteppingRig(type, 60.0f, 1.0f, 0.5f);
    r.Init();
    r.in.manualCmd = 1;
    r.Cycles(3);
    std::vector<int> trace;
    r.in.dinInc = 1;
    r.Cycle();
    trace.push_back(Contact(r));
    r.in.dinInc = 0;
    r.in.dinDec = 1;
    for (int i = 0; i < 30; ++i) {
      r.Cycle();
      trace.push_back(Contact(r));
    }
    const auto runs = Runs(trace);
    ASSERT_GE(runs.size(), 3u) << int(type);
    EXPECT_EQ(runs[0], (std::pair<int, int>{1, 10})) << "the minimum pulse";
    EXPECT_EQ(runs[1], (std::pair<int, int>{0, 5})) << "the pause";
    EXPECT_EQ(runs[2].first, -1) << "then closing";
  }
}

// Lowering Tpuls while a pulse runs ends it at the new minimum.
TEST(DurovStepping, LoweredPulseTimeEndsTheRunningPulse) {
  DurovRig r = SteppingRig(CORE_STEPPING, 60.0f, 2.0f, 0.1f);
  r.Init();
  r.in.manualCmd = 1;
  r.Cycles(3);
  r.in.dinInc = 1;
  r.Cycle();
  r.in.dinInc = 0;
  for (int i = 0; i < 9; ++i) {
    r.Cycle();
    ASSERT_EQ(Contact(r), 1);
  }
  r.par.tpuls = 0.3f;
  r.Hold();
  int on = 0;
  for (int i = 0; i < 40; ++i) {
    r.Cycle();
    on += Contact(r) == 1;
  }
  EXPECT_LE(on, 1);
}

// Automatic type 7 driven far open and far closed: the estimate stops at
// the end positions; pulses and pauses keep their minimum lengths.
TEST(DurovStepping, EstimateStopsAtTheEndsAndPulsesKeepTheirMinimum) {
  DurovRig r = SteppingRig(CORE_STEPPING, 10.0f, 0.5f, 1.0f);
  r.SetDurovSet(1.0f, 20.0f, 0.0f);
  r.ret.wRetained = 100.0f;
  r.in.x1 = 0.0f;
  r.Init();
  std::vector<int> trace;
  float low = 1.0f, high = 0.0f;
  for (int i = 0; i < 3000; ++i) {
    if (i == 1500) {
      r.SetW(0.0f);
      r.in.x1 = 100.0f;
    }
    r.Cycle();
    trace.push_back(Contact(r));
    low = std::min(low, r.a.step7.position);
    high = std::max(high, r.a.step7.position);
  }
  EXPECT_EQ(high, 1.0f);
  EXPECT_EQ(low, 0.0f);
  const auto runs = Runs(trace);
  for (std::size_t k = 1; k + 1 < runs.size(); ++k) {
    if (runs[k].first != 0) {
      EXPECT_GE(runs[k].second, +r.a.step7.minOnCycles) << k;
    } else {
      EXPECT_GE(runs[k].second, +r.a.step7.minOffCycles) << k;
    }
  }
}

// Type 8 drives the measured position to the target and stops within the
// release band.
TEST(DurovStepping, FeedbackTypeDrivesUntilTheErrorIsInsideTheBand) {
  DurovRig r = SteppingRig(CORE_STEPPING_YP, 30.0f, 0.3f, 0.1f);
  r.SetDurovSet(1.0f, 0.0f, 0.0f);  // P only: the target is Kp e
  r.ret.wRetained = 40.0f;
  r.in.x1 = 0.0f;
  Actuator act(30.0);
  r.Init();
  std::vector<int> trace;
  for (int i = 0; i < 1000; ++i) {
    r.in.yp = static_cast<float>(act.position);
    r.Cycle();
    trace.push_back(Contact(r));
    act.Step(r.out.y1, r.out.y2);
  }
  EXPECT_NEAR(+r.a.y, 40.0f, 1e-4f);
  EXPECT_EQ(trace.back(), 0) << "the pulses stop";
  EXPECT_LT(std::fabs(40.0 - act.position) * 0.01, +r.a.step8.onThr + 0.5 * 0.1 / 30.0);
  EXPECT_LT(std::fabs(+r.a.step8.error), +r.a.step8.band);
}

}  // namespace
