/*
 * Bounds a float, testing low first so NaN lands there.
 */
#include "controllers/ClampValue.h"

float ClampValue(float v, float low, float high) {
  if (!(v >= low)) return low;
  if (v > high) return high;
  return v;
}
