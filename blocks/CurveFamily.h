// Computation of the curve blocks LINEAR, CHAR and GAP.
//
// A curve is up to 11 points x(k), y(k) (k = 1..11, index k-1 here) with
// strictly ascending x. The limit functions keep neighbouring x points at
// least g(v) apart: g(v) = |v * 1e-6|, at least 0.0009.
#pragma once

#include <cstdint>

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

// LINEAR output for input X1 over m segments (m is bounded to 0..10 here).
// cascConnected / casc: the "Casc" input continues the curve below x(1).
float LinearValue(const float x[CURVE_POINTS], const float y[CURVE_POINTS], std::uint16_t m, float x1,
                  bool cascConnected, float casc);

// CHAR: the slope of each segment s = 1..seg into slopes[s-1]; a segment of
// zero width counts as 0.001 wide.
void CharSlopes(const float x[CURVE_POINTS], const float y[CURVE_POINTS], int seg, float slopes[CURVE_MAX_SEGMENTS]);
// CHAR output over seg segments (bounded to 1..10 here).
float CharValue(const float x[CURVE_POINTS], const float y[CURVE_POINTS], const float slopes[CURVE_MAX_SEGMENTS],
                int seg, float x1);
// CHAR "Seg" write: puts x(1)..x(seg+1) back into ascending order so that seg
// segments are usable. Every point that must move above its predecessor gets
// at least the next f32 above it, also where adding 0.0009 is lost to
// rounding.
void CharReorder(float x[CURVE_POINTS], int seg);

// GAP: the dead zone "Low".."High".
float GapValue(float x1, float low, float high);
