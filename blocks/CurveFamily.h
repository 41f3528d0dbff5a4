// Computation of the curve blocks LINEAR, CHAR and GAP.
//
// A curve is up to 11 points x(k), y(k) (k = 1..11, index k-1 here) with
// strictly ascending x. The limit functions keep neighbouring x points at
// least g(v) apart: g(v) = |v * 1e-6|, at least 0.0009.
#pragma once

#include <cstdint>

#include "interfaces/LeBytes.h"

constexpr int CURVE_POINTS = 11;
constexpr int CURVE_MAX_SEGMENTS = 10;
constexpr float CURVE_UNUSED = -32000.0f;  // NO_VALUE: an unused LINEAR x point

// The minimum distance of an x point from its neighbour v.
double CurveGap(float v);
// Limits an x point may take next to its neighbours (double, stored as f32 by
// the limit functions).
inline double CurveMaxBelow(float upper) { return static_cast<double>(upper) - CurveGap(upper); }
inline double CurveMinAbove(float lower) { return static_cast<double>(lower) + CurveGap(lower); }

// LINEAR: number of segments in use: the points before the first unused one
// among x(2)..x(11), counted from 0 (0..10).
std::uint16_t LinearSegmentCount(const float x[CURVE_POINTS]);

// A block keeps its curve as pairs x(k), y(k) of f32 (its parameters or
// configuration data 2k - 1 and 2k); pairs points at x(1).
inline float CurvePairX(const unsigned char* pairs, int k) { return le::LoadF32(pairs, 8u * (k - 1)); }
inline float CurvePairY(const unsigned char* pairs, int k) { return le::LoadF32(pairs, 8u * (k - 1) + 4u); }

// The width of the segment lo..hi; a segment of zero width counts as 0.001
// wide.
inline double CurveSegmentWidth(float lo, float hi) {
  const double dx = static_cast<double>(hi) - static_cast<double>(lo);
  return dx == 0.0 ? 0.001 : dx;
}

// LINEAR output for input X1 over a curve read point by point: X(k) and Y(k)
// give x(k) and y(k) for k = 1..11, so that a block interpolates where its
// curve lies; the segments are bounded to 0..10 here. cascConnected / casc:
// the "Casc" input continues the curve below x(1).
template <class XAt, class YAt>
float LinearValueOf(XAt X, YAt Y, std::uint16_t segments, float x1, bool cascConnected, float casc) {
  const int m = segments > CURVE_MAX_SEGMENTS ? CURVE_MAX_SEGMENTS : segments;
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
  const float xk = X(k), yk = Y(k);
  const double dx = CurveSegmentWidth(xk, X(k + 1));
  const double v = (static_cast<double>(Y(k + 1)) - yk) / dx * (static_cast<double>(x1) - xk) + yk;
  return static_cast<float>(v);
}

// CHAR: the slope of each segment s = 1..seg into slopes[s-1]; a segment of
// zero width counts as 0.001 wide.
void CharSlopes(const float x[CURVE_POINTS], const float y[CURVE_POINTS], int seg, float slopes[CURVE_MAX_SEGMENTS]);
// CHAR output over seg segments (bounded to 1..10 here), the curve and
// slopes read in place: X(k), Y(k) for k = 1..11, Slope(s) for s = 1..10.
template <class XAt, class YAt, class SlopeAt>
float CharValueOf(XAt X, YAt Y, SlopeAt Slope, int seg, float x1) {
  const int s = seg < 1 ? 1 : (seg > CURVE_MAX_SEGMENTS ? CURVE_MAX_SEGMENTS : seg);
  int k = 1;
  for (int j = 1; j <= s; ++j)
    if (x1 >= X(j)) k = j;
  if (k == 1 && x1 <= X(1)) return Y(1);
  if (k == s && x1 > X(s + 1)) return Y(s + 1);
  return static_cast<float>((static_cast<double>(x1) - X(k)) * Slope(k) + Y(k));
}
// CHAR "Seg" write: puts x(1)..x(seg+1) back into ascending order so that seg
// segments are usable. Every point that must move above its predecessor gets
// at least the next f32 above it, also where adding 0.0009 is lost to
// rounding.
void CharReorder(float x[CURVE_POINTS], int seg);

// GAP: the dead zone "Low".."High".
float GapValue(float x1, float low, float high);
