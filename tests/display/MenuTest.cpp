// The operating menu on a whole device: keys in through SharedState.keyBits,
// the device cycle, then the title and line texts of layout 7.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/DeviceHarness.h"
#include "engineering/EngineeringBuilder.h"
#include "support/LcdHelpers.h"
#include "support/MenuHarness.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/protocols/FieldbusData.h"
#include "runtime/protocols/FieldbusRecords.h"
#include "runtime/engine/JobQueue.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/engine/NvImage.h"
#include "runtime/device/DeviceRunStates.h"
#include "runtime/display/Menus.h"
#include "support/ProbeTypes.h"

namespace {

std::string Pad(const std::string& s, std::size_t n) { return s + std::string(n > s.size() ? n - s.size() : 0, ' '); }

// From the main menu: four rows down to "Miscellaneous" and into it.
void OpenMiscellaneous(MenuDriver& menu) {
  for (int i = 0; i < 4; ++i) menu.Press(KEY_DN);
  menu.ShortOk();
  menu.Cycles(3);
}

class MenuTest : public ::testing::Test {
 protected:
  void Boot(const char* blocks = "100 ABSV g1", DeviceOptions options = {}) {
    dev_.Boot(EngineeringBuilder().Blocks(blocks), options);
    ASSERT_TRUE(dev_.RunUntilRunning());
    menu_.Cycles(5);
  }
  void TearDown() override {
    EXPECT_EQ(menu_.FrameError(), "");
    if (HasFailure()) {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      DumpRowImagePbm(dev_.State(), ::testing::TempDir() + info->test_suite_name() + "." + info->name() + ".pbm");
    }
  }
  DeviceHarness dev_;
  MenuDriver menu_{dev_};
};

TEST_F(MenuTest, MainMenuTitleCarriesTheRunStateWord) {
  Boot();
  EXPECT_EQ(MenuDriver::Title(), Pad("Main menu", 21) + "     ");
  EXPECT_EQ(MenuDriver::Line(0), "Operating pages");
  EXPECT_EQ(MenuDriver::Line(4), "Miscellaneous");
  EXPECT_EQ(MenuDriver::CursorLine(), 0);
  EXPECT_EQ(dev_.State().displayPage, 7);
}

TEST_F(MenuTest, MiscellaneousListShowsTheClockRowOnlyWithTheClockOption) {
  struct Case {
    std::uint16_t modB;
    const char* firstRow;
  };
  for (const Case c : {Case{0, "Device data"}, Case{2, "Date, time"}}) {
    SCOPED_TRACE(c.modB);
    DeviceHarness dev;
    MenuDriver menu(dev);
    DeviceOptions options;
    options.modB = c.modB;
    dev.Boot(EngineeringBuilder().Blocks("100 ABSV g1"), options);
    ASSERT_TRUE(dev.RunUntilRunning());
    menu.Cycles(5);
    for (int i = 0; i < 4; ++i) menu.Press(KEY_DN);
    EXPECT_EQ(MenuDriver::CursorLine(), 4);
    menu.ShortOk();
    menu.Cycles(3);
    EXPECT_EQ(MenuDriver::Title(), Pad("Miscell.", 21) + "     ");
    EXPECT_EQ(MenuDriver::Line(0), c.firstRow);
    EXPECT_EQ(menu.FrameError(), "");
  }
}

// The protocol is an enumeration of its own words: from "ISO 1745" one UP
// reaches "Modbus" on a unit without a fieldbus, and OK stores it.
TEST_F(MenuTest, DeviceDataProtocolStepsFromIsoToModbus) {
  Boot();
  OpenMiscellaneous(menu_);
  ASSERT_TRUE(menu_.SelectLine("Device data"));
  menu_.ShortOk();
  menu_.Cycles(12);
  ASSERT_TRUE(menu_.SelectLine("Protoc"));
  const int line = MenuDriver::CursorLine();
  EXPECT_EQ(MenuDriver::Line(line), "Protoc =          ISO 1745");
  menu_.ShortOk();
  menu_.Press(KEY_UP);
  EXPECT_EQ(MenuDriver::Line(line), "Protoc =            Modbus");
  menu_.ShortOk();
  menu_.Cycles(12);
  EXPECT_EQ(NvImage[NV_PROTOCOL], 3);
  EXPECT_EQ(MenuDriver::Line(line), "Protoc =            Modbus");
  // DN goes back; there is no word before the first.
  menu_.ShortOk();
  menu_.Press(KEY_DN);
  menu_.Press(KEY_DN);
  EXPECT_EQ(MenuDriver::Line(line), "Protoc =          ISO 1745");
}

TEST_F(MenuTest, InfoListShowsVersionsAndEndGoesBackToItsRow) {
  Boot();
  OpenMiscellaneous(menu_);
  ASSERT_TRUE(menu_.SelectLine("Info"));
  const int infoLine = MenuDriver::CursorLine();
  menu_.ShortOk();
  menu_.Cycles(12);
  EXPECT_EQ(MenuDriver::Title().substr(0, 4), "Info");
  EXPECT_EQ(MenuDriver::Line(0).substr(0, 16), "HWcode = TQ63-10");
  EXPECT_EQ(MenuDriver::Line(1).substr(0, 15), "SWcode = 309527");
  EXPECT_EQ(MenuDriver::Line(2), "SWvers = 2.4.100");
  EXPECT_EQ(MenuDriver::Line(3), "OPvers = 02");
  EXPECT_EQ(MenuDriver::Line(4), "End");
  EXPECT_EQ(MenuDriver::CursorLine(), 4);  // the status lists open on "End"
  menu_.ShortOk();
  menu_.Cycles(3);
  EXPECT_EQ(MenuDriver::Title().substr(0, 8), "Miscell.");
  EXPECT_EQ(MenuDriver::CursorLine(), infoLine);
  EXPECT_EQ(MenuDriver::Line(infoLine), "Info");
}

TEST_F(MenuTest, OperatingListOpensFortyCyclesAfterGoingOnline) {
  dev_.Boot(EngineeringBuilder().Blocks("100 ABSV g1"));
  int cycles = 0;
  while (DisplayRunState != RUN_RUNNING && cycles < 200) {
    menu_.Cycle();
    ++cycles;
  }
  ASSERT_EQ(DisplayRunState, RUN_RUNNING);
  menu_.Cycles(38);
  EXPECT_EQ(MenuDriver::Title().substr(0, 9), "Main menu");
  menu_.Cycles(10);
  // No block has a page: the list holds only "End".
  EXPECT_EQ(MenuDriver::Title().substr(0, 15), "Operating pages");
  EXPECT_EQ(MenuDriver::Line(0), "End");
  EXPECT_EQ(MenuDriver::Line(1), "");
  // Back in the main menu, it does not open again by itself.
  menu_.ShortOk();
  menu_.Cycles(60);
  EXPECT_EQ(MenuDriver::Title().substr(0, 9), "Main menu");
}

TEST_F(MenuTest, HoldingOkThirtyCyclesReopensTheMainMenuOnce) {
  Boot();
  OpenMiscellaneous(menu_);
  menu_.Press(KEY_DN);
  ASSERT_EQ(MenuDriver::Title().substr(0, 8), "Miscell.");
  menu_.Hold(KEY_OK, 29);
  EXPECT_EQ(MenuDriver::Title().substr(0, 8), "Miscell.");
  menu_.Hold(KEY_OK, 1);
  menu_.Hold(KEY_OK, 2);
  EXPECT_EQ(MenuDriver::Title().substr(0, 9), "Main menu");
  EXPECT_EQ(Display.menu.depth, 0);
  // Holding on does not reopen it: the drawing goes on past its first steps.
  menu_.Hold(KEY_OK, 40);
  EXPECT_GE(Display.menu.drawStep, 2);
  menu_.Cycle(0);  // the release of a long press is no short OK
  menu_.Cycles(2);
  EXPECT_EQ(MenuDriver::Title().substr(0, 9), "Main menu");
}

TEST_F(MenuTest, LanguageChangeSwitchesTheTextsAndReopensTheMainMenu) {
  Boot();
  NvImage[NV_LANGUAGE] = 2;
  menu_.Cycles(4);
  EXPECT_EQ(MenuDriver::Title(), Pad("Menu principal", 21) + "     ");
  NvImage[NV_LANGUAGE] = 0;
  menu_.Cycles(4);
  EXPECT_EQ(MenuDriver::Title().substr(0, 9), std::string("Hauptmen\x85", 9));
}

TEST_F(MenuTest, ProfibusStatusShowsErrorOnAllLinesOnceTheBusCountsAsFailed) {
  DeviceOptions options;
  options.modB = 3;
  Boot("100 ABSV g1", options);
  OpenMiscellaneous(menu_);
  ASSERT_TRUE(menu_.SelectLine("Status PROFIBUS"));
  menu_.ShortOk();
  menu_.Cycles(12);
  menu_.Cycles(101);
  EXPECT_EQ(MenuDriver::Line(0), "Bus access   = error");
  EXPECT_EQ(MenuDriver::Line(1), "Parameter    = error");
  EXPECT_EQ(MenuDriver::Line(2), "Configurat.  = error");
  EXPECT_EQ(MenuDriver::Line(3), "Data exchnge = error");
}

TEST_F(MenuTest, OfflineIsRefusedUnderTheParameterLock) {
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked);
    DeviceHarness dev;
    MenuDriver menu(dev);
    dev.Boot(EngineeringBuilder().Blocks("100 ABSV g1"));
    ASSERT_TRUE(dev.RunUntilRunning());
    NvImage[33] = locked ? 0x01 : 0x00;
    menu.Cycles(5);
    OpenMiscellaneous(menu);
    ASSERT_TRUE(menu.SelectLine("Online/Offline"));
    menu.ShortOk();
    menu.Cycles(3);
    ASSERT_TRUE(menu.SelectLine("Offline"));
    menu.ShortOk();  // the release runs the action: a job (unless locked), then the main menu
    menu.Cycles(40);
    EXPECT_EQ(MenuDriver::Title().substr(0, 9), "Main menu");
    EXPECT_EQ(RunSwitch, locked ? SWITCH_RUN : SWITCH_STOP);
    EXPECT_EQ(MenuDriver::Title(), Pad("Main menu", 21) + (locked ? "     " : "(off)"));
  }
}

TEST_F(MenuTest, TwoKeysAndUndefinedKeyBitsMoveNothing) {
  Boot();
  menu_.Cycle(0);
  menu_.Cycles(3, 0xFFF5);
  menu_.Cycles(3, KEY_DN | KEY_UP);
  menu_.Cycle(0);
  EXPECT_EQ(MenuDriver::CursorLine(), 0);
  EXPECT_EQ(MenuDriver::Title().substr(0, 9), "Main menu");
}

TEST_F(MenuTest, EditedParameterReachesTheListTheBlockAndTheImage) {
  const BuiltEngineering built = dev_.Boot(EngineeringBuilder().Blocks("100 ABSV g1 f1=2"));
  ASSERT_TRUE(dev_.RunUntilRunning());
  menu_.Cycles(5);
  menu_.Press(KEY_DN);
  menu_.ShortOk();
  menu_.Cycles(8);
  EXPECT_EQ(MenuDriver::Title().substr(0, 9), "Parameter");
  EXPECT_EQ(MenuDriver::Line(0), "100: ABSV            ");
  EXPECT_EQ(MenuDriver::Line(1), "End");
  menu_.ShortOk();
  menu_.Cycles(8);
  // The block's own lists keep the title their action wrote.
  EXPECT_EQ(MenuDriver::Title(), "100: ABSV   Parameter");
  const std::string gap(12, ' ');
  EXPECT_EQ(MenuDriver::Line(0), "a      = " + gap + "2.000");
  EXPECT_EQ(MenuDriver::Line(1), "a0     = " + gap + "0.000");
  EXPECT_EQ(MenuDriver::Line(2), "End");
  menu_.ShortOk();  // starts the edit of "a"
  EXPECT_EQ(Display.menu.menuTaskRunning, 1);
  menu_.Press(KEY_UP);
  menu_.ShortOk();
  EXPECT_EQ(Display.menu.menuTaskRunning, 0);
  EXPECT_NE(EngineeringFlags & 0x08, 0);
  menu_.Cycles(12);
  EXPECT_EQ(MenuDriver::Line(0), "a      = " + gap + "2.001");
  EXPECT_FLOAT_EQ(GetFloatParam(100, 1), 2.001f);
  const std::uint32_t record = built.recordOffsets.at(100);
  EXPECT_FLOAT_EQ(le::LoadF32(NvImage, record + RecordFloatParamOffset(*BlockRow(100), 1)), 2.001f);
}

// An unconnected input reads its fixed cell, and the I/O list shows that
// value: 0.000 or 1.000, off or on.
TEST_F(MenuTest, IoListShowsTheFixedCellOfAnUnconnectedInput) {
  struct Case {
    const char* blocks;
    const char* line;  // the input's line, from its label on
  };
  const Case cases[] = {
      {"101 ABSV g1 f2=12.5; 100 ADSU g1 p101 x1=101.1", "i: X 2    =          0.000"},
      {"101 ABSV g1 f2=12.5; 100 ADSU g1 p101 x1=101.1", "i: X 1    =         12.500"},
      {"100 LN g1", "i: X 1    =          1.000"},   // on the "one" cell
      {"100 NOT g1", "i: d 1    =            off"},  // unconnected digital
      {"100 AND g1", "i: d 1    =             on"},  // on the digital "one" cell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocks);
    DeviceHarness dev;
    MenuDriver menu(dev);
    dev.Boot(EngineeringBuilder().Blocks(c.blocks));
    ASSERT_TRUE(dev.RunUntilRunning());
    menu.Cycles(5);
    menu.Press(KEY_DN);
    menu.Press(KEY_DN);
    menu.ShortOk();  // I/O data
    menu.Cycles(8);
    ASSERT_TRUE(menu.SelectLine("100:"));
    menu.ShortOk();
    menu.Cycles(8);
    const std::string label = std::string(c.line).substr(0, 7);
    const int line = MenuDriver::FindLine(label);
    ASSERT_GE(line, 0) << MenuDriver::Line(0);
    EXPECT_EQ(MenuDriver::Line(line), c.line);
    EXPECT_EQ(menu.FrameError(), "");
  }
}

TEST_F(MenuTest, BlockListsAreRefusedByRunStateAndLocks) {
  // row: 1 Operating pages, 2 Parameter, 3 I/O data, 4 Configuration.
  struct Case {
    int row;
    bool online;
    std::uint8_t byte33;
    std::uint8_t lock;  // device lock flag number, 0 none
    bool opens;
  };
  const Case cases[] = {
      {1, true, 0, 0, true},     {1, false, 0, 0, false},   {2, true, 0, 0, true},   {2, false, 0, 0, true},
      {2, true, 0x01, 0, false}, {2, true, 0, 1, false},    {3, false, 0, 0, false}, {3, true, 0, 1, false},
      {4, true, 0, 0, true},     {4, true, 0x02, 0, false}, {4, true, 0, 2, false},  {4, false, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " online " << c.online << " byte33 " << int(c.byte33)
                                    << " lock " << int(c.lock));
    DeviceHarness dev;
    MenuDriver menu(dev);
    dev.Boot(EngineeringBuilder().Blocks("100 ABSV g1"));
    ASSERT_TRUE(dev.RunUntilRunning());
    menu.Cycles(5);
    if (!c.online) {
      RunSwitch = SWITCH_STOP;
      menu.Cycles(10);
      ASSERT_EQ(DisplayRunState, RUN_STOPPED);
    }
    NvImage[33] = c.byte33;
    if (c.lock != 0) DeviceLockFlags[c.lock - 1] = 1;
    for (int i = 1; i < c.row; ++i) menu.Press(KEY_DN);
    menu.ShortOk();
    menu.Cycles(8);
    EXPECT_EQ(Display.menu.depth == 1, c.opens);
    EXPECT_EQ(MenuDriver::Title().rfind("Main menu", 0) == 0, !c.opens);
  }
}

TEST_F(MenuTest, HeldDnWalksTheCanStatusListAndStopsOnItsLastRow) {
  DeviceOptions options;
  options.tqx = 4;  // the CAN interface
  Boot("100 ABSV g1", options);
  OpenMiscellaneous(menu_);
  ASSERT_TRUE(menu_.SelectLine("Status CAN-Bus"));
  menu_.ShortOk();
  menu_.Cycles(12);
  ASSERT_EQ(Display.menu.pageKind, KIND_CAN_STATUS);
  ASSERT_EQ(MenuRowCount(), 44);
  ASSERT_EQ(MenuDriver::CursorLine(), 0);
  auto row = [] { return static_cast<int>(Display.menu.selected - Display.menu.header); };
  struct Step {
    int cycle, line, row;
  };
  // At the press one row; from the 8th held cycle on one row a cycle; the
  // list scrolls with the cursor on line 6 until the row before the last.
  const Step steps[] = {{1, 1, 2}, {7, 1, 2}, {8, 2, 3}, {12, 6, 7}, {13, 6, 8}, {48, 6, 43}, {49, 7, 44}, {60, 7, 44}};
  int cycle = 0;
  for (const Step& st : steps) {
    while (cycle < st.cycle) {
      menu_.Cycle(KEY_DN);
      ++cycle;
    }
    SCOPED_TRACE(st.cycle);
    EXPECT_EQ(MenuDriver::CursorLine(), st.line);
    EXPECT_EQ(row(), st.row);
  }
  EXPECT_EQ(MenuDriver::Line(7), "End");
  EXPECT_EQ(MenuDriver::Line(6), "Node Reset");
  EXPECT_EQ(MenuDriver::Line(0), "37: NC-NA-NU-        ");
  menu_.Cycles(3);
  menu_.Press(KEY_DN);  // a fresh press on the last row wraps
  menu_.Cycles(2);
  EXPECT_EQ(row(), 1);
  EXPECT_EQ(MenuDriver::CursorLine(), 0);
  EXPECT_EQ(MenuDriver::Line(0), " 1: NC-NA-NU-        ");
}

TEST_F(MenuTest, UserMenuOpensOnEndWhichLeadsToTheOperatingPages) {
  Boot();
  NvImage[33] = 0x04;
  menu_.Hold(KEY_OK, 30);
  menu_.Cycles(4);
  EXPECT_EQ(MenuDriver::Title().substr(0, 9), "User menu");
  EXPECT_EQ(MenuDriver::Line(0), "Info");
  EXPECT_EQ(MenuDriver::Line(1), "End");  // no clock, bus or card options
  EXPECT_EQ(MenuDriver::CursorLine(), 1);
  menu_.ShortOk();
  menu_.Cycles(6);
  EXPECT_EQ(MenuDriver::Title().substr(0, 15), "Operating pages");
  // In the user menu the operating list has no "End" of its own.
  EXPECT_EQ(MenuDriver::Line(0), "");
  EXPECT_EQ(Display.menu.selected->textId, 4610);
}

TEST_F(MenuTest, TheMenuStackKeepsTenPositions) {
  Boot();
  for (int i = 0; i < MENU_STACK_DEPTH; ++i) EXPECT_TRUE(MenuPush());
  EXPECT_FALSE(MenuPush());
  for (int i = 0; i < MENU_STACK_DEPTH; ++i) EXPECT_TRUE(MenuPop());
  EXPECT_FALSE(MenuPop());
}

TEST_F(MenuTest, DeviceStatusByteFollowsTheEngineeringAndTheBus) {
  Boot();
  InitFieldbusData();
  EXPECT_EQ(DeviceStatusByte(), 1);
  RunSwitch = SWITCH_RUN;
  EngineeringFlags = static_cast<std::uint8_t>(EngineeringFlags & ~0x08);
  DeviceErrorSummary = 0;
  DeviceStatusByte() = 0x80;  // the bus address was changed
  UpdateDeviceStatusByte();
  EXPECT_EQ(DeviceStatusByte(), 0x80);
  EngineeringFlags |= 0x08;
  DeviceErrorSummary = 0x01;
  BusDiagnosticBytes()[2] = 4;
  UpdateDeviceStatusByte();
  EXPECT_EQ(DeviceStatusByte(), 0x8E);
  BusDiagnosticBytes()[0] = 0x80;  // acknowledges the address change
  RunSwitch = SWITCH_STOP;
  UpdateDeviceStatusByte();
  EXPECT_EQ(DeviceStatusByte(), 0x0F);
  // Without a bus master the bus counts as failed after 100 cycles: without
  // the PROFIBUS option the first diagnostic byte is replaced.
  NvImage[28] = 0x10;
  for (int i = 0; i < 100; ++i) UpdateDeviceStatusByte();
  EXPECT_EQ(BusDiagnosticBytes()[0], 0x0F);
}

TEST_F(MenuTest, OperatingListFollowsThePagesThatOpenAndClose) {
  Boot("100 ABSV g1 t1=Hundred; 450 ABSV g1 p100 t1=Last; 120 ABSV g1 p450 t1=Closed");
  unsigned char areas[3][32] = {};
  areas[2][0] = 1;  // block 120: its page is closed
  BlockInstanceTable[100].displayArea = areas[0];
  BlockInstanceTable[450].displayArea = areas[1];
  BlockInstanceTable[120].displayArea = areas[2];
  menu_.ShortOk();
  menu_.Cycles(8);
  EXPECT_EQ(MenuDriver::Title().substr(0, 15), "Operating pages");
  EXPECT_EQ(MenuDriver::Line(0), "Hundred         ");
  EXPECT_EQ(MenuDriver::Line(1), "Last            ");
  EXPECT_EQ(MenuDriver::Line(2), "End");
  // The page of block 120 opens: the list is rebuilt within 50 cycles.
  areas[2][0] = 0;
  menu_.Cycles(60);
  EXPECT_EQ(MenuDriver::Line(1), "Closed          ");
  EXPECT_EQ(MenuDriver::Line(2), "Last            ");
  for (int b : {100, 450, 120}) BlockInstanceTable[b].displayArea = nullptr;
}

TEST_F(MenuTest, InfoTextsRotateThroughTheOperatingListTitle) {
  ProbeType info(124, "INFO", ProbeCounts{}, {{97, 97}}, 0);
  Boot("100 ABSV g1; 97 #124 g1 p100");
  ASSERT_TRUE(BlockExists(97));
  unsigned char area[34 + 12 * 16] = {};
  area[22 + 2] = 1;  // information text 3 triggered
  std::memcpy(area + 34 + 2 * 16, "Filter change   ", 16);
  BlockInstanceTable[97].displayArea = area;
  menu_.ShortOk();
  menu_.Cycles(8);
  const std::string title = MenuDriver::Title();
  ASSERT_EQ(title.substr(0, 15), "Operating pages");
  int cycles = 0;
  while (MenuDriver::Title() == title && cycles < 60) {
    menu_.Cycle();
    ++cycles;
  }
  EXPECT_EQ(MenuDriver::Title(), "\xFD\xFD\xFD\xFD Filter change   ");
  menu_.Cycles(50);  // no further text: the list title comes back
  EXPECT_EQ(MenuDriver::Title().substr(0, 15), "Operating pages");
  BlockInstanceTable[97].displayArea = nullptr;
}

TEST_F(MenuTest, BlockTextsWithControlAndHighBytesAreShownAsTheyAre) {
  Boot();
  unsigned char* text = nullptr;
  ASSERT_TRUE(GetBlockTextPtr(100, 1, &text));
  const unsigned char odd[16] = {0x01, 0x1F, 0x80, 0xFF, 'A',  0x7F, 0xA0, 0xFD,
                                 0x0A, 0x09, 'Z',  0xEC, 0x9C, 0x1B, 0xFE, 0x20};
  std::memcpy(text, odd, 16);
  menu_.Press(KEY_DN);
  menu_.ShortOk();
  menu_.Cycles(8);
  const std::string line = MenuDriver::Line(0);
  ASSERT_EQ(line.size(), 21u);
  EXPECT_EQ(line.substr(0, 5), "100: ");
  EXPECT_EQ(line.substr(5), std::string(reinterpret_cast<const char*>(odd), 16));
}

TEST_F(MenuTest, VparaPageListsAndEditsAnotherBlocksParameter) {
  ProbeType vpara(VPARA_TYPE, "VPARA", ProbeCounts{}, {{100, 450}}, 0);
  Boot("100 ABSV g1 f1=2; 200 #98 g1 p100");
  unsigned char area[VPARA_AREA_TEXTS + 6 * 16] = {};
  std::memcpy(area + 6, "Tuning page     ", 16);
  le::StoreI16(area, VPARA_AREA_BLOCKS, 100);
  le::StoreI16(area, VPARA_AREA_ELEMENTS, 1);
  std::memcpy(area + VPARA_AREA_TEXTS, "Gain      %     ", 16);
  std::memcpy(area + VPARA_AREA_TEXTS + 16, "-- note --      ", 16);
  BlockInstanceTable[200].displayArea = area;
  menu_.ShortOk();
  menu_.Cycles(8);
  ASSERT_EQ(MenuDriver::Title().substr(0, 15), "Operating pages");
  menu_.ShortOk();  // the VPARA block's page: its parameter list
  menu_.Cycles(8);
  EXPECT_EQ(Display.menu.pageKind, KIND_BLOCK_PAGE_MENU);
  EXPECT_EQ(MenuDriver::Title(), "Tuning page     ");
  EXPECT_EQ(MenuDriver::Line(0), "Gain   =      2.000 %     ");
  EXPECT_EQ(MenuDriver::Line(1), "-- note --      ");
  EXPECT_EQ(MenuDriver::CursorLine(), -1);  // DN shows the cursor where it is
  menu_.Press(KEY_DN);
  EXPECT_EQ(MenuDriver::CursorLine(), 0);
  menu_.ShortOk();
  ASSERT_EQ(Display.menu.menuTaskRunning, 1);
  menu_.Press(KEY_UP);
  menu_.ShortOk();
  menu_.Cycles(12);
  EXPECT_FLOAT_EQ(GetFloatParam(100, 1), 2.001f);
  EXPECT_EQ(MenuDriver::Line(0), "Gain   =      2.001 %     ");
  // A locked page shows the edit but does not take the keys.
  area[1] = 1;
  menu_.ShortOk();
  EXPECT_EQ(Display.menu.menuTaskRunning, 0);
  BlockInstanceTable[200].displayArea = nullptr;
}

TEST_F(MenuTest, AnUnsetClockOpensTheDateAndTimeAtTheTwentiethDisplayCycle) {
  DeviceOptions options;
  options.modB = 2;
  Boot("100 ABSV g1", options);
  DeviceErrorSummary |= 0x10;              // the clock is not set
  Display.cycle.displayCycleCounter = 18;  // as if the display had just started
  menu_.Cycle();
  EXPECT_EQ(MenuDriver::Title().substr(0, 9), "Main menu");
  menu_.Cycles(8);
  EXPECT_EQ(MenuDriver::Title(), Pad("Date, time", 21) + "     ");
  EXPECT_EQ(MenuDriver::Line(0).substr(0, 9), "Year   = ");
  EXPECT_EQ(MenuDriver::Line(5), "End");
  // "End" goes back to the Miscellaneous list the jump passed through.
  menu_.Press(KEY_UP);
  menu_.ShortOk();
  menu_.Cycles(3);
  EXPECT_EQ(MenuDriver::Title().substr(0, 8), "Miscell.");
}

}  // namespace
