/*
 * Checks the program data blocks, which hold ten segments each as a pair of time or rate and end
 * setpoint, and chain into longer programs. Init derives the link data from the parameters: used
 * segments, summed time and end flags. With the run switch on RUN, a write is only staged, and the
 * next Calc takes it over. Calc also puts the block's number on output 1, where the preceding
 * block reads it as its follower; the tests therefore calculate chains from the last block to the
 * first, so that numbers and change flags arrive within one round.
 */
#include <gtest/gtest.h>

#include "ProgramRig.h"

namespace {

class ProgramDataTest : public ProgramRig {};

TEST_F(ProgramDataTest, RowsOfTheThreeTypes) {
  struct Row {
    int type;
    std::uint16_t size, M, P;
  };
  for (const Row& r : {Row{APROGD_TYPE, 121, 13, 0}, Row{APRGD2_TYPE, 141, 13, 10}, Row{DPROGD_TYPE, 116, 8, 0}}) {
    const BlockTypeRow& row = BlockTypeTable[r.type];
    ASSERT_NE(row.tmpl, nullptr) << r.type;
    EXPECT_EQ(row.tmpl->size, r.size);
    EXPECT_EQ(row.tmpl->M, r.M);
    EXPECT_EQ(row.P, r.P);
    EXPECT_EQ(row.F, 20);
    EXPECT_EQ(row.cost, 3);
    EXPECT_EQ(row.group, 22);
    EXPECT_EQ(row.fixedKey, 0);
    EXPECT_EQ(row.allowed[0].lo, 100);
    EXPECT_EQ(row.allowed[0].hi, 450);
  }
  EXPECT_EQ(BlockTypeTable[APROGD_TYPE].descriptors->floatParams[0].kind, 1);
  EXPECT_EQ(BlockTypeTable[APRGD2_TYPE].descriptors->floatParams[0].kind, 3);
  EXPECT_EQ(BlockTypeTable[DPROGD_TYPE].descriptors->floatParams[1].kind, 0);
}

TEST_F(ProgramDataTest, NewBlockFullBlockAndChainEnd) {
  Chain(APROGD_TYPE, {100, 101});
  Init(100);
  Init(101);
  EXPECT_EQ(Link(100).UsedSegments(), 0);
  EXPECT_EQ(Link(100).SumTime(), 0.0f);
  // An unused segment ends the program inside the block, which is not the same as a chain running
  // out: EndInBlock is 1 while ChainEnd stays 0.
  EXPECT_EQ(Link(100).EndInBlock(), 1);
  EXPECT_EQ(Link(100).ChainEnd(), 0);
  FullBlock(100, 5.5f, 1.0f);
  FullBlock(101, 5.5f, 1.0f);
  Init(100);
  Init(101);
  EXPECT_EQ(Link(100).UsedSegments(), 10);
  EXPECT_EQ(Link(100).SumTime(), 55.0f);
  // All ten segments are used and a follower is wired, so the program goes on in 101. Block 101 is
  // just as full but has no follower, so it reports both ends.
  EXPECT_EQ(Link(100).EndInBlock(), 0);
  EXPECT_EQ(Link(100).ChainEnd(), 0);
  EXPECT_EQ(Link(101).EndInBlock(), 1);
  EXPECT_EQ(Link(101).ChainEnd(), 1);
  EXPECT_EQ(Link(101).Changed(), 1);
}

TEST_F(ProgramDataTest, CalcPutsNumberAndFollower) {
  Chain(APROGD_TYPE, {100, 101});
  Init(100);
  Init(101);
  Calc(101);
  Calc(100);
  EXPECT_EQ(GetAnalogOutput(100, 1), 100.0f);
  EXPECT_EQ(Link(100).NextBlock(), 101);
  EXPECT_EQ(Link(101).NextBlock(), 0);
}

TEST_F(ProgramDataTest, SingleWritesAndLimits) {
  Place(APROGD_TYPE, 100);
  Place(APRGD2_TYPE, 101);
  Place(DPROGD_TYPE, 102);
  struct Case {
    std::int16_t block;
    std::int16_t code;
    float value;
    std::uint8_t result;
  };
  // The first parameter of a segment takes -32000, the value a new block holds there, or 0 up to
  // below 960000; -1 and NaN are refused with 'l'. Codes 1000 to 1019 are the 20 floats, so 1020
  // gives 'i', as does 1250 on a type without integer parameters.
  const Case cases[] = {
      {100, 1000, -32000.0f, 0}, {101, 1000, -32000.0f, 0},   {102, 1000, -32000.0f, 0},   {100, 1001, -32000.0f, 'l'},
      {100, 1000, -1.0f, 'l'},   {100, 1000, 959999.0f, 0},   {100, 1000, 960000.0f, 'l'}, {100, 1000, kProgNaN, 'l'},
      {102, 1001, 111111.0f, 0}, {102, 1001, 111112.0f, 'l'}, {102, 1001, -1.0f, 'l'},     {101, 1000, 0.0f, 0},
      {101, 1019, 5.0f, 0},      {100, 1020, 5.0f, 'i'},      {100, 1250, 5.0f, 'i'},
  };
  for (const Case& c : cases) EXPECT_EQ(WriteFloat(c.block, c.code, c.value), c.result) << c.block << " " << c.code;
  EXPECT_EQ(WriteInt(101, 1250, 8), 'l');
  EXPECT_EQ(WriteInt(101, 1250, 7), 0);
  EXPECT_EQ(WriteInt(100, 4010, 0), 'i');
}

TEST_F(ProgramDataTest, GradientMinimumFollowsTheSegmentType) {
  Place(APRGD2_TYPE, 100);
  // Code 1250 is the type of segment 1. Type 1 reads the value at 1000 as a rate, which divides
  // the setpoint difference and so must not be 0.
  ASSERT_EQ(WriteInt(100, 1250, 1), 0);
  EXPECT_EQ(WriteFloat(100, 1000, 0.0f), 'l');
  EXPECT_EQ(WriteFloat(100, 1000, 0.001f), 0);
  // Segment 3 has its type at 1252 and its time at 1004; type 2 is a hold, for which 0 is a valid
  // duration.
  ASSERT_EQ(WriteInt(100, 1252, 2), 0);
  EXPECT_EQ(WriteFloat(100, 1004, 0.0f), 0);
}

TEST_F(ProgramDataTest, LaterRateTypeOverZeroTimeKeepsSumsFinite) {
  Place(APRGD2_TYPE, 100);
  Segments(100, {{0.0f, 50.0f}, {2.0f, 60.0f}});
  Init(100);
  ASSERT_EQ(WriteInt(100, 1250, 1), 0);  // not re-checked against the stored 0.0
  Init(100);
  EXPECT_TRUE(std::isfinite(Link(100).SumTime()));
  // The segment with rate 0 adds nothing to the sum; the 2.0 comes from the second segment alone.
  EXPECT_EQ(Link(100).SumTime(), 2.0f);
}

TEST_F(ProgramDataTest, GradientAndHoldDurations) {
  Place(APRGD2_TYPE, 100);
  // The second list gives the segment types. The rate segment runs from 100 to 40 at 2, so it
  // lasts 30, and the 999 of the hold is a placeholder Init must overwrite.
  Segments(100, {{1.0f, 100.0f}, {2.0f, 40.0f}, {5.0f, 55.0f}, {3.0f, 999.0f}}, {0, 1, 0, 2});
  Init(100);
  // 1 + |40 - 100| / 2 + 5 + 3
  EXPECT_FLOAT_EQ(Link(100).SumTime(), 39.0f);
  EXPECT_EQ(GetFloatParam(100, 8), 55.0f);  // the hold takes the previous end setpoint
  EXPECT_EQ(Link(100).UsedSegments(), 4);
}

TEST_F(ProgramDataTest, EqualWriteAfterStagedValueIsNotLost) {
  Place(APROGD_TYPE, 100);
  RunSwitch = SWITCH_RUN;
  ASSERT_EQ(WriteFloat(100, 1000, 5.0f), 0);
  ASSERT_EQ(PendingParamFlags.floatFlag[100], 1);
  // Writing the active value back overrides the staged 5.0.
  ASSERT_EQ(WriteFloat(100, 1000, -32000.0f), 0);
  EXPECT_EQ(GetPendingFloatParam(100, 1), -32000.0f);
  Calc(100);
  EXPECT_EQ(GetFloatParam(100, 1), -32000.0f);
  // An equal write with nothing staged sets no flag.
  EXPECT_EQ(WriteFloat(100, 1000, -32000.0f), 0);
  EXPECT_EQ(PendingParamFlags.floatFlag[100], 0);
}

TEST_F(ProgramDataTest, Aprgd2WriteAllRefusalKeepsEarlierStagedValue) {
  Place(APRGD2_TYPE, 100);
  RunSwitch = SWITCH_RUN;
  ASSERT_EQ(WriteFloat(100, 1001, 77.0f), 0);  // staged, not yet taken over
  std::uint16_t out = 0;
  EXPECT_EQ(WriteAll(100, 4000, {0, 0, 9, 0, 0, 0, 0, 0, 0, 0},
                     {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, &out),
            'l');
  // The index counts the integers as 1 to 10 and the floats as 11 to 30; here the third integer,
  // 9, exceeds the highest type 7.
  EXPECT_EQ(out, 3);
  EXPECT_EQ(GetPendingFloatParam(100, 2), 77.0f);
  // Integers 1 and 2 were valid, yet a refused write-all stages nothing, so the 77 staged before
  // also survives.
  EXPECT_EQ(GetPendingIntParam(100, 3), 0);
  // A bad float gives its index 11..30; a rate of 0 under its own type 1.
  EXPECT_EQ(WriteAll(100, 4000, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                     {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, &out),
            'l');
  EXPECT_EQ(out, 11);
  EXPECT_EQ(WriteAll(100, 4000, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                     {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -30000}, &out),
            'l');
  EXPECT_EQ(out, 30);
  EXPECT_EQ(GetPendingFloatParam(100, 2), 77.0f);
  // A good write-all stages both areas.
  EXPECT_EQ(WriteAll(100, 4000, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                     {2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, &out),
            0);
  EXPECT_EQ(PendingParamFlags.intFlag[100], 1);
  Calc(100);
  EXPECT_EQ(GetIntParam(100, 1), 1);
  EXPECT_EQ(GetFloatParam(100, 1), 2.0f);
  // Shape first.
  EXPECT_EQ(WriteAll(100, 4000, {0}, {1.0f}), 'y');
}

TEST_F(ProgramDataTest, ChangeTravelsBackwardsWithinOneType) {
  Chain(APROGD_TYPE, {100, 101, 102});
  for (std::int16_t b : {100, 101, 102}) FullBlock(b, 1.0f, 1.0f);
  for (std::int16_t b : {100, 101, 102}) Init(b);
  // This round makes each block learn its follower; without it no change could be passed on.
  for (std::int16_t b : {102, 101, 100}) Calc(b);
  // Init leaves the flag set, so it is cleared to let only the edit of 102 count.
  for (std::int16_t b : {100, 101, 102}) Link(b).SetChanged(0);
  ASSERT_EQ(WriteFloat(102, 1000, 2.0f), 0);
  Init(102);  // the take-over's derive marks the edited block
  Calc(101);
  Calc(100);
  EXPECT_EQ(Link(101).Changed(), 1);
  EXPECT_EQ(Link(100).Changed(), 1);

  // A follower of another data type passes nothing on.
  Place(APRGD2_TYPE, 110);
  Place(APROGD_TYPE, 111);
  FullBlock(111, 1.0f, 1.0f);
  WireAnalog(111, 1, 110);
  Init(110);
  Init(111);
  Calc(110);
  // Cleared after Init, so a 1 below could only have come from block 110.
  Link(111).SetChanged(0);
  Calc(111);
  EXPECT_EQ(Link(111).Changed(), 0);
}

TEST_F(ProgramDataTest, Aprgd2PassesItsLastSetpointAsStartValue) {
  Chain(APRGD2_TYPE, {100, 101});
  FullBlock(100, 1.0f, 10.0f);
  // Parameter 20 is the end setpoint of segment 10, the last one in the block.
  SetFloatParam(100, 20, 42.0f);
  Segments(101, {{3.0f, 0.0f}}, {2});
  Init(100);
  Init(101);
  // Block 101 must publish its number first, or 100 would not know whom to give the start value.
  // It has then already run, so it needs the further Calc below to use the 42.
  Calc(101);
  Calc(100);
  EXPECT_EQ(Link(101).StartValue(), 42.0f);
  Calc(101);
  EXPECT_EQ(GetFloatParam(101, 2), 42.0f);  // the hold re-derived from the new start value
}

TEST_F(ProgramDataTest, FailingPersistRetriesTakeOver) {
  Place(APROGD_TYPE, 100);
  Init(100);
  RunSwitch = SWITCH_RUN;
  GiveStoredRecord(100);
  ASSERT_EQ(WriteFloat(100, 1000, 4.0f), 0);
  // With the queue full the new value cannot be stored, so the take-over must fail as a whole and
  // leave the flag set for the next Calc.
  FillNvQueue();
  // Init had set the flag; clearing it shows that the failed take-over does not announce a change.
  Link(100).SetChanged(0);
  Calc(100);
  EXPECT_EQ(PendingParamFlags.floatFlag[100], 1);
  EXPECT_EQ(Link(100).Changed(), 0);  // the derive waits for the take-over
}

}  // namespace
