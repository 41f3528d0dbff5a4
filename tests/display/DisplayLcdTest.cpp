#include <cstring>
#include <filesystem>
#include <vector>

#include "DisplayFixture.h"
#include "runtime/display/DisplayFont.h"
#include "runtime/display/DisplayTypes.h"

namespace {

const std::filesystem::path kFontSources = std::filesystem::path(EMU63_SOURCE_ROOT) / "tools/lcdfont";

using LcdTest = DisplayTest;

struct FillCase {
  const char* name;
  int x, y, w, h, clear;
  bool prefillDark;
  int result;
  int x0, y0, x1, y1;  // rectangle changed, inclusive (x0 > x1: none)
  unsigned dirtyBands;
};

class FillLcdRectTest : public DisplayTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillLcdRectTest, ChangesExactlyTheClippedRectangle) {
  const FillCase& c = GetParam();
  if (c.prefillDark) {
    ASSERT_EQ(FillLcdRect(0, 0, 160, 80, 0), 0);
    for (auto& d : Display.lcd.bandDirty) d = 0;
  }
  EXPECT_EQ(FillLcdRect(c.x, c.y, c.w, c.h, c.clear), c.result);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 160; ++x) {
      const bool inside = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
      const bool expected = inside ? c.clear == 0 : c.prefillDark;
      ASSERT_EQ(FrameDark(x, y), expected) << "pixel " << x << "," << y;
    }
  for (int b = 0; b < 10; ++b)
    EXPECT_EQ(Display.lcd.bandDirty[b] != 0, ((c.dirtyBands >> b) & 1u) != 0) << "band " << b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FillLcdRectTest,
    ::testing::Values(FillCase{"LastColumn", 159, 0, 1, 8, 0, false, 1, 1, 1, 0, 0, 0},
                      FillCase{"LastRow", 0, 79, 160, 1, 0, false, 1, 1, 1, 0, 0, 0},
                      FillCase{"OffTopLeft", -5, -3, 10, 10, 0, false, 0, 0, 0, 4, 6, 0x001},
                      FillCase{"ClearToCorner", 100, 10, 100, 100, 1, true, 0, 100, 10, 159, 79, 0x3FE},
                      FillCase{"Whole", 0, 0, 160, 80, 0, false, 0, 0, 0, 159, 79, 0x3FF},
                      FillCase{"WithinOneByte", 3, 2, 2, 3, 0, false, 0, 3, 2, 4, 4, 0x001},
                      FillCase{"Huge", -2147483647, -2147483647, 2147483647, 2147483647, 0, false, 1, 1, 1, 0, 0, 0},
                      FillCase{"Negative", 10, 10, -4, 5, 0, false, 1, 1, 1, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LcdTest, CornerPixelsLandInTheRightRowImageBytes) {
  SetLcdPixel(0, 0);
  SetLcdPixel(159, 79);
  Display.lcd.bandDirty[0] = Display.lcd.bandDirty[9] = 1;
  CopyChangedLcdBands(Display.lcd.frameBuffer);
  EXPECT_EQ(state().lcdRows[0][0], 0x80);
  EXPECT_EQ(state().lcdRows[79][19], 0x01);
  EXPECT_EQ(state().lcdRowChanged[0], 1);
  EXPECT_EQ(state().lcdRowChanged[79], 1);
  EXPECT_EQ(state().lcdRowChanged[8], 0);
}

TEST_F(LcdTest, OnlyDirtyBandsAreCopied) {
  FillLcdRect(0, 16, 160, 8, 0);      // band 2, marked
  DrawLcdString(1, U("ABC"), 0, 40);  // band 5, not marked
  CopyChangedLcdBands(Display.lcd.frameBuffer);
  for (int r = 0; r < 80; ++r) EXPECT_EQ(state().lcdRowChanged[r], (r >= 16 && r < 24) ? 1 : 0) << r;
  EXPECT_EQ(state().lcdRows[16][5], 0xFF);
  EXPECT_EQ(state().lcdRows[41][0], 0);  // the text never reached the host
  EXPECT_TRUE(CompareRowImageWithFrameBuffer(state(), 1u << 2).empty());
}

TEST_F(LcdTest, InverseTwiceGivesOneComplementedFullCopy) {
  FillLcdRect(10, 10, 20, 20, 0);
  CopyChangedLcdBands(Display.lcd.frameBuffer);
  for (auto& d : Display.lcd.bandDirty) d = 0;
  std::memset(state().lcdRowChanged, 0, sizeof state().lcdRowChanged);

  SetDisplayInverse();
  SetDisplayInverse();
  EXPECT_EQ(Display.lcd.fullCopy, 1u);
  CopyChangedLcdBands(Display.lcd.frameBuffer);
  EXPECT_EQ(Display.lcd.fullCopy, 0u);
  for (int r = 0; r < 80; ++r) EXPECT_EQ(state().lcdRowChanged[r], 1);
  EXPECT_EQ(state().lcdRows[0][0], 0xFF);
  EXPECT_TRUE(Dark(state(), 0, 0));
  EXPECT_FALSE(Dark(state(), 15, 15));
  EXPECT_TRUE(CompareRowImageWithFrameBuffer(state()).empty());

  // No change, no full copy.
  std::memset(state().lcdRowChanged, 0, sizeof state().lcdRowChanged);
  SetDisplayInverse();
  CopyChangedLcdBands(Display.lcd.frameBuffer);
  EXPECT_EQ(state().lcdRowChanged[0], 0);
  ClearDisplayInverse();
  EXPECT_EQ(Display.lcd.fullCopy, 1u);
}

// The watch of the test harness: a band drawn again after its copy waits for
// its next copy; a band changed after its copy without being marked would stay
// stale on the display and is reported.
TEST_F(LcdTest, RowImageWatchWaitsForPendingBandsAndReportsStaleOnes) {
  auto redraw = [] {
    CopyChangedLcdBands(Display.lcd.frameBuffer);
    for (auto& d : Display.lcd.bandDirty) d = 0;
  };
  RowImageWatch watch;
  FillLcdRect(0, 16, 160, 8, 0);
  redraw();
  FillLcdRect(0, 16, 80, 8, 1);  // band 2 again, marked: copied by the next redraw
  SetDisplayInverse();           // every band pending
  watch.Check(state());
  EXPECT_EQ(watch.FrameError(), "");
  redraw();
  watch.Check(state());
  EXPECT_EQ(watch.FrameError(), "");

  FillLcdRect(0, 40, 160, 8, 1);
  redraw();
  DrawLcdString(1, U("ABC"), 0, 40);  // band 5 after its copy, not marked
  watch.Check(state());
  EXPECT_EQ(watch.FrameError().rfind("row image differs from the frame buffer at (", 0), 0u);
  EXPECT_EQ(state().lcdRowChanged[40], 0);  // the flags are cleared as the host does
}

TEST_F(LcdTest, CopyAllLcdBandsCopiesEveryRowWithInversion) {
  FillLcdRect(0, 0, 8, 1, 0);
  SetDisplayInverse();
  CopyAllLcdBands();
  for (int r = 0; r < 80; ++r) EXPECT_EQ(state().lcdRowChanged[r], 1);
  EXPECT_EQ(state().lcdRows[0][0], 0x00);
  EXPECT_EQ(state().lcdRows[0][1], 0xFF);
}

TEST_F(LcdTest, BigFontAtTheBottomWritesOnlyTheLastVisibleAndTheSpareByte) {
  std::uint8_t before[LCD_WIDTH][LCD_COLUMN_BYTES];
  std::memcpy(before, Display.lcd.frameBuffer, sizeof before);
  const int end = DrawLcdString(5, U("88"), 0, 72);
  EXPECT_EQ(end, 38);
  bool changed9 = false;
  for (int x = 0; x < LCD_WIDTH; ++x)
    for (int b = 0; b < LCD_COLUMN_BYTES; ++b) {
      if (Display.lcd.frameBuffer[x][b] == before[x][b]) continue;
      EXPECT_TRUE(b == 9 || b == 10) << "column " << x << " byte " << b;
      changed9 = changed9 || b == 9;
    }
  EXPECT_TRUE(changed9);
}

TEST_F(LcdTest, TextIsClippedAtEveryEdge) {
  // Left of the display: only the visible columns are drawn.
  DrawLcdString(1, U("H"), -3, 0);
  EXPECT_TRUE(FrameDark(0, 3));  // the right bar of "H" (glyph column 4 = x 1)
  EXPECT_TRUE(FrameDark(1, 3));
  // Right edge: nothing beyond column 159 (ASan would see the write).
  EXPECT_EQ(DrawLcdString(1, U("WWWW"), 150, 10), 174);
  // Above the display: the rows below 0 are dropped, the rest drawn.
  ClearLcd();
  DrawLcdString(1, U("H"), 0, -3);
  EXPECT_TRUE(FrameDark(0, 0));  // glyph row 3 of "H"
  EXPECT_TRUE(FrameDark(4, 0));  // its cross bar
  EXPECT_TRUE(FrameDark(0, 3));  // glyph row 6
  EXPECT_FALSE(FrameDark(0, 4));
  // Below the spare bytes: nothing at all.
  ClearLcd();
  std::uint8_t before[LCD_WIDTH][LCD_COLUMN_BYTES];
  std::memcpy(before, Display.lcd.frameBuffer, sizeof before);
  DrawLcdString(5, U("8"), 0, 90);
  DrawLcdString(1, U("8"), 0, 1000);
  EXPECT_EQ(std::memcmp(before, Display.lcd.frameBuffer, sizeof before), 0);
  // No font: nothing, x unchanged.
  EXPECT_EQ(DrawLcdString(0, U("8"), 7, 0), 7);
  EXPECT_EQ(DrawLcdString(6, U("8"), 7, 0), 7);
}

TEST_F(LcdTest, ControlAndHighCodesDrawGlyphsNotMemoryBeforeTheMap) {
  std::vector<unsigned char> text;
  for (int c = 1; c < 32; ++c) text.push_back(static_cast<unsigned char>(c));
  for (int c = 0x80; c <= 0xFF; ++c) text.push_back(static_cast<unsigned char>(c));
  text.push_back(0);
  for (int font = 1; font <= 5; ++font) {
    ClearLcd();
    const int end = DrawLcdString(font, text.data(), 0, 0);
    EXPECT_GT(end, 0) << "font " << font;
  }
  // A control code shows the box of font 1.
  ClearLcd();
  EXPECT_EQ(DrawLcdString(1, U("\x01"), 0, 0), 6);
  EXPECT_TRUE(FrameDark(0, 0));
  EXPECT_TRUE(FrameDark(4, 6));
  EXPECT_FALSE(FrameDark(2, 3));
  EXPECT_FALSE(FrameDark(5, 0));
}

TEST_F(LcdTest, XorDrawingShowsTextLightOnADarkField) {
  FillLcdRect(0, 0, 30, 8, 0);
  DrawLcdString(1, U("I"), 0, 0);
  EXPECT_FALSE(FrameDark(2, 1));  // the stem of "I" is light
  EXPECT_TRUE(FrameDark(0, 1));
}

// Each built-in bitmap gives back the rows of its source file.
TEST_F(LcdTest, CopyLcdImageGivesBackEachBitmapSource) {
  const std::pair<const char*, const std::uint8_t*> bitmaps[] = {
      {"startup1.pbm", LcdStartupBitmap1}, {"startup2.pbm", LcdStartupBitmap2}, {"contrast.pbm", LcdContrastBitmap}};
  for (const auto& [file, bitmap] : bitmaps) {
    std::uint8_t rows[80][20];
    ASSERT_TRUE(ReadPbmRows((kFontSources / file).string(), rows)) << file;
    std::memset(state().lcdRowChanged, 0, sizeof state().lcdRowChanged);
    FillLcdRect(0, 0, 160, 80, 0);  // the frame buffer plays no part
    CopyLcdImage(bitmap);
    EXPECT_EQ(std::memcmp(rows, state().lcdRows, sizeof rows), 0) << file;
    for (int r = 0; r < 80; ++r) ASSERT_EQ(state().lcdRowChanged[r], 1) << file;
  }
}

TEST_F(LcdTest, ShowBootBitmapChoosesByImageByte43) {
  std::vector<unsigned char> image(32752, 0);
  // A stored bitmap: a single dark pixel at (3, 10).
  image[30960 + (10 >> 3) * 160 + 3] = 1u << (10 & 7);
  auto shown = [&](unsigned char choice) {
    image[43] = choice;
    FillLcdRect(0, 0, 160, 80, 0);
    ShowBootBitmap(image.data());
    std::vector<std::uint8_t> rows(&state().lcdRows[0][0], &state().lcdRows[0][0] + 1600);
    return rows;
  };
  auto rowsOf = [&](const std::uint8_t* bitmap) {
    CopyLcdImage(bitmap);
    return std::vector<std::uint8_t>(&state().lcdRows[0][0], &state().lcdRows[0][0] + 1600);
  };
  const auto first = rowsOf(LcdStartupBitmap1), second = rowsOf(LcdStartupBitmap2);
  EXPECT_EQ(shown(0x01), first);
  EXPECT_EQ(shown(0x81), first);
  EXPECT_EQ(shown(0xFF), second);
  EXPECT_EQ(shown(0x00), second);
  const auto stored = shown(0x82);
  EXPECT_TRUE(Dark(state(), 3, 10));
  EXPECT_EQ(std::count(stored.begin(), stored.end(), 0), 1599);
  // The frame buffer was cleared for the bitmap.
  EXPECT_FALSE(FrameDark(0, 0));
}

}  // namespace
