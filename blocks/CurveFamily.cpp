/*
 * Keeps curve points apart and ascending and derives segment counts, slopes and dead-zone output
 * from them. No state is held between calls; slopes must be recomputed after points change, since
 * CharValueOf reads them as given.
 */
#include "blocks/CurveFamily.h"

#include <cmath>

namespace {
constexpr double MIN_GAP = static_cast<double>(0.0009f);
constexpr double REL_GAP = static_cast<double>(1e-6f);
constexpr float CURVE_TOP = 999999.0f;

int Bounded(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// x(k-1) + 0.0009 as an f32 that lies strictly above x(k-1).
float StepAbove(float prev) {
  // Near 100000 neighbouring f32 values lie about 0.0078 apart, so the sum rounds back to prev and
  // nextafter must supply the step.
  const float v = static_cast<float>(static_cast<double>(prev) + MIN_GAP);
  if (v > prev) return v;
  return std::nextafter(prev, INFINITY);
}
}  // namespace

double CurveGap(float v) {
  // The relative part takes over above roughly |v| = 900; 5000 gives about 0.005.
  const double rel = std::fabs(static_cast<double>(v) * REL_GAP);
  return rel > MIN_GAP ? rel : MIN_GAP;
}

std::uint16_t LinearSegmentCount(const float x[CURVE_POINTS]) {
  // x(1) is not tested; x(5) as first unused point gives 3 segments.
  for (int k = 2; k <= CURVE_POINTS; ++k)
    if (x[k - 1] == CURVE_UNUSED) return static_cast<std::uint16_t>(k - 2);
  return CURVE_MAX_SEGMENTS;
}

void CharSlopes(const float x[CURVE_POINTS], const float y[CURVE_POINTS], int seg, float slopes[CURVE_MAX_SEGMENTS]) {
  const int s = Bounded(seg, 1, CURVE_MAX_SEGMENTS);
  // Entries past s keep their old values.
  for (int k = 1; k <= s; ++k)
    slopes[k - 1] = static_cast<float>((static_cast<double>(y[k]) - y[k - 1]) / CurveSegmentWidth(x[k - 1], x[k]));
}

void CharReorder(float x[CURVE_POINTS], int seg) {
  const int s = Bounded(seg, 1, CURVE_MAX_SEGMENTS);
  if (x[0] > CURVE_TOP - static_cast<float>(s)) x[0] = CURVE_TOP - static_cast<float>(s);
  for (int k = 2; k <= s; ++k) {
    // Leaves 1.0 of room per later point: with s = 3 the caps are 999996, 999997 and 999998.
    const float top = CURVE_TOP - static_cast<float>(s + 1 - k);
    if (x[k - 1] > top)
      x[k - 1] = top;
    else if (static_cast<double>(x[k - 2]) + MIN_GAP > x[k - 1])
      x[k - 1] = StepAbove(x[k - 2]);
  }
  if (static_cast<double>(x[s - 1]) + MIN_GAP > x[s]) x[s] = StepAbove(x[s - 1]);
}

float GapValue(float x1, float low, float high) {
  // Subtracting the edge makes the output start from 0: 5 with high 2 gives 3.
  if (x1 < low) return static_cast<float>(static_cast<double>(x1) - low);
  if (x1 > high) return static_cast<float>(static_cast<double>(x1) - high);
  return 0.0f;
}
