/*
 * Drives the value editor through simulated key cycles and checks what it shows, what it queues
 * and when it ends. An edit starts from an EditItem that joins a value in memory with its limit
 * row, is then given a field in a display line, and advances by one ValueEditCycle per key state.
 * A commit either queues a job carrying the new value or, without a para function, writes the
 * value itself. Further tests call the limit and decimals accessors directly, and the last one
 * follows an edited field down to the LCD pixels.
 */
#include <cstring>
#include <string>
#include <vector>

#include "DisplayFixture.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/JobQueue.h"
#include "runtime/device/DeviceRunStates.h"
#include "runtime/display/DisplayLayouts.h"
#include "runtime/display/EditItems.h"
#include "runtime/display/FrontKeys.h"
#include "runtime/display/ValueEditor.h"

namespace {

// Serves as an address to find again in the queued job. It stores nothing, which lets a test see
// that the edited value is still the old one after a commit.
std::uint8_t FakePara(ParamRequest*, std::uint16_t*) { return 0; }

// Counts over the whole queue, so a job queued twice or in an unexpected slot is noticed too.
int BusyJobs() {
  int n = 0;
  for (const JobEntry& j : JobQueue.entries) n += j.busy != 0;
  return n;
}

// An edit on a value in device memory shown in field columns 17..25 of a
// menu line.
class EditorTest : public DisplayTest {
 protected:
  unsigned char value[4] = {};
  DisplayLine line{};
  // With no limit functions the plain numbers 0 and 1000 apply. The decimals entry stands for one
  // decimal, so 12.5 is edited as the integer 125.
  EditLimitRow limits{0.0f, 1000.0f, nullptr, nullptr, &EditDecimalsTable[2]};
  IntParamRow intLimits{0, 1000, nullptr, nullptr, nullptr, nullptr};

  void SetUp() override {
    DisplayTest::SetUp();
    ResetFrontKeys();
    std::memset(line.text, ' ', 26);
  }
  // Runs one display cycle with the given keys held down. Keys are levels, not events: a press
  // needs a cycle with the bit set, and a following Cycle(0) releases it. The result is 1 in the
  // cycle that ends the edit.
  std::uint8_t Cycle(std::uint16_t keys) {
    state().keyBits = keys;
    DecodeFrontKeys();
    return ValueEditCycle();
  }
  void Start(std::uint8_t kind, BlockParaFn para) {
    // The item lives only until Start returns, while the value and the limit rows belong to the
    // fixture and outlast the edit. Tests that need other limits must change the rows before
    // calling Start.
    EditItem item{kind, value, para, &limits, &intLimits, 101};
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(StartValueEdit(&item, 101));
    SetEditField(line.text + 17, line.attribute + 17, 9, &line.changed, 0, nullptr, nullptr);
    Display.editor.accessCode = 1000;
  }
  std::string Field() { return std::string(reinterpret_cast<const char*>(line.text + 17), 9); }
};

TEST_F(EditorTest, ShortOkQueuesOneJobWithTheRowsCode) {
  le::StoreF32(value, 0, 12.5f);
  RunSwitch = SWITCH_RUN;
  EngineeringFlags = 0;
  Start(EDIT_NUMBER, &FakePara);
  EXPECT_EQ(Display.menu.menuTaskFn, &ValueEditCycle);
  EXPECT_EQ(Display.editor.editValue, 125);
  Cycle(0);
  EXPECT_EQ(Field(), "     12.5");
  EXPECT_EQ(line.attribute[17], ATTR_BLINK_INVERSE);
  Cycle(KEY_UP);
  Cycle(0);
  // The press of OK does not finish the edit; the release in the next cycle does, and that cycle
  // returns 1.
  Cycle(KEY_OK);
  EXPECT_EQ(Cycle(0), 1);
  ASSERT_EQ(BusyJobs(), 1);
  const JobEntry& job = JobQueue.entries[JobQueue.readPos];
  EXPECT_EQ(job.block, 101);
  EXPECT_EQ(job.code, 1000);
  EXPECT_EQ(job.para, &FakePara);
  // The comparison is exact, so the expected value repeats the scaling from the edited integer:
  // 125 plus one step is 126, times 0.1f.
  EXPECT_EQ(le::LoadF32(job.value, 0), 126.0f * 0.1f);
  EXPECT_EQ(EngineeringFlags, 0x08);
  EXPECT_EQ(le::LoadF32(value, 0), 12.5f) << "the block's para writes the value, not the editor";
  EXPECT_EQ(Field(), "     12.6");
  EXPECT_EQ(line.attribute[17], ATTR_SELECTED);
}

TEST_F(EditorTest, IntegerCommitIsTwoBytesAndMarksAStoppedEngineering) {
  le::StoreI16(value, 0, 7);
  RunSwitch = SWITCH_STOP;
  EngineeringFlags = 0;
  Start(EDIT_INTEGER, &FakePara);
  Cycle(0);
  Cycle(KEY_DN);
  Cycle(0);
  Cycle(KEY_OK);
  EXPECT_EQ(Cycle(0), 1);
  ASSERT_EQ(BusyJobs(), 1);
  EXPECT_EQ(le::LoadI16(JobQueue.entries[JobQueue.readPos].value, 0), 6);
  // Compared with the running case above, the stopped switch adds 0x10 to the 0x08 that a commit
  // sets.
  EXPECT_EQ(EngineeringFlags, 0x18);
}

TEST_F(EditorTest, SixHundredKeyFreeCyclesEndTheEditUnwritten) {
  le::StoreF32(value, 0, 12.5f);
  Start(EDIT_NUMBER, &FakePara);
  Cycle(0);
  Cycle(KEY_UP);
  int finishedAt = -1;
  // The bound of 700 lets an edit that does not end fail with finishedAt at -1 instead of looping
  // forever. Cycle 1 is the first one after the UP key is released, so the press itself does not
  // count towards the 600.
  for (int i = 1; i <= 700 && finishedAt < 0; ++i)
    if (Cycle(0) == 1) finishedAt = i;
  EXPECT_EQ(finishedAt, 600);
  EXPECT_EQ(BusyJobs(), 0);
  EXPECT_EQ(line.attribute[17], ATTR_SELECTED);
}

TEST_F(EditorTest, HoldingUpAcceleratesAndPauses) {
  le::StoreI16(value, 0, 0);
  Start(EDIT_INTEGER, &FakePara);
  Cycle(0);
  std::vector<int> values;
  // The vector is indexed by hold - 1. The press gives 1, cycle 9 gives 2, and the 22 cycles up to
  // 31 add 11 more steps to reach 13. The last eight cycles add one each, which ends at 21.
  for (int hold = 1; hold <= 39; ++hold) {
    Cycle(KEY_UP);
    values.push_back(Display.editor.editValue);
  }
  EXPECT_EQ(values[0], 1) << "one step at the press";
  EXPECT_EQ(values[7 - 1], 1) << "no step in the next six cycles";
  EXPECT_EQ(values[8 - 1], 1);
  EXPECT_EQ(values[9 - 1], 2) << "every second cycle from a hold of 8";
  EXPECT_EQ(values[10 - 1], 2);
  EXPECT_EQ(values[31 - 1], 13);
  EXPECT_EQ(values[39 - 1], 21) << "every cycle from a hold of 32";
  EXPECT_EQ(Field(), "       21");
}

TEST_F(EditorTest, ThePageTakesAnEditWithoutParaFunctionThroughItsCommittedByte) {
  le::StoreF32(value, 0, 5.0f);
  std::uint8_t committed = 0;
  Start(EDIT_NUMBER, nullptr);
  // With no para function to hand the value to, the editor stores it in place and reports the
  // commit through this byte: 5.0 is edited as 50, stepped down to 49 and written as 4.9.
  Display.editor.committedByte = &committed;
  Cycle(0);
  Cycle(KEY_DN);
  Cycle(0);
  Cycle(KEY_OK);
  EXPECT_EQ(Cycle(0), 1);
  EXPECT_EQ(BusyJobs(), 0);
  EXPECT_EQ(committed, 1);
  EXPECT_EQ(le::LoadF32(value, 0), 49.0f * 0.1f);
}

TEST_F(EditorTest, NegativeIntegersEditAsTheyAre) {
  // The fixture's minimum of 0 would not admit -5, so the row is widened before the edit starts.
  intLimits = IntParamRow{-100, 100, nullptr, nullptr, nullptr, nullptr};
  le::StoreI16(value, 0, -5);
  Start(EDIT_INTEGER, &FakePara);
  Cycle(0);
  EXPECT_EQ(Display.editor.editValue, -5);
  EXPECT_EQ(Field(), "       -5");
}

TEST_F(EditorTest, CancelRequestEndsTheEditWithoutWriting) {
  le::StoreF32(value, 0, 5.0f);
  std::uint8_t upSeen = 0;
  Start(EDIT_NUMBER, &FakePara);
  Display.editor.upSeen = &upSeen;
  Cycle(0);
  Cycle(KEY_UP);
  EXPECT_EQ(upSeen, 1);
  Display.editor.cancelRequest = 1;
  EXPECT_EQ(Cycle(0), 1);
  EXPECT_EQ(BusyJobs(), 0);
  // The editor has to let go of the pointer, since upSeen is a local of this test. The request is
  // cleared as well, so that it cannot end the next edit.
  EXPECT_EQ(Display.editor.upSeen, nullptr);
  EXPECT_EQ(Display.editor.cancelRequest, 0);
}

// Enumeration steppers and a limit function that counts its calls.
std::int16_t NextOfThree(std::int16_t, std::int16_t v) { return static_cast<std::int16_t>((v + 1) % 3); }
// Adding 2 before the modulo steps back without going negative: 0 gives 2, where v - 1 would give
// -1.
std::int16_t PreviousOfThree(std::int16_t, std::int16_t v) { return static_cast<std::int16_t>((v + 2) % 3); }
int limitCalls = 0;
std::int16_t CountedLimit(std::int16_t) {
  ++limitCalls;
  return 50;
}
// Returns the block number itself, so a test can tell from the limit which block was passed in.
float FloatLimit(std::int16_t block) { return static_cast<float>(block); }

// A row is an enumeration by its minimum alone, whatever its maximum holds
// (the block rows keep a plain number there).
TEST_F(EditorTest, EnumerationStepsOnlyThroughItsFunctions) {
  for (const std::int16_t maximum : {ENUM_LIMITS, std::int16_t{0}}) {
    SCOPED_TRACE(maximum);
    // The item is still started as EDIT_INTEGER; the minimum in this row turns it into an
    // enumeration. From 2, UP wraps to 0 and DN goes back to 2, which plain counting within limits
    // would not do.
    intLimits = IntParamRow{ENUM_LIMITS, maximum, nullptr, nullptr, &PreviousOfThree, &NextOfThree};
    le::StoreI16(value, 0, 2);
    Start(EDIT_INTEGER, &FakePara);
    EXPECT_EQ(Display.editor.kind, EDIT_ENUMERATION);
    Cycle(0);
    Cycle(KEY_UP);
    EXPECT_EQ(Display.editor.editValue, 0);
    Cycle(0);
    Cycle(KEY_DN);
    EXPECT_EQ(Display.editor.editValue, 2);
    Cycle(0);
  }
}

// Limit functions beside the step functions narrow what the steps reach;
// they are not called for the row's limits.
TEST_F(EditorTest, AnEnumerationsLimitFunctionsNarrowItsSteps) {
  // The plain maximum of 2 stays unused: the maximum accessor answers ENUM_LIMITS, and the step
  // bounds take the 50 of the limit function.
  intLimits = IntParamRow{ENUM_LIMITS, 2, &CountedLimit, &CountedLimit, &PreviousOfThree, &NextOfThree};
  limitCalls = 0;
  std::uint8_t noValue = 0;
  EditItem item{EDIT_INTEGER, value, &FakePara, nullptr, &intLimits, 101};
  EXPECT_EQ(EditItemIntMin(&item, 101, noValue), ENUM_LIMITS);
  EXPECT_EQ(EditItemIntMax(&item, 101), ENUM_LIMITS);
  EXPECT_EQ(limitCalls, 0);
  const EditEnumBounds bounds = EditItemEnumBounds(&item, 101);
  EXPECT_EQ(bounds.minimum, 50);
  EXPECT_EQ(bounds.maximum, 50);
}

// An hour in seconds. The duration row needs this function because its maximum field is taken up
// by the LIMIT_MIN_SEC marker.
float HourLimit(std::int16_t) { return 3600.0f; }

TEST_F(EditorTest, SixDigitPatternIsEnteredDigitByDigit) {
  // LIMIT_PATTERN in the maximum selects entry by digits, so it marks the kind of edit and is no
  // numeric bound.
  limits = EditLimitRow{0.0f, LIMIT_PATTERN, nullptr, nullptr, &EditDecimalsTable[0]};
  le::StoreF32(value, 0, 101100.0f);
  EditItem item{EDIT_NUMBER, value, &FakePara, &limits, nullptr, 101};
  ASSERT_TRUE(StartValueEdit(&item, 101));
  std::memcpy(line.text + 17, "101100", 6);
  SetEditField(line.text + 17, line.attribute + 17, 6, &line.changed, 0, nullptr, nullptr);
  Display.editor.accessCode = 1003;
  EXPECT_EQ(Display.editor.digitCountdown, 6);
  Cycle(0);
  EXPECT_EQ(line.attribute[17], ATTR_BLINK_INVERSE) << "the first digit is the one edited";
  EXPECT_EQ(line.attribute[18], ATTR_NORMAL);
  Cycle(KEY_DN);  // first digit 1 -> 0
  // Each digit takes a release, an OK and another release. The first five rounds move on to the
  // next digit and return 0; the sixth commits. Only the first digit was changed, so 101100
  // becomes 001100: the job holds 1100.0 while the field keeps its leading zeros.
  for (int digit = 0; digit < 6; ++digit) {
    Cycle(0);
    Cycle(KEY_OK);
    const std::uint8_t done = Cycle(0);
    EXPECT_EQ(done, digit == 5 ? 1 : 0) << digit;
  }
  ASSERT_EQ(BusyJobs(), 1);
  EXPECT_EQ(le::LoadF32(JobQueue.entries[JobQueue.readPos].value, 0), 1100.0f);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(line.text + 17), 6), "001100");
}

TEST_F(EditorTest, DurationsEditAsMinutesAndSeconds) {
  limits = EditLimitRow{0.0f, LIMIT_MIN_SEC, nullptr, &HourLimit, &EditDecimalsTable[2]};
  le::StoreF32(value, 0, 75.0f);
  Start(EDIT_NUMBER, &FakePara);
  EXPECT_EQ(Display.editor.kind, EDIT_MIN_SEC);
  // The row's one decimal does not apply to a duration. The edit counts whole seconds: 75 shows as
  // 1:15, and one step up as 1:16.
  EXPECT_EQ(Display.editor.displayDecimals, 0);
  Cycle(0);
  EXPECT_EQ(Field(), "     1:15");
  Cycle(KEY_UP);
  EXPECT_EQ(Field(), "     1:16");
}

TEST(EditItemsTest, Accessors) {
  // Starts at 9 so that the check for 0 below proves the accessor clears the flag and does not
  // merely leave it alone.
  std::uint8_t noValue = 9;
  limitCalls = 0;
  const IntParamRow enumRow{ENUM_LIMITS, ENUM_LIMITS, &CountedLimit, &CountedLimit, nullptr, nullptr};
  // A minimum of -32000 reports that "no value" is allowed, and the limit function still supplies
  // the number: the minimum is 50 with noValue at 1.
  const IntParamRow functionRow{-32000, 10, &CountedLimit, &CountedLimit, nullptr, nullptr};
  const IntParamRow fixedRow{1, 10, nullptr, nullptr, nullptr, nullptr};
  EditItem item{EDIT_INTEGER, nullptr, nullptr, nullptr, &enumRow, 5};
  EXPECT_EQ(EditItemIntMin(&item, 5, noValue), ENUM_LIMITS);
  EXPECT_EQ(EditItemIntMax(&item, 5), ENUM_LIMITS);
  EXPECT_EQ(limitCalls, 0);
  EXPECT_EQ(noValue, 0);
  item.intLimits = &functionRow;
  EXPECT_EQ(EditItemIntMin(&item, 5, noValue), 50);
  EXPECT_EQ(noValue, 1);
  EXPECT_EQ(EditItemIntMax(&item, 5), 50);
  item.intLimits = &fixedRow;
  EXPECT_EQ(EditItemIntMin(&item, 5, noValue), 1);
  EXPECT_EQ(EditItemIntMax(&item, 5), 10);

  const unsigned char instanceWord[2] = {0x0E, 0x00};
  const EditLimitRow floatRow{-32000.0f, 99.0f, nullptr, &FloatLimit, instanceWord};
  EditItem number{EDIT_NUMBER, nullptr, nullptr, &floatRow, nullptr, 7};
  EXPECT_EQ(EditItemFloatMin(&number, 7, noValue), -32000.0f);
  EXPECT_EQ(noValue, 1);
  EXPECT_EQ(EditItemFloatMax(&number, 7), 7.0f);
  EXPECT_EQ(EditItemDecimals(&number), 2);
  const EditLimitRow tableRow{0.0f, 1.0f, nullptr, nullptr, &EditDecimalsTable[2]};
  number.floatLimits = &tableRow;
  EXPECT_EQ(EditItemDecimals(&number), 1);
  // Without a limit row the accessor falls back to three decimals.
  number.floatLimits = nullptr;
  EXPECT_EQ(EditItemDecimals(&number), 3);
  EXPECT_EQ(FalseCallback(), 0);
}

}  // namespace

namespace {

// The editor's field in a menu line blinks on the LCD cell by cell while the
// rest of the line stays; after the commit it shows the selection mark.
class EditorOnTheLcdTest : public EditorTest {};

// Both corners are included, so a character row starting at 24 is passed as 24..31.
bool AnyDarkIn(const SharedState& s, int x0, int x1, int y0, int y1) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (Dark(s, x, y)) return true;
  return false;
}

TEST_F(EditorOnTheLcdTest, EditedFieldBlinksInItsLine) {
  DisplayLine& menuLine = Layout7Lines[1];  // rows 24..31
  std::memcpy(menuLine.text, "Xmax   =                 ", 26);
  SelectDisplayLayout(7, 0);
  le::StoreF32(value, 0, 12.5f);
  EditItem item{EDIT_NUMBER, value, &FakePara, &limits, nullptr, 101};
  ASSERT_TRUE(StartValueEdit(&item, 101));
  SetEditField(menuLine.text + 17, menuLine.attribute + 17, 9, &menuLine.changed, 0, nullptr, nullptr);
  // One character per cycle, so the blinking can be judged over all 16 cycles at once. The test
  // asks only that both phases occur in the field, not in which cycle they change.
  std::string label, field;
  for (int cycle = 0; cycle < 16; ++cycle) {
    Cycle(0);
    RedrawDisplayFields(0);
    label += AnyDarkIn(state(), 0, 23, 24, 31) ? '1' : '0';
    // Field cells 17..25: inverse blinking: the background stays dark, the
    // digits show light in half of the phases.
    int light = 0;
    for (int x = 17 * 6; x < 26 * 6; ++x)
      for (int y = 24; y < 32; ++y) light += !Dark(state(), x, y);
    field += light > 0 ? '1' : '0';
  }
  EXPECT_EQ(label, std::string(16, '1'));
  EXPECT_NE(field.find('0'), std::string::npos);
  EXPECT_NE(field.find('1'), std::string::npos);
  EXPECT_TRUE(CompareRowImageWithFrameBuffer(state()).empty());
}

}  // namespace
