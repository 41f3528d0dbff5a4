// Computation of the trigonometric blocks SIN .. ARCCOT (types 80..87).
//
// select 0: angles in degrees, 1: in radians (the argument of the direct
// functions, the result of the inverse ones). Arguments outside a function's
// domain give +-OverflowValue; computed results below 1e-6 in magnitude
// become 0.0, and SIN and COS snap results just beyond +-1 back to +-1.
//
// TrigValueOf<fn> is the computation of one function, inline so that a calc
// that knows its function runs it without choosing among the eight;
// TrigValue chooses by a function given at run time.
#pragma once

#include <cmath>
#include <cstdint>

#include "runtime/engine/CellSpace.h"

enum TrigFunction : std::uint8_t {
  TRIG_SIN = 0,
  TRIG_COS,
  TRIG_TAN,
  TRIG_COT,
  TRIG_ARCSIN,
  TRIG_ARCCOS,
  TRIG_ARCTAN,
  TRIG_ARCCOT,
};

namespace trig {
inline constexpr double DEG_TO_RAD = static_cast<double>(0.017453292f);
inline constexpr double RAD_TO_DEG = 57.2957763671875;
inline constexpr double SMALL_RESULT = static_cast<double>(1e-6f);
inline constexpr double SIN_COS_SNAP = static_cast<double>(1.01f);
inline constexpr double SIN_COS_DOMAIN = 1.342e8;
inline constexpr double TAN_DOMAIN = 1.5707954168319702;  // the f32 just below pi/2
inline constexpr double COT_DOMAIN = 3.141591787338257;   // the f32 just below pi
inline constexpr double HALF_PI_F32 = 1.5707963705062866;

inline float SignedBound(double a) { return a >= 0.0 ? OverflowValue : -OverflowValue; }

inline double DropSmall(double r) { return std::fabs(r) < SMALL_RESULT ? 0.0 : r; }

// SIN and COS see their bound values too, which pass both steps unchanged.
inline double SnapUnit(double r) {
  if (r > 1.0 && r < SIN_COS_SNAP) return 1.0;
  if (r < -1.0 && r > -SIN_COS_SNAP) return -1.0;
  return r;
}
}  // namespace trig

template <TrigFunction fn>
float TrigValueOf(std::int16_t select, float x) {
  using namespace trig;
  const double X = static_cast<double>(x);
  if constexpr (fn == TRIG_SIN || fn == TRIG_COS || fn == TRIG_TAN || fn == TRIG_COT) {
    const double a = select != 0 ? X : X * DEG_TO_RAD;
    if constexpr (fn == TRIG_SIN || fn == TRIG_COS) {
      double r;
      if (std::fabs(a) > SIN_COS_DOMAIN)
        r = SignedBound(a);
      else
        r = fn == TRIG_SIN ? std::sin(a) : std::cos(a);
      return static_cast<float>(SnapUnit(DropSmall(r)));
    } else if constexpr (fn == TRIG_TAN) {
      if (std::fabs(a) >= TAN_DOMAIN) return SignedBound(a);
      return static_cast<float>(DropSmall(std::tan(a)));
    } else {
      if (a >= COT_DOMAIN) return -OverflowValue;
      if (a <= SMALL_RESULT) return OverflowValue;
      return static_cast<float>(DropSmall(std::cos(a) / std::sin(a)));
    }
  } else {
    double r;
    if constexpr (fn == TRIG_ARCSIN) {
      if (X > 1.0) return OverflowValue;
      if (X < -1.0) return -OverflowValue;
      r = std::asin(X);
    } else if constexpr (fn == TRIG_ARCCOS) {
      if (X > 1.0) return -OverflowValue;
      if (X < -1.0) return OverflowValue;
      r = std::acos(X);
    } else if constexpr (fn == TRIG_ARCTAN) {
      r = std::atan(X);
    } else {
      r = HALF_PI_F32 - std::atan(X);
    }
    if (select == 0) r *= RAD_TO_DEG;
    return static_cast<float>(DropSmall(r));
  }
}
