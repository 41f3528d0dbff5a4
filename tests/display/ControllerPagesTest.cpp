// The controller pages over a controller display record laid out by hand.
#include <gtest/gtest.h>

#include <string>

#include "DisplayFixture.h"
#include "runtime/display/pages/ControllerDisplayRecord.h"
#include "runtime/display/pages/BlockPages.h"

namespace {

// Points the page state at record_, which a test fills through rec_, so the page code reads its
// block data from memory the test owns. The record starts zeroed for each test, so whatever a test
// does not set reads as zero.
class ControllerPagesTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    rec_.SetU16(ctl_display::kBlockType, 90);
    Page().area = record_;
    Page().type = 90;
    Page().table = ContrEntryTable;
  }
  // Display cycles of a page: its draw, then the redraw.
  void Cycles(void (*draw)(), int n) {
    // Redraw follows each draw because it also compares the copied rows with the frame buffer; a
    // difference is reported in TearDown, not here.
    for (int i = 0; i < n; ++i) {
      draw();
      Redraw();
    }
  }
  void Draw() {
    ControllerPageBuild();
    Cycles(&ControllerPageDraw, 7);
  }
  static std::string Field(int f) { return reinterpret_cast<const char*>(Display.buffers.layout1[f].text); }
  static std::string Field7(int f) { return reinterpret_cast<const char*>(Display.buffers.layout7[f].text); }
  // Fields from 12 up live in layout7Lines, which counts from zero: field 17 is element 5. A
  // number below 12 would index before the array.
  static std::string Line7(int f) { return reinterpret_cast<const char*>(Display.buffers.layout7Lines[f - 12].text); }

  unsigned char record_[ctl_display::kRoom] = {};
  ControllerDisplayRecord rec_{record_};
};

TEST_F(ControllerPagesTest, SecondOutputWinsOverManual) {
  // 0x0082 joins 0x0080 with 0x0002, the bit that by itself brings up the manual output in
  // ManualOperationShowsTheOutputOnItsScale.
  rec_.SetU16(ctl_display::kPageStatus, 0x0082);
  Draw();
  EXPECT_EQ(Field(10), "Y2    ");
}

TEST_F(ControllerPagesTest, OpenCascadeShowsNoControllerOff) {
  rec_.SetStatus(CTL_STATUS_SLAVE | CTL_STATUS_OPEN);
  rec_.SetU16(ctl_display::kPageStatus, 0x0400);
  Draw();
  EXPECT_EQ(Field(8), "Casc-Open ");
  rec_.SetStatus(CTL_STATUS_SLAVE);
  // The page is not built again here, so the counter goes back to zero to let the next seven
  // cycles start over with the changed status.
  Page().lineCounter = 0;
  Cycles(&ControllerPageDraw, 7);
  EXPECT_EQ(Field(8), "Cascade   Coff");
}

TEST_F(ControllerPagesTest, ManualOperationShowsTheOutputOnItsScale) {
  rec_.SetU16(ctl_display::kPageStatus, 0x0002);
  rec_.SetValueField(ctl_display::kYField, 25.0f, 0.0f, 100.0f, 1, 0);
  Draw();
  EXPECT_EQ(Field(4), "Y:");
  EXPECT_EQ(Field(11), "  25.0");
  EXPECT_EQ(Display.buffers.bar1.bar.value, 61);
}

TEST_F(ControllerPagesTest, TitleLinkByteHidesTheSecondaryPage) {
  rec_.SetU8(ctl_display::kOptHide, 1);
  Draw();
  Display.keys = FrontKeyState{};
  Display.keys.dnStepEvent = 1;
  Page().selected = 0;
  BlockPageHandler();
  Redraw();
  EXPECT_NE(Page().selected, 1);  // the link entry is skipped
}

TEST_F(ControllerPagesTest, DurovSecondaryPageShowsTheIdentificationResult) {
  rec_.SetU16(ctl_display::kBlockType, 93);
  Page().type = 1093;
  Page().table = DurovSecondaryTable;
  rec_.SetF32(ctl_display::kInfoValue1, 1.5f);
  rec_.SetF32(ctl_display::kInfoValue2, 20.0f);
  rec_.SetF32(ctl_display::kInfoValue3, 12.7f);
  rec_.SetF32(ctl_display::kInfoValue4, 3.0f);
  struct Case {
    std::int16_t result;
    const char* line;
  } cases[] = {
      {0, "Ores =  0:No error"}, {14, "Ores = 14:???"}, {100, "Ores =  100:Manual end"}, {-2, "Ores = -2:???"}};
  for (const Case& c : cases) {
    // The result travels as an unsigned word: -2 is stored as 0xFFFE and has to be read back as
    // signed for the line to show "-2".
    rec_.SetU16(ctl_display::kInfoWord1, static_cast<std::uint16_t>(c.result));
    ControllerSecondaryBuild();
    Cycles(&DurovSecondaryDraw, 10);
    EXPECT_EQ(Line7(17), c.line) << c.result;
  }
  EXPECT_EQ(Line7(14).substr(0, 4), "T = ");
  // 12.7 is cut to 12, not rounded to 13.
  EXPECT_EQ(Field7(7), "   12");
  EXPECT_EQ(Line7(18), "Kp =  1.500");
  EXPECT_EQ(Line7(19), "Tn =   20.0    Tv =    3.0");
}

}  // namespace
