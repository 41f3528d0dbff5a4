/*
 * Checks blocks that sort, hold, store or vote on analog values, first as plain functions on
 * tables and then as placed blocks run through Init and Calc. WarmStart decides whether Init
 * restores kept state or starts from the inputs, so tests set it just before Init. The recipe test
 * also depends on the NV write queue having room, since a store that finds it full has to be
 * repeated by a later Calc.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "BlockFixture.h"
#include "blocks/StorageFamily.h"

namespace {
using StorageBlocks = BlockFixture;
constexpr float TOP = 1.5e37f;
}  // namespace

// Results run from largest to smallest with the 1-based input number beside each. An input at plus
// or minus TOP drops out and a remaining one fills its place: 2, TOP, 8 gives 8, 8, 2 from inputs
// 3, 3, 1. Ties keep input order, and with nothing usable the numbers are 0.
TEST(StorageFamily, ExtrTable) {
  struct Case {
    float in[3];
    float value[3], number[3];
  } cases[] = {
      {{5, 9, 7}, {9, 7, 5}, {2, 3, 1}},
      {{4, 4, 1}, {4, 4, 1}, {1, 2, 3}},
      {{TOP, 3, TOP}, {3, 3, 3}, {2, 2, 2}},
      {{2, TOP, 8}, {8, 8, 2}, {3, 3, 1}},
      {{TOP, TOP, TOP}, {TOP, TOP, TOP}, {0, 0, 0}},
      {{-TOP, 3, -TOP}, {3, 3, 3}, {2, 2, 2}},
      {{-TOP, 3, 5}, {5, 5, 3}, {3, 3, 2}},
  };
  for (const Case& c : cases) {
    const ExtrResult r = ExtrSort(c.in[0], c.in[1], c.in[2]);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(r.value[i], c.value[i]) << c.in[0] << "," << c.in[1] << "," << c.in[2] << " i" << i;
      EXPECT_EQ(r.number[i], c.number[i]) << c.in[0] << "," << c.in[1] << "," << c.in[2] << " i" << i;
    }
  }
}

// With off at 0 the agreeing inputs are averaged: 10 and 10.5 differ by less than 1, 20 is
// dropped, so y is 10.25 and casc counts 2. If none agree the mean of the three is still given,
// 111 / 3 = 37, with both errors set. With off at 1 one input is passed on instead, 50 from the
// agreeing pair 50 and 51.
TEST(StorageFamily, VoteTable) {
  struct Case {
    float x[3];
    std::uint16_t mask;
    std::uint16_t failed[3];
    std::uint16_t off;
    float diff;
    float y, casc;
    std::uint16_t err1, err2;
  } cases[] = {
      {{10, 10.5f, 20}, 7, {0, 0, 0}, 0, 1, 10.25f, 2, 1, 0},
      {{10, 12, 14}, 7, {0, 0, 0}, 0, 3, 12, 3, 0, 0},
      {{0, 5, 7}, 7, {1, 0, 0}, 0, 1, 6, 2, 1, 1},
      {{10, 11, 30}, 7, {0, 0, 0}, 1, 1, 10, 1, 0, 1},
      {{1, 50, 51}, 7, {0, 0, 0}, 1, 2, 50, 1, 0, 1},
      {{1, 10, 100}, 7, {0, 0, 0}, 0, 1, 37, 3, 1, 1},
      {{1, 2, 3}, 7, {1, 1, 1}, 0, 1, TOP, 0, 1, 1},
      {{4, 0, 0}, 1, {0, 0, 0}, 0, 1, 4, 1, 0, 0},
      {{1, 2, 3}, 5, {1, 0, 1}, 1, 1, TOP, 0, 0, 1},
  };
  for (const Case& c : cases) {
    VoteInput in{};
    for (int k = 0; k < 3; ++k) in.x[k] = c.x[k], in.w[k] = 1.0f, in.failed[k] = c.failed[k];
    // Bit 0 stands for the first input: mask 5 takes inputs 1 and 3, so when those two have failed
    // the healthy input 2 does not help and y is TOP.
    in.mask = c.mask;
    in.off = c.off;
    in.diff = c.diff;
    const VoteResult r = Vote2Of3(in);
    EXPECT_FLOAT_EQ(r.y, c.y) << c.x[0] << "," << c.x[1] << "," << c.x[2];
    EXPECT_FLOAT_EQ(r.casc, c.casc) << c.x[0];
    EXPECT_EQ(r.err1, c.err1) << c.x[0];
    EXPECT_EQ(r.err2, c.err2) << c.x[0];
  }
}

TEST(StorageFamily, VoteWithVanishingWeightsGivesOverflow) {
  VoteInput in{};
  in.x[0] = 3, in.x[1] = 3.5f;
  // The two values agree within diff, so it is the zero weight sum that leaves no mean to compute.
  in.w[0] = 0, in.w[1] = 0;
  in.mask = 3;
  in.diff = 1;
  const VoteResult r = Vote2Of3(in);
  EXPECT_EQ(r.y, OverflowValue);
  EXPECT_EQ(r.casc, 0.0f);
}

TEST_F(StorageBlocks, ExtrUnconnectedInputsReadTop) {
  Place(30, 100);
  Init(100);
  // Init leaves number 1 here; the first Calc replaces it with 0 because no input is connected.
  EXPECT_EQ(GetAnalogOutput(100, 4), 1.0f);
  Calc(100);
  EXPECT_EQ(GetAnalogOutput(100, 1), OverflowValue);
  EXPECT_EQ(GetAnalogOutput(100, 4), 0.0f);
  FeedAnalog(100, 2, 3.0f);
  Calc(100);
  for (std::uint8_t n = 1; n <= 3; ++n) {
    EXPECT_EQ(GetAnalogOutput(100, n), 3.0f);
    EXPECT_EQ(GetAnalogOutput(100, n + 3), 2.0f);
  }
}

TEST_F(StorageBlocks, PeakHoldsAndWarmStartRestores) {
  Place(31, 100);
  const std::int16_t x = FeedAnalog(100, 1, 5.0f);
  const std::int16_t stop = FeedDigital(100, 1, 0);
  const std::int16_t reset = FeedDigital(100, 2, 0);
  Init(100);
  EXPECT_EQ(GetAnalogOutput(100, 1), 5.0f);
  for (float v : {8.0f, 2.0f, 6.0f}) {
    SetAnalogOutput(x, 1, v);
    Calc(100);
  }
  EXPECT_EQ(GetAnalogOutput(100, 1), 8.0f);
  EXPECT_EQ(GetAnalogOutput(100, 2), 2.0f);
  SetDigitalOutput(stop, 1, 1);
  SetAnalogOutput(x, 1, 20.0f);
  Calc(100);
  EXPECT_EQ(GetAnalogOutput(100, 1), 8.0f);
  // Overwriting the output shows that a warm Init takes the peak from the block's kept state and
  // not from the output itself.
  SetAnalogOutput(100, 1, 0.0f);
  WarmStart = 1;
  Init(100);
  EXPECT_EQ(GetAnalogOutput(100, 1), 8.0f);
  WarmStart = 0;
  // A cold Init takes the present input, 20, although stop is still 1.
  Init(100);
  EXPECT_EQ(GetAnalogOutput(100, 1), 20.0f);
  SetDigitalOutput(stop, 1, 0);
  SetDigitalOutput(reset, 1, 1);
  SetAnalogOutput(x, 1, 1.0f);
  Calc(100);
  EXPECT_EQ(GetAnalogOutput(100, 1), 1.0f);
  EXPECT_EQ(GetAnalogOutput(100, 2), 1.0f);
}

TEST_F(StorageBlocks, TrstHolds) {
  Place(32, 100);
  const std::int16_t x = FeedAnalog(100, 1, 5.0f);
  const std::int16_t hold = FeedDigital(100, 1, 0);
  Init(100);
  Calc(100);
  SetDigitalOutput(hold, 1, 1);
  SetAnalogOutput(x, 1, 9.0f);
  Calc(100);
  EXPECT_EQ(GetAnalogOutput(100, 1), 5.0f);
}

TEST_F(StorageBlocks, RezeptSetsStoreAndCascade) {
  Place(37, 100);
  for (std::uint8_t k = 1; k <= 4; ++k) FeedAnalog(100, k, 10.0f * k);
  const std::int16_t sel = FeedAnalog(100, 5, 2.0f);
  const std::int16_t store = FeedDigital(100, 1, 0);
  // Parameter codes start at 1000 for parameter 1, so 1004 is parameter 5, read back below with
  // GetFloatParam(100, 5).
  ASSERT_EQ(WriteFloat(100, 1004, 7.0f), 0);  // Set2.1
  Init(100);
  Calc(100);
  EXPECT_EQ(GetAnalogOutput(100, 1), 7.0f);
  // The cascade output is the select value minus 5, here 2 - 5 = -3.
  EXPECT_EQ(GetAnalogOutput(100, 5), -3.0f);
  RunSwitch = SWITCH_RUN;
  GiveStoredRecord(100);
  FillNvQueue();
  SetDigitalOutput(store, 1, 1);
  Calc(100);
  EXPECT_EQ(le::LoadU16(PrivateWordBytes(100), 0), 0);  // queue full: repeat
  // The input changes between the failed store and its repeat. The repeat reads the inputs anew,
  // so 11 is stored and not the earlier 10.
  SetAnalogOutput(400, 1, 11.0f);
  ClearNvWriteQueue();
  Calc(100);
  EXPECT_EQ(le::LoadU16(PrivateWordBytes(100), 0), 1);
  EXPECT_EQ(GetFloatParam(100, 5), 11.0f);
  EXPECT_EQ(GetPendingFloatParam(100, 8), 40.0f);
  // The freshly stored set reaches the output one Calc after the store.
  Calc(100);
  EXPECT_EQ(GetAnalogOutput(100, 1), 11.0f);
  for (float s : {0.0f, 6.0f, -1.0f}) {
    SetAnalogOutput(sel, 1, s);
    Calc(100);
    EXPECT_EQ(GetAnalogOutput(100, 2), 20.0f) << s;
  }
  EXPECT_EQ(GetAnalogOutput(100, 5), -6.0f);
}

TEST_F(StorageBlocks, TwoOfThreeWeightsDefaultToOneAndZeroSumGivesOverflow) {
  Place(38, 100);
  FeedAnalog(100, 1, 10.0f);
  // Values sit on inputs 1, 3 and 5, with weights on the inputs between them. Unconnected weights
  // count as 1, so 10 and 10.5 average to 10.25.
  FeedAnalog(100, 3, 10.5f);
  FeedAnalog(100, 5, 20.0f);
  Init(100);
  Calc(100);
  EXPECT_FLOAT_EQ(GetAnalogOutput(100, 1), 10.25f);
  EXPECT_FLOAT_EQ(GetAnalogOutput(100, 2), 2.0f);
  EXPECT_EQ(GetDigitalOutput(100, 1), 1);
  Place(38, 101);
  FeedAnalog(101, 1, 3.0f);
  FeedAnalog(101, 2, 0.0f);
  FeedAnalog(101, 3, 3.2f);
  FeedAnalog(101, 4, 0.0f);
  Init(101);
  Calc(101);
  EXPECT_EQ(GetAnalogOutput(101, 1), OverflowValue);
  EXPECT_EQ(WriteFloat(101, 1000, -1.0f), 'l');
  EXPECT_EQ(WriteFloat(101, 1000, NAN), 'l');
  EXPECT_EQ(WriteFloat(101, 1000, 3e6f), 0);
}
