/*
 * Maps a value to a bar step by ordering the scale ends, rejecting values outside them and
 * mirroring the fraction on a falling scale.
 */
#include "runtime/display/BarPosition.h"

#include <cmath>

#include "runtime/display/DisplayTypes.h"

std::uint8_t BarPosition(float x, float a, float b) {
  if (std::isnan(x) || std::isnan(a) || std::isnan(b)) return 0;
  const double lo = a < b ? a : b;
  const double hi = a < b ? b : a;
  if (x < lo) return 0;
  if (x > hi) return BAR_ABOVE;
  if (hi == lo) return 0;  // equal ends: nothing lies inside
  double f = (static_cast<double>(x) - lo) / (hi - lo);
  if (!(f >= 0.0 && f <= 1.0)) return 0;  // an infinite scale gives no fraction
  if (a > b) f = 1.0 - f;
  // On 0..100, x = 25 gives 0.25 * 240 + 1 = 61; on 100..0 the mirrored 0.75 gives 181.
  return static_cast<std::uint8_t>(std::lround(f * 240.0 + 1.0));
}
