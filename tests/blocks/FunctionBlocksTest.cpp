// Exponential, logarithm and trigonometric blocks.
#include <gtest/gtest.h>

#include <cmath>

#include "blocks/ExpLogFamily.h"
#include "blocks/TrigFamily.h"
#include "runtime/CellSpace.h"

TEST(ExpLogFamily, BoundsAndValues) {
  EXPECT_FLOAT_EQ(Exp10Value(2.0f), 100.0f);
  EXPECT_NEAR(Exp10Value(36.7f), 5.0e36f, 0.02e36f);
  EXPECT_EQ(Exp10Value(36.8f), OverflowValue);
  EXPECT_EQ(Exp10Value(-50.0f), 0.0f);
  EXPECT_FLOAT_EQ(EexpValue(0.0f), 1.0f);
  EXPECT_NEAR(EexpValue(85.0f), 8.22e36f, 0.01e36f);
  EXPECT_EQ(EexpValue(85.1f), OverflowValue);
  EXPECT_EQ(LnValue(1.0f), 0.0f);
  EXPECT_EQ(LnValue(0.0f), -OverflowValue);
  EXPECT_EQ(LnValue(-3.0f), -OverflowValue);
  EXPECT_EQ(LnValue(NAN), -OverflowValue);
  EXPECT_FLOAT_EQ(Lg10Value(1000.0f), 3.0f);
  EXPECT_EQ(Lg10Value(0.0f), -OverflowValue);
}

TEST(TrigFamily, TableOfResults) {
  struct Case {
    TrigFunction fn;
    std::int16_t select;
    float x, y;
  } cases[] = {
      {TRIG_SIN, 0, 30.0f, 0.5f},         {TRIG_SIN, 0, 180.0f, 0.0f},
      {TRIG_SIN, 0, 1e10f, OverflowValue}, {TRIG_SIN, 0, -1e10f, -OverflowValue},
      {TRIG_COS, 1, 0.0f, 1.0f},          {TRIG_COS, 1, 1.5707964f, 0.0f},
      {TRIG_TAN, 0, 45.0f, 1.0f},         {TRIG_TAN, 0, 90.0f, OverflowValue},
      {TRIG_TAN, 0, -100.0f, -OverflowValue}, {TRIG_TAN, 0, 135.0f, OverflowValue},
      {TRIG_COT, 0, 45.0f, 1.0f},         {TRIG_COT, 0, 0.0f, OverflowValue},
      {TRIG_COT, 0, -45.0f, OverflowValue}, {TRIG_COT, 0, 180.0f, -OverflowValue},
      {TRIG_ARCSIN, 0, 0.5f, 30.0f},      {TRIG_ARCSIN, 0, 1.0f, 90.0f},
      {TRIG_ARCSIN, 0, 1.0001f, OverflowValue}, {TRIG_ARCSIN, 0, -2.0f, -OverflowValue},
      {TRIG_ARCCOS, 0, 2.0f, -OverflowValue}, {TRIG_ARCCOS, 0, -2.0f, OverflowValue},
      {TRIG_ARCCOS, 0, 1.0f, 0.0f},       {TRIG_ARCTAN, 1, 1.0f, 0.7853982f},
      {TRIG_ARCCOT, 0, 0.0f, 90.0f},      {TRIG_ARCCOT, 0, 1.0f, 45.0f},
      {TRIG_ARCCOT, 0, -1.0f, 135.0f},
  };
  for (const Case& c : cases) {
    const float y = TrigValue(c.fn, c.select, c.x);
    if (std::fabs(c.y) >= OverflowValue || c.y == 0.0f)
      EXPECT_EQ(y, c.y) << int(c.fn) << " of " << c.x;
    else
      EXPECT_NEAR(y, c.y, 2e-5f * std::fabs(c.y)) << int(c.fn) << " of " << c.x;
  }
}

TEST(TrigFamily, SinSnapsJustBeyondOne) {
  // sin(90 deg) with the 32-bit degree factor lies a hair from 1; the snap
  // keeps results inside -1..1.
  EXPECT_LE(TrigValue(TRIG_SIN, 0, 90.0f), 1.0f);
  EXPECT_GE(TrigValue(TRIG_SIN, 0, -90.0f), -1.0f);
}
