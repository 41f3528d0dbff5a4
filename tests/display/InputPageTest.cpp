// The analog input page of R_INP and VL_AI+ over a display area laid out by
// hand (the blocks fill it in their own calc).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "runtime/device/DeviceTexts.h"
#include "runtime/device/SharedState.h"
#include "runtime/display/AnalogInputDisplayArea.h"
#include "runtime/display/Lcd.h"
#include "runtime/display/pages/BlockPages.h"
#include "runtime/engine/DeviceState.h"

namespace {

class InputPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDevice();
    Shared = state_.get();
    ClearLcd();
  }
  void TearDown() override { Shared = nullptr; }
  void Show(std::int16_t type, PageEntry* table) {
    BlockDisplayArea{area_}.SetType(type);
    Page().area = area_;
    Page().type = type;
    Page().table = table;
    InputPageBuild();
    for (int i = 0; i < 7; ++i) InputPageDraw();
  }
  static std::string Field(int f) {
    const DisplayLine& l = f >= 12 ? Display.buffers.layout7Lines[f - 12] : Display.buffers.layout7[f];
    return reinterpret_cast<const char*>(l.text);
  }
  PageEnumValue Channel() { return {area_ + analog_input_area::kChannel}; }
  // The failure line with the device's own text for on (4562) or off (4563).
  static std::string FailLine(bool on) {
    char text[64];
    std::snprintf(text, sizeof text, "%-6s = %17s", "fail", reinterpret_cast<const char*>(GetText(on ? 4562 : 4563)));
    return text;
  }

  std::unique_ptr<SharedState> state_ = std::make_unique<SharedState>();
  unsigned char area_[analog_input_area::kSize] = {};
};

TEST_F(InputPageTest, RemoteInputShowsItsChannelButNoOutputValue) {
  PageFloatValue{area_ + analog_input_area::kY}.SetValue(42.0f);
  area_[analog_input_area::kFailed] = 1;
  Channel().SetValue(1);
  Show(19, VlAiEntryTable);
  EXPECT_EQ(Field(8), "");
  EXPECT_EQ(Field(16), "");
  EXPECT_EQ(Field(10), "Chnl.2");
  EXPECT_EQ(Field(15), FailLine(true));
  Channel().SetValue(4);  // beyond the four channels
  Show(19, VlAiEntryTable);
  EXPECT_EQ(Field(10), "??????");
}

TEST_F(InputPageTest, ResistanceInputShowsOutputValueAndItsChannel) {
  PageFloatValue{area_ + analog_input_area::kY}.SetValue(42.0f);
  Channel().SetValue(1);
  Show(77, RInpEntryTable);
  EXPECT_EQ(Field(8), "       42");
  EXPECT_EQ(Field(16), "Y      =                  ");
  EXPECT_EQ(Field(10), "Chnl.B");
  EXPECT_EQ(Field(15), FailLine(false));
  EXPECT_EQ(Field(11), "     Quit");
}

}  // namespace
