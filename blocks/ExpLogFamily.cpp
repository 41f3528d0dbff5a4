/*
 * Computes exponentials and logarithms in double precision, testing the argument first so that
 * out-of-range input yields a fixed value.
 */
#include "blocks/ExpLogFamily.h"

#include <cmath>

#include "runtime/engine/CellSpace.h"

namespace {
// The unit compares with its 32-bit constants widened to double.
constexpr double EXP10_BOUND = static_cast<double>(36.7f);
constexpr double EEXP_BOUND = 85.0;
constexpr double LOG2_E = 1.4426950408889634;
}  // namespace

float Exp10Value(float x) {
  // A non-number fails this test and passes through pow as a non-number.
  if (static_cast<double>(x) > EXP10_BOUND) return OverflowValue;
  return static_cast<float>(std::pow(10.0, static_cast<double>(x)));
}

float EexpValue(float x) {
  if (static_cast<double>(x) > EEXP_BOUND) return OverflowValue;
  // Uses e^x = 2^(x * log2 e): x = 1 gives 2^1.4427, about 2.718.
  return static_cast<float>(std::exp2(static_cast<double>(x) * LOG2_E));
}

float LnValue(float x) {
  if (!(x > 0.0f)) return -OverflowValue;
  return static_cast<float>(std::log(static_cast<double>(x)));
}

float Lg10Value(float x) {
  if (!(x > 0.0f)) return -OverflowValue;
  return static_cast<float>(std::log10(static_cast<double>(x)));
}
