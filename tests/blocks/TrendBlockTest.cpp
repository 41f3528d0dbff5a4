// VTREND: sampling, the ring, its read and its warm start.
#include "BlockFixture.h"
#include "runtime/display/pages/DisplayBlockAreas.h"

namespace {

// Works on block 100, which the tests place in a 0.1 s group; samples are counted through its
// display area, not its outputs.
class TrendBlockTest : public BlockFixture {
 protected:
  const unsigned char* Area() const { return BlockInstanceTable[100].displayArea; }
  int Count() const { return le::LoadI16(Area(), trend_area::kCount); }
};

// One sample takes ten cycles (1 s / 0.1 s), so cycles 1 to 9 store nothing. After 10 + 1239 =
// 1249 cycles the output is still 0; cycle 1250 brings sample 125 and switches it on.
TEST_F(TrendBlockTest, OneSampleEveryTenCyclesAndReadyAfterTwelveHundredFifty) {
  Place(99, 100);  // group 1: 0.1 s; "Sample" 1 s by default
  FeedAnalog(100, 1, 5.0f);
  Init(100);
  Calc(100, 9);
  EXPECT_EQ(Count(), 0);
  Calc(100);
  EXPECT_EQ(Count(), 1);
  Calc(100, 1239);
  EXPECT_EQ(GetDigitalOutput(100, 1), 0);
  Calc(100);
  EXPECT_EQ(Count(), 125);
  EXPECT_EQ(GetDigitalOutput(100, 1), 1);
}

TEST_F(TrendBlockTest, ReadReturnsAQuarterOfTheRingAndItsIndex) {
  Place(99, 100);
  const std::int16_t x = FeedAnalog(100, 1, 0.0f);
  const std::int16_t pulse = FeedDigital(100, 4, 0);
  Init(100);
  // One high and one low cycle on input 4 give one sample, so sample i holds the value i.
  for (int i = 0; i < 110; ++i) {
    SetAnalogOutput(x, 1, static_cast<float>(i));
    SetDigitalOutput(pulse, 1, 1);
    Calc(100);
    SetDigitalOutput(pulse, 1, 0);
    Calc(100);
  }
  ParamRequest r{};
  r.block = 100;
  r.code = -4184;
  std::uint16_t out = 0;
  ASSERT_EQ(BlockRow(100)->para(&r, &out), 0);
  EXPECT_EQ(r.data[0], 2);
  EXPECT_EQ(r.data[1], 25);
  EXPECT_EQ(le::LoadI16(r.data, 2), 99);
  EXPECT_EQ(le::LoadI16(r.data, 4), 110);
  // The reply's 25 floats start at byte 6. Here they begin with sample 100, so the tenth is 109
  // and the next, not yet written, reads 0.
  EXPECT_EQ(le::LoadF32(r.data, 6), 100.0f);
  EXPECT_EQ(le::LoadF32(r.data, 6 + 4 * 9), 109.0f);
  EXPECT_EQ(le::LoadF32(r.data, 6 + 4 * 10), 0.0f);
}

TEST_F(TrendBlockTest, UnitOneLiftsAShortPeriod) {
  Place(99, 100);
  Init(100);
  ASSERT_EQ(WriteInt(100, 3000, 2), 0);
  ASSERT_EQ(WriteFloat(100, 3050, 0.01f), 0);
  // The period of 0.1 is accepted while the unit is 2; writing unit 1 afterwards raises it to 0.2.
  ASSERT_EQ(WriteFloat(100, 3050, 0.1f), 0);
  ASSERT_EQ(WriteInt(100, 3000, 1), 0);
  EXPECT_FLOAT_EQ(GetNewFloatConfig(100, 1), 0.2f);
}

TEST_F(TrendBlockTest, WarmStartMarksAGapAndAnUnsoundRingStartsCold) {
  Place(99, 100);
  FeedAnalog(100, 1, 5.0f);
  Init(100);
  Calc(100, 50);
  ASSERT_EQ(Count(), 5);
  WarmStart = 1;
  Init(100);
  EXPECT_EQ(Count(), 7);
  unsigned char* w = nullptr;
  std::uint16_t n = 0;
  ASSERT_TRUE(GetPrivateWords(100, &w, &n));
  // Five samples fill entries 0 to 4, so the warm start's two marks land in entries 5 and 6 and
  // the count becomes 7.
  EXPECT_EQ(le::LoadF32(w, 16 + 4 * 5), 999999.0f);
  EXPECT_EQ(le::LoadF32(w, 16 + 4 * 6), -29999.0f);
  le::StoreI16(w, 14, 300);  // a ring index no ring has
  Init(100);
  EXPECT_EQ(Count(), 0);
}

}  // namespace
