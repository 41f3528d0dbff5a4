// DUROV's process identification on the controller core: the moments of
// analytic plants, the tuning table rows, the drift measurement and the
// error codes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "DurovRig.h"

namespace {

// A rig at rest at W = X = 40 with Y0 20 in front of a plant of gain 2 (or
// the gain given); the plant steps with the last Y, feeds X 1, then the
// core runs.
struct TestLoop {
  DurovRig r;
  ProcessModel plant;
  double lastY;
  int cycles = 0;
  std::function<void(TestLoop&)> beforeCycle;  // after X 1 is fed, before the core

  TestLoop(double k, double t1, double t2, double dead, float y0 = 20.0f) : plant(k, t1, t2, dead, y0), lastY(y0) {
    r.par.y0 = y0;
    r.ret.wRetained = static_cast<float>(k * y0);
    r.in.x1 = static_cast<float>(k * y0);
    r.Init();
  }
  // The derivative filter starts from 0: the loop recovers from its kick
  // first.
  void Settle() {
    for (int i = 0; i < 6000; ++i) Cycle();
  }
  void Cycle() {
    r.in.x1 = static_cast<float>(plant.Step(lastY));
    if (beforeCycle) beforeCycle(*this);
    r.Cycle();
    lastY = r.out.y;
    ++cycles;
  }
  // Runs until the test has started and ended (or the time is up).
  void RunTest(int limit = 40000) {
    Settle();
    r.in.tuneCmd = 1;
    Cycle();
    for (int i = 0; i < limit && r.a.idRunning; ++i) Cycle();
  }
};

struct MomentCase {
  const char* name;
  double t1, t2, dead;
  double k, tm, var, z;
  double tolK, tolTm, tolVar, tolZ;
};

class DurovMoments : public ::testing::TestWithParam<MomentCase> {};

TEST_P(DurovMoments, ModelOfAnAnalyticPlant) {
  const MomentCase& c = GetParam();
  TestLoop l(2.0, c.t1, c.t2, c.dead);
  l.RunTest();
  const DurovAdaptState& a = l.r.a;
  ASSERT_EQ(+a.idRunning, 0);
  ASSERT_EQ(+a.idCode, 0) << "finished without error";
  ASSERT_EQ(+a.idError, 0);
  EXPECT_NEAR(+a.gainK, c.k, c.tolK * c.k);
  EXPECT_NEAR(+a.meanTime, c.tm, c.tolTm * c.tm);
  EXPECT_NEAR(+a.variance, c.var, c.tolVar * c.var);
  EXPECT_NEAR(+a.z, c.z, c.tolZ * c.z);
  EXPECT_EQ(+a.modelValid, 1);
  EXPECT_EQ(+l.r.out.tuneError, 0);
  EXPECT_EQ(+l.r.out.tuneRunning, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Plants, DurovMoments,
    ::testing::Values(MomentCase{"Pt2DeadTime", 20, 2, 5, 2, 27, 404, std::sqrt(404.0) / 27, 0.01, 0.015, 0.04, 0.01},
                      MomentCase{"Pt1DeadTime", 20, 0, 5, 2, 25, 400, 0.8, 0.002, 0.002, 0.002, 0.002},
                      MomentCase{"Pt1", 20, 0, 0, 2, 20, 400, 0.95, 0.002, 0.002, 0.002, 1e-6}),
    [](const auto& info) { return std::string(info.param.name); });

struct RowCase {
  bool pid;
  int speed;
  float kp, tn, tv, vd, bwp;
};

// The table at z 0.5, K 2, Tm 30, reached by recomputing the stored model
// after a speed change.
TEST(DurovTable, RowsAtAKnownModel) {
  for (const RowCase& c : {RowCase{false, 1, 0.36254f, 17.790f, 0.0f, 1.0f, 0.8f},
                           RowCase{true, 2, 0.52194f, 16.946f, 3.7773f, 4.0f, 0.0f}}) {
    DurovRig r;
    r.SetDurovSet(1.0f, 40.0f, c.pid ? 10.0f : 0.0f);
    r.a.cSpeedParam = static_cast<std::int16_t>(c.speed == 1 ? 2 : 1);
    r.Init();
    r.Cycle();
    r.a.modelValid = 1;
    r.a.newParamsAvailable = 1;
    r.a.z = 0.5f;
    r.a.gainK = 2.0f;
    r.a.meanTime = 30.0f;
    r.a.cSpeedParam = static_cast<std::int16_t>(c.speed);
    r.Cycle();
    EXPECT_NEAR(+r.a.resultKp, c.kp, 2e-5f) << c.speed;
    EXPECT_NEAR(+r.a.resultTn, c.tn, 2e-3f) << c.speed;
    EXPECT_NEAR(+r.a.resultTv, c.tv, 2e-4f) << c.speed;
    EXPECT_NEAR(r.Get(DSET_KP), c.kp, 6e-4f) << "written rounded";
    EXPECT_EQ(r.Get(DSET_VD), c.vd);
    EXPECT_EQ(r.Get(DSET_BWP), c.bwp);
    EXPECT_EQ(+r.st.tuneResultReady, 1);
  }
}

// Manual start with the process value ramping 0.001/s over a rest window of
// 20000 cycles: the least squares give the slope.
TEST(DurovDrift, RampOverALongWindow) {
  DurovRig r;
  r.par.lw = 1000.0f;
  r.par.xsd2 = 1000.0f;
  r.Init();
  r.in.manualCmd = 1;
  r.Cycles(3);
  ASSERT_EQ(+r.out.manualActive, 1);
  r.in.tuneCmd = 1;
  for (int i = 0; i < 25000 && r.a.idState != ID_PULSE; ++i) {
    r.in.x1 = static_cast<float>(0.0001 * i);
    r.Cycle();
  }
  ASSERT_EQ(+r.a.idState, ID_PULSE) << +r.a.idCode;
  EXPECT_EQ(+r.a.n, 20000);
  EXPECT_NEAR(+r.a.drift, 0.001, 1e-8);
}

struct ErrorCase {
  const char* name;
  int code;
  std::function<void(TestLoop&)> setUp;
  std::function<void(TestLoop&)> duringTest;
  double k = 2.0;
  bool manual = false;
  float y0 = 20.0f;
};

class DurovErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(DurovErrors, EndsWithItsCodeAndRestoresTheOutput) {
  const ErrorCase& c = GetParam();
  TestLoop l(c.k, 20, 2, 5, c.y0);
  if (c.setUp) c.setUp(l);
  if (c.manual) l.r.in.manualCmd = 1;
  l.Settle();
  const float setBefore[3] = {l.r.Get(DSET_KP), l.r.Get(DSET_TN), l.r.Get(DSET_TV)};
  l.r.in.tuneCmd = 1;
  l.beforeCycle = c.duringTest;
  bool ended = false;
  for (int i = 0; i < 20000 && !ended; ++i) {
    l.Cycle();
    if (l.r.a.idCode > 0) {
      ended = true;
      EXPECT_FLOAT_EQ(+l.r.out.y, +l.r.a.yBefore) << "the output is back where it was";
    }
  }
  ASSERT_TRUE(ended);
  EXPECT_EQ(+l.r.a.idCode, c.code);
  EXPECT_EQ(+l.r.a.idRunning, 0);
  EXPECT_EQ(+l.r.out.tuneRunning, 0);
  EXPECT_EQ(+l.r.out.tuneError, c.code == 11 ? 0 : 1) << "o err";
  EXPECT_EQ(+l.r.a.statusCode, c.code);
  EXPECT_EQ(l.r.Get(DSET_KP), setBefore[0]) << "set unchanged";
  EXPECT_EQ(+l.r.st.tuneResultReady, 0);
  if (c.code != 7 || c.duringTest == nullptr) {
    EXPECT_EQ(l.r.Get(DSET_TN), setBefore[1]);
  }
  EXPECT_EQ(l.r.Get(DSET_TV), setBefore[2]);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, DurovErrors,
    ::testing::Values(
        ErrorCase{"ProportionalDerivative", 7, [](TestLoop& l) { l.r.SetDurovSet(1.0f, 0.0f, 10.0f); }, nullptr},
        ErrorCase{"StepZero", 2, [](TestLoop& l) { l.r.par.dYopt = 0.0f; }, nullptr},
        ErrorCase{"StepAboveYmax", 2, nullptr, nullptr, 1.0, false, 90.0f},
        ErrorCase{"Noise", 1, nullptr, [](TestLoop& l) { l.r.in.x1 += (l.cycles % 2 == 0) ? 3.0f : -3.0f; }},
        ErrorCase{"AgainstTheStep", 12, nullptr, nullptr, -2.0, true},
        ErrorCase{"Withdrawn", 11, nullptr,
                  [](TestLoop& l) {
                    if (l.r.a.idState == ID_PULSE) l.r.in.tuneCmd = 0;
                  }},
        ErrorCase{"StructureChangedDuringTheTest", 7, nullptr,
                  [](TestLoop& l) {
                    if (l.r.a.idState == ID_PULSE && l.r.Get(DSET_TN) != 0.0f) {
                      l.r.Set(DSET_TN, 0.0f);
                      l.r.Hold();
                    }
                  }},
        ErrorCase{"StoredSpeedOutsideTheTable", 7, [](TestLoop& l) { l.r.a.cSpeedParam = 9; }, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A recompute outside a test with a structure that has no table row
// computes nothing.
TEST(DurovTable, RecomputeWithoutARowWritesNothing) {
  DurovRig r;
  r.SetDurovSet(1.0f, 0.0f, 10.0f);  // PD
  r.Init();
  r.Cycle();
  r.a.modelValid = 1;
  r.a.newParamsAvailable = 1;
  r.a.z = 0.5f;
  r.a.gainK = 2.0f;
  r.a.meanTime = 30.0f;
  r.a.resultKp = 7.0f;
  r.a.cSpeedParam = 2;
  r.Cycle();
  EXPECT_EQ(+r.a.idCode, 0);
  EXPECT_EQ(+r.a.resultKp, 7.0f) << "no refresh";
}

}  // namespace

namespace {

// A model whose moments give no finite gain (a pulse of no length) is
// implausible, not a gain of infinity.
TEST(DurovModel, NonFiniteModelIsError10) {
  DurovAdaptState a{};
  a.sampleTime = 0.1f;
  a.dYopt = 20.0f;
  a.pType = 1;
  a.idStructure = 7;
  a.cSpeed = 1;
  a.idRunning = 1;
  a.idState = ID_MODEL;
  a.m0 = 100.0f;
  a.m1 = 2000.0f;
  a.m2 = 60000.0f;
  a.t1 = 0.0f;
  a.tailTau = 10.0f;
  a.tailEnd = 50.0f;
  a.tailAmp = 0.0f;
  DurovIdentifyStep(&a);
  EXPECT_EQ(+a.idCode, 10);
  EXPECT_EQ(+a.idError, 1);
  EXPECT_EQ(+a.gainK, 0.0f);
}

// A parameter written while a test runs is taken once the test is over.
TEST(DurovModel, ParameterWrittenDuringATestIsTakenAfterIt) {
  TestLoop l(2.0, 20, 2, 5);
  l.Settle();
  l.r.in.tuneCmd = 1;
  for (int i = 0; i < 100; ++i) l.Cycle();
  ASSERT_EQ(+l.r.a.idState, ID_REST);
  l.r.Set(DSET_KP, 2.0f);
  l.r.Hold();
  l.Cycle();
  EXPECT_EQ(+l.r.a.kp, 2.0f);
  EXPECT_EQ(+l.r.a.kP, 1.0f) << "the coefficients wait for the end of the test";
  l.r.in.tuneCmd = 0;  // withdrawn: the test ends without writing
  for (int i = 0; i < 3; ++i) l.Cycle();
  EXPECT_EQ(+l.r.a.idCode, 11);
  EXPECT_EQ(+l.r.a.kP, 2.0f);
}

}  // namespace
