// VALARM: alarm states, the common numbering and its parameter access.
#include "BlockFixture.h"
#include "runtime/display/pages/DisplayBlockAreas.h"

namespace {

constexpr int VALARM = 109;

class AlarmBlocksTest : public BlockFixture {
 protected:
  // VALARM 41 with signals 1..3 from three sources.
  void SetUpAlarms() {
    // The block goes into group 0 and its digital inputs 3, 4 and 5 get one source each, all off.
    // Init has to come before the record is fetched, since the tests read states and numbers
    // through that pointer.
    Place(VALARM, 41, 0);
    for (std::uint8_t n = 0; n < 3; ++n) signal_[n] = FeedDigital(41, static_cast<std::uint8_t>(3 + n), 0);
    Init(41);
    record_ = BlockInstanceTable[41].displayArea;
    ASSERT_NE(record_, nullptr);
  }
  void Signal(int n, std::uint16_t v) { SetDigitalOutput(signal_[n - 1], 1, v); }
  int State(int n) const { return record_[alarm_area::kState + n - 1]; }
  int Number(int n) const { return record_[alarm_area::kSequence + n - 1]; }
  int Count() const { return record_[alarm_area::kCount]; }
  // Stands in for a page acknowledgement by editing the record directly. State 3 (signal gone, not
  // acknowledged) becomes 0 and sets the changed flag; state 1 becomes 2. States 0 and 2 stay as
  // they are, and the order of the two tests lets one call make one step only.
  void Acknowledge(int n) {
    std::uint8_t& s = record_[alarm_area::kState + n - 1];
    if (s == 3) s = 0, record_[alarm_area::kChanged + n - 1] = 1;
    if (s == 1) s = 2;
  }
  std::int16_t signal_[3] = {};
  unsigned char* record_ = nullptr;
};

TEST_F(AlarmBlocksTest, QuitAlarmRunsThroughItsStates) {
  SetUpAlarms();
  Signal(1, 1);
  Calc(41);
  EXPECT_EQ(State(1), 1);
  EXPECT_EQ(GetDigitalOutput(41, 1), 1);
  EXPECT_EQ(Count(), 1);
  // The signal leaves before it is acknowledged, so the alarm is held in state 3 and its output
  // stays on until the acknowledgement.
  Signal(1, 0);
  Calc(41);
  EXPECT_EQ(State(1), 3);
  EXPECT_EQ(GetDigitalOutput(41, 1), 1);
  Acknowledge(1);
  Calc(41);
  EXPECT_EQ(State(1), 0);
  EXPECT_EQ(GetDigitalOutput(41, 1), 0);
  EXPECT_EQ(Count(), 0);
  // Acknowledged while on: 2, then off with the signal.
  Signal(1, 1);
  Calc(41);
  Acknowledge(1);
  Calc(41);
  EXPECT_EQ(State(1), 2);
  EXPECT_EQ(GetDigitalOutput(41, 1), 0);
  Signal(1, 0);
  Calc(41);
  EXPECT_EQ(State(1), 0);
}

TEST_F(AlarmBlocksTest, RenumberingKeepsTheOrderOfAppearance) {
  SetUpAlarms();
  // A calc after each signal makes the alarms appear one by one; their numbers then record that
  // order.
  for (int n = 1; n <= 3; ++n) {
    Signal(n, 1);
    Calc(41);
  }
  EXPECT_EQ(Number(1), 1);
  EXPECT_EQ(Number(2), 2);
  EXPECT_EQ(Number(3), 3);
  // Removing number 2 closes the gap: signal 3 moves from 3 to 2 and the count falls to 2. When
  // signal 2 returns it goes to the end as number 3.
  Signal(2, 0);
  Calc(41);
  Acknowledge(2);
  Calc(41);
  EXPECT_EQ(Number(1), 1);
  EXPECT_EQ(Number(2), 0);
  EXPECT_EQ(Number(3), 2);
  EXPECT_EQ(Count(), 2);
  Signal(2, 1);
  Calc(41);
  EXPECT_EQ(Number(2), 3);
}

TEST_F(AlarmBlocksTest, NoQuitAlarmWithSignalTwoCountsAsOff) {
  Place(VALARM, 41, 0);
  const std::int16_t s = FeedDigital(41, 3, 2);
  ASSERT_EQ(WriteInt(41, 3000, 1), 0);
  Init(41);
  Calc(41);
  EXPECT_EQ(BlockInstanceTable[41].displayArea[alarm_area::kState], 0);
  // With the first type setting at 1, a signal goes straight from 0 to 2, with no acknowledgement
  // between.
  SetDigitalOutput(s, 1, 1);
  Calc(41);
  EXPECT_EQ(BlockInstanceTable[41].displayArea[alarm_area::kState], 2);
}

TEST_F(AlarmBlocksTest, WriteAllWithABadFourthValueKeepsEarlierSingleWrites) {
  Place(VALARM, 41, 0);
  Init(41);
  ASSERT_EQ(WriteInt(41, 3001, 1), 0);  // "Type_a2" := noQuit, in the new copy
  std::uint16_t out = 0;
  // The type word is not counted in the reported position: 5 is the fourth of the eight words, so
  // out is 4. The valid 1 in third place is not taken either, as the read of value 3 below shows.
  EXPECT_EQ(WriteAll(41, 4010, {0, 0, 1, 5, 0, 0, 0, 0}, {}, &out), 'l');
  EXPECT_EQ(out, 4);
  unsigned char* p = nullptr;
  ASSERT_TRUE(GetIntConfigPtr(41, 2, &p));
  EXPECT_EQ(le::LoadI16(p, 2 * 8), 1);  // the new copy of "Type_a2" is kept
  ASSERT_TRUE(GetIntConfigPtr(41, 3, &p));
  EXPECT_EQ(le::LoadI16(p, 2 * 8), 0);
  EXPECT_EQ(WriteAll(41, 4000, {}, {}, &out), 'y');
  EXPECT_EQ(WriteFloat(41, 3050, 1.0f), 'l');
  EXPECT_EQ(WriteFloat(41, 1000, 1.0f), 'i');
}

}  // namespace
