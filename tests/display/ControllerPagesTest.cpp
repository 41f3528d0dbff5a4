// The controller pages over a controller display record laid out by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "controllers/ControllerDisplayRecord.h"
#include "runtime/device/SharedState.h"
#include "runtime/display/Lcd.h"
#include "runtime/display/pages/BlockPages.h"
#include "runtime/engine/DeviceState.h"

namespace {

class ControllerPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDevice();
    Shared = state_.get();
    ClearLcd();
    rec_.SetU16(ctl_display::kBlockType, 90);
    Page().area = record_;
    Page().type = 90;
    Page().table = ContrEntryTable;
  }
  void TearDown() override { Shared = nullptr; }
  void Draw() {
    ControllerPageBuild();
    for (int i = 0; i < 7; ++i) ControllerPageDraw();
  }
  static std::string Field(int f) { return reinterpret_cast<const char*>(Display.buffers.layout1[f].text); }

  std::unique_ptr<SharedState> state_ = std::make_unique<SharedState>();
  unsigned char record_[ctl_display::kRoom] = {};
  ControllerDisplayRecord rec_{record_};
};

TEST_F(ControllerPagesTest, SecondOutputWinsOverManual) {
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
  Page().lineCounter = 0;
  for (int i = 0; i < 7; ++i) ControllerPageDraw();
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
  EXPECT_NE(Page().selected, 1);  // the link entry is skipped
}

}  // namespace
