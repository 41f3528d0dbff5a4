// The block page manager and the display blocks' pages on a whole device:
// keys in through SharedState.keyBits, field texts out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "runtime/engine/DeviceStatus.h"
#include "runtime/display/AnalogInputDisplayArea.h"
#include "runtime/display/BarPosition.h"
#include "runtime/display/BlockDisplayArea.h"
#include "runtime/display/DisplayLayouts.h"
#include "runtime/display/DisplayCycle.h"
#include "runtime/display/Menus.h"
#include "runtime/display/pages/BlockPages.h"
#include "runtime/display/pages/DisplayBlockAreas.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/NvImage.h"
#include "runtime/device/DeviceRunStates.h"
#include "support/DeviceHarness.h"
#include "support/LcdHelpers.h"
#include "support/MenuHarness.h"

namespace {

std::string Text(const DisplayLine& l) { return std::string(reinterpret_cast<const char*>(l.text)); }
std::string Layout8(int field) { return Text(Display.buffers.layout8[field]); }
bool Marked(const DisplayLine& l) { return l.attribute[0] == ATTR_SELECTED; }

class BlockPagesTest : public ::testing::Test {
 protected:
  // Boots, goes online and waits until the first operating page is open.
  void Open(const std::string& blocks) {
    dev_.Boot(EngineeringBuilder().Blocks(blocks));
    for (int i = 0; i < 200 && DisplayRunState != RUN_RUNNING; ++i) menu_.Cycle();
    ASSERT_EQ(DisplayRunState, RUN_RUNNING);
    menu_.Cycles(60);
  }
  // Every page a test opens must reach the row image as the frame buffer holds it.
  void TearDown() override { EXPECT_EQ(menu_.FrameError(), ""); }

  DeviceHarness dev_;
  MenuDriver menu_{dev_};
};

TEST(BarPositionTest, PlacesValuesOnRisingFallingAndEmptyScales) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float x, a, b;
    int expected;
  } cases[] = {{5, 0, 10, 121},    {0, 0, 10, 1},   {10, 0, 10, 241}, {10.01f, 0, 10, 242},
               {-0.01f, 0, 10, 0}, {0, 10, 0, 241}, {10, 10, 0, 1},   {5, 5, 5, 0},
               {6, 5, 5, 242},     {4, 5, 5, 0},    {nan, 0, 10, 0},  {2.5f, 0, 10, 61}};
  for (const Case& c : cases) EXPECT_EQ(BarPosition(c.x, c.a, c.b), c.expected) << c.x << " " << c.a << " " << c.b;
}

TEST_F(BlockPagesTest, AbsvHasNoPageAndTheMenuStays) {
  Open("100 ABSV g1");
  EXPECT_EQ(Display.cycle.currentPageFn, &MenuPage);
  Display.blockPage.currentBlock = 100;
  OpenBlockPage(100, BlockDisplayAreaOf(100));
  EXPECT_EQ(Display.cycle.currentPageFn, &MenuPage);
}

TEST_F(BlockPagesTest, ValuePageOpensFromTheOperatingListAfterGoingOnline) {
  Open("100 VWERT g1 k7=0 k8=1 t1=Values t2=Temp t3=degC t4=Pump_off t5=Pump_on");
  ASSERT_EQ(Display.cycle.currentPageFn, &BlockPageHandler);
  EXPECT_EQ(Layout8(0).substr(0, 6), "Values");
  EXPECT_EQ(Layout8(9), "Temp     =        0 degC  ");
  EXPECT_EQ(Layout8(10), "Pump off        ");
  EXPECT_EQ(Layout8(2), "");  // no previous page
}

TEST_F(BlockPagesTest, UpFromTheFirstLineGoesToTheTitleThenToTheLastSelectableLine) {
  // Lines 5 and 6 are shown only: the last selectable line is 4.
  Open("100 VWERT g1 k1=0 k2=0 k3=0 k4=0 k5=1 k6=1");
  menu_.Press(KEY_DN);
  EXPECT_EQ(Display.blockPage.selected, 2);  // entry 1 (no previous page) skipped
  EXPECT_TRUE(Marked(Display.buffers.layout8[9]));
  menu_.Press(KEY_UP);
  EXPECT_EQ(Display.blockPage.selected, 0);
  menu_.Press(KEY_UP);
  EXPECT_EQ(Display.blockPage.selected, 5);
  EXPECT_TRUE(Marked(Display.buffers.layout8[12]));
  EXPECT_FALSE(Marked(Display.buffers.layout8[9]));
}

TEST_F(BlockPagesTest, KeysLockedKeepsTheSelectionOnTheTitleButOkOnTheTitleLeaves) {
  // An ALLP whose upper limit lies below its input sets "lock".
  Open("100 VWERT g1 k1=0 d2=101.1; 101 ALLP g1 p100 f1=-5");
  unsigned char* area = BlockDisplayAreaOf(100);
  ASSERT_NE(area, nullptr);
  ASSERT_EQ(BlockDisplayArea{area}.KeysLocked(), 1);
  menu_.Press(KEY_DN);
  EXPECT_EQ(Display.blockPage.selected, 0);
  const std::uint8_t toggle = BlockDisplayArea{area}.AhToggle();
  menu_.Press(KEY_AH);
  EXPECT_EQ(BlockDisplayArea{area}.AhToggle(), toggle);
  menu_.ShortOk();
  EXPECT_EQ(Display.cycle.currentPageFn, &MenuPage);
}

TEST_F(BlockPagesTest, HeldDnMovesAtThePressThenEveryFourthCycleFromTheEighth) {
  Open("100 VWERT g1 k1=0 k2=0 k3=0 k4=0 k5=0 k6=0");
  menu_.Cycle();
  std::vector<int> moves;
  int last = Display.blockPage.selected;
  for (int i = 1; i <= 17; ++i) {
    menu_.Cycle(KEY_DN);
    if (Display.blockPage.selected != last) moves.push_back(Display.keys.dnHoldCount);
    last = Display.blockPage.selected;
  }
  EXPECT_EQ(moves, (std::vector<int>{1, 8, 12, 16}));
}

TEST_F(BlockPagesTest, SelectionDisappearsAfterSixHundredIdleCycles) {
  Open("100 VWERT g1 k1=0");
  menu_.Press(KEY_DN);
  ASSERT_EQ(Display.blockPage.selected, 2);
  menu_.Cycles(596);
  EXPECT_EQ(Display.blockPage.selected, 2);
  menu_.Cycles(5);
  EXPECT_EQ(Display.blockPage.selected, 0);
  EXPECT_FALSE(Marked(Display.buffers.layout8[9]));
}

TEST_F(BlockPagesTest, PageEditOfLineFourReachesTheBlockAndTheImage) {
  const BuiltEngineering built = dev_.Boot(EngineeringBuilder().Blocks("100 VWERT g1 k4=0 k16=1"));
  for (int i = 0; i < 200 && DisplayRunState != RUN_RUNNING; ++i) menu_.Cycle();
  menu_.Cycles(60);
  ASSERT_EQ(Display.cycle.currentPageFn, &BlockPageHandler);
  menu_.Press(KEY_DN);
  ASSERT_EQ(Display.blockPage.selected, 5);
  menu_.ShortOk();
  ASSERT_EQ(Display.blockPage.editing, 1u);
  menu_.Hold(KEY_UP, 3);
  menu_.Cycle();
  menu_.Cycle(KEY_OK);
  // The release commits; the block takes it over in its next calc.
  menu_.Cycle();
  const float y4 = GetFloatParam(100, 4);
  bool seen = false;
  for (int i = 0; i < 4 && !seen; ++i) {
    if (GetDigitalOutput(100, 7) == 1) {
      seen = true;
      EXPECT_EQ(GetAnalogOutput(100, 8), 4.0f);
    }
    menu_.Cycle();
  }
  EXPECT_TRUE(seen);
  EXPECT_EQ(GetDigitalOutput(100, 7), 0);
  EXPECT_GT(GetFloatParam(100, 4), 0.0f);
  (void)y4;
  dev_.Cycles(5);
  const std::uint32_t off = EngineeringBuilder::FieldOffset(NvImage, built.recordOffsets.at(100), "f4");
  ASSERT_NE(off, 0u);
  EXPECT_EQ(le::LoadF32(NvImage, off), GetFloatParam(100, 4));
  EXPECT_TRUE(Marked(Display.buffers.layout8[12]));
}

TEST_F(BlockPagesTest, PushButtonShowsItsOneTextWhileAhIsHeld) {
  Open("100 VWERT g1 k1=0 k7=5 t2=Off t3=On");
  menu_.Press(KEY_DN);
  ASSERT_EQ(Display.blockPage.selected, 2);
  menu_.Cycles(3, KEY_AH);
  EXPECT_EQ(Layout8(9).substr(0, 2), "On");
  menu_.Cycle();
  EXPECT_EQ(Layout8(9).substr(0, 3), "Off");
}

TEST_F(BlockPagesTest, ChoiceButtonClearsOnlyItsOwnRun) {
  // Lines 1, 2 radio; 3 a number; 4 radio.
  Open("100 VWERT g1 k1=0 k2=0 k4=0 k7=3 k8=3 k10=3 i1=1 i4=1");
  menu_.Press(KEY_DN);
  menu_.Press(KEY_DN);
  ASSERT_EQ(Display.blockPage.selected, 3);
  menu_.Press(KEY_AH);
  menu_.Cycles(3);
  EXPECT_EQ(GetIntParam(100, 2), 1);
  EXPECT_EQ(GetIntParam(100, 1), 0);
  EXPECT_EQ(GetIntParam(100, 4), 1);
}

TEST_F(BlockPagesTest, LinkLineNamingTheShownBlockDoesNothing) {
  Open("100 VWERT g1 k1=0 k7=7 x1=101.1; 101 ALLP g1 p100 f3=100");  // its value 100 names the page itself
  menu_.Press(KEY_DN);
  ASSERT_EQ(Display.blockPage.selected, 2);
  menu_.ShortOk();
  menu_.Cycles(3);
  EXPECT_EQ(Display.cycle.currentPageFn, &BlockPageHandler);
  EXPECT_EQ(Display.pageRequest.linkedBlock, 0);
}

}  // namespace

namespace {

FieldGeometry MarkGeometry(int field) { return CurrentFields().geometry[field]; }

TEST_F(BlockPagesTest, BarPageShowsMarksOnTheScaleOnly) {
  // Mark 11 at 42.5 of 0..100, mark 12 below the scale; bar 1's zero point 2
  // lies below 11 and is drawn at the scale's start.
  Open("100 VBAR g1 x5=101.1 x6=102.1 c3=2; 101 ALLP g1 p100 f3=42.5; 102 ALLP g1 p101 f1=-7 f3=-7");
  ASSERT_EQ(Display.cycle.currentPageFn, &BlockPageHandler);
  ASSERT_EQ(Display.blockPage.layout, 4);
  EXPECT_EQ(MarkGeometry(23).x, 4 + static_cast<int>(149 * 0.425));
  EXPECT_GT(MarkGeometry(23).w, 0);
  EXPECT_EQ(MarkGeometry(24).w, 0);  // not drawn
  EXPECT_EQ(Display.buffers.bar4[0].bar.zeroPoint, 1);
  // The mark follows a change of the ALLP's limit.
  unsigned char* limit = nullptr;
  ASSERT_TRUE(GetFloatParamPtr(101, 3, &limit));
  le::StoreF32(limit, 0, 80.0f);
  menu_.Cycles(30);
  EXPECT_EQ(MarkGeometry(23).x, 4 + static_cast<int>(149 * 0.8f));
}

TEST_F(BlockPagesTest, BarEditBecomesTheBlocksParameter) {
  Open("100 VBAR g1 k1=0");
  menu_.Press(KEY_DN);
  ASSERT_EQ(Display.blockPage.selected, 1);
  menu_.ShortOk();
  ASSERT_EQ(Display.blockPage.editing, 1u);
  menu_.Hold(KEY_UP, 2);
  menu_.Cycle();
  menu_.Press(KEY_OK);
  menu_.Cycles(3);
  EXPECT_GT(GetFloatParam(100, 1), 0.0f);
  EXPECT_EQ(GetAnalogOutput(100, 1), GetFloatParam(100, 1));
}

}  // namespace

namespace {

std::string Layout5(int field) { return Text(Display.buffers.layout5[field]); }

TEST_F(BlockPagesTest, TrendZoomAndTimeLabels) {
  // Unit 2 (min), "Sample" 10: 125 x 10 above 1000 gives "%.0f".
  Open("100 VTREND g1 c1=10 k1=1 c2=0 c3=80");
  ASSERT_EQ(Display.blockPage.layout, 5);
  EXPECT_EQ(Layout5(4), "-1250 M");
  EXPECT_EQ(Layout5(5), "0 M");
  unsigned char* area = BlockDisplayAreaOf(100);
  le::StoreI16(area, trend_area::kZoom, 3);
  TrendPageBuild();
  EXPECT_EQ(Layout5(6), "20    ");
  EXPECT_EQ(Layout5(7), "40    ");
}

TEST_F(BlockPagesTest, TrendScrollOverTwoFullSegmentsAndALoopThatDoesNotHang) {
  // 101 records 100's "X-125": 100 is the newer segment, 101 the older.
  Open("100 VTREND g1 c1=0.2 x1=102.1; 101 VTREND g1 p100 c1=0.2 x1=100.1; 102 ALLP g1 p101 f3=10");
  menu_.Cycles(600);
  unsigned char* area = BlockDisplayAreaOf(100);
  ASSERT_EQ(le::LoadU32(area, trend_area::kOlder), 101u);
  le::StoreI32(area, trend_area::kOffset, 130);
  TrendPageBuild();
  EXPECT_EQ(Layout5(4), "-51.00 S");  // -(130 + 125) x 0.2
  EXPECT_EQ(Layout5(5), "-26.00 S");
  // Each segment names the other as older: scrolling far back ends.
  le::StoreU32(BlockDisplayAreaOf(101), trend_area::kOlder, 100);
  le::StoreI16(area, trend_area::kMode, 2);
  menu_.Hold(KEY_UP, 2000);
  EXPECT_GE(le::LoadI32(area, trend_area::kOffset), 0);
}

}  // namespace

namespace {

std::string Layout7(int field) {
  return Text(field >= 12 ? Display.buffers.layout7Lines[field - 12] : Display.buffers.layout7[field]);
}

TEST_F(BlockPagesTest, InputPageShowsNoChannelAndFollowsTheBlockDuringAnEdit) {
  Open("61 AINP1 k1=25 t1=Inlet");          // a calibratable input type
  NvImage[NV_ANALOG_INPUT_EQUIPMENT] |= 1;  // input 1 fitted: the block starts its page
  CurrentBlock = 61;
  BlockRow(61)->init();
  Display.blockPage.currentBlock = 61;
  unsigned char* area = BlockDisplayAreaOf(61);
  ASSERT_NE(area, nullptr);
  OpenBlockPage(61, area);
  menu_.Cycles(12);
  ASSERT_EQ(Display.cycle.currentPageFn, &BlockPageHandler);
  EXPECT_EQ(Layout7(10), "");
  EXPECT_EQ(Layout7(16), "Y      =                  ");
  EXPECT_EQ(Layout7(15).substr(0, 9), "fail   = ");
  if (const char* dump = std::getenv("EMU63_PAGE_DUMP")) DumpRowImagePbm(dev_.State(), dump);
  // A Y edit hands the block's UP and DN bytes to the editor, only then.
  EXPECT_EQ(Display.editor.upSeen, nullptr);
  menu_.Press(KEY_DN);
  ASSERT_EQ(Display.blockPage.selected, 1);
  menu_.ShortOk();
  ASSERT_EQ(Display.blockPage.editing, 1u);
  menu_.Cycle();
  EXPECT_EQ(Display.editor.upSeen, area + 108);
  AnalogInputDisplayArea{area}.Y().SetValue(12.0f);
  menu_.Cycle();
  EXPECT_EQ(Layout7(8), "     12.0");  // the block's value, not the edit's digits
}

TEST_F(BlockPagesTest, InputPageOfTheResistanceCardShowsItsChannel) {
  Open("67 R_INP k1=2 k5=10 c2=850 t1=Boiler");
  CurrentBlock = 67;
  BlockRow(67)->init();
  unsigned char* area = BlockDisplayAreaOf(67);
  ASSERT_NE(area, nullptr);
  Display.blockPage.currentBlock = 67;
  OpenBlockPage(67, area);
  menu_.Cycles(12);
  ASSERT_EQ(Display.cycle.currentPageFn, &BlockPageHandler);
  EXPECT_EQ(Layout7(10), "Chnl.A");
  EXPECT_EQ(Layout7(13).substr(0, 9), "x100   = ");
  EXPECT_NE(Layout7(13).find("850"), std::string::npos);
  if (const char* dump = std::getenv("EMU63_PAGE_DUMP")) DumpRowImagePbm(dev_.State(), dump);
}

}  // namespace

namespace {

TEST_F(BlockPagesTest, CallpgOpensTheTrendPage) {
  // CONST's digital output 1 (0 from its start) is the command.
  Open("90 CALLPG x1=99.1 d1=99.1; 99 CONST f1=120; 100 VWERT g1; 120 VTREND g1 p100");
  ASSERT_EQ(Display.blockPage.currentBlock, 100);
  SetDigitalOutput(99, 1, 1);
  menu_.Cycles(40);
  EXPECT_EQ(Display.cycle.currentPageFn, &BlockPageHandler);
  EXPECT_EQ(Display.blockPage.currentBlock, 120);
  EXPECT_EQ(Display.blockPage.layout, 5);
}

}  // namespace

namespace {

TEST_F(BlockPagesTest, ThreeEntriesWrapBetweenTitleAndLastEntry) {
  // CONTR+'s secondary page has three entries.
  Open("100 CONTR+ g1");
  ASSERT_EQ(Display.blockPage.currentBlock, 100);
  OpenBlockPage(100, nullptr);
  menu_.Cycles(6);
  ASSERT_EQ(Display.blockPage.type, 1091);
  ASSERT_EQ(Display.blockPage.selected, 0);
  menu_.Press(KEY_UP);
  EXPECT_EQ(Display.blockPage.selected, 3);
  menu_.Press(KEY_DN);
  EXPECT_EQ(Display.blockPage.selected, 0);
}

TEST_F(BlockPagesTest, RequestedPageWaitsForTheEditAndElevenIdleCycles) {
  Open("100 VWERT g1 k4=0; 120 VTREND g1 p100");
  ASSERT_EQ(Display.blockPage.currentBlock, 100);
  menu_.Press(KEY_DN);
  menu_.ShortOk();
  ASSERT_EQ(Display.blockPage.editing, 1u);
  Display.pageRequest.requestedBlock = 120;
  menu_.Cycles(40);
  EXPECT_EQ(Display.blockPage.currentBlock, 100) << "the edit keeps the page";
  menu_.Cycle(KEY_OK);
  menu_.Cycle();  // the release ends the edit
  ASSERT_EQ(Display.blockPage.editing, 0u);
  menu_.Cycles(9);
  EXPECT_EQ(Display.blockPage.currentBlock, 100) << "ten idle cycles are not enough";
  menu_.Cycles(12);
  EXPECT_EQ(Display.blockPage.currentBlock, 120);
  EXPECT_EQ(Display.blockPage.layout, 5);
}

TEST_F(BlockPagesTest, ReturnFromRequestedPageFollowsItsFlags) {
  Open("100 VWERT g1");
  struct Case {
    PageRequest before;
    PageRequest after;
  } cases[] = {
      // Shown on a request with a queued page: that page is asked for again.
      {{0, 0, 120, 0x01, 0}, {0, 120, 0, 0x05, 0}},
      // Shown on a request, nothing queued: the request bits clear.
      {{0, 0, 0, 0x55, 0}, {0, 0, 0, 0x00, 0}},
      // Shown through a link with a page to go back to.
      {{130, 0, 0, 0x02, 0}, {0, 0, 0, 0x06, 130}},
      // Shown through a link, nothing to go back to.
      {{0, 0, 0, 0x26, 0}, {0, 0, 0, 0x00, 0}},
      // Both bits: the request bit wins; the link bit stays.
      {{0, 0, 0, 0x03, 0}, {0, 0, 0, 0x02, 0}},
      // Neither: nothing changes.
      {{7, 8, 9, 0x08, 10}, {7, 8, 9, 0x08, 10}},
  };
  for (const Case& c : cases) {
    Display.pageRequest = c.before;
    ReturnFromRequestedPage();
    const PageRequest& q = Display.pageRequest;
    SCOPED_TRACE(c.before.flags);
    EXPECT_EQ(q.flags, c.after.flags);
    EXPECT_EQ(q.returnBlock, c.after.returnBlock);
    EXPECT_EQ(q.requestedBlock, c.after.requestedBlock);
    EXPECT_EQ(q.queuedBlock, c.after.queuedBlock);
    EXPECT_EQ(q.linkedBlock, c.after.linkedBlock);
  }
}

}  // namespace

namespace {

// Area bytes outside their ranges, shown by the display alone (no device
// cycle rewrites them): every field stays within its buffer and nothing
// outside the pool or a foreign block is read (the sanitizer build checks).
TEST_F(BlockPagesTest, BadAreaValuesAreShownWithinBounds) {
  Open("100 VWERT g1 k1=0 k2=0; 110 VTREND g1 p100; 120 ABSV g1 p110");
  ASSERT_EQ(Display.blockPage.currentBlock, 100);
  unsigned char* v = BlockDisplayAreaOf(100);
  v[vwert_area::FloatRecord(1) + PageFloatValue::kDecimals] = 7;
  v[vwert_area::FloatRecord(2) + PageFloatValue::kDecimals] = 0xFD;  // -3
  le::StoreF32(v, vwert_area::Analog(1), 1e30f);
  le::StoreI16(v, vwert_area::kNext, 120);  // an ABSV: no next page
  VwertPageBuild();
  for (int i = 0; i < 20; ++i) DisplayCycle();
  EXPECT_EQ(Layout8(9).size(), 26u);
  EXPECT_EQ(Layout8(10).size(), 26u);
  EXPECT_EQ(VwertPageLink(v, false), 0);

  unsigned char* t = BlockDisplayAreaOf(110);
  ASSERT_NE(t, nullptr);
  le::StoreI16(t, trend_area::kCount, 300);
  le::StoreI16(t, trend_area::kNewest, 500);
  le::StoreU32(t, trend_area::kPositionsRef, 0xFFFFFF00u);
  le::StoreU32(t, trend_area::kSamplesRef, BLOCK_DATA_POOL_WORDS - 2);
  le::StoreU32(t, trend_area::kOlder, 120);
  EXPECT_EQ(TrendPositions(t), nullptr);
  EXPECT_EQ(TrendSamples(t), nullptr);
  EXPECT_EQ(TrendOlderSegment(t), nullptr);
  Display.blockPage.currentBlock = 110;
  OpenBlockPage(110, t);
  dev_.State().keyBits = KEY_UP;
  for (int i = 0; i < 40; ++i) DisplayCycle();
  dev_.State().keyBits = 0;
  for (int i = 0; i < 10; ++i) DisplayCycle();
  EXPECT_EQ(Display.blockPage.layout, 5);
}

}  // namespace

namespace {

TEST_F(BlockPagesTest, StatusLockThreeWhileOnlineRebuildsTheUserMenu) {
  // STATUS's lock input 3 from CONST's digital output 1 (0 from its start).
  Open("98 STATUS d3=99.1; 99 CONST; 100 ABSV g1");
  ASSERT_EQ(MenuDriver::Title().substr(0, 15), "Operating pages");
  EXPECT_NE(MenuDriver::FindLine("End"), -1);
  SetDigitalOutput(99, 1, 1);
  menu_.Cycles(60);
  EXPECT_EQ(DeviceLockFlags[2], 1);
  // The list is built again for the user menu, which has no "End" in it.
  EXPECT_EQ(Display.menu.userMenuMode, 1);
  EXPECT_EQ(MenuDriver::FindLine("End"), -1);
  menu_.Hold(KEY_OK, 30);
  menu_.Cycles(4);
  EXPECT_EQ(MenuDriver::Title().substr(0, 9), "User menu");
  SetDigitalOutput(99, 1, 0);
  menu_.Cycles(60);
  EXPECT_EQ(DeviceLockFlags[2], 0);
  EXPECT_EQ(Display.menu.userMenuMode, 0);
  EXPECT_EQ(MenuDriver::Title().substr(0, 15), "Operating pages");
  EXPECT_NE(MenuDriver::FindLine("End"), -1);
}

}  // namespace

namespace {

TEST_F(BlockPagesTest, TrendModesFollowTheKeys) {
  Open("100 VTREND g1");
  ASSERT_EQ(Display.blockPage.layout, 5);
  unsigned char* t = BlockDisplayAreaOf(100);
  struct Case {
    std::int16_t mode, zoom;
    std::uint16_t key;
    std::int16_t newMode, newZoom;
  } cases[] = {
      {0, 0, KEY_UP, 1, 0}, {0, 0, KEY_DN, 3, 0},  {1, 0, KEY_UP, 3, 0},  {1, 2, KEY_UP, 5, 2}, {1, 0, KEY_DN, 0, 0},
      {1, 0, KEY_OK, 2, 0}, {2, 0, KEY_OK, 1, 0},  {3, 0, KEY_UP, 0, 0},  {3, 0, KEY_DN, 1, 0}, {3, 2, KEY_DN, 5, 2},
      {3, 0, KEY_OK, 3, 1}, {3, 2, KEY_OK, 3, -2}, {3, -2, KEY_OK, 3, 2}, {4, 2, KEY_UP, 4, 3}, {4, 7, KEY_UP, 4, 7},
      {4, 1, KEY_DN, 4, 1}, {4, 2, KEY_OK, 5, 2},  {5, 2, KEY_UP, 3, 2},  {5, 2, KEY_DN, 1, 2}, {5, 2, KEY_OK, 4, 2},
  };
  for (const Case& c : cases) {
    le::StoreI16(t, trend_area::kMode, c.mode);
    le::StoreI16(t, trend_area::kZoom, c.zoom);
    menu_.Press(c.key);
    menu_.Cycles(4);
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.zoom) + " " + std::to_string(c.key));
    EXPECT_EQ(le::LoadI16(t, trend_area::kMode), c.newMode);
    EXPECT_EQ(le::LoadI16(t, trend_area::kZoom), c.newZoom);
  }
  // Scrolling: DN never goes past the newest sample.
  le::StoreI16(t, trend_area::kMode, 2);
  le::StoreI32(t, trend_area::kOffset, 0);
  menu_.Press(KEY_DN);
  EXPECT_EQ(le::LoadI32(t, trend_area::kOffset), 0);
  // OK in mode 0 leaves the page.
  menu_.Cycles(4);
  le::StoreI16(t, trend_area::kMode, 0);
  menu_.ShortOk();
  EXPECT_EQ(Display.cycle.currentPageFn, &MenuPage);
}

}  // namespace

namespace {

TEST_F(BlockPagesTest, DigitalInputRaisesAnAlarmAndCallsTheTrendPage) {
  // Device input 1 is alarm 1 of VALARM 41 and CALLPG's command; CONST names
  // the page.
  Open("91 DINPUT; 41 VALARM d3=91.1; 90 CALLPG x1=99.1 d1=91.1; 99 CONST f1=120; 100 VWERT g1; 120 VTREND g1 p100");
  ASSERT_EQ(Display.blockPage.currentBlock, 100);
  const unsigned char* alarms = AlarmRecordOf(41);
  ASSERT_NE(alarms, nullptr);
  EXPECT_EQ(alarms[alarm_area::kState], 0);
  dev_.State().digitalInput[0] = 1;
  menu_.Cycles(40);
  EXPECT_EQ(alarms[alarm_area::kState], 1);
  EXPECT_EQ(alarms[alarm_area::kCount], 1);
  EXPECT_EQ(Display.cycle.currentPageFn, &BlockPageHandler);
  EXPECT_EQ(Display.blockPage.currentBlock, 120);
  EXPECT_EQ(Display.blockPage.layout, 5);
}

}  // namespace

namespace {

TEST_F(BlockPagesTest, InfoTextOfADeviceInputRotatesThroughTheTitle) {
  Open("91 DINPUT; 97 #124 d3=91.1; 100 ABSV g1");  // 97: INFO
  const std::string title = MenuDriver::Title();
  ASSERT_EQ(title.substr(0, 15), "Operating pages");
  dev_.State().digitalInput[0] = 1;
  int cycles = 0;
  while (MenuDriver::Title() == title && cycles < 80) {
    menu_.Cycle();
    ++cycles;
  }
  EXPECT_EQ(MenuDriver::Title(), "\xFD\xFD\xFD\xFD >INFORMATION  3<");
  dev_.State().digitalInput[0] = 0;
  menu_.Cycles(80);
  EXPECT_EQ(MenuDriver::Title().substr(0, 15), "Operating pages");
}

}  // namespace
