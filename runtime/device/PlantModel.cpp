#include "runtime/device/PlantModel.h"

#include <cmath>

namespace {
// One trapezoidal pass with the output taken as g; returns the new output and
// fills the new states and derivatives.
double PtnPass(int m, int n, double dt, const double* b, const double* a, double u, double g, const double* work,
               double* xNew, double* dxNew) {
  double prev = 0.0;
  for (int i = 0; i < n; ++i) {
    double dx = prev - a[i] / a[n] * g;
    if (i <= m) dx += b[i] / a[n] * u;
    const double x = work[1 + i] + dt / 2.0 * (dx + work[n + 2 + i]);
    dxNew[i] = dx;
    xNew[i] = x;
    prev = x;
  }
  double out = xNew[n - 1];
  if (m == n) out += b[n] / a[n] * u;
  return out;
}
}  // namespace

void PtnIntegrate(int m, int n, double dt, const double* b, const double* a, double u, double* y, bool reset,
                  double* work) {
  if (n < 1 || n > PTN_MAX_ORDER || m < 0 || m > n) return;
  if (reset) {
    for (int i = 0; i < 2 * n + 2; ++i) work[i] = 0.0;
    *y = 0.0;
  }
  // The pass is affine in the output it assumes, out(g) = alpha + beta g, so
  // the fixed point the implicit step needs is found in closed form instead
  // of by iteration, which diverges for short time constants.
  double xNew[PTN_MAX_ORDER], dxNew[PTN_MAX_ORDER];
  const double alpha = PtnPass(m, n, dt, b, a, u, 0.0, work, xNew, dxNew);
  const double beta = PtnPass(m, n, dt, b, a, u, 1.0, work, xNew, dxNew) - alpha;
  if (!(1.0 - beta > 0.0) || !std::isfinite(alpha) || !std::isfinite(beta)) return;  // no stable step: keep state
  const double g = alpha / (1.0 - beta);
  const double out = PtnPass(m, n, dt, b, a, u, g, work, xNew, dxNew);
  for (int i = 0; i < n; ++i) {
    work[1 + i] = xNew[i];
    work[n + 2 + i] = dxNew[i];
  }
  work[0] = 0.0;
  work[n + 1] = out;
  *y = out;
}

void Pt2ModelStep(double input, double* output, double dt, double kp, double tu, double tg, bool reset,
                  PlantModelState* state) {
  if (reset) {
    double t1 = 0.0, t2 = 0.0;
    if (std::isfinite(kp) && Pt2TimeConstants(tu, tg, &t1, &t2)) {
      state->a[0] = 1.0;
      state->a[1] = t1 + t2;
      state->a[2] = t1 * t2;
      state->b[0] = kp;
      state->modelValid = 1;
      PtnIntegrate(0, 2, dt, state->b, state->a, input, output, true, state->work);
      return;
    }
    // A refused set-up: no model until a valid one, and no division by the
    // zero coefficients of a model never set up.
    state->modelValid = 0;
  }
  if (!state->modelValid) {
    *output = 0.0;
    return;
  }
  PtnIntegrate(0, 2, dt, state->b, state->a, input, output, false, state->work);
}

void StepInternalPlant(const PlantDriveValues* drive, PlantResultValues* result, const PlantCoupling* coupling,
                       PlantModelState* state) {
  const double up = drive->up ? 1.0 : 0.0;
  const double down = drive->down ? 1.0 : 0.0;
  const bool start = drive->startFlag1 != 0;
  const std::uint8_t kind = coupling->kind;

  double positionBefore = 0.0;
  if (kind == 7 || kind == 8) {
    if (start) state->actuatorPosition = coupling->initialPosition;
    positionBefore = state->actuatorPosition;
    const double move = (drive->up ? 100.0 : 0.0) + (drive->down ? -100.0 : 0.0);
    if (move != 0.0) {
      double p = state->actuatorPosition + move * static_cast<double>(coupling->cycleTime) / coupling->travelTime;
      if (!(p >= 0.0)) p = 0.0;  // also catches NaN from a broken travel time
      if (p > 100.0) p = 100.0;
      state->actuatorPosition = p;
    }
  }

  double u = 0.0;
  switch (kind) {
    case 0:
    case 2:
    case 3: u = (up - down) * 100.0; break;
    case 1: u = up * 100.0; break;
    case 4: u = drive->drive1 - down * 100.0; break;
    case 5: u = up * 100.0 - drive->drive2; break;
    case 6: u = up * 100.0 * (drive->down ? 3.0 : 1.0); break;
    case 7:
    case 8: u = positionBefore; break;
    case 9:
    case 16: u = static_cast<double>(drive->drive1) - drive->drive2; break;
    case 17: u = drive->drive1; break;
    default: break;
  }
  const double v = (u > 0.0 ? coupling->gainPositive : coupling->gainNegative) * u + drive->inputOffset;

  double y = 0.0;
  Pt2ModelStep(v, &y, 0.1, coupling->kp, coupling->tu, coupling->tg, start, state);

  const double percent = coupling->direction == 1 ? drive->processOffset + 100.0 - y : y + drive->processOffset;
  const double start0 = coupling->rangeStart;
  result->processValue = static_cast<float>(start0 + (coupling->rangeEnd - start0) * percent * 0.01);
  if (kind == 17)
    result->actuatorPosition = drive->drive1;
  else if (kind == 7 || kind == 8)
    result->actuatorPosition = static_cast<float>(positionBefore);
  else
    result->actuatorPosition = 0.0f;
  result->valid = 1;
}
