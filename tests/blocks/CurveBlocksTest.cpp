/*
 * Checks three curve blocks: Linear, whose curve ends at the first unused point, Char, whose "Seg"
 * setting says how many segments count, and Gap, a dead zone. The first half calls the plain
 * functions on arrays; the second half places the blocks and goes through their parameter writes.
 * Points are stored as alternating x and y, so x(k) is value 2k - 1 and y(k) value 2k. The rule
 * behind most write checks is that x must rise by a minimum distance from point to point, and a
 * refused whole write leaves the former curve in place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "blocks/CurveFamily.h"

namespace {
// Holds the points from index 0, while the functions under test number them from 1.
struct Curve {
  float x[CURVE_POINTS];
  float y[CURVE_POINTS];
};
// Gives y = x from 0 to 10, so inside the curve an expected output equals its input and any
// clamping shows at once.
Curve Identity() {
  Curve c;
  for (int k = 0; k < CURVE_POINTS; ++k) c.x[k] = c.y[k] = static_cast<float>(k);
  return c;
}

// The family's curve readers over arrays.
float LinearValue(const float x[CURVE_POINTS], const float y[CURVE_POINTS], std::uint16_t segments, float x1,
                  bool cascConnected, float casc) {
  // The readers take point numbers from 1, so each lambda subtracts 1 to reach the array.
  return LinearValueOf([x](int k) { return x[k - 1]; }, [y](int k) { return y[k - 1]; }, segments, x1, cascConnected,
                       casc);
}
float CharValue(const float x[CURVE_POINTS], const float y[CURVE_POINTS], const float slopes[CURVE_MAX_SEGMENTS],
                int seg, float x1) {
  // Segments are numbered from 1 like the points, so the slope of segment s sits at index s - 1.
  return CharValueOf([x](int k) { return x[k - 1]; }, [y](int k) { return y[k - 1]; },
                     [slopes](int s) { return slopes[s - 1]; }, seg, x1);
}
}  // namespace

TEST(CurveFamily, MinimumGap) {
  EXPECT_DOUBLE_EQ(CurveGap(0.0f), static_cast<double>(0.0009f));
  EXPECT_DOUBLE_EQ(CurveGap(100.0f), static_cast<double>(0.0009f));
  // The distance grows with the size of x: at -2000 it is a millionth of the magnitude, 0.002,
  // while at 100 the floor of 0.0009 still applies.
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
  } cases[] = {{3.5f, false, 3.5f},  {-1.0f, false, 0.0f}, {12.0f, false, 10.0f}, {-1.0f, true, 42.0f},
               {12.0f, true, 10.0f}, {0.0f, false, 0.0f},  {10.0f, false, 10.0f}, {7.25f, false, 7.25f}};
  for (const Case& k : cases) EXPECT_FLOAT_EQ(LinearValue(c.x, c.y, m, k.x1, k.casc, 42.0f), k.y) << k.x1;
}

TEST(CurveFamily, LinearUnusedPointsEndTheCurve) {
  Curve c = Identity();
  // Index 2 is x(3), so two points and one segment from 0 to 1 remain, and an input of 5 is held
  // at y(2) = 1.
  c.x[2] = CURVE_UNUSED;
  EXPECT_EQ(LinearSegmentCount(c.x), 1);
  EXPECT_FLOAT_EQ(LinearValue(c.x, c.y, 1, 0.5f, false, 0), 0.5f);
  EXPECT_FLOAT_EQ(LinearValue(c.x, c.y, 1, 5.0f, false, 0), 1.0f);
  c.x[1] = CURVE_UNUSED;
  EXPECT_EQ(LinearSegmentCount(c.x), 0);
  // With no segment left there is no curve to follow: the input passes straight through, unless a
  // cascade value is connected and takes its place.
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
  // The width 0 is replaced by 0.001, so the slope is (1 - 0) / 0.001 = 1000 instead of a division
  // by zero.
  EXPECT_FLOAT_EQ(slopes[0], 1000.0f);
}

TEST(CurveFamily, CharValueBySegments) {
  Curve c = Identity();
  float slopes[CURVE_MAX_SEGMENTS];
  CharSlopes(c.x, c.y, 10, slopes);
  EXPECT_FLOAT_EQ(CharValue(c.x, c.y, slopes, 10, 3.5f), 3.5f);
  EXPECT_FLOAT_EQ(CharValue(c.x, c.y, slopes, 10, -1.0f), 0.0f);
  EXPECT_FLOAT_EQ(CharValue(c.x, c.y, slopes, 10, 12.0f), 10.0f);
  // The slopes are worked out for a given segment count, so they are computed again before the
  // curve is read with one segment.
  CharSlopes(c.x, c.y, 1, slopes);
  EXPECT_FLOAT_EQ(CharValue(c.x, c.y, slopes, 1, 0.25f), 0.25f);
  EXPECT_FLOAT_EQ(CharValue(c.x, c.y, slopes, 1, 5.0f), 1.0f);
}

TEST(CurveFamily, CharReorderRaisesPointsBehindTheLastSegment) {
  Curve c = Identity();
  c.x[10] = 0.0f;
  CharReorder(c.x, 10);
  // x(11) = 0 lies below x(10) = 9 and is lifted to 9 plus the minimum distance of 0.0009.
  EXPECT_FLOAT_EQ(c.x[10], 9.0009f);
  float top[CURVE_POINTS] = {999999, 999999, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  CharReorder(top, 2);
  // Two segments need three rising points below the upper end of the range. The early points are
  // therefore pulled down, to 999997 and 999998, which leaves room for the third above them.
  EXPECT_FLOAT_EQ(top[0], 999997.0f);
  EXPECT_FLOAT_EQ(top[1], 999998.0f);
  EXPECT_GT(top[2], top[1]);
}

TEST(CurveFamily, CharReorderStaysStrictlyIncreasingAtLargeValues) {
  Curve c;
  for (int k = 0; k < CURVE_POINTS; ++k) {
    // Near 20000 neighbouring f32 values are about 0.002 apart, so adding a fixed 0.0009 would
    // round back to 20000 and leave the points equal. Equal points could then lead to 0 / 0 and a
    // NaN output.
    c.x[k] = 20000.0f;
    c.y[k] = static_cast<float>(k);
  }
  CharReorder(c.x, 10);
  for (int k = 1; k < CURVE_POINTS; ++k) EXPECT_GT(c.x[k], c.x[k - 1]) << k;
  float slopes[CURVE_MAX_SEGMENTS];
  CharSlopes(c.x, c.y, 10, slopes);
  for (int k = 0; k < CURVE_POINTS; ++k) EXPECT_FALSE(std::isnan(CharValue(c.x, c.y, slopes, 10, c.x[k]))) << k;
}

TEST(CurveFamily, GapDeadZone) {
  // Outside the zone the distance to the nearer limit comes out: -3 - (-1) = -2 and 5 - 2 = 3.
  // Inside it the output is 0.
  EXPECT_FLOAT_EQ(GapValue(-3.0f, -1.0f, 2.0f), -2.0f);
  EXPECT_FLOAT_EQ(GapValue(0.0f, -1.0f, 2.0f), 0.0f);
  EXPECT_FLOAT_EQ(GapValue(5.0f, -1.0f, 2.0f), 3.0f);
}

#include "BlockFixture.h"

// Declared here because the whole-write test for Char calls it directly, with a request it builds
// itself.
std::uint8_t FbCharPara(ParamRequest* request, std::uint16_t* out);

namespace {
using CurveBlocks = BlockFixture;

// Returns the 22 values in parameter order, x before y for each point. Only x is shifted; y stays
// 0 to 10.
std::vector<float> ShiftedIdentity(float by) {
  std::vector<float> v;
  for (int k = 0; k < 11; ++k) {
    v.push_back(static_cast<float>(k) + by);
    v.push_back(static_cast<float>(k));
  }
  return v;
}

// Packs a whole curve as the block expects it: the counts of integers and floats in the first two
// bytes, the block type 7 as an integer at byte 2, and the floats from byte 4 on. The type does
// not count in the reported position, so position 3 means the third float, x(2). The vector must
// hold at least 22 values.
std::uint8_t WriteCurve(std::int16_t b, const std::vector<float>& v, std::uint16_t* out) {
  ParamRequest r{};
  r.block = b;
  r.code = 4000;
  r.data[0] = 1;
  r.data[1] = 22;
  le::StoreI16(r.data, 2, 7);
  for (int i = 0; i < 22; ++i) le::StoreF32(r.data, 4 + 4 * i, v[i]);
  return BlockRow(b)->para(&r, out);
}
}  // namespace

TEST_F(CurveBlocks, LinearDefaultCurve) {
  Place(7, 100);
  const std::int16_t x = FeedAnalog(100, 1, 0.0f);
  Init(100);
  for (auto [in, want] : {std::pair{3.5f, 3.5f}, {-1.0f, 0.0f}, {12.0f, 10.0f}}) {
    SetAnalogOutput(x, 1, in);
    Calc(100);
    EXPECT_FLOAT_EQ(GetAnalogOutput(100, 1), want) << in;
  }
  // The cascade input is connected after the start pass, and the next calc already uses it without
  // another Init.
  FeedAnalog(100, 2, -7.0f);  // "Casc" below x(1)
  SetAnalogOutput(x, 1, -1.0f);
  Calc(100);
  EXPECT_FLOAT_EQ(GetAnalogOutput(100, 1), -7.0f);
}

TEST_F(CurveBlocks, LinearUnusedPointLeavesOneSegment) {
  Place(7, 100);
  const std::int16_t x = FeedAnalog(100, 1, 5.0f);
  ASSERT_EQ(WriteFloat(100, 1004, -32000.0f), 0);  // x(3)
  Init(100);
  Calc(100);
  EXPECT_FLOAT_EQ(GetAnalogOutput(100, 1), 1.0f);
  SetAnalogOutput(x, 1, 0.5f);
  Calc(100);
  EXPECT_FLOAT_EQ(GetAnalogOutput(100, 1), 0.5f);
  EXPECT_EQ(WriteFloat(100, 1000, -32000.0f), 'l');  // x(1) never NO_VALUE
}

TEST_F(CurveBlocks, LinearMinimumDistanceAndWholeCurveWrite) {
  Place(7, 100);
  std::uint16_t out = 0;
  // x(2) = 2.5 would pass x(3) = 2. A single write is checked against the neighbouring points as
  // they stand.
  ASSERT_EQ(WriteFloat(100, 1002, 2.5f), 'l');  // x(2) beyond x(3)
  EXPECT_EQ(WriteFloat(100, 1000, 0.0f), 0);
  // Move x(3) out of the way, then x(2) close to x(1) = 0.
  EXPECT_EQ(WriteFloat(100, 1002, 0.0005f), 'l');
  EXPECT_EQ(WriteFloat(100, 1002, 0.001f), 0);
  EXPECT_EQ(WriteFloat(100, 1002, 1.0f), 0);
  // Written singly, x(1) = 100 would be refused because x(2) is still 1. The whole curve is
  // checked against its own new neighbours, so it may move in one step.
  EXPECT_EQ(WriteCurve(100, ShiftedIdentity(100.0f), &out), 0);
  EXPECT_FLOAT_EQ(GetFloatParam(100, 1), 100.0f);
  EXPECT_FLOAT_EQ(GetFloatParam(100, 21), 110.0f);
  std::vector<float> bad = ShiftedIdentity(0.0f);
  bad[4] = 0.5f;  // x(3) below x(2) = 1: x(2) fails its maximum first
  EXPECT_EQ(WriteCurve(100, bad, &out), 'l');
  EXPECT_EQ(out, 3);
  // Two values before the failing one were already accepted, so both the pending and the active
  // set must show the curve from 100 to 110 again.
  EXPECT_FLOAT_EQ(GetPendingFloatParam(100, 5), 102.0f);
  EXPECT_FLOAT_EQ(GetFloatParam(100, 5), 102.0f);
}

TEST_F(CurveBlocks, LinearStagedValueSurvivesARefusedWriteAll) {
  Place(7, 100);
  Init(100);
  // While running, a write is only staged, and the next calc takes it over. That leaves a pending
  // value that differs from the active one when the refused write arrives.
  RunSwitch = SWITCH_RUN;
  ASSERT_EQ(WriteFloat(100, 1001, 5.0f), 0);  // y(1) staged
  std::vector<float> bad = ShiftedIdentity(0.0f);
  bad[2] = -3.0f;  // x(2) below x(1): x(1) fails its maximum
  std::uint16_t out = 0;
  EXPECT_EQ(WriteCurve(100, bad, &out), 'l');
  EXPECT_EQ(out, 1);
  // The refusal has to bring back the staged 5, not the active y(1) of 0; the calc below then
  // commits that 5.
  EXPECT_FLOAT_EQ(GetPendingFloatParam(100, 2), 5.0f);
  EXPECT_FLOAT_EQ(GetPendingFloatParam(100, 3), 1.0f);
  Calc(100);
  EXPECT_FLOAT_EQ(GetFloatParam(100, 2), 5.0f);
}

TEST_F(CurveBlocks, LinearOutputFreezesWhileTheCommitWaitsForTheQueue) {
  Place(7, 100);
  const std::int16_t x = FeedAnalog(100, 1, 2.0f);
  Init(100);
  Calc(100);
  EXPECT_FLOAT_EQ(GetAnalogOutput(100, 1), 2.0f);
  RunSwitch = SWITCH_RUN;
  GiveStoredRecord(100);
  // With a stored record to update and no room in the write queue, the commit cannot finish. The
  // block then holds its last output, so the input 3 does not show and the pending flag stays set.
  FillNvQueue();
  ASSERT_EQ(WriteFloat(100, 1005, 30.0f), 0);  // y(3)
  SetAnalogOutput(x, 1, 3.0f);
  Calc(100, 3);
  EXPECT_FLOAT_EQ(GetAnalogOutput(100, 1), 2.0f);
  EXPECT_EQ(PendingParamFlags.floatFlag[100], 1);
  ClearNvWriteQueue();
  Calc(100);  // the commit goes through; the output follows from the next calc
  EXPECT_EQ(PendingParamFlags.floatFlag[100], 0);
  Calc(100);
  EXPECT_FLOAT_EQ(GetAnalogOutput(100, 1), 3.0f);
  SetAnalogOutput(x, 1, 2.5f);
  Calc(100);
  // y(3) is now 30 at x = 2 and y(4) is 3 at x = 3, so halfway between them gives (30 + 3) / 2 =
  // 16.5.
  EXPECT_FLOAT_EQ(GetAnalogOutput(100, 1), 16.5f);
}

TEST_F(CurveBlocks, CharSegmentsAndReorder) {
  Place(21, 100);
  const std::int16_t x = FeedAnalog(100, 1, 3.5f);
  Init(100);
  Calc(100);
  EXPECT_FLOAT_EQ(GetAnalogOutput(100, 1), 2.0f);  // default "Seg" 2 ends at x(3)
  ASSERT_EQ(WriteFloat(100, 3050 + 20, 0.0f), 0);  // x(11) is free while Seg is 2
  // Raising "Seg" to 10 brings x(11) into use, so its 0 has to be lifted above x(10) = 9 by this
  // write. Without that the curve would fold back, and 12 would not end at y(11) = 10.
  ASSERT_EQ(WriteInt(100, 3000, 10), 0);
  Init(100);
  Calc(100);
  EXPECT_FLOAT_EQ(GetAnalogOutput(100, 1), 3.5f);
  SetAnalogOutput(x, 1, 12.0f);
  Calc(100);
  EXPECT_FLOAT_EQ(GetAnalogOutput(100, 1), 10.0f);
  EXPECT_EQ(WriteInt(100, 3000, 11), 'l');
  // Here the code itself is refused, hence 'i' and not the 'l' of a value outside its limits.
  EXPECT_EQ(WriteInt(100, 1250, 1), 'i');
}

TEST_F(CurveBlocks, CharSegWriteRaisesAPointBehindTheNewLastSegment) {
  Place(21, 100);
  // Sets the new configuration directly, so the write of "Seg" is what has to notice and repair
  // the point.
  SetNewFloatConfig(100, 21, 0.0f);  // x(11) as a stored image may hold it
  ASSERT_EQ(WriteInt(100, 3000, 10), 0);
  EXPECT_FLOAT_EQ(GetNewFloatConfig(100, 21), 9.0009f);
}

TEST_F(CurveBlocks, CharAtLargeEqualPointsNeverGivesNaN) {
  Place(21, 100);
  const std::int16_t x = FeedAnalog(100, 1, 0.0f);
  for (int k = 1; k <= 11; ++k) SetNewFloatConfig(100, static_cast<std::uint8_t>(2 * k - 1), 20000.0f);
  ASSERT_EQ(WriteInt(100, 3000, 10), 0);
  for (int k = 2; k <= 11; ++k)
    EXPECT_GT(GetNewFloatConfig(100, static_cast<std::uint8_t>(2 * k - 1)),
              GetNewFloatConfig(100, static_cast<std::uint8_t>(2 * k - 3)));
  Init(100);
  for (int k = 1; k <= 11; ++k) {
    SetAnalogOutput(x, 1, GetFloatConfig(100, static_cast<std::uint8_t>(2 * k - 1)));
    Calc(100);
    EXPECT_FALSE(std::isnan(GetAnalogOutput(100, 1))) << k;
  }
}

TEST_F(CurveBlocks, CharWriteAllChecksSegFirstAndRestores) {
  Place(21, 100);
  std::uint16_t out = 0;
  std::vector<float> v = ShiftedIdentity(0.0f);
  ParamRequest r{};
  r.block = 100;
  r.code = 4010;
  r.data[0] = 2;
  r.data[1] = 22;
  le::StoreI16(r.data, 2, 21);
  // "Seg" follows the block type, so the floats start at byte 6. The 12 is above the maximum of 10
  // and is reported as value 1, before any point.
  le::StoreI16(r.data, 4, 12);
  for (int i = 0; i < 22; ++i) le::StoreF32(r.data, 6 + 4 * i, v[i]);
  EXPECT_EQ(FbCharPara(&r, &out), 'l');
  EXPECT_EQ(out, 1);
  EXPECT_EQ(GetNewIntConfig(100, 1), 2);
  le::StoreI16(r.data, 4, 10);
  le::StoreF32(r.data, 6 + 4 * 4, 0.5f);  // x(3) below x(2)
  EXPECT_EQ(FbCharPara(&r, &out), 'l');
  // "Seg" is value 1 and the floats follow, so x(2), the third float, is value 4. The 10 already
  // accepted for "Seg" has to go back to 2 as well.
  EXPECT_EQ(out, 4);  // x(2) fails its maximum first
  EXPECT_EQ(GetNewIntConfig(100, 1), 2);
  EXPECT_FLOAT_EQ(GetNewFloatConfig(100, 5), 2.0f);
  le::StoreF32(r.data, 6 + 4 * 4, 2.0f);
  EXPECT_EQ(FbCharPara(&r, &out), 0);
  EXPECT_EQ(GetNewIntConfig(100, 1), 10);
  EXPECT_EQ(GetIntConfig(100, 1), 2);  // active only after the next start pass
}

TEST_F(CurveBlocks, GapLimitsAndOutput) {
  Place(20, 100);
  const std::int16_t x = FeedAnalog(100, 1, -3.0f);
  ASSERT_EQ(WriteFloat(100, 1001, 2.0f), 0);
  ASSERT_EQ(WriteFloat(100, 1000, -1.0f), 0);
  EXPECT_EQ(WriteFloat(100, 1000, 3.0f), 'l');
  Init(100);
  for (auto [in, want] : {std::pair{-3.0f, -2.0f}, {0.0f, 0.0f}, {5.0f, 3.0f}}) {
    SetAnalogOutput(x, 1, in);
    Calc(100);
    EXPECT_FLOAT_EQ(GetAnalogOutput(100, 1), want) << in;
  }
  std::uint16_t out = 0;
  // 5 lies above the present upper limit of 2 and would fail as a single write, but the new pair
  // is in order.
  EXPECT_EQ(WriteAll(100, 4000, {}, {5.0f, 6.0f}, &out), 0);  // passes as a pair
  EXPECT_EQ(WriteAll(100, 4000, {}, {7.0f, 6.0f}, &out), 'l');
  EXPECT_EQ(out, 1);
  EXPECT_FLOAT_EQ(GetFloatParam(100, 1), 5.0f);
}
