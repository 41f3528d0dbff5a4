// A field raised again with the paint it still shows is not drawn again. That
// must never change what the LCD shows: every check here runs the same redraw
// (or device cycle) twice from the same state, once as the device does and
// once with every kept paint forgotten first (so that every raised field is
// drawn), and compares the frame buffer, the row copy and the host's row
// image. A drawing into a field's pixels that fails to drop the field's kept
// paint shows as a difference.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DisplayFixture.h"
#include "engineering/EngineeringBuilder.h"
#include "runtime/device/DeviceCycle.h"
#include "runtime/display/DisplayFont.h"
#include "runtime/display/DisplayLayouts.h"
#include "runtime/display/Lcd.h"
#include "runtime/engine/DeviceState.h"
#include "support/DeviceHarness.h"
#include "support/MixedEngineering.h"

namespace {

// The LCD as the device and the host hold it.
struct LcdImage {
  std::uint8_t frame[LCD_WIDTH][LCD_COLUMN_BYTES];
  std::uint8_t rowCopy[LCD_HEIGHT][LCD_ROW_IMAGE_BYTES];
  std::uint8_t rows[LCD_HEIGHT][LCD_ROW_IMAGE_BYTES];
};

LcdImage Capture(const SharedState& state) {
  LcdImage image{};
  std::memcpy(image.frame, Display.lcd.frameBuffer, sizeof image.frame);
  std::memcpy(image.rowCopy, Display.lcd.rowCopy, sizeof image.rowCopy);
  std::memcpy(image.rows, state.lcdRows, sizeof image.rows);
  return image;
}

// "" when equal, else where the first difference lies.
std::string Difference(const LcdImage& kept, const LcdImage& all) {
  std::ostringstream s;
  for (int x = 0; x < LCD_WIDTH; ++x)
    for (int b = 0; b < LCD_COLUMN_BYTES; ++b)
      if (kept.frame[x][b] != all.frame[x][b]) {
        s << "frame buffer column " << x << " byte " << b;
        return s.str();
      }
  for (int r = 0; r < LCD_HEIGHT; ++r)
    for (int j = 0; j < LCD_ROW_IMAGE_BYTES; ++j) {
      if (kept.rowCopy[r][j] != all.rowCopy[r][j]) {
        s << "row copy row " << r << " byte " << j;
        return s.str();
      }
      if (kept.rows[r][j] != all.rows[r][j]) {
        s << "host row image row " << r << " byte " << j;
        return s.str();
      }
    }
  return {};
}

// Runs `step` from the present state as the device does, and again from the
// same state with every kept paint forgotten; the device continues from the
// first run. Result: the difference of the two LCDs.
std::string BothWays(SharedState& shared, const std::function<void()>& step) {
  std::vector<unsigned char> before(DeviceStateSize()), after(DeviceStateSize());
  auto sharedBefore = std::make_unique<SharedState>(shared);
  SaveDeviceState(before.data(), before.size());
  step();
  const LcdImage kept = Capture(shared);
  SaveDeviceState(after.data(), after.size());
  auto sharedAfter = std::make_unique<SharedState>(shared);

  RestoreDeviceState(before.data(), before.size());
  shared = *sharedBefore;
  ForgetAllDrawnFields();
  step();
  const LcdImage all = Capture(shared);

  RestoreDeviceState(after.data(), after.size());
  shared = *sharedAfter;
  return Difference(kept, all);
}

void Put(DisplayLine& line, const char* text) {
  std::memset(line.text, 0, sizeof line.text);
  std::strncpy(reinterpret_cast<char*>(line.text), text, sizeof line.text - 1);
  line.changed = 1;
}

DisplayLine& L7(int field) { return Display.buffers.layout7[field]; }
DisplayLine& Line(int line) { return Display.buffers.layout7Lines[line]; }

// Trend samples the trend case attaches to layout 5.
struct TrendSamples {
  std::uint8_t samples[TREND_COLUMNS];
  std::uint8_t index, count, zoom;
} Trend;

// Layout 5 with the trend attached, samples (i * step) mod 241.
void InstallTrend(int step) {
  for (int i = 0; i < TREND_COLUMNS; ++i) Trend.samples[i] = static_cast<std::uint8_t>((i * step) % 241);
  Trend.index = 0, Trend.count = TREND_COLUMNS, Trend.zoom = 0;
  Display.layout.trendSource = TrendPlotSource{Trend.samples, &Trend.index, &Trend.count, &Trend.zoom};
  SelectDisplayLayout(5, 2);
  SelectDisplayLayout(5, 0);
}

void InstallMenu() {
  SelectDisplayLayout(7, 2);
  SelectDisplayLayout(7, 0);
}

// One case: its set-up, then per cycle what the page does before the redraw
// (it raises its fields, mostly with the texts they show already); the
// redraw of each cycle is checked.
struct KeptCase {
  const char* name;
  std::function<void()> setUp;
  std::function<void(int cycle)> page;
  int cycles;
  int full = 0;  // cycles whose redraw leaves the copy to the next one: every `full`-th (0: none)
};

class KeptPaintTest : public DisplayTest {
 protected:
  void Fresh() {
    ResetDevice();
    std::memset(static_cast<void*>(&state()), 0, sizeof(SharedState));
    Shared = &state();
    ClearLcd();
  }
};

TEST_F(KeptPaintTest, RedrawShowsWhatDrawingEveryRaisedFieldShows) {
  const KeptCase cases[] = {
      {"the same text raised every cycle", [] { InstallMenu(); },
       [](int) {
         Put(Line(0), "Operating pages");
         Put(L7(0), "Main menu");
       },
       6},
      {"a later field draws over a kept one", [] { InstallMenu(); },
       [](int c) {
         Put(L7(4), "12.5");  // 120,32: inside menu line 2, drawn after it
         if (c == 2) Put(Line(2), "");
       },
       6},
      {"an earlier field draws over a kept one", [] { InstallMenu(); },
       [](int c) {
         Put(Line(2), "Setpoint");
         if (c == 2) Put(L7(4), "12.5");
         if (c == 3) L7(4).text[0] = 0;  // no longer raised, still in the buffer
       },
       6},
      {"a blinking text", [] { InstallMenu(); },
       [](int) {
         std::memset(Line(1).attribute, ATTR_BLINK, sizeof Line(1).attribute);
         Put(Line(1), "Blinks");
       },
       20},
      {"a blinking inverse text raised now and then", [] { InstallMenu(); },
       [](int c) {
         std::memset(Line(1).attribute, ATTR_BLINK_INVERSE, sizeof Line(1).attribute);
         if (c % 3 == 0) Put(Line(1), "Blinks");
       },
       20},
      {"the attribute changes, the text stays", [] { InstallMenu(); },
       [](int c) {
         std::memset(Line(3).attribute, (c / 2) % 2 != 0 ? ATTR_SELECTED : ATTR_NORMAL, sizeof Line(3).attribute);
         Put(Line(3), "Parameter");
       },
       8},
      {"one cell of a line blinks, then none", [] { InstallMenu(); },
       [](int c) {
         Line(0).attribute[2] = c < 10 ? ATTR_BLINK : ATTR_NORMAL;
         Put(Line(0), "ABC");
       },
       16},
      {"the edited field in wide cells", [] { SelectDisplayLayout(1, 0); },
       [](int c) {
         DisplayLine& value = Display.buffers.layout1[2];  // 114 wide: eight cells of 14
         Display.layout.editWideCells = c < 6 ? 1 : 0;
         std::memset(value.attribute, ATTR_NORMAL, sizeof value.attribute);
         value.attribute[3] = c < 6 ? ATTR_BLINK : ATTR_NORMAL;
         Put(value, "  12.5");
       },
       12},
      {"a text wider than its field", [] { InstallMenu(); },
       [](int) { Put(L7(2), "WIDER THAN SIX"); },  // right-aligned in 6 columns
       5},
      {"a wide text drawn over a kept neighbour", [] { InstallMenu(); },
       [](int c) {
         Put(L7(2), "5");                 // 30,32, 6 wide
         if (c == 2) Put(L7(3), "WIDE");  // 42,32, 6 wide, right-aligned: from column 24 on
       },
       5},
      {"a field inside the trend plot", [] { InstallTrend(31); },
       [](int c) {
         CurrentFields().geometry[10] = FieldGeometry{60, 30, 40, 17, 0, 0};
         if (c >= 3) Trend.index = static_cast<std::uint8_t>(c % TREND_COLUMNS);  // scrolls from cycle 3 on
         Put(Display.buffers.layout5[10], "88");
       },
       6},
      {"a text taller than its field", [] { SelectDisplayLayout(3, 0); },
       [](int) {
         CurrentFields().geometry[23] = FieldGeometry{62, 20, 8, 3, 0, 0};  // a dark mark 3 rows high
         Put(Display.buffers.layout3[23], "X");                             // font 1: 8 rows
       },
       5},
      {"a text reaching past the last column", [] { SelectDisplayLayout(1, 0); },
       [](int) { Put(Display.buffers.layout1[7], "1234567"); },  // 122,32, left-aligned
       5},
      {"a bitmap shown in the row image", [] { InstallMenu(); },
       [](int c) {
         Put(Line(0), "Operating pages");
         if (c == 2) CopyLcdImage(LcdContrastBitmap);
       },
       5},
      {"the LCD cleared", [] { InstallMenu(); },
       [](int c) {
         Put(Line(0), "Operating pages");
         if (c == 2) ClearLcd();
       },
       5},
      {"the layout selected again", [] { InstallMenu(); },
       [](int c) {
         Put(Line(0), "Operating pages");
         if (c == 2) SelectDisplayLayout(7, 0);
         if (c == 3) SelectDisplayLayout(8, 0);
       },
       6},
      {"a bar with its value and zero point",
       [] {
         Display.buffers.bar1.bar.zeroPoint = 120;
         Display.buffers.bar1.bar.value = 60;
         SelectDisplayLayout(1, 0);
       },
       [](int c) {
         BarBuffer& bar = Display.buffers.bar1;
         bar.bar.value = static_cast<std::uint8_t>(c == 3 ? 200 : c == 5 ? 0 : c == 7 ? 250 : 60);
         for (auto& changed : bar.partChanged) changed = 1;
         Put(Display.buffers.layout1[3], "  12.5");
       },
       10},
      {"a mark moved by its page", [] { SelectDisplayLayout(3, 0); },
       [](int c) {
         FieldGeometry& g = CurrentFields().geometry[23];
         g = FieldGeometry{62, static_cast<std::int16_t>(c < 3 ? 20 : 40), 5, 3, 0, 0};
         Display.buffers.layout3[23].changed = 1;
         Put(Display.buffers.layout3[22], "");
       },
       6},
      {"the trend scrolls beside raised fields", [] { InstallTrend(53); },
       [](int c) {
         Trend.index = static_cast<std::uint8_t>((c + 1) % TREND_COLUMNS);
         Put(Display.buffers.layout5[2], "100.0");
         Put(Display.buffers.layout5[10], "88");
       },
       6},
      {"redraws that leave the copy to the next one", [] { InstallMenu(); },
       [](int c) {
         Put(Line(4), c % 4 == 1 ? "Other" : "Miscellaneous");
         Put(Line(5), "Info");
       },
       9, 2},
  };
  for (const KeptCase& k : cases) {
    SCOPED_TRACE(k.name);
    Fresh();
    k.setUp();
    for (int cycle = 0; cycle < k.cycles; ++cycle) {
      k.page(cycle);
      const int full = k.full != 0 && cycle % k.full == 0 ? 1 : 0;
      EXPECT_EQ(BothWays(state(), [full] { RedrawDisplayFields(full); }), "") << "cycle " << cycle;
    }
  }
}

TEST_F(KeptPaintTest, ATextRaisedAgainUnchangedReportsNoChangedRows) {
  InstallMenu();
  Put(Line(0), "Operating pages");
  Redraw();
  Put(Line(0), "Operating pages");
  RedrawDisplayFields(0);
  for (int r = 0; r < LCD_HEIGHT; ++r) EXPECT_EQ(state().lcdRowChanged[r], 0) << "row " << r;
  watch_.Check(state());

  Put(Line(0), "Operating page");
  RedrawDisplayFields(0);
  for (int r = 0; r < LCD_HEIGHT; ++r) EXPECT_EQ(state().lcdRowChanged[r], r >= 16 && r < 24 ? 1 : 0) << "row " << r;
  watch_.Check(state());
}

// The whole device under a fixed walk of keys over an engineering's pages,
// menus, lists and edits: every cycle is checked both ways. The mixed
// engineering shows controller, program and list pages; the display blocks
// show value, bar and trend pages.
class KeptPaintDeviceTest : public ::testing::TestWithParam<std::string> {};

TEST_P(KeptPaintDeviceTest, DeviceCyclesShowWhatDrawingEveryRaisedFieldShows) {
  DeviceHarness dev;
  DeviceOptions options;
  options.modB = 2;
  const BuiltEngineering built = dev.Boot(EngineeringBuilder().Blocks(GetParam()), options);
  ASSERT_TRUE(built.ok) << built.error;
  dev.PinClock(2026, 3, 4, 5, 6, 7);
  dev.State().digitalInput[0] = 1;
  ASSERT_TRUE(dev.RunUntilRunning());

  // Each round goes back to the main menu (OK held), opens one of its rows
  // and walks on with keys held for a few cycles each.
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  int failures = 0;
  auto cycle = [&](std::uint16_t keys) {
    dev.State().keyBits = keys;
    const std::string difference = BothWays(dev.State(), [] { RunDeviceCycle(); });
    if (!difference.empty() && failures++ < 3) ADD_FAILURE() << difference;
  };
  auto press = [&](std::uint16_t key, int held, int free) {
    for (int c = 0; c < held; ++c) cycle(key);
    for (int c = 0; c < free; ++c) cycle(0);
  };
  static constexpr std::uint16_t kKeys[] = {KEY_DN, KEY_DN, KEY_UP, KEY_OK, KEY_OK, KEY_AH};
  for (int round = 0; round < 10; ++round) {
    press(KEY_OK, 31, 3);
    for (int k = 0; k < round % 5; ++k) press(KEY_DN, 1, 1);
    press(KEY_OK, 1, 4);
    for (int step = 0; step < 25; ++step)
      press(kKeys[next(std::size(kKeys))], 1 + static_cast<int>(next(3)), 1 + static_cast<int>(next(5)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Engineerings, KeptPaintDeviceTest,
    ::testing::Values(MixedEngineering(MixedGroups::AllInGroupOne, MixedContent::WithLargerBlocks),
                      "100 VWERT g1 k1=0 d2=101.1; 101 ALLP g1 p100 f1=-5; 102 VBAR g1 p101 x5=101.1 x6=103.1 c3=2; "
                      "103 ALLP g1 p102 f3=42.5; 104 VTREND g1 p103 c1=0.2 x1=101.1; "
                      "105 VTREND g1 p104 c1=10 k1=1 c2=0 c3=80; 106 CONTR+ g1 p105; 107 VBAR g1 p106 k1=0; "
                      "108 VWERT g1 p107 k1=0 k7=5 t2=Off t3=On"),
    [](const ::testing::TestParamInfo<std::string>& info) {
      return info.index == 0 ? std::string("Mixed") : std::string("DisplayBlocks");
    });

}  // namespace
