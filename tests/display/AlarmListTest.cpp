// The alarm list page over VALARM records.
#include <string>

#include "blocks/BlockFixture.h"
#include "runtime/system/DeviceTexts.h"
#include "runtime/display/DisplayTypes.h"
#include "runtime/display/pages/BlockPages.h"
#include "runtime/display/pages/DisplayBlockAreas.h"

namespace {

// Runs a VALARM block and the alarm list page together and checks the drawn lines, their
// attributes and the alarm states. Build raises the signals, hands the block's display area to the
// page and builds the list; Key then passes one key event straight to the page's handler and
// redraws. Block and page work on the same record bytes, so an acknowledgement on the page shows
// in State, while a changed signal needs a Calc(41) first.
class AlarmListTest : public BlockFixture {
 protected:
  // VALARM 41 with `alarms` signals on, numbered in order, and the list built.
  void Build(int alarms, std::uint16_t lockValue = 0) {
    Place(109, 41, 0);
    // Alarm n sits on digital input n + 2, after the lock on input 2; signal_ has room for eight.
    for (int n = 0; n < alarms; ++n) signal_[n] = FeedDigital(41, static_cast<std::uint8_t>(3 + n), 0);
    lock_ = FeedDigital(41, 2, lockValue);
    Init(41);
    record_ = BlockInstanceTable[41].displayArea;
    for (int n = 0; n < alarms; ++n) {
      // One Calc per signal brings the alarms in one at a time instead of all in the same calc.
      SetDigitalOutput(signal_[n], 1, 1);
      Calc(41);
    }
    Page().area = record_;
    AlarmListBuild();
    for (int i = 0; i < 8; ++i) AlarmListRedraw();
  }
  // Clearing every key field first leaves the handler a single event. The result is the handler's
  // own: 0 stays on the page, 1 leaves it.
  static std::uint8_t Key(std::uint8_t FrontKeyState::*field, std::uint8_t value = 1) {
    Display.keys = FrontKeyState{};
    Display.keys.*field = value;
    const std::uint8_t r = AlarmListKey();
    Display.keys = FrontKeyState{};
    for (int i = 0; i < 8; ++i) AlarmListRedraw();
    return r;
  }
  static std::uint8_t Ok() { return Key(&FrontKeyState::lastOkPressLength); }
  static std::string Line(int w) { return std::string(reinterpret_cast<const char*>(Layout7Lines[w].text)); }
  static std::string End() { return reinterpret_cast<const char*>(GetText(4510)); }
  static int Attribute(int w) { return Layout7Lines[w].attribute[0]; }
  // n counts from 1. The tests meet 0 off, 1 on and unacknowledged, 2 on and acknowledged, 3 gone
  // before its acknowledgement.
  int State(int n) const { return record_[alarm_area::kState + n - 1]; }

  std::int16_t signal_[8] = {};
  std::int16_t lock_ = 0;
  unsigned char* record_ = nullptr;
};

TEST_F(AlarmListTest, ShowsTheAlarmsThenEnd) {
  Build(2);
  EXPECT_EQ(Line(0), "11 : Alarm            ");
  EXPECT_EQ(Line(1), "12 : Alarm            ");
  EXPECT_EQ(Line(2), End());
  EXPECT_EQ(Line(3), "");
}

TEST_F(AlarmListTest, DnSkipsAlarmsThatWentOff) {
  Build(3);
  record_[alarm_area::kState + 1] = 0;
  Key(&FrontKeyState::dnStepEvent);
  EXPECT_EQ(Attribute(2), ATTR_BLINK_INVERSE);
  EXPECT_EQ(Attribute(0), ATTR_BLINK);
  EXPECT_EQ(Attribute(1), ATTR_NORMAL);
}

TEST_F(AlarmListTest, FreshUpOnTheFirstLineWrapsToEndAHeldOneStays) {
  Build(2);
  Key(&FrontKeyState::upHoldCount, 7);
  EXPECT_EQ(Attribute(0), ATTR_BLINK_INVERSE);
  Key(&FrontKeyState::upStepEvent);
  EXPECT_EQ(Attribute(2), ATTR_SELECTED);  // "End"
  EXPECT_EQ(Attribute(0), ATTR_BLINK);
}

// UP skips lines of alarms that went off but stops at line 0: only leaving
// line 0 itself wraps to "End", never a skip over an off alarm on line 0.
TEST_F(AlarmListTest, UpOverAnOffAlarmOnTheFirstLineStopsThere) {
  for (std::uint8_t FrontKeyState::*up : {&FrontKeyState::upStepEvent, &FrontKeyState::upHoldCount}) {
    // Each kind of UP needs a fresh fixture, because Build places block 41 again.
    SetUp();
    Build(2);
    Ok();  // acknowledge alarm 1, then it goes
    SetDigitalOutput(signal_[0], 1, 0);
    Calc(41);
    ASSERT_EQ(State(1), 0);
    Key(&FrontKeyState::dnStepEvent);
    ASSERT_EQ(Attribute(1), ATTR_BLINK_INVERSE);
    Key(up, 7);
    // Selected without blinking, since alarm 1 is already off.
    EXPECT_EQ(Attribute(0), ATTR_SELECTED);
    EXPECT_EQ(Attribute(1), ATTR_BLINK);
    EXPECT_EQ(Attribute(2), ATTR_NORMAL);  // "End" not selected
  }
}

TEST_F(AlarmListTest, OkAcknowledgesAndTheLineStopsBlinking) {
  Build(2);
  EXPECT_EQ(Attribute(0), ATTR_BLINK_INVERSE);
  EXPECT_EQ(Ok(), 0);
  EXPECT_EQ(State(1), 2);
  EXPECT_EQ(Attribute(0), ATTR_SELECTED);
}

TEST_F(AlarmListTest, GoneAlarmShowsMarkersAndDashesAfterItsAcknowledgement) {
  Build(1);
  SetDigitalOutput(signal_[0], 1, 0);
  Calc(41);
  ASSERT_EQ(State(1), 3);
  for (int i = 0; i < 8; ++i) AlarmListRedraw();
  const std::string marked = Line(0);
  EXPECT_EQ(static_cast<unsigned char>(marked[17]), GLYPH_MARKER);
  EXPECT_EQ(static_cast<unsigned char>(marked[21]), GLYPH_MARKER);
  Ok();
  EXPECT_EQ(State(1), 0);
  EXPECT_EQ(record_[alarm_area::kChanged], 1);
  EXPECT_EQ(Line(0), "----------------");
}

TEST_F(AlarmListTest, LockedKeysAcknowledgeNothingButLeaveFromEnd) {
  Build(1, 1);
  Calc(41);
  EXPECT_EQ(Ok(), 0);
  EXPECT_EQ(State(1), 1);
  Key(&FrontKeyState::dnStepEvent);
  EXPECT_EQ(Ok(), 1);
}

TEST_F(AlarmListTest, NoAlarmShowsOnlyEndAndOkLeaves) {
  Build(0);
  EXPECT_EQ(Line(0), End());
  EXPECT_EQ(Ok(), 1);
}

TEST_F(AlarmListTest, ACountBeyondTheListIsCutAtFortyEight) {
  Build(1);
  record_[alarm_area::kCount] = 200;
  AlarmListBuild();
  // The list keeps its 48 alarms although the count drops back to 1: the length was fixed at the
  // build.
  record_[alarm_area::kCount] = 1;
  Key(&FrontKeyState::upStepEvent);  // wraps to "End", line 48 of the list
  int end = -1;
  for (int w = 0; w < 8; ++w)
    if (Line(w) == End()) end = w;
  EXPECT_EQ(end, 7);
}

}  // namespace
