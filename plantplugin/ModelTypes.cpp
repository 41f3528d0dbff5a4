/*
 * Computes the process models a plant channel can simulate, advancing one shared ModelBlocks by a
 * fixed time step. WriteTypeDefaults fills the parameter area of a type, SetUpModelBlocks turns
 * the chosen set into running blocks, and StepModelBlocks then moves them on and returns the
 * output. Set-up has to come first and with the same dt, because the sub-step counts and the
 * type-9 factors are derived from it. It clears the states of type 9 but leaves those of the other
 * types as they are.
 */
#include "plantplugin/ModelTypes.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "interfaces/TwoLagSolver.h"

namespace kvx {

namespace {

// Row stride of the state-space matrices. It stays 10 when fewer states are used: with n = 4,
// element (1, 0) is at index 10, not 4.
constexpr int SS = MAX_STATES;

// The process all default sets describe: 12 / (8130 s^2 + 557 s + 1) per
// drive, two lags of about 15 s and 542 s.
constexpr double kDefA1 = 557.0;
// Sum and product of the two lags: 15 + 542 = 557 and 15 * 542 = 8130. The type-2 defaults write
// the lags out, so they have to change together with these.
constexpr double kDefA2 = 8130.0;
constexpr double kDefGain = 12.0;

// ---- type 3: one Euler sub-step of the canonical form ------------------

double TfInner(const TransferFunctionParams& tf, const double* x, double u) {
  // Solves the denominator equation for the highest derivative. The division needs a nonzero
  // a[order], which SetUpModelBlocks checks before a set may run.
  double s = u;
  for (int j = 0; j < tf.order; ++j) s -= tf.a[j] * x[j];
  return s / tf.a[tf.order];
}

void TfSubstep(const TransferFunctionParams& tf, double* x, double u, double h) {
  const int n = tf.order;
  if (n == 0) return;
  // The derivative is taken before any state moves. The loop below runs downwards, so a lower
  // state integrates the already updated one above it. TransferFunctionSubsteps measures this very
  // update, so another order here would also change the sub-step counts.
  const double z = TfInner(tf, x, u);
  x[n - 1] += h * z;
  for (int j = n - 2; j >= 0; --j) x[j] += h * x[j + 1];
}

double TfOutput(const TransferFunctionParams& tf, const double* x, double u) {
  const int n = tf.order, m = tf.numOrder;
  double out = 0.0;
  for (int j = 0; j <= m && j <= n - 1; ++j) out += tf.b[j] * x[j];
  // With m = n the numerator reaches the highest derivative, which is not a stored state and is
  // solved for again. For order 0 this is the whole output: gain * b0 * u / a0.
  if (m == n) out += tf.b[n] * TfInner(tf, x, u);
  return tf.gain * out;
}

// ---- types 5 and 6 ------------------------------------------------------

void SsSubstep(const StateSpaceParams& ss, double* x, double u1, double u2, double h) {
  // The new states are gathered apart so that every row still reads the old x; writing in place
  // would mix two instants. A discrete set takes dx itself as the next state and ignores h.
  double next[SS];
  for (int r = 0; r < ss.n; ++r) {
    double dx = ss.b[SS * r] * u1 + ss.b[SS * r + 1] * u2;
    for (int c = 0; c < ss.n; ++c) dx += ss.a[SS * r + c] * x[c];
    next[r] = ss.discrete ? dx : x[r] + h * dx;
  }
  std::memcpy(x, next, sizeof(double) * ss.n);
}

double SsOutput(const StateSpaceParams& ss, const double* x, double u1, double u2) {
  double y = ss.d[0] * u1 + ss.d[1] * u2;
  for (int c = 0; c < ss.n; ++c) y += ss.c[c] * x[c];
  return y;
}

// The smallest m whose m sub-steps, as a whole, do not grow; else the one
// that grows least. stepMatrix fills the n x n matrix of one sub-step.
template <typename StepMatrix>
int ChooseSubsteps(int n, double dt, StepMatrix stepMatrix) {
  if (n <= 0) return 1;
  double m1[SS * SS];
  int best = 1;
  double bestGrowth = std::numeric_limits<double>::infinity();
  for (int m = 1; m <= MAX_SUBSTEPS; ++m) {
    stepMatrix(dt / m, m1);
    const double rho = SpectralRadius(m1, n);
    // The logarithm of rho^m, the growth over the whole step. For one state with a = -30 and dt =
    // 0.1, m = 1 gives |1 - 3| = 2, which grows; m = 2 gives |1 - 1.5| = 0.5, so 2 is returned.
    const double growth = rho > 0.0 ? m * std::log(rho) : -std::numeric_limits<double>::infinity();
    // The small margin lets a pure integrator pass, whose radius is 1 up to rounding.
    if (growth <= 1e-9) return m;
    if (growth < bestGrowth) {
      bestGrowth = growth;
      best = m;
    }
  }
  return best;
}

// ---- type 8 -------------------------------------------------------------

void ZoneStep(const Type8Zone& z, double* s, double x1, double x2, double left, double right, double dt) {
  const double* p = z.p;
  // Targets of six first-order lags, all formed from the old states before any is updated. s[0]
  // and s[1] follow the neighbours, s[2] and s[3] carry heating plus coupling, s[4] and s[5] the
  // cooling. x2 is negative while cooling, so -x2 makes that branch positive and the caller
  // subtracts it.
  const double f[6] = {left * p[3], right * p[2], x1 * p[0] + s[0] + s[1], s[2], -x2 * p[1], s[4]};
  const double t[6] = {p[4], p[5], p[6], p[7], p[8], p[9]};
  for (int i = 0; i < 6; ++i) s[i] += dt / t[i] * (f[i] - s[i]);
}

// ---- type 9 -------------------------------------------------------------

// One step of the type-9 blocks with input x1 and pulse input f0.
void Type9Step(const PlantParams& p, ModelBlocks* b, double x1, double f0) {
  double* s = b->t9s;
  const double y = b->t9y;
  double f[6];
  f[0] = f0;
  f[1] = s[0] - s[1];
  f[2] = 0.5 * y + b->t9G * x1 - 0.5 * s[3] - 0.1 * s[2];
  f[3] = s[2] - s[3];
  f[5] = s[4] - s[5];
  const double ly = 0.01 * y;
  // Uses the states from before this step and has to be stored before DeadTimeStep, because the
  // line's input pointer aims at this field.
  b->t9DeadIn = s[3] - (1.0 * y + 0.01 * y + b->t9K3 * ly * ly * ly);
  DeadTimeStep(&b->t9Line);
  f[4] = b->t9Line.output;
  // s[0] and s[4] have no term that pulls them back, so they integrate: a pulse on f0 leaves s[0]
  // shifted after it ends.
  for (int i = 0; i < 6; ++i) s[i] += b->t9k[i] * f[i];
  b->t9y = s[5] + s[1];
  b->t9Out1 = b->t9y + p.t9.base;
  b->t9Out2 = s[3] + p.t9.base;
}

// The model's own delay time: a copy without dead time, driven by 100 from
// rest, runs while its slope keeps rising; Tu is where the tangent at the
// steepest point meets 0. Bounded: a NaN slope or TYPE9_MAX_MEASURE_STEPS
// end the run, and Tu then comes from the steepest slope seen; without a
// rising slope there is no delay (0).
double MeasureType9Delay(const PlantParams& p, const ModelBlocks& set, double dt) {
  ModelBlocks copy = set;
  copy.t9Line.dt = dt;
  copy.t9Line.deadTime = 0.0;
  // The copied pointer does not aim at the copy's own field, so it is set anew; otherwise the
  // trial run would not feed its own line.
  copy.t9Line.input = &copy.t9DeadIn;
  DeadTimeInit(&copy.t9Line);
  Type9Step(p, &copy, 100.0, 0.0);
  double t = 0.0, previous = 0.0;
  double bestSlope = 0.0, bestT = 0.0, bestS5 = 0.0;
  for (int i = 0; i < TYPE9_MAX_MEASURE_STEPS; ++i) {
    t += dt;
    const double before = copy.t9s[5];
    Type9Step(p, &copy, 100.0, 0.0);
    const double slope = (copy.t9s[5] - before) / dt;
    // The negated comparison is also true for NaN, which slope < previous would let through. With
    // t = 50, s[5] = 2 and a steepest slope of 0.1, the delay is 50 - 2 / 0.1 = 30 s.
    if (!(slope >= previous)) {
      if (previous > 0.0) return t - copy.t9s[5] / previous;
      return 0.0;
    }
    if (slope > bestSlope) {
      bestSlope = slope;
      bestT = t;
      bestS5 = copy.t9s[5];
    }
    previous = slope;
  }
  return bestSlope > 0.0 ? bestT - bestS5 / bestSlope : 0.0;
}

bool SetUpType9(const PlantParams& p, double dt, ModelBlocks* b) {
  const Type9ModelParams& q = p.t9;
  const double c3 = 500.0 - q.base;
  const double c5 = c3 + q.p62;
  const double c4 = 0.01 * c3;
  // Chosen so that the cubic feedback in Type9Step equals c5 when y = c3, that is, when output 1
  // shows 500. With the defaults c3 = 480, c5 = 500 and c4 = 4.8, so the factor is 15.2 / 110.592,
  // about 0.137.
  b->t9K3 = (c5 - c3 - c4) / (c4 * c4 * c4);
  // Makes x1 = p61 the input that holds y = c3 at rest. With the defaults the gain is (300 - 240)
  // / 30 = 2, and f[2] becomes 240 + 2 * 30 - 250 - 50 = 0.
  b->t9G = (0.6 * c5 - 0.5 * c3) / q.p61;
  const double t4 = 8104.65 / q.p64 * b->t9G;
  const double t[6] = {10.0, 10.0, 0.1 * t4, 10.0, t4, 10.0};
  for (int i = 0; i < 6; ++i) b->t9k[i] = dt / t[i];
  // A gain of 0 makes t4 zero and the factor infinite; such a set is refused before any step is
  // taken.
  for (int i = 0; i < 6; ++i)
    if (!std::isfinite(b->t9k[i])) return false;
  // Needs the factors, the gain and the cubic term above, since the trial run works on a copy of
  // these blocks.
  b->t9Tu = MeasureType9Delay(p, *b, dt);
  // p63 is in minutes and names the total delay, so the model's own part comes off: with p63 = 1
  // and a measured 25 s, the line adds 35 s. A negative rest becomes 0.
  const double dead = 60.0 * q.p63 - b->t9Tu;
  b->t9Line.dt = dt;
  b->t9Line.deadTime = dead > 0.0 ? dead : 0.0;
  // The line now points into this same ModelBlocks, so the blocks must stay where they are, or the
  // pointer has to be set again.
  b->t9Line.input = &b->t9DeadIn;
  DeadTimeInit(&b->t9Line);
  std::memset(b->t9s, 0, sizeof b->t9s);
  b->t9y = 0.0;
  b->t9DeadIn = 0.0;
  b->t9Out1 = b->t9Out2 = q.base;
  b->pulseTimer = 0.0;
  return true;
}

double StepType9(const PlantParams& p, double dt, double x1, ModelBlocks* b) {
  if (b->pulse.pulseArmed && b->pulseTrigger) {
    // The trigger is used up once, and the duration is added to what is left: a new 10 s pulse
    // with 4 s still running gives 14 s.
    b->pulseTrigger = 0;
    b->pulseTimer += b->pulse.pulseDuration;
  }
  double f0 = 0.0;
  // Counts in whole steps: 0.25 s at dt = 0.1 gives three pulsed steps and leaves -0.05, which the
  // next call sets back to 0.
  if (b->pulseTimer > 0.0) {
    b->pulseTimer -= dt;
    f0 = -b->pulse.pulseHeight;
  } else {
    b->pulseTimer = 0.0;
  }
  Type9Step(p, b, x1, f0);
  return p.t9.outputSelect == 0 ? b->t9Out2 : b->t9Out1;
}

}  // namespace

bool SolveTwoLags(double tu, double tg, double* t1, double* t2) { return Pt2TimeConstants(tu, tg, t1, t2); }

double SpectralRadius(const double* m, int n) {
  // rho = lim ||M^k||^(1/k): square 48 times, normalising each time and
  // keeping the scale as a logarithm.
  double a[SS * SS], sq[SS * SS];
  std::memcpy(a, m, sizeof(double) * n * n);
  double logScale = 0.0;
  double k = 1.0;
  for (int j = 0; j <= 48; ++j) {
    double norm = 0.0;
    for (int i = 0; i < n * n; ++i) norm += a[i] * a[i];
    norm = std::sqrt(norm);
    // A power that vanishes means that all eigenvalues are 0. The check also keeps the division
    // below from dividing by 0.
    if (norm == 0.0) return 0.0;
    if (!std::isfinite(norm)) return std::numeric_limits<double>::infinity();
    for (int i = 0; i < n * n; ++i) a[i] /= norm;
    // After j squarings the matrix stands for the power k = 2^j, so its norm counts with weight 1
    // / k. For the 1 x 1 matrix [2] the first pass adds ln 2, later norms are 1 and add 0, and the
    // result is 2.
    logScale += std::log(norm) / k;
    if (j == 48) break;
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) {
        double s = 0.0;
        for (int i = 0; i < n; ++i) s += a[r * n + i] * a[i * n + c];
        sq[r * n + c] = s;
      }
    std::memcpy(a, sq, sizeof(double) * n * n);
    k *= 2.0;
  }
  return std::exp(logScale);
}

int TransferFunctionSubsteps(const TransferFunctionParams& tf, double dt) {
  const int n = tf.order;
  return ChooseSubsteps(n, dt, [&](double h, double* out) {
    for (int c = 0; c < n; ++c) {
      // The sub-step is linear, so with zero input its effect on unit vector c is column c of the
      // step matrix.
      double x[MAX_ORDER] = {};
      x[c] = 1.0;
      TfSubstep(tf, x, 0.0, h);
      for (int r = 0; r < n; ++r) out[r * n + c] = x[r];
    }
  });
}

int StateSpaceSubsteps(const StateSpaceParams& ss, double dt) {
  // A discrete matrix already describes one full step and cannot be divided.
  if (ss.discrete) return 1;
  const int n = ss.n;
  return ChooseSubsteps(n, dt, [&](double h, double* out) {
    // Builds I + h * A, moving from the fixed stride to the packed stride n that SpectralRadius
    // expects.
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) out[r * n + c] = (r == c ? 1.0 : 0.0) + h * ss.a[SS * r + c];
  });
}

double LagChainStep(const LagChainParams& chain, double* s, double x, double dt) {
  for (int i = 0; i < chain.order; ++i) {
    // Each lag is fed the updated state of the one before it. With two lags of 10 s, dt = 0.1 and
    // x = 100 from rest, the states become 1 and 0.01. Order 0 passes gain * x straight through.
    s[i] += dt / chain.t[i] * (x - s[i]);
    x = s[i];
  }
  return chain.gain * x;
}

void WriteTypeDefaults(PlantParams* p, int type, double cycleTime) {
  const double t = cycleTime;
  switch (type) {
    case 1:
      for (Type1Params& d : p->type1) d = {1.0, 12.0, 600.0};
      break;
    case 2:
      p->deadTime1 = p->deadTime2 = 0.0;
      for (LagChainParams& c : p->lag) {
        c = {};
        c.gain = kDefGain;
        c.order = 2;
        c.t[0] = 15.0;
        c.t[1] = 542.0;
      }
      break;
    case 3:
      p->deadTime1 = p->deadTime2 = 0.0;
      for (TransferFunctionParams& f : p->tf) {
        f = {};
        f.gain = kDefGain;
        f.order = 2;
        f.a[0] = 1.0;
        f.a[1] = kDefA1;
        f.a[2] = kDefA2;
        f.numOrder = 0;
        f.b[0] = 1.0;
      }
      break;
    case 4:
      p->deadTime1 = p->deadTime2 = 0.0;
      for (DiscreteFilterParams& f : p->df) {
        f = {};
        f.order = 2;
        f.gain = kDefGain;
        // Comes from putting (z - 1) / t for s in the default process and scaling the z^2 term to
        // 1. The coefficients 1 + a[0] + a[1] add up to t * t / kDefA2, which equals b[2], so the
        // steady gain stays 12.
        f.a[0] = kDefA1 * t / kDefA2 - 2.0;
        f.a[1] = (t * t - kDefA1 * t) / kDefA2 + 1.0;
        f.b[2] = t * t / kDefA2;
      }
      break;
    case 5:
    case 6: {
      p->deadTime1 = p->deadTime2 = 0.0;
      StateSpaceParams& s = p->ss;
      s = {};
      s.discrete = type == 6;
      s.n = 4;
      s.m = 2;
      s.p = 1;
      // Takes row and column counted from 1.
      auto at = [](double* mat, int r, int c) -> double& { return mat[SS * (r - 1) + (c - 1)]; };
      for (int k = 0; k < 2; ++k) {
        const int r = 1 + 2 * k;  // rows 1 and 3: one second-order lag per drive
        if (type == 5) {
          at(s.a, r, r) = -kDefA1 / kDefA2;
          // The odd state is the rate and the even one its integral. At rest the integral equals
          // the drive, so the output is 12 times the drive.
          at(s.a, r, r + 1) = -1.0 / kDefA2;
          at(s.b, r, k + 1) = 1.0 / kDefA2;
          at(s.c, 1, r + 1) = kDefGain;
        } else {
          at(s.a, r, r) = 2.0 - kDefA1 * t / kDefA2;
          at(s.a, r, r + 1) = -((t * t - kDefA1 * t) / kDefA2 + 1.0);
          at(s.b, r, k + 1) = 1.0;
          // At rest the discrete state settles at u * kDefA2 / (t * t); this factor undoes that
          // and leaves the gain of 12.
          at(s.c, 1, r + 1) = kDefGain * t * t / kDefA2;
        }
        at(s.a, r + 1, r) = 1.0;
      }
      break;
    }
    case 7:
      p->t7 = {0, {0.8, 0.15, 2.0, 0.1, 10.0, 20.0, 0.04, 0.0, 1.7, 15.4}};
      p->offset = 20.0;
      break;
    case 8:
      p->zone = 4;
      for (Type8Zone& z : p->t8) z = {{12.0, 12.0, 0.45, 0.45, 1000.0, 1000.0, 200.0, 2000.0, 200.0, 2000.0}};
      break;
    case 9: p->t9 = {1, 30.0, 20.0, 30.0, 1.0, 20.0}; break;
    default: break;
  }
}

bool SetUpModelBlocks(const PlantParams& p, double dt, ModelBlocks* b) {
  switch (p.type) {
    case 1:
      for (int k = 0; k < 2; ++k) {
        double t1 = 0.0, t2 = 0.0;
        // Turned into a two-lag chain, so type 1 shares its step with type 2.
        if (!SolveTwoLags(p.type1[k].tu, p.type1[k].tg, &t1, &t2)) return false;
        b->chain[k] = {};
        b->chain[k].order = 2;
        b->chain[k].t[0] = t1;
        b->chain[k].t[1] = t2;
        b->chain[k].gain = p.type1[k].gain;
      }
      return true;
    case 2:
      for (int k = 0; k < 2; ++k) b->chain[k] = p.lag[k];
      return true;
    case 3:
      for (int k = 0; k < 2; ++k) {
        b->tf[k] = p.tf[k];
        // TfInner divides by this coefficient, and the sub-step search below already runs it.
        if (b->tf[k].a[b->tf[k].order] == 0.0) return false;
        b->tfSubsteps[k] = TransferFunctionSubsteps(b->tf[k], dt);
      }
      return true;
    case 4:
      for (int k = 0; k < 2; ++k) b->df[k] = p.df[k];
      return true;
    case 5:
    case 6:
      b->ss = p.ss;
      // The type decides between continuous and discrete, whatever the stored flag says.
      b->ss.discrete = p.type == 6;
      b->ssSubsteps = StateSpaceSubsteps(b->ss, dt);
      return true;
    case 7: {
      const double* v = p.t7.value;
      b->t7K = v[T7_DP] / (v[T7_DPHI] * v[T7_DM]);
      b->t7T = v[T7_DM] / v[T7_DPHI];
      // Catches a zero T7_DPHI or T7_DM. With the defaults the values are 2 / (0.15 * 0.8), about
      // 16.7, and 0.8 / 0.15, about 5.3.
      return std::isfinite(b->t7K) && std::isfinite(b->t7T);
    }
    case 8: return true;
    case 9: return SetUpType9(p, dt, b);
    default: return true;
  }
}

double StepModelBlocks(const PlantParams& p, double dt, double x1, double x2, ModelBlocks* b) {
  switch (p.type) {
    case 1:
    case 2:
      return LagChainStep(b->chain[0], b->lagState[0], x1, dt) + LagChainStep(b->chain[1], b->lagState[1], x2, dt);
    case 3: {
      double y = 0.0;
      const double u[2] = {x1, x2};
      for (int k = 0; k < 2; ++k) {
        const int m = b->tfSubsteps[k];
        // The drive is held constant over the sub-steps.
        for (int i = 0; i < m; ++i) TfSubstep(b->tf[k], b->tfState[k], u[k], dt / m);
        y += TfOutput(b->tf[k], b->tfState[k], u[k]);
      }
      return y;
    }
    case 4: {
      double y = 0.0;
      const double u[2] = {x1, x2};
      for (int k = 0; k < 2; ++k) {
        const DiscreteFilterParams& f = b->df[k];
        double* h = b->dfHistory[k];  // w[t-1] .. w[t-n]
        double w = u[k];
        // w is the input less the weighted past values; the output is then a weighted sum of w and
        // the same history, so one buffer serves both sides.
        for (int j = 1; j <= f.order; ++j) w -= f.a[j - 1] * h[j - 1];
        double out = f.b[0] * w;
        for (int j = 1; j <= f.order; ++j) out += f.b[j] * h[j - 1];
        // Shifts from the old end, after the output has read the history; running upwards would
        // copy h[0] into every place.
        for (int j = f.order - 1; j > 0; --j) h[j] = h[j - 1];
        if (f.order > 0) h[0] = w;
        y += f.gain * out;
      }
      return y;
    }
    case 5:
    case 6: {
      const int m = b->ssSubsteps;
      for (int i = 0; i < m; ++i) SsSubstep(b->ss, b->ssState, x1, x2, dt / m);
      return SsOutput(b->ss, b->ssState, x1, x2);
    }
    case 7: {
      const double* v = p.t7.value;
      const double k = b->t7K, t = b->t7T;
      double &a = b->t7A, &bb = b->t7B, &c = b->t7C, &d = b->t7D;
      // The four states are updated in turn, each using those already moved in this step. Only a
      // still sees the bb of the step before, which closes the loop. The names are references, so
      // the blocks are changed directly.
      a += dt / v[T7_DTWE] * ((v[T7_DT0WE] - a) * v[T7_DKWE] + v[T7_DKPU] + bb - a);
      c += dt / t * (a + 0.01 * k * x1 - c);
      d += dt / t * (c + 0.01 * k * x1 - d);
      bb += dt / t * (d + 0.01 * v[T7_DKK] * x2 * (bb - v[T7_DTEMP_COOL]) - bb);
      return p.t7.outputSelect == 0 ? bb : a;
    }
    case 8: {
      const int zone = p.zone >= 1 && p.zone <= ZONE_COUNT ? p.zone : 4;
      for (int z = 0; z < ZONE_COUNT; ++z) {
        const bool driven = z + 1 == zone;
        // The left neighbour has already been moved in this step, while the right one still shows
        // its previous output, so the loop direction is part of the result.
        const double left = z > 0 ? b->zoneOut[z - 1] : 0.0;
        const double right = z < ZONE_COUNT - 1 ? b->zoneOut[z + 1] : 0.0;
        double* s = b->zoneState[z];
        ZoneStep(p.t8[z], s, driven ? x1 : 0.0, driven ? x2 : 0.0, left, right, dt);
        b->zoneOut[z] = s[3] - s[5];
      }
      return b->zoneOut[zone - 1];
    }
    case 9: return StepType9(p, dt, x1, b);
    default: return 0.0;
  }
}

}  // namespace kvx
