// The program page and the program editor on a whole device: a generator with
// its data blocks booted, the editor opened through the program state
// "program", keys in, editor lines out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "blocks/BlockSupport.h"
#include "controllers/ProgramData.h"
#include "runtime/display/pages/ProgramPageRecord.h"
#include "runtime/display/EditItems.h"
#include "runtime/display/Menus.h"
#include "runtime/display/pages/BlockPages.h"
#include "runtime/display/ValueEditor.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/device/DeviceRunStates.h"
#include "support/DeviceHarness.h"
#include "support/MenuHarness.h"

namespace {

std::string Text(const DisplayLine& l) { return std::string(reinterpret_cast<const char*>(l.text)); }
std::string EditorLine(int line) { return Text(Layout7Lines[line]); }
std::string Layout2(int field) { return Text(Display.buffers.layout2[field]); }
int CursorLine() {
  for (int l = 0; l < LAYOUT7_LINES; ++l)
    if (Layout7Lines[l].attribute[0] == ATTR_SELECTED) return l;
  return -1;
}

class ProgramPagesTest : public ::testing::Test {
 protected:
  // Boots, goes online and waits until the generator's page is open.
  void Open(const std::string& blocks, std::int16_t generator) {
    generator_ = generator;
    dev_.Boot(EngineeringBuilder().Blocks(blocks));
    for (int i = 0; i < 200 && DisplayRunState != RUN_RUNNING; ++i) menu_.Cycle();
    ASSERT_EQ(DisplayRunState, RUN_RUNNING);
    menu_.Cycles(60);
    ASSERT_EQ(Display.cycle.currentPageFn, &BlockPageHandler);
    ASSERT_EQ(Display.blockPage.currentBlock, generator);
  }
  ProgramPageRecord Record() const { return {PrivateWordBytes(generator_)}; }
  // The operator chooses the program state "program": the generator raises
  // the open-editor and restart requests.
  void OpenEditor() {
    Record().ProgramStatus().SetValue(9);
    Record().ProgramStatus().SetCommitted(1);
    menu_.Cycles(6);
    ASSERT_EQ(Display.menu.programEditorActive, 1);
  }

  // Every page a test opens must reach the row image as the frame buffer holds it.
  void TearDown() override { EXPECT_EQ(menu_.FrameError(), ""); }

  DeviceHarness dev_;
  MenuDriver menu_{dev_};
  std::int16_t generator_ = 0;
};

TEST_F(ProgramPagesTest, AFirstFreeTimeEndsTheListAndUpJumpsToIt) {
  Open("100 APROGD g1; 110 APROG g1 p100 x2=100.1", 110);
  EXPECT_EQ(Layout2(4), "Segment:");
  OpenEditor();
  EXPECT_EQ(EditorLine(0).substr(0, 6), "RecEdt");
  EXPECT_EQ(EditorLine(1).substr(0, 9), "Wp 0   = ");
  EXPECT_EQ(EditorLine(2), "Tp 1   =             --:--");
  EXPECT_EQ(EditorLine(3), "End");
  EXPECT_EQ(EditorLine(4), "");
  EXPECT_EQ(CursorLine(), 0);
  menu_.Press(KEY_UP);
  menu_.Cycles(4);
  EXPECT_EQ(CursorLine(), 2);
  menu_.Press(KEY_DN);
  EXPECT_EQ(CursorLine(), 3);
  menu_.Press(KEY_DN);  // DN on "End" starts the list again at the top
  menu_.Cycles(2);
  EXPECT_EQ(CursorLine(), 0);
  EXPECT_EQ(Display.menu.programEditorActive, 1);
  // OK on "End" leaves for the program page.
  for (int i = 0; i < 3; ++i) menu_.Press(KEY_DN);
  ASSERT_EQ(CursorLine(), 3);
  menu_.ShortOk();
  menu_.Cycles(6);
  EXPECT_EQ(Display.menu.programEditorActive, 0);
  EXPECT_EQ(Layout2(4), "Segment:");
}

TEST_F(ProgramPagesTest, UpOnTheSelectionLineScrollsToTheFreeSegmentOfALongProgram) {
  // Eight segments, the ninth time free: item 16 lies below the screen.
  Open("100 APROGD g1 f1=1 f3=2 f5=3 f7=4 f9=5 f11=6 f13=7 f15=8; 110 APROG g1 p100 x2=100.1", 110);
  OpenEditor();
  EXPECT_EQ(EditorLine(7), "Wp 3   =             0.000");
  menu_.Press(KEY_UP);
  menu_.Cycles(4);
  EXPECT_EQ(CursorLine(), 7);
  EXPECT_EQ(EditorLine(7), "Tp 9   =             --:--");
  EXPECT_EQ(EditorLine(1), "Tp 6   =              0:06");
  // UP scrolls back one item at a time once the cursor is on line 2.
  for (int i = 0; i < 5; ++i) menu_.Press(KEY_UP);
  EXPECT_EQ(CursorLine(), 2);
  menu_.Press(KEY_UP);
  EXPECT_EQ(CursorLine(), 2);
  EXPECT_EQ(EditorLine(1), "Wp 5   =             0.000");
  EXPECT_EQ(EditorLine(2), "Tp 6   =              0:06");
  // DN at the bottom scrolls until the end row shows.
  for (int i = 0; i < 7; ++i) menu_.Press(KEY_DN);
  EXPECT_EQ(EditorLine(CursorLine()), "End");
  EXPECT_EQ(EditorLine(CursorLine() - 1), "Tp 9   =             --:--");
}

TEST_F(ProgramPagesTest, AnEditOfASetpointReachesTheDataBlock) {
  Open("100 APROGD g1 f1=10 f2=100; 110 APROG g1 p100 x2=100.1", 110);
  OpenEditor();
  for (int i = 0; i < 3; ++i) menu_.Press(KEY_DN);
  ASSERT_EQ(EditorLine(3), "Wp 1   =            100.00");
  menu_.ShortOk();
  menu_.Press(KEY_UP);
  menu_.ShortOk();
  menu_.Cycles(6);
  EXPECT_FLOAT_EQ(GetFloatParam(100, 2), 100.01f);
  EXPECT_EQ(EditorLine(3), "Wp 1   =            100.01");
  EXPECT_EQ(CursorLine(), 3);
}

struct Expected {
  std::int32_t n;
  std::int16_t block;
  int element;  // float parameter, or minus the integer parameter
  int code;
  char row;  // 't' time, 'w' setpoint, 'y' segment type, 'r' rate
};

// Item n built into row 3 names the block, element, code, limit row and para
// function expected.
void CheckItem(const Expected& c) {
  SCOPED_TRACE(c.n);
  ASSERT_TRUE(BuildProgramItem(3, c.n));
  const MenuEntry& r = MenuStorage.param.rows[3];
  const EditItem& item = *r.item;
  EXPECT_EQ(item.block, c.block);
  EXPECT_EQ(r.parameter, c.code);
  EXPECT_EQ(r.textId, c.n + 3);
  unsigned char* p = nullptr;
  if (c.element < 0) {
    ASSERT_TRUE(GetIntParamPtr(c.block, static_cast<std::uint8_t>(-c.element), &p));
    EXPECT_EQ(item.kind, EDIT_INTEGER);
    EXPECT_NE(item.intLimits, nullptr);
    EXPECT_EQ(c.row, 'y');
  } else {
    ASSERT_TRUE(GetFloatParamPtr(c.block, static_cast<std::uint8_t>(c.element), &p));
    EXPECT_EQ(item.kind, EDIT_NUMBER);
    ASSERT_NE(item.floatLimits, nullptr);
    EXPECT_EQ(item.floatLimits->maximum == LIMIT_MIN_SEC, c.row == 't');
    if (c.row == 'r') {
      std::uint8_t noValue = 0;
      EXPECT_FLOAT_EQ(EditItemFloatMin(&item, item.block, noValue), 0.001f);
    }
  }
  EXPECT_EQ(item.value, p);
  EXPECT_EQ(item.para, BlockTypeTable[BlockTypeOf(c.block)].para);
}

TEST_F(ProgramPagesTest, ProgramItemsNameBlockElementAndCode) {
  Open("100 APROGD g1 x1=101.1 f1=1; 101 APROGD g1 p100 f1=1; 110 APROG g1 p101 x2=100.1", 110);
  OpenEditor();
  for (const Expected& c :
       {Expected{0, 100, 1, 1000, 't'}, Expected{1, 100, 2, 1001, 'w'}, Expected{39, 101, 20, 1019, 'w'}})
    CheckItem(c);
  EXPECT_FALSE(BuildProgramItem(3, 40));
  // The start value: the generator's own parameter.
  ASSERT_TRUE(BuildProgramItem(2, -1));
  EXPECT_EQ(MenuStorage.param.rows[2].item->block, 110);
  EXPECT_EQ(MenuStorage.param.rows[2].parameter, 1000);
}

TEST_F(ProgramPagesTest, ProgramItemsWithSegmentTypes) {
  Open("100 APRGD2 g1 x1=101.1 i1=1 f1=2 f2=50; 101 APRGD2 g1 p100; 110 APROG g1 p101 x2=100.1", 110);
  OpenEditor();
  for (const Expected& c :
       {Expected{0, 100, -1, 1250, 'y'}, Expected{1, 100, 1, 1000, 'r'}, Expected{2, 100, 2, 1001, 'w'},
        Expected{28, 100, 19, 1018, 't'}, Expected{29, 100, 20, 1019, 'w'}, Expected{30, 101, -1, 1250, 'y'}})
    CheckItem(c);
  EXPECT_EQ(EditorLine(2), "Typ 1  =              Rate");
  EXPECT_EQ(EditorLine(3).substr(0, 7), "Rt 1   ");
  EXPECT_EQ(EditorLine(5), "Typ 2  =              Time");
  EXPECT_EQ(EditorLine(6).substr(0, 7), "Tp 2   ");
}

TEST_F(ProgramPagesTest, AListEntryOfAnotherTypeEndsTheList) {
  Open(
      "100 APROGD g1 x1=101.1 f1=1 f3=2 f5=3 f7=4 f9=5 f11=6 f13=7 f15=8 f17=9 f19=10; 101 APROGD g1 p100 f1=1;"
      "110 APROG g1 p101 x2=100.1; 120 ABSV g1 p110",
      110);
  OpenEditor();
  ASSERT_TRUE(BuildProgramItem(3, 20));
  // A stale second entry now names an ABSV: no item reaches it.
  unsigned char* list = PrivateWordBytes(110) + 504;
  ASSERT_EQ(le::LoadI16(list, 2), 101);
  le::StoreI16(list, 2, 120);
  EXPECT_TRUE(BuildProgramItem(3, 19));
  EXPECT_FALSE(BuildProgramItem(3, 20));
  EXPECT_EQ(MenuStorage.param.rows[3].item, nullptr);
  // Walks stop there too: the first free segment is the end of block 100.
  Record().p[program_page::kProgramChanged] = 1;
  menu_.Cycles(2);
  menu_.Press(KEY_UP);
  menu_.Cycles(4);
  EXPECT_EQ(EditorLine(CursorLine()), "End");
  EXPECT_EQ(EditorLine(CursorLine() - 1).substr(0, 6), "Wp 10 ");
}

TEST_F(ProgramPagesTest, DigitalProgramShowsItsPatternAsSixDigits) {
  Open("100 DPROGD g1 f1=10 f2=101; 110 DPROG g1 p100 x2=100.1", 110);
  EXPECT_EQ(Layout2(7), "6 . . . . . 1");
  OpenEditor();
  EXPECT_EQ(EditorLine(1).substr(0, 4), "D 0 ");
  EXPECT_EQ(EditorLine(3), "D 1    =            000101");
}

// Every line of the program editor over each data block type: opened and
// closed without a step it keeps its value; held down and held up it reaches
// its two ends, and OK stores exactly the value shown, which the data block
// takes. APRGD2 times edit as APROGD's do (0..15999:59, or none).
TEST(ProgramEditorLines, EveryLineOfEveryDataTypeStoresWhatTheKeysSay) {
  struct Ends {
    const char* label;  // the start of the line's label
    float low, high;    // the values held DN and held UP reach
    bool areaLimits;    // low and high are the page's setpoint limits
  };
  struct Case {
    const char* blocks;
    std::vector<Ends> ends;
  };
  // Times and rates go down to none (the end of the program), as the data
  // rows allow.
  const Ends time{"Tp ", -32000.0f, 959999.0f, false};
  const Ends start{"Wp 0", 0.0f, 0.0f, true};
  const Ends setpoint{"Wp ", 0.0f, 0.0f, true};
  const Case cases[] = {
      {"100 APROGD g1 f1=30 f2=50 f3=60 f4=70; 110 APROG g1 p100 x2=100.1", {time, start, setpoint}},
      {"100 APRGD2 g1 i1=0 f1=30 f2=50 i2=1 f3=2 f4=70; 110 APROG g1 p100 x2=100.1",
       {time, start, setpoint, {"Typ ", 0.0f, 7.0f, false}, {"Rt ", -32000.0f, 959999.0f, false}}},
      {"100 DPROGD g1 f1=30 f2=101 f3=60 f4=11; 110 DPROG g1 p100 x2=100.1",
       {time, {"D 0", 0.0f, 111111.0f, false}, {"D ", 0.0f, 111111.0f, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocks);
    DeviceHarness dev;
    MenuDriver menu(dev);
    dev.Boot(EngineeringBuilder().Blocks(c.blocks));
    for (int i = 0; i < 200 && DisplayRunState != RUN_RUNNING; ++i) menu.Cycle();
    menu.Cycles(60);
    ASSERT_EQ(Display.blockPage.currentBlock, 110);
    const ProgramPageRecord record{PrivateWordBytes(110)};
    record.ProgramStatus().SetValue(9);
    record.ProgramStatus().SetCommitted(1);
    menu.Cycles(6);
    ASSERT_EQ(Display.menu.programEditorActive, 1);

    int lines = 0;
    for (int k = 1; k < 40; ++k) {
      // From the top of a list built afresh, DN k times.
      record.p[program_page::kProgramChanged] = 1;
      menu.Cycles(3);
      for (int i = 0; i < k; ++i) menu.Press(KEY_DN);
      menu.Cycles(3);
      const int line = CursorLine();
      ASSERT_GE(line, 0);
      const std::string text = EditorLine(line);
      if (text == "End") break;
      const MenuEntry& row = MenuStorage.param.rows[line + 1];
      ASSERT_NE(row.item, nullptr) << text;
      const EditItem item = *row.item;
      const auto code = static_cast<std::int16_t>(row.parameter);
      const Ends* ends = nullptr;
      for (const Ends& e : c.ends)
        if (text.rfind(e.label, 0) == 0 && (ends == nullptr || std::strlen(e.label) > std::strlen(ends->label)))
          ends = &e;
      ASSERT_NE(ends, nullptr) << text;
      SCOPED_TRACE(text);
      ++lines;
      const bool integer = item.kind == EDIT_INTEGER;
      const bool pattern = item.floatLimits != nullptr && item.floatLimits->maximum == LIMIT_PATTERN;
      unsigned char original[4];
      std::memcpy(original, item.value, 4);
      auto stored = [&] { return integer ? float(le::LoadI16(item.value, 0)) : le::LoadF32(item.value, 0); };
      auto restore = [&] {
        ParamRequest request{};
        request.block = item.block;
        request.code = code;
        std::memcpy(request.data, original, 4);
        std::uint16_t out = 0;
        EXPECT_EQ(item.para(&request, &out), PARAM_OK);
        menu.Cycles(4);
        EXPECT_EQ(std::memcmp(item.value, original, integer ? 2 : 4), 0);
      };
      // OK on a digit pattern moves to the next digit; the sixth stores it.
      auto finish = [&] {
        for (int digit = 0; digit < (pattern ? 6 : 1); ++digit) menu.ShortOk();
        menu.Cycles(4);
      };

      // Open and close: nothing changes.
      menu.ShortOk();
      menu.Cycles(2);
      ASSERT_EQ(Display.menu.programEditorActive, 1);
      finish();
      EXPECT_EQ(std::memcmp(item.value, original, integer ? 2 : 4), 0) << "opened and closed";

      for (const std::uint16_t key : {KEY_DN, KEY_UP}) {
        const float low = ends->areaLimits ? le::LoadF32(record.p, program_page::kLimitLow) : ends->low;
        const float high = ends->areaLimits ? le::LoadF32(record.p, program_page::kLimitHigh) : ends->high;
        const float end = key == KEY_DN ? low : high;
        SCOPED_TRACE(key == KEY_DN ? "held DN" : "held UP");
        menu.ShortOk();
        menu.Cycles(2);
        if (pattern) {
          for (int digit = 0; digit < 6; ++digit) {
            menu.Press(key);
            if (digit < 5) menu.ShortOk();
          }
        } else {
          // Held until the value stands still.
          for (int chunk = 0; chunk < 40; ++chunk) {
            const std::int32_t before = Display.editor.editValue;
            menu.Hold(key, 100);
            if (chunk > 0 && Display.editor.editValue == before) break;
          }
          menu.Cycle(0);
        }
        const ValueEditorState& e = Display.editor;
        const float shown = integer                   ? float(e.editValue)
                            : e.editValue == NO_VALUE ? -32000.0f
                                                      : EditDecimalValue(e.editValue, e.currentDecimals);
        if (!pattern) {
          EXPECT_EQ(shown, end);
        }
        menu.ShortOk();
        menu.Cycles(4);
        EXPECT_EQ(stored(), end) << "the block takes the end shown";
        restore();
      }
    }
    EXPECT_GE(lines, 6);
    EXPECT_EQ(Display.menu.programEditorActive, 1);
  }
}
}  // namespace
