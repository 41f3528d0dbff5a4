// Exponential, logarithm and trigonometric blocks.
#include <gtest/gtest.h>

#include <cmath>

#include "blocks/ExpLogFamily.h"
#include "blocks/TrigFamily.h"
#include "runtime/engine/CellSpace.h"

namespace {
// The function of a trigonometric type, chosen at run time.
float TrigValue(TrigFunction fn, std::int16_t select, float x) {
  // TrigValueOf takes its function as a template argument, so a run-time choice needs one call per
  // function. The default branch serves TRIG_ARCCOT and gives every path a return value.
  switch (fn) {
    case TRIG_SIN: return TrigValueOf<TRIG_SIN>(select, x);
    case TRIG_COS: return TrigValueOf<TRIG_COS>(select, x);
    case TRIG_TAN: return TrigValueOf<TRIG_TAN>(select, x);
    case TRIG_COT: return TrigValueOf<TRIG_COT>(select, x);
    case TRIG_ARCSIN: return TrigValueOf<TRIG_ARCSIN>(select, x);
    case TRIG_ARCCOS: return TrigValueOf<TRIG_ARCCOS>(select, x);
    case TRIG_ARCTAN: return TrigValueOf<TRIG_ARCTAN>(select, x);
    default: return TrigValueOf<TRIG_ARCCOT>(select, x);
  }
}
}  // namespace

TEST(ExpLogFamily, BoundsAndValues) {
  EXPECT_FLOAT_EQ(Exp10Value(2.0f), 100.0f);
  // The last accepted argument and the first refused one are checked as a pair: 36.7 is still
  // computed, 36.8 already gives OverflowValue. The natural exponential has its edge between 85
  // and 85.1.
  EXPECT_NEAR(Exp10Value(36.7f), 5.0e36f, 0.02e36f);
  EXPECT_EQ(Exp10Value(36.8f), OverflowValue);
  EXPECT_EQ(Exp10Value(-50.0f), 0.0f);
  EXPECT_FLOAT_EQ(EexpValue(0.0f), 1.0f);
  EXPECT_NEAR(EexpValue(85.0f), 8.22e36f, 0.01e36f);
  EXPECT_EQ(EexpValue(85.1f), OverflowValue);
  EXPECT_EQ(LnValue(1.0f), 0.0f);
  EXPECT_EQ(LnValue(0.0f), -OverflowValue);
  EXPECT_EQ(LnValue(-3.0f), -OverflowValue);
  // NaN takes the same way out as zero and negative arguments, so no NaN leaves the logarithm.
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
      {TRIG_SIN, 0, 30.0f, 0.5f},
      {TRIG_SIN, 0, 180.0f, 0.0f},
      {TRIG_SIN, 0, 1e10f, OverflowValue},
      {TRIG_SIN, 0, -1e10f, -OverflowValue},
      {TRIG_COS, 1, 0.0f, 1.0f},
      {TRIG_COS, 1, 1.5707964f, 0.0f},
      {TRIG_TAN, 0, 45.0f, 1.0f},
      {TRIG_TAN, 0, 90.0f, OverflowValue},
      {TRIG_TAN, 0, -100.0f, -OverflowValue},
      {TRIG_TAN, 0, 135.0f, OverflowValue},
      {TRIG_COT, 0, 45.0f, 1.0f},
      {TRIG_COT, 0, 0.0f, OverflowValue},
      {TRIG_COT, 0, -45.0f, OverflowValue},
      {TRIG_COT, 0, 180.0f, -OverflowValue},
      {TRIG_ARCSIN, 0, 0.5f, 30.0f},
      {TRIG_ARCSIN, 0, 1.0f, 90.0f},
      {TRIG_ARCSIN, 0, 1.0001f, OverflowValue},
      {TRIG_ARCSIN, 0, -2.0f, -OverflowValue},
      {TRIG_ARCCOS, 0, 2.0f, -OverflowValue},
      {TRIG_ARCCOS, 0, -2.0f, OverflowValue},
      {TRIG_ARCCOS, 0, 1.0f, 0.0f},
      {TRIG_ARCTAN, 1, 1.0f, 0.7853982f},
      {TRIG_ARCCOT, 0, 0.0f, 90.0f},
      {TRIG_ARCCOT, 0, 1.0f, 45.0f},
      {TRIG_ARCCOT, 0, -1.0f, 135.0f},
  };
  // Select 0 means degrees and 1 radians. Outside its range a function gives OverflowValue with a
  // sign: tan accepts angles between -90 and 90, so 135 gives plus overflow and not -1. Arccos
  // falls as its argument rises, so its signs are the reverse of arcsin's. Arccot runs from 0 to
  // 180 degrees, which makes arccot(-1) 135 and not -45.
  for (const Case& c : cases) {
    const float y = TrigValue(c.fn, c.select, c.x);
    // Overflow and zero must match exactly. A plain float sine of 180 degrees leaves a remainder
    // near 1e-7, so the zero rows also demand that such remainders are cleared. Other rows get a
    // relative tolerance: 1e-5 for an expected 0.5.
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

#include "BlockFixture.h"

namespace {
using FunctionBlocks = BlockFixture;
}

TEST_F(FunctionBlocks, LogarithmOfAnUnconnectedInputIsZero) {
  for (int type : {12, 13}) {
    // Block 100 is used again for the second type, so the device and the engineering are emptied
    // first.
    ResetDevice();
    ClearEngineering();
    Place(type, 100);
    Init(100);
    Calc(100);
    EXPECT_EQ(GetAnalogOutput(100, 1), 0.0f) << type;
    // The open input points at a constant one, and the logarithm of 1 is 0. With an open input of
    // 0.0 the block would show -OverflowValue.
    EXPECT_EQ(GetAnalogSlotCell(100, 1), static_cast<std::uint32_t>(UnconnectedOne));
  }
  Place(10, 101);
  Init(101);
  Calc(101);
  EXPECT_EQ(GetAnalogOutput(101, 1), 1.0f);  // 10^0, input stays at 0.0
  Place(12, 102);
  // A connected 0.0 still gives -OverflowValue, so the replacement depends on the missing
  // connection and not on the value.
  FeedAnalog(102, 1, 0.0f);
  Init(102);
  Calc(102);
  EXPECT_EQ(GetAnalogOutput(102, 1), -OverflowValue);
}

TEST_F(FunctionBlocks, ExpWarmStartKeepsOutputColdStartClears) {
  Place(11, 100);
  FeedAnalog(100, 1, 1.0f);
  Init(100);
  Calc(100);
  EXPECT_FLOAT_EQ(GetAnalogOutput(100, 1), 2.7182817f);
  WarmStart = 1;
  Init(100);
  // Checked straight after Init, before a calc could produce the value again.
  EXPECT_FLOAT_EQ(GetAnalogOutput(100, 1), 2.7182817f);
  WarmStart = 0;
  Init(100);
  EXPECT_EQ(GetAnalogOutput(100, 1), 0.0f);
  // Starts at 9 so that the 0 checked below must come from the handler.
  std::uint16_t out = 9;
  EXPECT_EQ(WriteFloat(100, 1000, 1.0f, &out), 'i');
  EXPECT_EQ(out, 0);
}

TEST_F(FunctionBlocks, StagedSelectActsFromTheNextCalc) {
  Place(80, 100);
  const std::int16_t x = FeedAnalog(100, 1, 30.0f);
  Init(100);
  Calc(100);
  EXPECT_NEAR(GetAnalogOutput(100, 1), 0.5f, 1e-6f);
  // The staging depends on this switch: while running, a parameter write waits for the end of the
  // block's next calc, whereas a stopped device takes it over at once, as SelectChecks shows.
  RunSwitch = SWITCH_RUN;
  // 0.5235988 is 30 degrees in radians. Read as degrees it gives about 0.0091, read as radians
  // 0.5, so the output tells which "Select" was in force.
  SetAnalogOutput(x, 1, 0.5235988f);
  ASSERT_EQ(WriteInt(100, 1250, 1), 0);
  EXPECT_EQ(PendingParamFlags.intFlag[100], 1);
  Calc(100);  // still degrees in this cycle, then the commit
  EXPECT_NEAR(GetAnalogOutput(100, 1), std::sin(0.5235988 * 0.017453292), 1e-6);
  EXPECT_EQ(GetIntParam(100, 1), 1);
  EXPECT_EQ(PendingParamFlags.intFlag[100], 0);
  Calc(100);
  EXPECT_NEAR(GetAnalogOutput(100, 1), 0.5f, 1e-6f);
}

TEST_F(FunctionBlocks, SelectChecks) {
  Place(87, 100);
  std::uint16_t out = 0;
  EXPECT_EQ(WriteInt(100, 1250, 2, &out), 'l');
  EXPECT_EQ(out, 0);
  // A bulk write reports the position of the bad value, here 1, where the single write above
  // leaves out at 0. A float that the type has no parameter for is a wrong count and answers 'z'.
  EXPECT_EQ(WriteAll(100, 4000, {2}, {}, &out), 'l');
  EXPECT_EQ(out, 1);
  EXPECT_EQ(WriteAll(100, 4000, {1}, {1.0f}, &out), 'z');
  EXPECT_EQ(WriteInt(100, 1251, 0, &out), 'i');
  EXPECT_EQ(WriteInt(100, -1250, 0, &out), 'i');
  EXPECT_EQ(WriteInt(100, 3000, 0, &out), 'i');
  EXPECT_EQ(WriteAll(100, 4000, {1}, {}, &out), 0);
  EXPECT_EQ(GetIntParam(100, 1), 1);  // stopped: taken over at once
  FeedAnalog(100, 1, -1.0f);
  Init(100);
  Calc(100);
  EXPECT_NEAR(GetAnalogOutput(100, 1), 2.3561945f, 1e-6f);
}

TEST_F(FunctionBlocks, EachTrigTypeRunsItsOwnFunctionWithItsSelect) {
  // Types 80..87 in the order of TrigFunction; the calc gives exactly the
  // family's value for its function and its active "Select".
  for (int fn = TRIG_SIN; fn <= TRIG_ARCCOT; ++fn) {
    // 0.4 lies inside the range of all eight functions in both units, so no case ends in
    // OverflowValue, where a mix-up of functions could go unnoticed. The comparison can be exact
    // because TrigValue evaluates the same family.
    for (const std::int16_t select : {0, 1}) {
      ResetDevice();
      ClearEngineering();
      Place(80 + fn, 100);
      FeedAnalog(100, 1, 0.4f);
      std::uint16_t out = 0;
      ASSERT_EQ(WriteAll(100, 4000, {select}, {}, &out), 0);
      Init(100);
      Calc(100);
      EXPECT_EQ(GetAnalogOutput(100, 1), TrigValue(static_cast<TrigFunction>(fn), select, 0.4f))
          << "type " << 80 + fn << " select " << select;
    }
  }
}
