/*
 * Checks what a selected layout puts on the LCD: which fields it installs, when they become
 * visible, and how texts, blinking cells, bars and the trend plot come out in pixels. Tests fill
 * Display.buffers, select a layout, redraw where the selection does not show by itself, and then
 * read pixels, or geometry from CurrentFields(). Bar zero points and the trend source must be set
 * before the selection, which works from them.
 */
#include <cstring>
#include <string>
#include <vector>

#include "DisplayFixture.h"
#include "runtime/display/DisplayLayouts.h"

namespace {

using LayoutTest = DisplayTest;

// strncpy pads with zeros, so a shorter text leaves nothing of a longer one; the last byte is not
// written. Setting changed raises the field for the next redraw.
void SetText(DisplayLine& line, const char* text) {
  std::strncpy(reinterpret_cast<char*>(line.text), text, sizeof line.text - 1);
  line.changed = 1;
}

bool AnyDark(const SharedState& s, int x0, int y0, int x1, int y1) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (Dark(s, x, y)) return true;
  return false;
}

bool AllDark(const SharedState& s, int x0, int y0, int x1, int y1) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (!Dark(s, x, y)) return false;
  return true;
}

TEST_F(LayoutTest, TitleOnlyShowsAtOnceAndTheFullLayoutAtTheNextRedraw) {
  SetText(Display.buffers.layout7[0], "Main menu");
  SetText(Display.buffers.layout7Lines[0], "Operating pages");
  SelectDisplayLayout(7, 2);
  EXPECT_EQ(CurrentFields().count, 2);
  EXPECT_TRUE(AnyDark(state(), 0, 1, 60, 8)) << "title";
  EXPECT_TRUE(AllDark(state(), 0, 9, 159, 9)) << "rule";
  EXPECT_TRUE(CompareRowImageWithFrameBuffer(state()).empty());

  SelectDisplayLayout(7, 0);
  EXPECT_EQ(CurrentFields().count, 20);
  EXPECT_FALSE(AnyDark(state(), 0, 16, 159, 23)) << "the full layout waits for the next redraw";
  RedrawDisplayFields(0);
  EXPECT_TRUE(AnyDark(state(), 0, 16, 100, 23));
  EXPECT_TRUE(AnyDark(state(), 0, 1, 60, 8));
  EXPECT_TRUE(CompareRowImageWithFrameBuffer(state()).empty());
  EXPECT_EQ(state().displayPage, 7);
}

TEST_F(LayoutTest, TheFirstCompleteSelectionAfterStartShowsAtOnce) {
  SetText(Display.buffers.layout8[9], "EEE");
  // No title-only selection comes before and no redraw follows, so the pixels can only come from
  // this call.
  SelectDisplayLayout(8, 0);
  EXPECT_TRUE(AnyDark(state(), 0, 24, 20, 31));
}

TEST_F(LayoutTest, HostListsNameEveryInstalledField) {
  SetText(Display.buffers.layout2[3], "Segment");
  SelectDisplayLayout(2, 0);
  // The loop below stops at a null pointer, so the list itself must exist; 20 fields put the
  // terminator at index 20.
  ASSERT_NE(state().displayLines, nullptr);
  int n = 0;
  while (state().displayLines[n] != nullptr) ++n;
  EXPECT_EQ(n, 20);
  EXPECT_STREQ(reinterpret_cast<const char*>(state().displayLines[3]), "Segment");
  EXPECT_EQ(state().displayAttributes[1][0], ATTR_SELECTED);
  EXPECT_EQ(state().displayAttributes[20], nullptr);
}

TEST_F(LayoutTest, BarLayoutsInstallAllTwentyEightFields) {
  for (int layout : {3, 4}) {
    SelectDisplayLayout(layout, 0);
    const FieldListState& list = CurrentFields();
    EXPECT_EQ(list.count, 28) << layout;
    for (int i = 0; i < 28; ++i) ASSERT_NE(list.text[i], nullptr) << layout << " field " << i;
    for (int i : {23, 24, 26, 27}) {
      EXPECT_EQ(list.style[i].font, 1);
      EXPECT_EQ(list.attribute[i][0], ATTR_SELECTED);
      EXPECT_EQ(list.geometry[i].w, 0);
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list.text[25])), "");
    EXPECT_EQ(list.geometry[25].w, layout == 3 ? 4 : 155);
  }
}

TEST_F(LayoutTest, LayoutsWithoutATableInstallNothing) {
  SetText(Display.buffers.layout7[0], "Keep");
  SelectDisplayLayout(7, 0);
  RedrawDisplayFields(0);
  // Numbers without a table, negative and very large ones included, return 1 and leave the fields,
  // page number and picture of layout 7 in place.
  for (int layout : {0, 6, 9, -1, 1000}) {
    EXPECT_EQ(SelectDisplayLayout(layout, 0), 1);
    EXPECT_EQ(CurrentFields().count, 20);
    EXPECT_EQ(state().displayPage, 7);
  }
  EXPECT_TRUE(AnyDark(state(), 0, 1, 30, 8));
}

TEST_F(LayoutTest, OnlyTheCellWithABlinkAttributeBlinks) {
  SelectDisplayLayout(7, 0);
  DisplayLine& line = Display.buffers.layout7Lines[0];
  SetText(line, "ABC");
  // Cells are 6 columns wide, so attribute 2 governs columns 12 to 17, the C. The line is raised
  // only once; its blinking in later cycles comes from the redraw itself.
  line.attribute[2] = ATTR_BLINK;
  std::string seenC, seenA;
  for (int cycle = 0; cycle < 16; ++cycle) {
    RedrawDisplayFields(0);
    seenC += AnyDark(state(), 12, 16, 17, 23) ? '1' : '0';
    seenA += AnyDark(state(), 0, 16, 5, 23) ? '1' : '0';
  }
  EXPECT_EQ(seenA, std::string(16, '1'));
  // Phase 0 hides the text, phase 4 shows it: four cycles each.
  EXPECT_EQ(seenC, "0000111100001111");
  EXPECT_TRUE(CompareRowImageWithFrameBuffer(state()).empty());

  // No blinking field any more: the phase returns to 0 in that redraw.
  line.attribute[2] = 0;
  line.changed = 1;
  RedrawDisplayFields(0);
  EXPECT_EQ(Display.layout.blinkPhase, 0);
  EXPECT_TRUE(AnyDark(state(), 12, 16, 17, 23));
}

TEST_F(LayoutTest, EmptyChangedFieldIsStillFilled) {
  SelectDisplayLayout(7, 0);
  RedrawDisplayFields(0);
  DisplayLine& line = Display.buffers.layout7Lines[3];
  std::memset(line.attribute, 4, sizeof line.attribute);  // inverse, text ""
  line.changed = 1;
  RedrawDisplayFields(0);
  EXPECT_TRUE(AllDark(state(), 0, 40, 159, 47));
}

TEST_F(LayoutTest, SelectedLineShowsTheCursorColumnsDark) {
  SelectDisplayLayout(7, 0);
  DisplayLine& line = Display.buffers.layout7Lines[2];
  SetText(line, "Parameter");
  std::memset(line.attribute, ATTR_SELECTED, 26);
  RedrawDisplayFields(0);
  EXPECT_TRUE(AllDark(state(), 156, 32, 159, 39));
  EXPECT_TRUE(AllDark(state(), 0, 9, 159, 9));
}

TEST_F(LayoutTest, AlignedTextWiderThanItsFieldIsClipped) {
  SelectDisplayLayout(7, 0);
  SetText(Display.buffers.layout7[2], "WIDER THAN SIX");  // 6 columns wide, right-aligned
  RedrawDisplayFields(0);
  EXPECT_TRUE(CompareRowImageWithFrameBuffer(state()).empty());
}

// Layout 1's bar: x 14, y 73, 107 x 5, parts 14 (zero line), 15, 16.
class BarTest : public DisplayTest {
 protected:
  // The zero point goes in before the selection because the part geometry is worked out from it;
  // the redraw shows the parts even when the selection has only installed them.
  void Install(int zero, int value) {
    Display.buffers.bar1.bar.zeroPoint = static_cast<std::uint8_t>(zero);
    Display.buffers.bar1.bar.value = static_cast<std::uint8_t>(value);
    SelectDisplayLayout(1, 0);
    RedrawDisplayFields(0);
  }
  const FieldGeometry& G(int field) { return CurrentFields().geometry[field]; }
};

TEST_F(BarTest, ZeroPointInsideSplitsTheBar) {
  Install(120, 120);
  EXPECT_EQ(G(14).x, 14 + 53);
  EXPECT_EQ(G(14).w, 1);
  EXPECT_EQ(G(15).x, 14);
  EXPECT_EQ(G(15).w, 52);
  EXPECT_EQ(G(16).x, 14 + 55);
  EXPECT_EQ(G(16).w, 52);
  EXPECT_TRUE(AllDark(state(), 67, 73, 67, 77)) << "zero line";
}

TEST_F(BarTest, ValueAboveRangeDarkensTheUpperPartWithTheRightArrow) {
  Install(120, 250);
  EXPECT_EQ(Display.buffers.bar1.arrow[0], GLYPH_ARROW_RIGHT);
  // The arrow stands at the end of the upper part: 69 + 52 - 4 = 117, so 69 to 116 must be fully
  // dark.
  const int arrowX = 69 + 52 - 4;
  EXPECT_TRUE(AllDark(state(), 69, 73, arrowX - 1, 77));
  bool lightInArrow = false;
  for (int x = arrowX; x < arrowX + 3; ++x)
    for (int y = 73; y <= 77; ++y) lightInArrow = lightInArrow || !Dark(state(), x, y);
  EXPECT_TRUE(lightInArrow);
  EXPECT_FALSE(AnyDark(state(), 14, 73, 65, 77)) << "lower part light";
}

TEST_F(BarTest, ValueBelowTheZeroPointDarkensFromTheValueUp) {
  Install(120, 60);
  // ((120 - 60) * 52 + 60) / 120 = 26 columns, ending at the zero point.
  EXPECT_TRUE(AllDark(state(), 40, 73, 65, 77));
  EXPECT_FALSE(AnyDark(state(), 14, 73, 39, 77));
  EXPECT_FALSE(AnyDark(state(), 69, 73, 120, 77));
}

TEST_F(BarTest, ValueZeroShowsTheLeftArrowOnADarkLowerPart) {
  Install(120, 0);
  EXPECT_TRUE(AllDark(state(), 20, 73, 65, 77));
  // The arrow is drawn light into the dark part at x + 1 (the upper part
  // empties the shared arrow text after it, as it does not need it).
  EXPECT_TRUE(Dark(state(), 14, 75));
  bool lightInArrow = false;
  for (int x = 15; x < 18; ++x)
    for (int y = 73; y <= 77; ++y) lightInArrow = lightInArrow || !Dark(state(), x, y);
  EXPECT_TRUE(lightInArrow);
}

TEST_F(BarTest, ZeroPointZeroLeavesOnlyALightUpperPart) {
  Install(0, 0);
  EXPECT_EQ(G(15).w, 0);
  EXPECT_EQ(G(16).w, 107);
  EXPECT_FALSE(AnyDark(state(), 14, 73, 120, 77));
}

// Pages force the zero point without preparing the bar again: the parts must
// not divide by zero (UBSan sees it) and draw nothing wrong.
TEST_F(BarTest, UnpreparedZeroPointsAreSafe) {
  for (int z : {241, 0, 1, 255}) {
    for (int v : {0, 1, 120, 241, 242, 255}) {
      // Prepares the parts for 120 each time, so the values forced next meet part sizes not worked
      // out for them.
      Install(120, 120);
      Display.buffers.bar1.bar.zeroPoint = static_cast<std::uint8_t>(z);
      Display.buffers.bar1.bar.value = static_cast<std::uint8_t>(v);
      Display.buffers.bar1.partChanged[1] = 1;
      Display.buffers.bar1.partChanged[2] = 1;
      RedrawDisplayFields(0);
      EXPECT_TRUE(CompareRowImageWithFrameBuffer(state()).empty()) << z << " " << v;
    }
  }
}

TEST_F(LayoutTest, VerticalBarPreparesItsParts) {
  Display.buffers.bar3[0].bar.zeroPoint = 120;
  Display.buffers.bar3[0].bar.value = 242;
  SelectDisplayLayout(3, 0);
  RedrawDisplayFields(0);
  const FieldListState& list = CurrentFields();
  // Rounded down from 29.5. Rows count downwards, so the zero line lies at 15 + 30 - 1 = 44, the
  // lower part at 46 to 73 and the upper part at 15 to 42.
  const int pos = 120 * 59 / 240;  // 29
  EXPECT_EQ(list.geometry[13].y, 15 + (59 - pos) - 1);
  EXPECT_EQ(list.geometry[13].h, 1);
  EXPECT_EQ(list.geometry[14].y, 15 + (59 - pos) + 1);
  EXPECT_EQ(list.geometry[14].h, pos - 1);
  EXPECT_EQ(list.geometry[15].h, 59 - 2 - pos);
  EXPECT_EQ(Display.buffers.bar3[0].arrow[0], GLYPH_ARROW_UP);
  EXPECT_TRUE(AllDark(state(), 68, 16, 68, 15 + 59 - 2 - pos - 1));
}

// The bar steps on layout 3's first bar prepared for zero point 120 (pos 29:
// lower part y 46, h 28; upper part y 15, h 28), then given value and zero
// point as a page would.
struct VerticalCase {
  int field, zero, value;
  // skip is the return value of DrawVerticalBar; when it is nonzero, the expected values after it
  // are not compared.
  int skip, level, y, h;
  unsigned char arrow;
  bool noFill;
};

TEST_F(LayoutTest, VerticalBarSteps) {
  const VerticalCase cases[] = {
      {14, 120, 60, 0, 1, 46, 14, 0, false},                // dark from the zero point down to the value
      {14, 120, 0, 0, 1, 46, 28, GLYPH_ARROW_DOWN, false},  // below the range
      {14, 120, 130, 1, 0, 46, 28, 0, false},               // above the zero point: the upper part shows it
      {14, 241, 242, 0, 0, 46, 28, GLYPH_ARROW_UP, true},   // no upper part: arrow only
      {15, 120, 180, 0, 1, 29, 14, 0, false},               // dark from the zero point up to the value
      {15, 120, 250, 0, 1, 15, 28, GLYPH_ARROW_UP, false},  // above the range
      {15, 120, 100, 1, 0, 15, 28, 0, false},               // below the zero point
      {15, 1, 0, 0, 0, 15, 28, GLYPH_ARROW_DOWN, true},     // no lower part: arrow only
      {15, 241, 241, 1, 1, 15, 28, 0, false},               // unprepared zero point: skipped, no division
  };
  for (const VerticalCase& c : cases) {
    Display.buffers.bar3[0].bar.zeroPoint = 120;
    SelectDisplayLayout(3, 0);
    Display.buffers.bar3[0].bar.zeroPoint = static_cast<std::uint8_t>(c.zero);
    Display.buffers.bar3[0].bar.value = static_cast<std::uint8_t>(c.value);
    // A copy, since the call changes the geometry it is given and the installed one must stay as
    // prepared.
    FieldGeometry g = CurrentFields().geometry[c.field];
    int level = 0;
    // Starts away from 0, so a case that expects no arrow fails if the call leaves it unwritten.
    unsigned char arrow = 0xFF;
    bool noFill = false;
    // For value 180 above zero point 120, 60 of 120 steps give 14 of 28 rows, growing up from the
    // line: y is 15 + 28 - 14 = 29. Value 60 gives 14 rows too, growing down from y 46.
    const int skip = DrawVerticalBar(c.field, g, level, arrow, noFill);
    const std::string what =
        "field " + std::to_string(c.field) + " z " + std::to_string(c.zero) + " v " + std::to_string(c.value);
    EXPECT_EQ(skip, c.skip) << what;
    if (skip != 0) continue;
    EXPECT_EQ(level, c.level) << what;
    EXPECT_EQ(g.y, c.y) << what;
    EXPECT_EQ(g.h, c.h) << what;
    EXPECT_EQ(arrow, c.arrow) << what;
    EXPECT_EQ(noFill, c.noFill) << what;
    EXPECT_EQ(Display.buffers.bar3[0].arrow[0], c.arrow) << what;
  }
}

// The trend page's buffers as layout 5 attaches them.
class TrendTest : public DisplayTest {
 protected:
  std::uint8_t samples[125] = {};
  std::uint8_t index = 0, count = 125, zoom = 0;

  void Attach() {
    // The source holds pointers to index, count and zoom, so tests can change them later without
    // attaching again.
    Display.layout.trendSource = TrendPlotSource{samples, &index, &count, &zoom};
    SelectDisplayLayout(5, 2);
    SelectDisplayLayout(5, 0);
    RedrawDisplayFields(0);
  }
  std::vector<std::uint8_t> PlotArea() {
    std::vector<std::uint8_t> v;
    for (int c = 1; c <= 125; ++c)
      for (int r = 9; r <= 68; ++r) v.push_back(FrameDark(c, r));
    return v;
  }
};

TEST_F(TrendTest, ScrollEqualsAFullPlotAfterANewSample) {
  for (std::uint8_t z : {0, 1, 3}) {
    for (int i = 0; i < 125; ++i) samples[i] = static_cast<std::uint8_t>((i * 37 + (i % 7) * 50) % 256);
    samples[40] = samples[41] = samples[42] = 255;  // a run off the scale
    zoom = z;
    index = 10;
    Attach();
    // One step onward with one new sample lets the redraw shift the existing plot; DrawTrendFull
    // then plots the same samples afresh, and both must match pixel for pixel.
    index = 11;
    samples[11] = 200;
    RedrawDisplayFields(0);  // scrolls
    const auto scrolled = PlotArea();
    EXPECT_TRUE(CompareRowImageWithFrameBuffer(state()).empty());
    DrawTrendFull();
    EXPECT_EQ(scrolled, PlotArea()) << "zoom " << int(z);
  }
}

TEST_F(TrendTest, FullPlotJoinsNeighbouringSamples) {
  samples[0] = 0;      // row 68
  samples[124] = 240;  // row 8 (clamped onto the frame)
  index = 0;
  Attach();
  index = 1;         // any change of index replots
  samples[1] = 120;  // row 38
  Display.layout.trendLastIndex = 125;
  RedrawDisplayFields(1);
  EXPECT_TRUE(FrameDark(125, 38));
  // Four units make one row: 68 - 120 / 4 = 38. The newest sample sits in column 125 and sample 0
  // at row 68 in column 124, where the join between them runs.
  for (int r = 38; r <= 68; ++r) EXPECT_TRUE(FrameDark(124, r)) << r;
}

TEST_F(TrendTest, CountAndIndexFromTheBlockAreChecked) {
  for (int i = 0; i < 125; ++i) samples[i] = 100;
  count = 200;  // more than the plot holds
  index = 130;  // outside the samples
  Attach();
  index = 131;
  RedrawDisplayFields(0);
  DrawTrendFull();
  // Nothing may be plotted from an index outside the samples; otherwise the value 100 would show
  // at row 68 - 100 / 4 = 43.
  for (int c = 1; c <= 125; ++c)
    for (int r = 9; r <= 68; ++r) ASSERT_FALSE(FrameDark(c, r));
  count = 0;
  index = 0;
  RedrawDisplayFields(0);
  DrawTrendFull();
  // No picture is checked here: with a count of 0 the calls only have to return.
  ScrollTrend();
}

TEST_F(LayoutTest, TextFillingItsWholeBufferEndsAtTheBuffer) {
  SelectDisplayLayout(7, 0);
  DisplayLine& line = Layout7Lines[4];
  std::memset(line.text, 'W', sizeof line.text);  // no NUL anywhere
  std::memset(line.attribute, 0, sizeof line.attribute);
  line.attribute[26] = ATTR_BLINK;  // beyond the 26 cells: read, never drawn as a cell
  line.changed = 1;
  RedrawDisplayFields(0);
  // The redraw itself writes a NUL after the 26 cells that fit; the last of them covers columns
  // 150 to 155.
  EXPECT_EQ(line.text[26], 0);
  EXPECT_TRUE(AnyDark(state(), 150, 48, 155, 55));
  EXPECT_TRUE(CompareRowImageWithFrameBuffer(state()).empty());
}

TEST_F(LayoutTest, NestedRedrawIsRefused) {
  // A set guard makes the redraw return 1, as if one were still running; ClearLcd resets it, so
  // the next redraw returns 0.
  Display.layout.redrawGuard = 1;
  EXPECT_EQ(RedrawDisplayFields(0), 1);
  ClearLcd();
  EXPECT_EQ(RedrawDisplayFields(0), 0);
}

}  // namespace
