#include <gtest/gtest.h>

#include <cmath>

#include "blocks/CurveFamily.h"

namespace {
struct Curve {
  float x[CURVE_POINTS];
  float y[CURVE_POINTS];
};
Curve Identity() {
  Curve c;
  for (int k = 0; k < CURVE_POINTS; ++k) c.x[k] = c.y[k] = static_cast<float>(k);
  return c;
}
}  // namespace

TEST(CurveFamily, MinimumGap) {
  EXPECT_DOUBLE_EQ(CurveGap(0.0f), static_cast<double>(0.0009f));
  EXPECT_DOUBLE_EQ(CurveGap(100.0f), static_cast<double>(0.0009f));
  EXPECT_NEAR(CurveGap(-2000.0f), 0.002, 1e-9);
  EXPECT_GT(CurveMinAbove(0.0f), 0.0005);
  EXPECT_LT(CurveMinAbove(0.0f), 0.001);
}

TEST(CurveFamily, LinearDefaultCurveAndCascade) {
  Curve c = Identity();
  const std::uint16_t m = LinearSegmentCount(c.x);
  EXPECT_EQ(m, 10);
  struct Case {
    float x1;
    bool casc;
    float y;
  } cases[] = {{3.5f, false, 3.5f}, {-1.0f, false, 0.0f}, {12.0f, false, 10.0f}, {-1.0f, true, 42.0f},
               {12.0f, true, 10.0f}, {0.0f, false, 0.0f}, {10.0f, false, 10.0f}, {7.25f, false, 7.25f}};
  for (const Case& k : cases) EXPECT_FLOAT_EQ(LinearValue(c.x, c.y, m, k.x1, k.casc, 42.0f), k.y) << k.x1;
}

TEST(CurveFamily, LinearUnusedPointsEndTheCurve) {
  Curve c = Identity();
  c.x[2] = CURVE_UNUSED;
  EXPECT_EQ(LinearSegmentCount(c.x), 1);
  EXPECT_FLOAT_EQ(LinearValue(c.x, c.y, 1, 0.5f, false, 0), 0.5f);
  EXPECT_FLOAT_EQ(LinearValue(c.x, c.y, 1, 5.0f, false, 0), 1.0f);
  c.x[1] = CURVE_UNUSED;
  EXPECT_EQ(LinearSegmentCount(c.x), 0);
  EXPECT_FLOAT_EQ(LinearValue(c.x, c.y, 0, 5.0f, false, 0), 5.0f);
  EXPECT_FLOAT_EQ(LinearValue(c.x, c.y, 0, 5.0f, true, 7.0f), 7.0f);
  // A stored segment count beyond the points is bounded.
  Curve d = Identity();
  EXPECT_FLOAT_EQ(LinearValue(d.x, d.y, 999, 12.0f, false, 0), 10.0f);
}

TEST(CurveFamily, ZeroWidthSegmentUsesWidth0001) {
  Curve c = Identity();
  c.x[1] = 0.0f;  // x(1) = x(2)
  EXPECT_TRUE(std::isfinite(LinearValue(c.x, c.y, 10, 0.0f, false, 0)));
  float slopes[CURVE_MAX_SEGMENTS];
  CharSlopes(c.x, c.y, 2, slopes);
  EXPECT_FLOAT_EQ(slopes[0], 1000.0f);
}

TEST(CurveFamily, CharValueBySegments) {
  Curve c = Identity();
  float slopes[CURVE_MAX_SEGMENTS];
  CharSlopes(c.x, c.y, 10, slopes);
  EXPECT_FLOAT_EQ(CharValue(c.x, c.y, slopes, 10, 3.5f), 3.5f);
  EXPECT_FLOAT_EQ(CharValue(c.x, c.y, slopes, 10, -1.0f), 0.0f);
  EXPECT_FLOAT_EQ(CharValue(c.x, c.y, slopes, 10, 12.0f), 10.0f);
  CharSlopes(c.x, c.y, 1, slopes);
  EXPECT_FLOAT_EQ(CharValue(c.x, c.y, slopes, 1, 0.25f), 0.25f);
  EXPECT_FLOAT_EQ(CharValue(c.x, c.y, slopes, 1, 5.0f), 1.0f);
}

TEST(CurveFamily, CharReorderRaisesPointsBehindTheLastSegment) {
  Curve c = Identity();
  c.x[10] = 0.0f;
  CharReorder(c.x, 10);
  EXPECT_FLOAT_EQ(c.x[10], 9.0009f);
  float top[CURVE_POINTS] = {999999, 999999, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  CharReorder(top, 2);
  EXPECT_FLOAT_EQ(top[0], 999997.0f);
  EXPECT_FLOAT_EQ(top[1], 999998.0f);
  EXPECT_GT(top[2], top[1]);
}

TEST(CurveFamily, CharReorderStaysStrictlyIncreasingAtLargeValues) {
  Curve c;
  for (int k = 0; k < CURVE_POINTS; ++k) {
    c.x[k] = 20000.0f;
    c.y[k] = static_cast<float>(k);
  }
  CharReorder(c.x, 10);
  for (int k = 1; k < CURVE_POINTS; ++k) EXPECT_GT(c.x[k], c.x[k - 1]) << k;
  float slopes[CURVE_MAX_SEGMENTS];
  CharSlopes(c.x, c.y, 10, slopes);
  for (int k = 0; k < CURVE_POINTS; ++k)
    EXPECT_FALSE(std::isnan(CharValue(c.x, c.y, slopes, 10, c.x[k]))) << k;
}

TEST(CurveFamily, GapDeadZone) {
  EXPECT_FLOAT_EQ(GapValue(-3.0f, -1.0f, 2.0f), -2.0f);
  EXPECT_FLOAT_EQ(GapValue(0.0f, -1.0f, 2.0f), 0.0f);
  EXPECT_FLOAT_EQ(GapValue(5.0f, -1.0f, 2.0f), 3.0f);
}
