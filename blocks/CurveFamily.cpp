#include "blocks/CurveFamily.h"

#include <cmath>

namespace {
constexpr double MIN_GAP = static_cast<double>(0.0009f);
constexpr double REL_GAP = static_cast<double>(1e-6f);
constexpr float CURVE_TOP = 999999.0f;

int Bounded(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// x(k-1) + 0.0009 as an f32 that lies strictly above x(k-1).
float StepAbove(float prev) {
  const float v = static_cast<float>(static_cast<double>(prev) + MIN_GAP);
  if (v > prev) return v;
  return std::nextafter(prev, INFINITY);
}

double SegmentWidth(float lo, float hi) {
  const double dx = static_cast<double>(hi) - static_cast<double>(lo);
  return dx == 0.0 ? 0.001 : dx;
}
}  // namespace

double CurveGap(float v) {
  const double rel = std::fabs(static_cast<double>(v) * REL_GAP);
  return rel > MIN_GAP ? rel : MIN_GAP;
}

std::uint16_t LinearSegmentCount(const float x[CURVE_POINTS]) {
  for (int k = 2; k <= CURVE_POINTS; ++k)
    if (x[k - 1] == CURVE_UNUSED) return static_cast<std::uint16_t>(k - 2);
  return CURVE_MAX_SEGMENTS;
}

float LinearValue(const float x[CURVE_POINTS], const float y[CURVE_POINTS], std::uint16_t segments, float x1,
                  bool cascConnected, float casc) {
  const int m = Bounded(segments, 0, CURVE_MAX_SEGMENTS);
  auto X = [&](int k) { return x[k - 1]; };
  auto Y = [&](int k) { return y[k - 1]; };
  if (m == 0) return cascConnected ? casc : x1;
  if (x1 < X(1)) return cascConnected ? casc : Y(1);
  if (x1 > X(m + 1)) return Y(m + 1);
  // Halving search for the last point below x1.
  int lo = 0, hi = m + 1, mid = (m + 2) / 2;
  while (mid > lo && mid > 1 && mid < hi) {
    if (X(mid) < x1) {
      lo = mid;
      mid = mid + (hi - mid + 1) / 2;
    } else {
      hi = mid;
      mid = mid - (mid - lo) / 2;
    }
  }
  const int k = lo == 0 ? 1 : lo;
  const double dx = SegmentWidth(X(k), X(k + 1));
  const double v = (static_cast<double>(Y(k + 1)) - Y(k)) / dx * (static_cast<double>(x1) - X(k)) + Y(k);
  return static_cast<float>(v);
}

void CharSlopes(const float x[CURVE_POINTS], const float y[CURVE_POINTS], int seg, float slopes[CURVE_MAX_SEGMENTS]) {
  const int s = Bounded(seg, 1, CURVE_MAX_SEGMENTS);
  for (int k = 1; k <= s; ++k)
    slopes[k - 1] = static_cast<float>((static_cast<double>(y[k]) - y[k - 1]) / SegmentWidth(x[k - 1], x[k]));
}

float CharValue(const float x[CURVE_POINTS], const float y[CURVE_POINTS], const float slopes[CURVE_MAX_SEGMENTS],
                int seg, float x1) {
  const int s = Bounded(seg, 1, CURVE_MAX_SEGMENTS);
  int k = 1;
  for (int j = 1; j <= s; ++j)
    if (x1 >= x[j - 1]) k = j;
  if (k == 1 && x1 <= x[0]) return y[0];
  if (k == s && x1 > x[s]) return y[s];
  return static_cast<float>((static_cast<double>(x1) - x[k - 1]) * slopes[k - 1] + y[k - 1]);
}

void CharReorder(float x[CURVE_POINTS], int seg) {
  const int s = Bounded(seg, 1, CURVE_MAX_SEGMENTS);
  if (x[0] > CURVE_TOP - static_cast<float>(s)) x[0] = CURVE_TOP - static_cast<float>(s);
  for (int k = 2; k <= s; ++k) {
    const float top = CURVE_TOP - static_cast<float>(s + 1 - k);
    if (x[k - 1] > top)
      x[k - 1] = top;
    else if (static_cast<double>(x[k - 2]) + MIN_GAP > x[k - 1])
      x[k - 1] = StepAbove(x[k - 2]);
  }
  if (static_cast<double>(x[s - 1]) + MIN_GAP > x[s]) x[s] = StepAbove(x[s - 1]);
}

float GapValue(float x1, float low, float high) {
  if (x1 < low) return static_cast<float>(static_cast<double>(x1) - low);
  if (x1 > high) return static_cast<float>(static_cast<double>(x1) - high);
  return 0.0f;
}
