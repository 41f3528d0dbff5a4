// Two first-order lags in series from a delay time Tu and a balance time Tg.
//
// The step response of 1 / ((1 + T1 s)(1 + T2 s)), T1 != T2, has its
// inflection at tw = ln(T1/T2) / (1/T2 - 1/T1); the tangent there meets 0 at
// Tu and 1 at Tu + Tg. Tu / Tg depends only on T2 / T1, so the solver first
// bisects that quotient and then scales both times to the wanted Tg. Both the
// device's built-in plant and the plant plug-in set their models up with it.
//
//   Pt2TuTgRatio(T1, T2)      Tu / Tg of the two lags
//   Pt2BalanceTime(T1, T2)    Tg of the two lags
//   Pt2TimeConstants(Tu, Tg, &T1, &T2)
//                             false, outputs untouched, unless 0 < Tu, 0 < Tg
//                             (finite) and Tu / Tg <= PT2_MAX_TU_TG_RATIO
#pragma once

#include <cmath>

// A PT2 step response cannot show a larger Tu / Tg.
constexpr double PT2_MAX_TU_TG_RATIO = 0.10000012;
// The quotient search stops within this part of the wanted Tu / Tg: an
// absolute bound would be as large as the ratio itself for Tu 1, Tg 10000.
constexpr double PT2_RATIO_TOLERANCE = 1e-6;
// Each bisection of the time-constant search stops after this many halvings.
constexpr int PT2_MAX_HALVINGS = 200;

inline double Pt2TuTgRatio(double t1, double t2) {
  const double tw = std::log(t1 / t2) / (1.0 / t2 - 1.0 / t1);
  const double h = 1.0 + t1 / (t2 - t1) * std::exp(-tw / t1) - t2 / (t2 - t1) * std::exp(-tw / t2);
  const double s = std::exp(-tw / t2) / t2;
  const double tu = tw - h / s;
  const double tg = 1.0 / s;
  return tu / tg;
}

inline double Pt2BalanceTime(double t1, double t2) {
  const double tw = std::log(t1 / t2) / (1.0 / t2 - 1.0 / t1);
  return 1.0 / (std::exp(-tw / t2) / t2);
}

inline bool Pt2TimeConstants(double tu, double tg, double* t1, double* t2) {
  if (!(tu > 0.0) || !(tg > 0.0) || !std::isfinite(tu) || !std::isfinite(tg)) return false;
  const double r = tu / tg;
  if (!(r <= PT2_MAX_TU_TG_RATIO)) return false;
  const double h = 5.0 * (tu + tg);

  // The ratio Tu / Tg depends only on T2 / T1: find that quotient first.
  double first = tu;
  double lo = tu, hi = h, t2v = tu;
  for (int i = 0; i < PT2_MAX_HALVINGS; ++i) {
    t2v = 0.5 * (lo + hi);
    const double d = Pt2TuTgRatio(first, t2v) - r;
    if (std::fabs(d) <= PT2_RATIO_TOLERANCE * r) break;
    if (d >= 0.0)
      lo = t2v;
    else
      hi = t2v;
  }
  const double q = t2v / first;

  // Then scale both so that the balance time is Tg.
  lo = 0.0;
  hi = h;
  double t1v = first;
  for (int i = 0; i < PT2_MAX_HALVINGS; ++i) {
    t2v = 0.5 * (lo + hi);
    t1v = t2v / q;
    const double g = Pt2BalanceTime(t1v, t2v) - tg;
    if (std::fabs(g) <= 0.0001 * tg) break;
    if (g >= 0.0)
      hi = t2v;
    else
      lo = t2v;
  }
  if (!std::isfinite(t1v) || !std::isfinite(t2v) || !(t1v > 0.0) || !(t2v > 0.0)) return false;
  *t1 = t1v;
  *t2 = t2v;
  return true;
}
