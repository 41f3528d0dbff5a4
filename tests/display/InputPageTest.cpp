// The analog input page of R_INP and VL_AI+ over a display area laid out by
// hand (the blocks fill it in their own calc).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "DisplayFixture.h"
#include "runtime/system/DeviceTexts.h"
#include "runtime/display/AnalogInputDisplayArea.h"
#include "runtime/display/pages/BlockPages.h"

namespace {

class InputPageTest : public DisplayTest {
 protected:
  void Show(std::int16_t type, PageEntry* table) {
    BlockDisplayArea{area_}.SetType(type);
    Page().area = area_;
    Page().type = type;
    Page().table = table;
    InputPageBuild();
    for (int i = 0; i < 7; ++i) {
      InputPageDraw();
      Redraw();
    }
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
