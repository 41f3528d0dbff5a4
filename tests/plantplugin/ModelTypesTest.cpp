// The nine model types: defaults against the process they describe, exact
// recursions against independent code, and the values of types 7 to 9.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "interfaces/KvxPlugin.h"
#include "interfaces/TwoLagSolver.h"
#include "plantplugin/PlantModel.h"

namespace {

using namespace kvx;

// Holds one plant model together with the inputs it reads. The constructor writes the type's
// defaults, a test may then change p(), and Init must follow before the first Step. The state
// points into this object's own in member, so a Model has to stay where it was built.
struct Model {
  Model(int type, double dt) {
    m = std::make_unique<PlantModelState>();
    // Must come before the pointers are set, as it clears the whole state, pointers included.
    std::memset(m.get(), 0, sizeof(PlantModelState));
    m->up = &in.up;
    m->down = &in.down;
    m->input1 = &in.input1;
    m->input2 = &in.input2;
    m->direction = 1;
    m->rangeEnd = 1200.0;
    p().type = type;
    p().cycleTime = dt;
    WriteTypeDefaults(&p(), type, dt);
  }
  PlantParams& p() { return m->params; }
  void Init() { InitPlantModel(m.get()); }
  double Step() {
    StepPlantModel(m.get());
    return m->processValue;
  }
  KvxInput in{};
  std::unique_ptr<PlantModelState> m;
};

TEST(SolveTwoLags, DefaultTimesGiveTheirRatioAndBalanceTime) {
  // Tu 12 over Tg 600 is the ratio 0.02. The solved lags are about 542 and 15, with product 8130
  // and sum 557.
  double t1 = 0, t2 = 0;
  ASSERT_TRUE(SolveTwoLags(12.0, 600.0, &t1, &t2));
  EXPECT_NEAR(Pt2TuTgRatio(t1, t2), 0.02, 1e-4);
  EXPECT_NEAR(Pt2BalanceTime(t1, t2), 600.0, 0.06);
  EXPECT_NEAR(t1 * t2, 8130.0, 100.0);
  EXPECT_NEAR(t1 + t2, 557.0, 1.0);
}

// Types 1 to 6 with their defaults all describe 12 / (8130 s^2 + 557 s + 1):
// a drive of 10 % follows 120 (1 - (542 e^(-t/542) - 15 e^(-t/15)) / 527).
TEST(OnePlant, DefaultsOfTypesOneToSixFollowTheSameProcess) {
  // The second value is 0.1 rounded to float. It differs by about 1.5e-9, so over 60000 steps the
  // time drifts by only some 0.0001 s and the same reference curve still fits.
  for (double dt : {0.1, static_cast<double>(0.1f)}) {
    for (int type = 1; type <= 6; ++type) {
      Model m(type, dt);
      m.Init();
      m.in.input1 = 10.0;
      double worst = 0.0;
      // 60000 steps are 6000 s, about eleven times the slow lag of 542 s, so the comparison covers
      // both the rise and the settled value.
      for (int j = 1; j <= 60000; ++j) {
        const double y = m.Step();
        const double t = 0.1 * j;
        const double want = 120.0 * (1.0 - (542.0 * std::exp(-t / 542.0) - 15.0 * std::exp(-t / 15.0)) / 527.0);
        worst = std::max(worst, std::fabs(y - want));
      }
      EXPECT_LT(worst, 0.05) << "type " << type << " dt " << dt;
    }
  }
}

// Type 4 is lfilter(K b, [1, a1..an]) on each drive.
TEST(Exact, DiscreteTransferFunctionIsTheDirectFilter) {
  // A fixed seed repeats the same filters and inputs on every run.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int n = 0; n <= MAX_ORDER; ++n) {
    Model m(4, 0.1);
    DiscreteFilterParams& f = m.p().df[0];
    f.order = n;
    f.gain = 1.7;
    // Poles inside 0.9: the product of n first-order sections.
    std::vector<double> a(1, 1.0);
    // Each pass multiplies the polynomial by (1 - pole z^-1): poles p and q turn [1] into [1, -p]
    // and then [1, -(p + q), p q]. Poles below 0.9 in size keep the filter stable.
    for (int k = 0; k < n; ++k) {
      const double pole = 0.9 * u(rng);
      std::vector<double> next(a.size() + 1, 0.0);
      for (std::size_t i = 0; i < a.size(); ++i) {
        next[i] += a[i];
        next[i + 1] -= pole * a[i];
      }
      a = next;
    }
    // The leading 1 of the denominator is implied, so f.a[0] holds a1, whereas f.b[0] holds b0.
    for (int j = 1; j <= n; ++j) f.a[j - 1] = a[j];
    std::vector<double> b(n + 1);
    for (int j = 0; j <= n; ++j) f.b[j] = b[j] = u(rng);
    m.p().df[1].gain = 0.0;
    m.Init();
    std::vector<double> x, y;
    for (int k = 0; k < 300; ++k) {
      x.push_back(50.0 * u(rng));
      m.in.input1 = x.back();
      const double got = m.Step();
      double want = 0.0;
      // Samples before the start count as zero, which is why both sums stop at k. The reference
      // feeds back its own y, not the model's output, so an error in the model cannot hide in it.
      for (int j = 0; j <= n && j <= k; ++j) want += 1.7 * b[j] * x[k - j];
      for (int j = 1; j <= n && j <= k; ++j) want -= a[j] * y[k - j];
      y.push_back(want);
      ASSERT_NEAR(got, want, 1e-9 * 1200) << "n " << n << " k " << k;
    }
  }
  Model m(4, 0.1);
  DiscreteFilterParams& f = m.p().df[0];
  f = {};
  f.order = 1;
  // This is y[k] = 0.9 y[k-1] + 0.1 x[k-1]. With b[0] at zero the input acts one step late: 0,
  // 0.1, 0.09 + 0.1 = 0.19, 0.171 + 0.1 = 0.271.
  f.a[0] = -0.9;
  f.b[1] = 0.1;
  f.gain = 1.0;
  m.p().df[1].gain = 0.0;
  m.Init();
  m.in.input1 = 1.0;
  for (double want : {0.0, 0.1, 0.19, 0.271}) EXPECT_NEAR(m.Step(), want, 1e-12);
}

// Types 5 and 6: the recursions of dlsim with the matrices the step means.
TEST(Exact, StateSpaceTypesAreTheirRecursions) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int type : {5, 6}) {
    const int n = 5;
    const double dt = 0.1;
    Model m(type, dt);
    StateSpaceParams& s = m.p().ss;
    s = {};
    s.n = n;
    s.m = 2;
    s.p = 1;
    double A[n][n], B[n][2], C[n], D[2];
    for (int r = 0; r < n; ++r) {
      // Rows are MAX_STATES apart in the parameters even when n is smaller. The entries are small,
      // at most 0.25 on the diagonal and 0.025 elsewhere, so type 5 needs no sub-steps and matches
      // the single Euler step below.
      for (int c = 0; c < n; ++c) A[r][c] = s.a[MAX_STATES * r + c] = (r == c ? -0.5 : 0.05) * u(rng) * 0.5;
      for (int c = 0; c < 2; ++c) B[r][c] = s.b[MAX_STATES * r + c] = u(rng);
      C[r] = s.c[r] = u(rng);
    }
    D[0] = s.d[0] = u(rng);
    D[1] = s.d[1] = u(rng);
    m.Init();
    double x[n] = {};
    for (int k = 0; k < 200; ++k) {
      const double u1 = 10.0 * u(rng), u2 = 10.0 * u(rng);
      m.in.input1 = u1;
      m.in.input2 = -u2;  // drive 2 is the negated input 2
      const double got = m.Step();
      double nx[n];
      for (int r = 0; r < n; ++r) {
        double d = B[r][0] * u1 + B[r][1] * u2;
        for (int c = 0; c < n; ++c) d += A[r][c] * x[c];
        // Type 6 takes the sum as the next state, while type 5 takes it as a derivative and adds
        // dt times it. Writing to nx lets every row use the old state.
        nx[r] = type == 6 ? d : x[r] + dt * d;
      }
      std::memcpy(x, nx, sizeof x);
      // The output uses the state after the step but the inputs of the same step, so an input
      // shows up at once through C B as well as through D.
      double want = D[0] * u1 + D[1] * u2;
      for (int c = 0; c < n; ++c) want += C[c] * x[c];
      ASSERT_NEAR(got, want, 1e-9 * 1200) << "type " << type << " k " << k;
    }
  }
}

TEST(Exact, LagStageAndIsolatedZone) {
  Model m(2, 0.1);
  LagChainParams& c = m.p().lag[0];
  c.order = 1;
  c.t[0] = 20.0;
  c.gain = 1.0;
  m.p().lag[1].gain = 0.0;
  m.Init();
  m.in.input1 = 10.0;
  double y = 0.0;
  for (int k = 0; k < 100; ++k) {
    // Forward Euler with dt / T = 0.005: the first step gives 0.05, the second 0.995 * 0.05 + 0.05
    // = 0.09975.
    y = (1.0 - 0.1 / 20.0) * y + 0.1 / 20.0 * 10.0;
    ASSERT_NEAR(m.Step(), y, 1e-12);
  }
  // Zone 1 alone (no couplings): forward Euler of its two two-lag paths.
  Model z(8, 0.1);
  z.p().zone = 1;
  // With these two set to zero the neighbours have no effect, so s[0] and s[1] stay zero in the
  // reference.
  z.p().t8[0].p[2] = z.p().t8[0].p[3] = 0.0;
  z.Init();
  z.in.input1 = 10.0;
  z.in.input2 = 5.0;
  double s[6] = {};
  const double* p = z.p().t8[0].p;
  for (int k = 0; k < 500; ++k) {
    // Drive 2 is -5 while cooling: its lag path is driven by -x2 p1.
    const double f2 = 10.0 * p[0] + s[0] + s[1], f3 = s[2], f4 = 5.0 * p[1], f5 = s[4];
    s[2] += 0.1 / p[6] * (f2 - s[2]);
    s[3] += 0.1 / p[7] * (f3 - s[3]);
    s[4] += 0.1 / p[8] * (f4 - s[4]);
    s[5] += 0.1 / p[9] * (f5 - s[5]);
    ASSERT_NEAR(z.Step(), s[3] - s[5], 1e-9);
  }
}

TEST(Values, TemperatureProcessSettles) {
  struct Case {
    // Without any drive the process settles at 62.5, not at zero. Drive 1 at 50 raises it to
    // 495.83 and input 2 at 50 lowers it to 44.13. The run lasts 400000 * 0.1 = 40000 s.
    double x1, x2, want;
  } cases[] = {{0, 0, 62.5}, {50, 0, 495.83}, {0, 50, 44.13}};
  for (const Case& c : cases) {
    Model m(7, 0.1);
    m.Init();
    m.in.input1 = c.x1;
    m.in.input2 = c.x2;
    double y = 0.0;
    for (int i = 0; i < 400000; ++i) y = m.Step();
    EXPECT_NEAR(y, c.want, 0.01) << c.x1 << " " << c.x2;
  }
}

TEST(Values, DrivenZoneReachesItsNeighboursInOrder) {
  Model m(8, 0.1);
  m.Init();
  m.in.input1 = 50.0;
  auto reach = [&](int zone) { return std::fabs(m.m->blocks.zoneOut[zone - 1]) > 0.01; };
  // Step number at which each zone first passes 0.01, with 0 for not yet. Index 0 is unused so
  // that zones keep their numbers.
  int first[9] = {};
  for (int i = 1; i <= 200000; ++i) {
    const double y = m.Step();
    // By default the model reports zone 4, which is also the zone being driven.
    EXPECT_EQ(y, m.m->blocks.zoneOut[3]);
    for (int z = 1; z <= 8; ++z)
      if (first[z] == 0 && reach(z)) first[z] = i;
    if (first[1] != 0 && first[8] != 0) break;
  }
  EXPECT_LT(first[4], first[3]);
  EXPECT_LT(first[4], first[5]);
  EXPECT_LT(first[3], first[2]);
  EXPECT_LT(first[5], first[6]);
  EXPECT_LT(first[2], first[1]);
}

TEST(Values, NonlinearProcessMeasuresItsDelay) {
  Model m(9, 0.1);
  m.Init();
  EXPECT_NEAR(m.m->blocks.t9Tu, 78.68, 0.01);
  EXPECT_EQ(m.m->blocks.t9Line.deadTime, 0.0);
  m.p().t9.p63 = 2.0;
  m.Init();
  // Init measures the delay again and fills up the rest with dead time: 2.0 * 60 = 120 s, less the
  // measured 78.68 s, leaves 41.32 s.
  EXPECT_NEAR(m.m->blocks.t9Line.deadTime, 41.32, 0.05);
  // The slowest legal corner: the measurement ends at its step bound.
  m.p().t9 = {1, 0.1, 1000.0, 0.1, 60.0, 20.0};
  m.Init();
  EXPECT_TRUE(std::isfinite(m.m->blocks.t9Tu));
  EXPECT_EQ(m.m->diverged, 0);
}

TEST(Values, PulseLowersTheProcessValueForItsDuration) {
  Model m(9, 0.1);
  m.Init();
  m.in.input1 = 10.0;
  // 2000 s at a constant drive, so that the later drop can be put down to the pulse.
  for (int i = 0; i < 20000; ++i) m.Step();
  const double before = m.Step();
  m.m->blocks.pulse = {40.0, 10.0, 1};
  m.m->blocks.pulseTrigger = 1;
  m.Step();
  // The trigger loads 10 s and the same step already uses up 0.1 s. Arming again adds to what is
  // left: 9.9 + 10 - 0.1 = 19.8.
  EXPECT_NEAR(m.m->blocks.pulseTimer, 9.9, 1e-9);
  m.m->blocks.pulseTrigger = 1;  // armed again while it runs: 10 s more
  m.Step();
  EXPECT_NEAR(m.m->blocks.pulseTimer, 19.8, 1e-9);
  double low = before;
  // 400 steps are 40 s, longer than the 19.8 s left, so the timer must have run out. The minimum
  // is kept because the value may recover after the pulse.
  for (int i = 0; i < 400; ++i) low = std::min(low, m.Step());
  EXPECT_LT(low, before - 1.0);
  EXPECT_EQ(m.m->blocks.pulseTimer, 0.0);
}

// Poles faster than 2 / dt: the sub-steps keep types 3 and 5 stable; slow
// poles keep one step, the plain rule.
TEST(Substeps, FastPolesIntegrateInSubsteps) {
  TransferFunctionParams tf{};
  tf.order = 1;
  tf.a[0] = 1.0;
  // a[k] belongs to s^k, so this is 557 s + 1 with a pole at -1/557, far slower than the step.
  tf.a[1] = 557.0;
  tf.b[0] = 1.0;
  tf.gain = 1.0;
  EXPECT_EQ(TransferFunctionSubsteps(tf, 0.1), 1);
  tf.a[1] = 0.011;  // pole -91 at dt 0.1: |1 - 9.1| > 1; 5 sub-steps: |1 - 1.82| < 1
  // Four sub-steps would not do: 9.09 / 4 = 2.27 and |1 - 2.27| is above 1.
  EXPECT_EQ(TransferFunctionSubsteps(tf, 0.1), 5);

  Model t3(3, 0.1);
  t3.p().tf[0] = tf;
  t3.p().tf[1].gain = 0.0;
  t3.Init();
  t3.in.input1 = 10.0;
  double y = 0.0;
  for (int i = 0; i < 1000; ++i) y = t3.Step();
  EXPECT_NEAR(y, 10.0, 1e-6);

  Model t5(5, 1.0);
  StateSpaceParams& s = t5.p().ss;
  s = {};
  s.n = 1;
  s.m = 2;
  s.p = 1;
  s.a[0] = -45.0;
  s.b[0] = 45.0;
  s.c[0] = 1.0;
  t5.Init();
  // A pole at -45 with dt 1 needs 45 / n below 2, so n is 23: 45 / 23 = 1.96. With 22 the factor
  // would be |1 - 2.05| and the state would grow.
  EXPECT_EQ(t5.m->blocks.ssSubsteps, 23);
  t5.in.input1 = 10.0;
  for (int i = 0; i < 100; ++i) y = t5.Step();
  EXPECT_NEAR(y, 10.0, 1e-6);
}

TEST(Substeps, SpectralRadius) {
  // The eigenvalues are +2i and -2i, so the radius must come out right for a complex pair as well.
  const double rot[4] = {0.0, -2.0, 2.0, 0.0};
  EXPECT_NEAR(SpectralRadius(rot, 2), 2.0, 1e-9);
  // A double eigenvalue of 0.5 with a single eigenvector, hence the wider tolerance.
  const double jordan[4] = {0.5, 1.0, 0.0, 0.5};
  EXPECT_NEAR(SpectralRadius(jordan, 2), 0.5, 1e-6);
  // Non-zero entries but only zero eigenvalues: the matrix squared is zero, and the result must be
  // exactly 0.
  const double nil[4] = {0.0, 1.0, 0.0, 0.0};
  EXPECT_EQ(SpectralRadius(nil, 2), 0.0);
}

}  // namespace
