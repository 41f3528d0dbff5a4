// VWERT: its lines' values, edits and the page chaining.
#include "BlockFixture.h"
#include "runtime/display/pages/DisplayBlockAreas.h"

namespace {

constexpr int VWERT = 96, TEXT = 79, ALLP = 40;

class ValueBlockTest : public BlockFixture {
 protected:
  const unsigned char* Area() const { return BlockInstanceTable[100].displayArea; }
  float Minimum(int k) const {
    return PageFloatValue{const_cast<unsigned char*>(Area()) + vwert_area::FloatRecord(k)}.Minimum();
  }
  float Maximum(int k) const {
    return PageFloatValue{const_cast<unsigned char*>(Area()) + vwert_area::FloatRecord(k)}.Maximum();
  }
};

TEST_F(ValueBlockTest, TenTextBlocksOnTheLastLineLeaveTheLimitReferencesAlone) {
  Place(VWERT, 100);
  // Line 1 takes its limits from an ALLP checking its own input.
  Place(ALLP, 200);
  SetFloatParam(200, 3, -5.0f);
  WireAnalog(100, 1, 200);
  // Line 6 is a record-name line fed by a chain of eleven TEXT blocks.
  for (int i = 0; i < 11; ++i) Place(TEXT, static_cast<std::int16_t>(300 + i));
  for (int i = 0; i < 10; ++i) WireAnalog(static_cast<std::int16_t>(300 + i), 2, static_cast<std::int16_t>(301 + i));
  WireAnalog(100, 6, 300);
  SetNewIntConfig(100, 12, 6);
  Init(100);
  EXPECT_EQ(Maximum(6), 40.0f);  // ten blocks, four names each
  EXPECT_EQ(le::LoadU16(Area(), vwert_area::TextList(6) + 18), 309);
  EXPECT_EQ(Minimum(1), -5.0f);
  SetFloatParam(200, 3, -7.0f);
  Calc(100);
  EXPECT_EQ(Minimum(1), -7.0f);  // the reference after the list is intact
}

TEST_F(ValueBlockTest, RadioWriteClearsItsRunAndAPushButtonStaysZero) {
  Place(VWERT, 100);
  for (int k : {2, 3, 4, 6}) SetNewIntConfig(100, static_cast<std::uint8_t>(6 + k), 3);  // radio
  SetNewIntConfig(100, 11, 5);                                                           // line 5 a push button
  Init(100);
  for (std::uint8_t k : {2, 4, 6}) {
    SetIntParam(100, k, 1);
    SetPendingIntParam(100, k, 1);
  }
  ASSERT_EQ(WriteInt(100, 1252, 1), 0);  // z 3
  EXPECT_EQ(GetIntParam(100, 3), 1);
  EXPECT_EQ(GetIntParam(100, 2), 0);
  EXPECT_EQ(GetIntParam(100, 4), 0);
  EXPECT_EQ(GetIntParam(100, 6), 1);     // separated by line 5
  ASSERT_EQ(WriteInt(100, 1254, 1), 0);  // z 5, the push button
  EXPECT_EQ(GetIntParam(100, 5), 0);
}

TEST_F(ValueBlockTest, NextPageNamesOnlyALiveValueBlock) {
  Place(VWERT, 100);
  Place(VWERT, 101);
  WireAnalog(101, 7, 100, 7);  // 101's "Casc" from 100's "Bl-no"
  Init(100);
  Init(101);
  EXPECT_EQ(VwertPageLink(BlockInstanceTable[101].displayArea, false), 100);
  EXPECT_EQ(VwertPageLink(BlockInstanceTable[100].displayArea, true), 101);
  le::StoreI16(BlockInstanceTable[101].displayArea, vwert_area::kNext, 300);  // no such block
  EXPECT_EQ(VwertPageLink(BlockInstanceTable[101].displayArea, false), 0);
}

TEST_F(ValueBlockTest, StoreEdgeTakesTheLineInputsOver) {
  RunSwitch = SWITCH_RUN;
  Place(VWERT, 100);
  const std::int16_t x1 = FeedAnalog(100, 1, 3.0f);
  FeedAnalog(100, 2, 0.0f);  // equal to "Y 2"
  FeedDigital(100, 3, 1);    // "d 1"
  FeedDigital(100, 4, 0);    // "d 2", equal to "z 2"
  const std::int16_t store = FeedDigital(100, 9, 0);
  Init(100);
  GiveStoredRecord(100);
  Calc(100);
  EXPECT_EQ(GetFloatParam(100, 1), 0.0f);
  SetDigitalOutput(store, 1, 1);
  Calc(100);
  EXPECT_EQ(GetFloatParam(100, 1), 3.0f);
  EXPECT_EQ(GetIntParam(100, 1), 1);
  EXPECT_EQ(GetFloatParam(100, 2), 0.0f);
  EXPECT_EQ(GetIntParam(100, 2), 0);
  EXPECT_EQ(GetAnalogOutput(100, 1), 3.0f);  // the commit's derive ran
  EXPECT_EQ(GetDigitalOutput(100, 1), 1);
  EXPECT_EQ(PendingParamFlags.floatFlag[100], 0);
  EXPECT_EQ(PendingParamFlags.intFlag[100], 0);
  SetAnalogOutput(x1, 1, 4.0f);
  Calc(100);  // "store" still on: no new edge
  EXPECT_EQ(GetFloatParam(100, 1), 3.0f);
}

}  // namespace
