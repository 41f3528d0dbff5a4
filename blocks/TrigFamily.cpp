#include "blocks/TrigFamily.h"

#include <cmath>

#include "runtime/engine/CellSpace.h"

namespace {
constexpr double DEG_TO_RAD = static_cast<double>(0.017453292f);
constexpr double RAD_TO_DEG = 57.2957763671875;
constexpr double SMALL_RESULT = static_cast<double>(1e-6f);
constexpr double SIN_COS_SNAP = static_cast<double>(1.01f);
constexpr double SIN_COS_DOMAIN = 1.342e8;
constexpr double TAN_DOMAIN = 1.5707954168319702;  // the f32 just below pi/2
constexpr double COT_DOMAIN = 3.141591787338257;   // the f32 just below pi
constexpr double HALF_PI_F32 = 1.5707963705062866;

float SignedBound(double a) { return a >= 0.0 ? OverflowValue : -OverflowValue; }

double DropSmall(double r) { return std::fabs(r) < SMALL_RESULT ? 0.0 : r; }

// SIN and COS see their bound values too, which pass both steps unchanged.
double SnapUnit(double r) {
  if (r > 1.0 && r < SIN_COS_SNAP) return 1.0;
  if (r < -1.0 && r > -SIN_COS_SNAP) return -1.0;
  return r;
}
}  // namespace

float TrigValue(TrigFunction fn, std::int16_t select, float x) {
  const double X = static_cast<double>(x);
  const double a = select != 0 ? X : X * DEG_TO_RAD;
  switch (fn) {
    case TRIG_SIN:
    case TRIG_COS: {
      double r;
      if (std::fabs(a) > SIN_COS_DOMAIN)
        r = SignedBound(a);
      else
        r = fn == TRIG_SIN ? std::sin(a) : std::cos(a);
      return static_cast<float>(SnapUnit(DropSmall(r)));
    }
    case TRIG_TAN:
      if (std::fabs(a) >= TAN_DOMAIN) return SignedBound(a);
      return static_cast<float>(DropSmall(std::tan(a)));
    case TRIG_COT:
      if (a >= COT_DOMAIN) return -OverflowValue;
      if (a <= SMALL_RESULT) return OverflowValue;
      return static_cast<float>(DropSmall(std::cos(a) / std::sin(a)));
    default: break;
  }
  double r;
  switch (fn) {
    case TRIG_ARCSIN:
      if (X > 1.0) return OverflowValue;
      if (X < -1.0) return -OverflowValue;
      r = std::asin(X);
      break;
    case TRIG_ARCCOS:
      if (X > 1.0) return -OverflowValue;
      if (X < -1.0) return OverflowValue;
      r = std::acos(X);
      break;
    case TRIG_ARCTAN: r = std::atan(X); break;
    default: r = HALF_PI_F32 - std::atan(X); break;
  }
  if (select == 0) r *= RAD_TO_DEG;
  return static_cast<float>(DropSmall(r));
}
