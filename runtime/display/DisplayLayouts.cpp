/*
 * Turns tables of field descriptions into pixels: a layout's table points at text, attribute and
 * changed-flag buffers that the pages fill. SelectDisplayLayout copies a table into the working
 * field list, fits the bar parts to their zero point and clears the frame buffer.
 * RedrawDisplayFields then updates the trend and draws raised or blinking fields through
 * DrawField, which skips a paint still intact. A redraw with argument 0 also copies the changed
 * bands to the LCD; other values leave them marked for later. The functions share Display.layout,
 * so a layout must be selected before its fields are redrawn.
 */
#include "runtime/display/DisplayLayouts.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "runtime/engine/SharedState.h"
#include "runtime/display/DisplayFont.h"
#include "runtime/display/Lcd.h"

namespace {

// A negative static attribute leaves the attribute bytes to the page; SelectDisplayLayout fills
// them in for values of 0 or more.
constexpr std::int8_t kPageAttribute = -1;

// A text field of a page.
constexpr DisplayField T(DisplayLine& line, int x, int y, int w, int h, int font, int align = ALIGN_LEFT) {
  // The field holds addresses into the line, not copies: a page changes the text in place and sets
  // changed to have it drawn.
  return DisplayField{line.text,
                      DISPLAY_LINE_CHARS,
                      FieldStyle{0, static_cast<std::uint16_t>(align), static_cast<std::uint16_t>(font), 0, 0},
                      line.attribute,
                      kPageAttribute,
                      FieldGeometry{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                    static_cast<std::int16_t>(w), static_cast<std::int16_t>(h), 0, 0},
                      &line.changed,
                      nullptr};
}

// A rule or frame: a dark rectangle (static attribute 5), optionally repeated.
constexpr DisplayField R(DisplayLine& line, int x, int y, int w, int h, int repeat = 0, int dx = 0, int dy = 0) {
  // The repeat count is stored negated, and DrawField repeats for negative values. Repeat 10 gives
  // eleven rectangles: in layout 4, x runs from 4 in steps of 15 to 154, the last column of the
  // bar frame.
  return DisplayField{
      line.text,
      DISPLAY_LINE_CHARS,
      FieldStyle{0, ALIGN_LEFT, 1, static_cast<std::int16_t>(-repeat), 0},
      line.attribute,
      ATTR_SELECTED,
      FieldGeometry{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(w),
                    static_cast<std::int16_t>(h), static_cast<std::int16_t>(dx), static_cast<std::int16_t>(dy)},
      &line.changed,
      nullptr};
}

// One part of a bar. The zero line is drawn dark like a rule; the two value
// parts take the attribute the page writes (normally 0).
constexpr DisplayField B(BarBuffer& bar, int part, int kind, int x, int y, int w, int h, int font) {
  const bool zero = kind == BAR_H_ZERO || kind == BAR_V_ZERO;
  // The two value parts share the arrow text. The zero line gets its own text, or an arrow set for
  // a value part would be drawn on the line as well.
  return DisplayField{zero ? bar.zeroLineText : bar.arrow,
                      sizeof bar.arrow,
                      FieldStyle{0, ALIGN_LEFT, static_cast<std::uint16_t>(font), 0, static_cast<std::uint16_t>(kind)},
                      bar.partAttribute[part],
                      zero ? ATTR_SELECTED : kPageAttribute,
                      FieldGeometry{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                    static_cast<std::int16_t>(w), static_cast<std::int16_t>(h), 0, 0},
                      &bar.partChanged[part],
                      &bar.bar};
}

LayoutBuffers& Buf() { return Display.buffers; }

// The mark fields 23, 24, 26, 27 of the bar layouts have no place of their
// own: the page writes their geometry into the installed list. They are
// drawn dark in font 1 like the marks beside them.
constexpr DisplayField Mark(DisplayLine& line) { return R(line, 0, 0, 0, 0); }

// clang-format off
const DisplayField kLayout1[] = {
  T(Buf().layout1[0], 0, 1, 147, 8, 1),
  R(Buf().layout1[1], 0, 9, 160, 1),
  T(Buf().layout1[2], 46, 11, 114, 21, 5, ALIGN_RIGHT),
  T(Buf().layout1[3], 72, 48, 87, 17, 4, ALIGN_RIGHT),
  T(Buf().layout1[4], 0, 72, 12, 8, 1),
  T(Buf().layout1[5], 147, 1, 12, 8, 1),
  T(Buf().layout1[6], 0, 40, 60, 8, 1),
  T(Buf().layout1[7], 122, 32, 42, 8, 1),
  T(Buf().layout1[8], 0, 32, 90, 8, 1),
  T(Buf().layout1[9], 0, 24, 12, 8, 1),
  T(Buf().layout1[10], 0, 48, 36, 8, 1),
  T(Buf().layout1[11], 123, 72, 36, 8, 1, ALIGN_RIGHT),
  T(Buf().layout1[12], 0, 56, 60, 8, 1),
  R(Buf().layout1[13], 13, 72, 109, 7),
  B(Buf().bar1, 0, BAR_H_ZERO, 14, 73, 107, 5, 2),
  B(Buf().bar1, 1, BAR_H_LOWER, 14, 73, 107, 5, 2),
  B(Buf().bar1, 2, BAR_H_UPPER, 14, 73, 107, 5, 2),
};

const DisplayField kLayout2[] = {
  T(Buf().layout2[0], 0, 1, 126, 8, 1),
  R(Buf().layout2[1], 0, 9, 160, 1),
  T(Buf().layout2[2], 76, 24, 84, 16, 4, ALIGN_RIGHT),
  T(Buf().layout2[3], 0, 16, 96, 8, 1),
  T(Buf().layout2[4], 0, 32, 48, 8, 1),
  T(Buf().layout2[5], 48, 32, 18, 8, 1, ALIGN_RIGHT),
  T(Buf().layout2[6], 63, 40, 96, 8, 1, ALIGN_RIGHT),
  T(Buf().layout2[7], 79, 40, 78, 8, 1),
  T(Buf().layout2[8], 0, 48, 96, 8, 1),
  T(Buf().layout2[9], 111, 48, 48, 8, 1, ALIGN_RIGHT),
  T(Buf().layout2[10], 0, 56, 78, 8, 1),
  T(Buf().layout2[11], 111, 56, 48, 8, 1, ALIGN_RIGHT),
  T(Buf().layout2[12], 0, 64, 78, 8, 1),
  T(Buf().layout2[13], 111, 64, 48, 8, 1, ALIGN_RIGHT),
  T(Buf().layout2[14], 0, 72, 48, 8, 1),
  T(Buf().layout2[15], 55, 72, 48, 9, 1, ALIGN_CENTRE),
  T(Buf().layout2[16], 111, 72, 48, 8, 1, ALIGN_RIGHT),
  T(Buf().layout2[17], 147, 1, 12, 8, 1),
  T(Buf().layout2[18], 0, 24, 18, 8, 1),
  T(Buf().layout2[19], 30, 24, 36, 8, 1, ALIGN_RIGHT),
};

// Order matters: the dark frame comes before the bar parts, which lie one pixel inside it and
// hollow it out, and a lower part stands directly before its upper part because DrawField hands
// the changed flag to the next index.
const DisplayField kLayout3[] = {
  T(Buf().layout3[0], 0, 1, 160, 8, 1),
  R(Buf().layout3[1], 0, 9, 160, 1),
  T(Buf().layout3[2], 0, 35, 60, 13, 3, ALIGN_RIGHT),
  T(Buf().layout3[3], 0, 16, 36, 8, 1),
  T(Buf().layout3[4], 0, 64, 36, 8, 1),
  T(Buf().layout3[5], 37, 69, 24, 6, 2, ALIGN_RIGHT),
  T(Buf().layout3[6], 37, 14, 24, 6, 2, ALIGN_RIGHT),
  T(Buf().layout3[7], 100, 35, 60, 13, 3),
  T(Buf().layout3[8], 123, 16, 36, 8, 1, ALIGN_RIGHT),
  T(Buf().layout3[9], 123, 64, 36, 8, 1, ALIGN_RIGHT),
  T(Buf().layout3[10], 98, 70, 24, 6, 2),
  T(Buf().layout3[11], 98, 15, 24, 6, 2),
  R(Buf().layout3[12], 67, 14, 9, 61),
  B(Buf().bar3[0], 0, BAR_V_ZERO, 68, 15, 7, 59, 2),
  B(Buf().bar3[0], 1, BAR_V_LOWER, 68, 15, 7, 59, 2),
  B(Buf().bar3[0], 2, BAR_V_UPPER, 68, 15, 7, 59, 2),
  R(Buf().layout3[16], 84, 14, 9, 61),
  B(Buf().bar3[1], 0, BAR_V_ZERO, 85, 15, 7, 59, 2),
  B(Buf().bar3[1], 1, BAR_V_LOWER, 85, 15, 7, 59, 2),
  B(Buf().bar3[1], 2, BAR_V_UPPER, 85, 15, 7, 59, 2),
  R(Buf().layout3[20], 76, 14, 1, 1, 10, 0, 6),
  R(Buf().layout3[21], 83, 14, 1, 1, 10, 0, 6),
  T(Buf().layout3[22], 63, 12, 4, 65, 1),
  Mark(Buf().layout3[23]),
  Mark(Buf().layout3[24]),
  T(Buf().layout3[25], 93, 12, 4, 65, 1),
  Mark(Buf().layout3[26]),
  Mark(Buf().layout3[27]),
};

const DisplayField kLayout4[] = {
  T(Buf().layout4[0], 0, 1, 160, 8, 1),
  R(Buf().layout4[1], 0, 9, 160, 1),
  T(Buf().layout4[2], 53, 14, 54, 13, 3, ALIGN_CENTRE),
  T(Buf().layout4[3], 0, 12, 36, 8, 1),
  T(Buf().layout4[4], 124, 12, 36, 8, 1, ALIGN_RIGHT),
  T(Buf().layout4[5], 4, 21, 24, 6, 2),
  T(Buf().layout4[6], 132, 21, 24, 6, 2, ALIGN_RIGHT),
  T(Buf().layout4[7], 54, 63, 54, 13, 3, ALIGN_CENTRE),
  T(Buf().layout4[8], 0, 69, 36, 8, 1),
  T(Buf().layout4[9], 122, 69, 36, 8, 1, ALIGN_RIGHT),
  T(Buf().layout4[10], 5, 61, 24, 6, 2),
  T(Buf().layout4[11], 132, 61, 24, 6, 2, ALIGN_RIGHT),
  R(Buf().layout4[12], 4, 32, 151, 9),
  B(Buf().bar4[0], 0, BAR_H_ZERO, 5, 33, 149, 7, 1),
  B(Buf().bar4[0], 1, BAR_H_LOWER, 5, 33, 149, 7, 2),
  B(Buf().bar4[0], 2, BAR_H_UPPER, 5, 33, 149, 7, 2),
  R(Buf().layout4[16], 4, 47, 151, 9),
  B(Buf().bar4[1], 0, BAR_H_ZERO, 5, 48, 149, 7, 1),
  B(Buf().bar4[1], 1, BAR_H_LOWER, 5, 48, 149, 7, 2),
  B(Buf().bar4[1], 2, BAR_H_UPPER, 5, 48, 149, 7, 2),
  R(Buf().layout4[20], 4, 41, 1, 1, 10, 15, 0),
  R(Buf().layout4[21], 4, 46, 1, 1, 10, 15, 0),
  T(Buf().layout4[22], 2, 28, 155, 4, 1),
  Mark(Buf().layout4[23]),
  Mark(Buf().layout4[24]),
  T(Buf().layout4[25], 2, 56, 155, 4, 1),
  Mark(Buf().layout4[26]),
  Mark(Buf().layout4[27]),
};

// The marks below the plot step left by 5 from x 126, so the 26th repeat lands at -4, off the
// display. The marks at the right climb by 6 from row 68 to row 8.
const DisplayField kLayout5[] = {
  T(Buf().layout5[0], 0, 0, 160, 8, 1),
  R(Buf().layout5[1], 0, 8, 160, 1),
  T(Buf().layout5[2], 37, 72, 48, 8, 1, ALIGN_RIGHT),
  T(Buf().layout5[3], 124, 72, 36, 8, 1),
  T(Buf().layout5[4], 0, 72, 37, 6, 2),
  T(Buf().layout5[5], 86, 72, 37, 6, 2, ALIGN_RIGHT),
  T(Buf().layout5[6], 133, 65, 26, 6, 2),
  T(Buf().layout5[7], 133, 10, 26, 6, 2),
  T(Buf().layout5[8], 137, 48, 16, 8, 1, ALIGN_CENTRE),
  T(Buf().layout5[9], 137, 56, 16, 8, 1, ALIGN_CENTRE),
  T(Buf().layout5[10], 132, 24, 16, 17, 4),
  R(Buf().layout5[11], 0, 69, 127, 1),
  R(Buf().layout5[12], 126, 9, 1, 61),
  R(Buf().layout5[13], 126, 70, 1, 1, 26, -5, 0),
  R(Buf().layout5[14], 127, 68, 1, 1, 10, 0, -6),
};

const DisplayField kLayout7[] = {
  T(Buf().layout7[0], 0, 1, 160, 8, 1),
  R(Buf().layout7[1], 0, 9, 160, 1),
  T(Buf().layout7[2], 30, 32, 6, 8, 1, ALIGN_RIGHT),
  T(Buf().layout7[3], 42, 32, 6, 8, 1, ALIGN_RIGHT),
  T(Buf().layout7[4], 120, 32, 36, 8, 1, ALIGN_RIGHT),
  T(Buf().layout7[5], 18, 24, 36, 8, 1, ALIGN_RIGHT),
  T(Buf().layout7[6], 120, 24, 36, 8, 1, ALIGN_RIGHT),
  T(Buf().layout7[7], 24, 32, 30, 8, 1, ALIGN_RIGHT),
  T(Buf().layout7[8], 102, 48, 54, 8, 1, ALIGN_RIGHT),
  T(Buf().layout7[9], 0, 56, 30, 8, 1),
  T(Buf().layout7[10], 30, 56, 42, 8, 1, ALIGN_RIGHT),
  T(Buf().layout7[11], 102, 56, 54, 8, 1, ALIGN_RIGHT),
  T(Buf().layout7Lines[0], 0, 16, 160, 8, 1),
  T(Buf().layout7Lines[1], 0, 24, 160, 8, 1),
  T(Buf().layout7Lines[2], 0, 32, 160, 8, 1),
  T(Buf().layout7Lines[3], 0, 40, 160, 8, 1),
  T(Buf().layout7Lines[4], 0, 48, 160, 8, 1),
  T(Buf().layout7Lines[5], 0, 56, 160, 8, 1),
  T(Buf().layout7Lines[6], 0, 64, 160, 8, 1),
  T(Buf().layout7Lines[7], 0, 72, 160, 8, 1),
};

const DisplayField kLayout8[] = {
  T(Buf().layout8[0], 0, 1, 160, 8, 1),
  R(Buf().layout8[1], 0, 9, 160, 1),
  T(Buf().layout8[2], 1, 16, 14, 8, 1),
  T(Buf().layout8[3], 66, 24, 48, 8, 1, ALIGN_RIGHT),
  T(Buf().layout8[4], 66, 32, 48, 8, 1, ALIGN_RIGHT),
  T(Buf().layout8[5], 66, 40, 48, 8, 1, ALIGN_RIGHT),
  T(Buf().layout8[6], 66, 48, 48, 8, 1, ALIGN_RIGHT),
  T(Buf().layout8[7], 66, 56, 48, 8, 1, ALIGN_RIGHT),
  T(Buf().layout8[8], 66, 64, 48, 8, 1, ALIGN_RIGHT),
  T(Buf().layout8[9], 0, 24, 160, 8, 1),
  T(Buf().layout8[10], 0, 32, 160, 8, 1),
  T(Buf().layout8[11], 0, 40, 160, 8, 1),
  T(Buf().layout8[12], 0, 48, 160, 8, 1),
  T(Buf().layout8[13], 0, 56, 160, 8, 1),
  T(Buf().layout8[14], 0, 64, 160, 8, 1),
  T(Buf().layout8[15], 1, 72, 14, 8, 1),
};
// clang-format on

static_assert(std::size(kLayout1) == 17 && std::size(kLayout2) == 20 && std::size(kLayout3) == 28);
// ClearLayoutBuffers repeats these sizes, with layout 7 split into 12 fields and 8 lines; change
// both together.
static_assert(std::size(kLayout4) == 28 && std::size(kLayout5) == 15 && std::size(kLayout7) == 20);
static_assert(std::size(kLayout8) == 16);
static_assert(std::size(kLayout3) <= DISPLAY_MAX_FIELDS);

LayoutState& S() { return Display.layout; }

// The level is the attribute divided by 4: 1 and 3 are dark, 2 and 3 blink. The rules' attribute 5
// gives 5 / 4 = 1, steady dark.
bool IsDark(int level) { return level == 1 || level == 3; }

bool Inside(const LcdRect& inner, const LcdRect& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

void Include(LcdRect& region, const LcdRect& r) {
  region.left = std::min(region.left, r.left);
  region.top = std::min(region.top, r.top);
  region.right = std::max(region.right, r.right);
  region.bottom = std::max(region.bottom, r.bottom);
}

// Whether painting p gives the same pixels whatever the frame buffer held,
// so that a paint still intact need not be made again; region gets the
// pixels it covers. It does when the text lies inside a fill: the fills set
// every pixel they cover, and text drawn by exclusive-or outside them (a
// text wider or taller than its field) would flip what it finds there.
bool RepeatablePaint(const FieldPaint& p, LcdRect& region) {
  // An inverted rectangle stands for no pixels, so that the first Include replaces all four edges.
  constexpr LcdRect kNone{LCD_WIDTH, LCD_HEIGHT, -1, -1};
  region = kNone;
  LcdRect background{}, bar{};
  const bool hasBackground = ClipLcdRect(p.x, p.y, p.w, p.h, background);
  if (hasBackground) Include(region, background);
  std::int16_t x = p.x, y = p.y;
  for (int k = 0; k < p.repeat; ++k) {
    x = static_cast<std::int16_t>(x + p.dx);
    y = static_cast<std::int16_t>(y + p.dy);
    LcdRect copy{};
    if (ClipLcdRect(x, y, p.w, p.h, copy)) Include(region, copy);
  }
  const bool hasBar = p.barFill != 0 && ClipLcdRect(p.barX, p.barY, p.barW, p.barH, bar);
  if (hasBar) Include(region, bar);
  if (p.text[0] == 0) return true;
  const LcdRect ink = LcdTextInk(p.font, p.text, p.textX, p.textY);
  if (ink.left > ink.right) return true;  // no ink
  // The ink has to lie wholly in one of the two fills. Ink spread over both counts as not
  // repeatable, which costs a repaint but no wrong pixel.
  return (hasBackground && Inside(ink, background)) || (hasBar && Inside(ink, bar));
}

// A bar's lower part passes its changed flag on to its partner.
bool PassesFlagOn(const FieldListState& list, int i) {
  return list.bar[i] != nullptr && (list.style[i].barKind == BAR_H_LOWER || list.style[i].barKind == BAR_V_LOWER);
}

// Makes the fills and draws the text of a paint.
void Paint(const FieldPaint& p, const unsigned char* text) {
  // The fill value 1 clears to light and 0 sets dark. The text follows by exclusive-or, so it
  // shows dark on light and light on dark.
  const std::int32_t clear = p.dark != 0 ? 0 : 1;
  FillLcdRect(p.x, p.y, p.w, p.h, clear);
  std::int16_t x = p.x, y = p.y;
  for (int k = 0; k < p.repeat; ++k) {
    x = static_cast<std::int16_t>(x + p.dx);
    y = static_cast<std::int16_t>(y + p.dy);
    FillLcdRect(x, y, p.w, p.h, clear);
  }
  if (p.barFill != 0) FillLcdRect(p.barX, p.barY, p.barW, p.barH, p.barDark != 0 ? 0 : 1);
  if (p.text[0] != 0) DrawLcdString(p.font, text, p.textX, p.textY);
}

// Draws one field (or one cell of a field, keep false) as steps b..i of the
// redraw. A field whose paint equals the one still intact on the frame
// buffer is not painted again.
void DrawField(int index, unsigned char* text, int textSize, const FieldStyle& style, signed char attribute,
               FieldGeometry g, std::uint16_t* changed, FieldBar* bar, bool keep) {
  LayoutState& s = S();
  FieldListState& list = s.fields;
  int level = attribute / 4;
  if (level >= 2) s.blinkPresent = 1;
  const int kind = bar != nullptr ? style.barKind : 0;
  // Copies the flag before it is lowered below, also when it is 0: the lower part's flag decides
  // for both, so a page must raise the lower part to have the upper one drawn.
  if ((kind == BAR_H_LOWER || kind == BAR_V_LOWER) && index + 1 < list.count && list.changed[index + 1] != nullptr)
    *list.changed[index + 1] = *changed;
  // An unraised field is drawn just at the two turning points of the blink cycle: phase 0, where
  // the text goes, and phase 4, where it returns.
  if (*changed == 0) {
    if (!((level == 2 || level == 3) && (s.blinkPhase == 0 || s.blinkPhase == 4))) return;
  }
  *changed = 0;
  // The flag is already lowered, so a bar part that PrepareBarFields shrank to nothing uses it up
  // without drawing.
  if (g.w <= 0 || g.h <= 0) return;

  // What the field paints; the bar steps write the bar's arrow text.
  FieldPaint p{};
  // Taken before the bar step, which narrows g and may change level: the background covers the
  // whole part in the page's attribute, and the bar fill goes on top of it.
  p.x = g.x, p.y = g.y, p.w = g.w, p.h = g.h;
  p.dark = IsDark(level) ? 1 : 0;
  if (style.repeat < 0) p.repeat = -style.repeat, p.dx = g.dx, p.dy = g.dy;
  int x = g.x, y = g.y;
  bool drawText = true;
  if (bar != nullptr) {
    unsigned char arrow = 0;
    bool noFill = false;
    int skip = 0;
    if (kind == BAR_H_LOWER || kind == BAR_H_UPPER)
      skip = DrawHorizontalBar(index, g, level, arrow, noFill);
    else if (kind == BAR_V_LOWER || kind == BAR_V_UPPER)
      skip = DrawVerticalBar(index, g, level, arrow, noFill);
    // Skipping leaves out the bar fill and the arrow; the background is still painted and wipes
    // the former bar.
    if (skip != 0) {
      drawText = false;
    } else {
      if (!noFill) {
        p.barFill = 1, p.barDark = IsDark(level) ? 1 : 0;
        p.barX = g.x, p.barY = g.y, p.barW = g.w, p.barH = g.h;
      }
      x = g.x;
      y = g.y;
      if (arrow == GLYPH_ARROW_LEFT || arrow == GLYPH_ARROW_UP) {
        x = g.x + 1;
      } else if (arrow == GLYPH_ARROW_RIGHT) {
        // The arrow sits at the end it points to: in a part 52 columns wide at x 14, the right
        // arrow starts at 14 + 52 - 4 = 62.
        x = g.x + g.w - 4;
      } else if (arrow == GLYPH_ARROW_DOWN) {
        y = g.y + g.h - 5;
        x = g.x + 1;
      }
    }
  }
  // A blinking text is left out in phases 0 to 3 and drawn in 4 to 7; the background is painted in
  // both halves.
  if (text == nullptr || textSize < 1 || text[0] == 0 || !(level < 2 || s.blinkPhase >= 4)) drawText = false;
  if (drawText) {
    // The buffer's last byte ends the text even if a page overfilled it.
    text[textSize - 1] = 0;
    if (style.alignment != 0) x = AlignFieldText(text, style.font, style.alignment, g.w, x);
    const std::size_t length = std::strlen(reinterpret_cast<const char*>(text));
    if (length >= sizeof p.text) keep = false;  // longer than a paint holds
    std::memcpy(p.text, text, std::min(length, sizeof p.text - 1));
    p.textX = x, p.textY = y;
    p.font = style.font;
  }

  DrawnFieldState& drawn = s.drawn;
  // The field index is a bit number in a 64-bit set, so the field list cannot grow past 64 entries
  // without a change here.
  const std::uint64_t bit = std::uint64_t{1} << index;
  DrawnField& last = drawn.field[index];
  // The unused tail of p.text is still zero, so leftover bytes cannot make equal texts differ. The
  // changed flag has been lowered already, so returning here leaves nothing pending.
  if (keep && (drawn.intact & bit) != 0 && std::memcmp(&last.paint, &p, sizeof p) == 0) return;
  Paint(p, text);
  LcdRect region{};
  // Cells pass keep as false because they share one field index, and a single record could not
  // describe them all.
  if (keep && RepeatablePaint(p, region)) {
    last.paint = p;
    last.left = static_cast<std::int16_t>(region.left), last.top = static_cast<std::int16_t>(region.top);
    last.right = static_cast<std::int16_t>(region.right), last.bottom = static_cast<std::int16_t>(region.bottom);
    drawn.intact |= bit;
    // The edges are inclusive. A paint touching the area noted as clear empties that area by
    // setting left above right.
    if (region.left <= drawn.clearRight && drawn.clearLeft <= region.right && region.top <= drawn.clearBottom &&
        drawn.clearTop <= region.bottom)
      drawn.clearLeft = 1, drawn.clearRight = 0;  // no area known clear any more
  }
}

// Writes a bar's shared arrow text.
void SetArrow(unsigned char* text, unsigned char arrow) {
  if (text == nullptr) return;
  // Arrow 0 leaves an empty text, which draws nothing. The upper part, drawn second, writes its
  // own value over what the lower one left.
  text[0] = arrow;
  text[1] = 0;
}

std::uint8_t TrendByte(const std::uint8_t* p) { return p != nullptr ? *p : 0; }

int TrendRow(int sample, int zoom) {
  // With zoom 0 four units make a row: sample 100 gives 68 - 25 = 43. Otherwise one unit is one
  // row, in a window of 60 that rises by 30 a step: zoom 1 shows samples 1 to 60, zoom 2 shows 31
  // to 90.
  int row = zoom == 0 ? 68 - sample / 4 : 30 * zoom - 29 + 68 - sample;
  // Rows 9 to 68 are the scale; samples above it land on row 8 and samples below it on row 69, the
  // frame lines.
  if (row < 9) row = 8;
  if (row > 68) row = 69;
  return row;
}

bool Clamped(int row) { return row == 8 || row == 69; }

// The usable count and index of the attached trend; false when nothing can
// be drawn (no samples, or an index outside them).
bool TrendWindow(int& count, int& index) {
  const LayoutState& s = S();
  count = std::min(s.trendLastCount, TREND_COLUMNS);
  // Tested against the capped count, so the start value TREND_COLUMNS written by
  // SelectDisplayLayout does not pass as an index.
  index = s.trendLastIndex;
  return count >= 1 && index >= 0 && index < count && s.trendSource.samples != nullptr;
}

}  // namespace

// Returns nullptr and a row count of 0 for a number without a table, such as 6; rowCount itself
// may be null.
const DisplayField* DisplayLayoutTable(int layout, int* rowCount) {
  const DisplayField* table = nullptr;
  int n = 0;
  switch (layout) {
    case 1: table = kLayout1, n = static_cast<int>(std::size(kLayout1)); break;
    case 2: table = kLayout2, n = static_cast<int>(std::size(kLayout2)); break;
    case 3: table = kLayout3, n = static_cast<int>(std::size(kLayout3)); break;
    case 4: table = kLayout4, n = static_cast<int>(std::size(kLayout4)); break;
    case 5: table = kLayout5, n = static_cast<int>(std::size(kLayout5)); break;
    case 7: table = kLayout7, n = static_cast<int>(std::size(kLayout7)); break;
    case 8: table = kLayout8, n = static_cast<int>(std::size(kLayout8)); break;
    default: break;
  }
  if (rowCount != nullptr) *rowCount = n;
  return table;
}

// Selecting with maxFields 2 draws title and rule and copies them to the LCD at once. The next
// selection draws into the frame buffer alone, and a later RedrawDisplayFields(0) shows it. An
// unknown layout returns 1 and changes nothing; otherwise the result is that of the redraw.
int SelectDisplayLayout(int layout, int maxFields) {
  int rows = 0;
  const DisplayField* table = DisplayLayoutTable(layout, &rows);
  if (table == nullptr) return 1;
  LayoutState& s = S();
  FieldListState& list = s.fields;
  if (maxFields <= 0 || maxFields > DISPLAY_MAX_FIELDS) maxFields = DISPLAY_MAX_FIELDS;
  if (Shared != nullptr) {
    Shared->displayPage = static_cast<std::uint16_t>(layout);
    Shared->displayLines = list.hostTexts;
    Shared->displayAttributes = list.hostAttributes;
  }
  s.currentLayout = static_cast<std::uint16_t>(layout);
  if (maxFields == 2) s.layoutDrawState = 0;
  // Reset for all layouts, so that redraws of another page do not plot the trend into its pixels.
  s.trendAttached = 0;

  const int n = std::min(maxFields, rows);
  for (int i = 0; i < n; ++i) {
    const DisplayField& f = table[i];
    list.text[i] = f.text;
    list.textSize[i] = f.textSize;
    list.style[i] = f.style;
    list.attribute[i] = f.attribute;
    list.geometry[i] = f.geometry;
    list.changed[i] = f.changed;
    list.bar[i] = f.bar;
    // Fills as many attribute bytes as the text buffer has, so the attribute buffer must be at
    // least that long.
    if (f.staticAttribute >= 0) std::memset(f.attribute, f.staticAttribute, f.textSize);
    *f.changed = 1;
    list.hostTexts[i] = f.text;
    list.hostAttributes[i] = reinterpret_cast<unsigned char*>(f.attribute);
  }
  list.count = n;
  // The two host lists end with a null entry and need room for one entry beyond
  // DISPLAY_MAX_FIELDS.
  list.hostTexts[n] = nullptr;
  list.hostAttributes[n] = nullptr;

  // Works on the geometry just copied from the table; run twice on the same copy it would shrink
  // the parts again.
  if (layout == 1 || layout == 3 || layout == 4) PrepareBarFields(n);
  // The trend waits for a selection that follows the two-field one. TREND_COLUMNS lies past the
  // last usable sample index, so a valid current index differs from it and the redraw plots the
  // whole trend.
  if (layout == 5 && s.layoutDrawState != 0) {
    s.trendAttached = 1;
    s.trendLastIndex = TREND_COLUMNS;
  }
  for (auto& d : Display.lcd.bandDirty) d = 1;
  for (auto& column : Display.lcd.frameBuffer) std::memset(column, 0, LCD_VISIBLE_BYTES);
  // The records of drawn fields must go with the pixels; otherwise DrawField would take a wiped
  // field for still intact and leave it blank.
  ForgetAllDrawnFields();

  const int result = RedrawDisplayFields(s.layoutDrawState);
  s.layoutDrawState = maxFields == 2 ? 1 : 2;
  return result;
}

// Splits bars at their zero point, in place. With zero point 120 and 107 columns, pos is 120 * 107
// / 240 = 53: the lower part keeps columns 0 to 51, the zero line takes 53 and the upper part 55
// to 106, with an empty column on both sides of the line.
void PrepareBarFields(int fieldCount) {
  FieldListState& list = S().fields;
  fieldCount = std::clamp(fieldCount, 0, list.count);
  for (int i = 0; i < fieldCount; ++i) {
    if (list.bar[i] == nullptr) continue;
    FieldGeometry& g = list.geometry[i];
    const int kind = list.style[i].barKind;
    const int z = list.bar[i]->zeroPoint;
    const bool vertical = g.h > g.w;
    const int size = vertical ? g.h : g.w;
    const int pos = z * size / 240;
    // Both sides need room for a gap and some bar. With 107 columns, zero point 6 gives pos 2 and
    // zero point 236 gives pos 105, and both count as lying at an end.
    const bool inside = z >= 2 && z <= 240 && pos >= 3 && pos + 3 < size;
    auto vanish = [&] { g.w = 0, g.h = 0; };
    auto set = [](std::int16_t& field, int v) { field = static_cast<std::int16_t>(v); };
    if (inside) {
      switch (kind) {
        case BAR_H_ZERO: set(g.x, g.x + pos), set(g.w, 1); break;
        case BAR_H_LOWER: set(g.w, pos - 1); break;
        case BAR_H_UPPER: set(g.x, g.x + pos + 2), set(g.w, g.w - 2 - pos); break;
        // Vertical positions count from the bottom, hence g.h - pos. y has to be set first, while
        // g.h still holds the full height.
        case BAR_V_ZERO: set(g.y, g.y + (g.h - pos) - 1), set(g.h, 1); break;
        case BAR_V_LOWER: set(g.y, g.y + (g.h - pos) + 1), set(g.h, pos - 1); break;
        case BAR_V_UPPER: set(g.h, g.h - 2 - pos); break;
        default: break;
      }
    } else {
      // With the zero point at an end, one value part keeps the full size and the rest shrinks to
      // nothing: at the low end the upper part remains, at the high end the lower part.
      switch (kind) {
        case BAR_H_ZERO:
        case BAR_V_ZERO: vanish(); break;
        case BAR_H_LOWER:
        case BAR_V_LOWER:
          if (!(z >= 241 || pos + 3 >= size)) vanish();
          break;
        case BAR_H_UPPER:
        case BAR_V_UPPER:
          if (z >= 2 && pos >= 3) vanish();
          break;
        default: break;
      }
    }
  }
}

// Returns 1 when the part shows just its background. Otherwise g is narrowed to the filled columns
// where needed, level may change to dark, and arrow names the glyph to draw. A value of 0 lies
// below the scale, BAR_ABOVE or more above it.
int DrawHorizontalBar(int field, FieldGeometry& g, int& level, unsigned char& arrow, bool& noFill) {
  FieldListState& list = S().fields;
  unsigned char* text = list.text[field];
  const int v = list.bar[field]->value, z = list.bar[field]->zeroPoint;
  noFill = false;
  arrow = 0;
  if (list.style[field].barKind == BAR_H_LOWER) {
    if (v > z) {
      // A value above the zero point belongs to the upper part, except with the zero point at the
      // top: then the lower part is the whole bar and shows the arrow itself.
      if (z != BAR_MAX_POSITION) {
        SetArrow(text, 0);
        return 1;
      }
      arrow = GLYPH_ARROW_RIGHT;
      SetArrow(text, arrow);
      return 0;
    }
    level = 1;
    if (v > 0) {
      SetArrow(text, 0);
      // Adding z / 2 rounds to the nearest column. Zero point 120, value 60 and 52 columns give
      // (60 * 52 + 60) / 120 = 26, set against the right edge so that the bar grows away from the
      // zero line.
      const int w = ((z - v) * g.w + z / 2) / z;  // v <= z and v > 0: z >= 1
      g.x = static_cast<std::int16_t>(g.x + g.w - w);
      g.w = static_cast<std::int16_t>(w);
    } else if (z >= 2) {
      // Below the scale the part is filled over its full width, with the arrow showing light in
      // it.
      arrow = GLYPH_ARROW_LEFT;
      SetArrow(text, arrow);
    }
    return 0;
  }
  // Upper part.
  if (v >= z) {
    level = 1;
    if (v >= BAR_ABOVE) {
      arrow = GLYPH_ARROW_RIGHT;
      SetArrow(text, arrow);
      return 0;
    }
    SetArrow(text, 0);
    const int d = BAR_MAX_POSITION - z;
    if (d <= 0) return 1;  // a zero point the part was not prepared for
    // The left edge stays beside the zero line; a value equal to the zero point gives width 0.
    g.w = static_cast<std::int16_t>(((v - z) * g.w + d / 2) / d);
    return 0;
  }
  // With zero point 1 the upper part is the whole bar, so it has to show the arrow for a value
  // below the scale.
  if (z != 1) {
    SetArrow(text, 0);
    return 1;
  }
  arrow = GLYPH_ARROW_LEFT;
  SetArrow(text, arrow);
  return 0;
}

// Follows DrawHorizontalBar with up for right and down for left; noFill is set where the arrow
// stands on the plain background instead of a filled bar.
int DrawVerticalBar(int field, FieldGeometry& g, int& level, unsigned char& arrow, bool& noFill) {
  FieldListState& list = S().fields;
  unsigned char* text = list.text[field];
  const int v = list.bar[field]->value, z = list.bar[field]->zeroPoint;
  noFill = false;
  arrow = 0;
  if (list.style[field].barKind == BAR_V_LOWER) {
    if (v > z) {
      if (z != BAR_MAX_POSITION) {
        SetArrow(text, 0);
        return 1;
      }
      noFill = true;
      arrow = GLYPH_ARROW_UP;
      SetArrow(text, arrow);
      return 0;
    }
    level = 1;
    if (v > 0) {
      SetArrow(text, 0);
      // g.y is left alone: the bar hangs from the zero line and grows downwards. With 28 rows,
      // zero point 120 and value 60 the height is (60 * 28 + 60) / 120 = 14.
      g.h = static_cast<std::int16_t>(((z - v) * g.h + z / 2) / z);  // z >= v >= 1
    } else if (z >= 2) {
      arrow = GLYPH_ARROW_DOWN;
      SetArrow(text, arrow);
    }
    return 0;
  }
  // Upper part.
  if (v < z) {
    if (z != 1) {
      SetArrow(text, 0);
      return 1;
    }
    noFill = true;
    arrow = GLYPH_ARROW_DOWN;
    SetArrow(text, arrow);
    return 0;
  }
  level = 1;
  if (v >= BAR_ABOVE) {
    arrow = GLYPH_ARROW_UP;
    SetArrow(text, arrow);
    return 0;
  }
  SetArrow(text, 0);
  const int d = BAR_MAX_POSITION - z;
  if (d <= 0) return 1;  // a zero point the part was not prepared for
  const int h = ((v - z) * g.h + d / 2) / d;
  // The bottom edge stays by the zero line and the top moves with the value; y is set first
  // because it needs the old g.h.
  g.y = static_cast<std::int16_t>(g.y + g.h - h);
  g.h = static_cast<std::int16_t>(h);
  return 0;
}

int AlignFieldText(const unsigned char* text, int fontNumber, int alignment, int width, int x) {
  const DisplayFont* font = GetDisplayFont(fontNumber);
  if (font == nullptr || text == nullptr || alignment == 0) return x;
  int textWidth = 0;
  for (int i = 0; i < 28 && text[i] != 0; ++i) textWidth += font->widths[GlyphOfCode(*font, text[i])];
  // The alignment divides the free width: 1 moves the text to the right edge, 2 centres it. Five
  // characters of 6 columns in a width of 48 leave 18, a shift of 18 or 9. A text wider than the
  // field can start left of it.
  return x + (width - textWidth) / alignment;
}

int RedrawDisplayFields(int full) {
  LayoutState& s = S();
  // A call made while a redraw is running returns 1 without drawing.
  if (s.redrawGuard != 0) return 1;
  s.redrawGuard = 1;
  s.blinkPresent = 0;

  // The trend is touched when the sample index has moved. A redraw with full set plots all
  // samples; an ordinary one shifts the plot by one column.
  if (s.trendAttached != 0 && TrendByte(s.trendSource.currentIndex) != s.trendLastIndex) {
    s.trendLastIndex = TrendByte(s.trendSource.currentIndex);
    s.trendLastCount = TrendByte(s.trendSource.sampleCount);
    s.trendLastZoom = TrendByte(s.trendSource.zoom);
    if (full != 0)
      DrawTrendFull();
    else
      ScrollTrend();
  }

  FieldListState& list = s.fields;
  for (int i = 0; i < list.count; ++i) {
    const signed char* attribute = list.attribute[i];
    // A field not raised and not blinking draws nothing, unless it is a
    // bar's lower part, which passes its flag on to its partner.
    const bool quiet = *list.changed[i] == 0 && attribute[0] / 4 < 2 && !PassesFlagOn(list, i);
    // These fields can carry a separate attribute for each character: in layout 7 all but the
    // rule, and field 2 while wide cells are in use.
    const bool cellField = (s.currentLayout == 7 && i != 1) || (s.editWideCells != 0 && i == 2);
    // quiet looks at the first attribute byte alone, so a cell field goes on to the comparison
    // below, which finds a blinking character further along.
    if (quiet && !cellField) continue;
    const FieldGeometry& g = list.geometry[i];
    const int cw = s.editWideCells != 0 ? 14 : 6;
    int n = g.w > 0 ? g.w / cw : 0;
    n = std::min<int>(n, list.textSize[i]);
    // The first n attribute bytes are all equal when each equals the next.
    const bool cells =
        cellField && n >= 2 && list.bar[i] == nullptr && std::memcmp(attribute, attribute + 1, n - 1) != 0;
    if (!cells) {
      if (quiet) continue;
      DrawField(i, list.text[i], list.textSize[i], list.style[i], attribute[0], g, list.changed[i], list.bar[i], true);
      continue;
    }
    // Cell by cell: each character is a field of its own with its attribute.
    const std::uint16_t changedBefore = *list.changed[i];
    bool ended = false;
    for (int k = 0; k < n; ++k) {
      // Past the end of the text the cells are drawn as spaces, which keeps the background of
      // their attributes visible.
      unsigned char cell[2] = {' ', 0};
      if (!ended && list.text[i][k] != 0)
        cell[0] = list.text[i][k];
      else
        ended = true;
      std::uint16_t changed = changedBefore;
      FieldGeometry cg = g;
      cg.x = static_cast<std::int16_t>(g.x + k * cw);
      cg.w = static_cast<std::int16_t>(cw);
      DrawField(i, cell, 2, list.style[i], list.attribute[i][k], cg, &changed, nullptr, false);
    }
    *list.changed[i] = 0;
  }

  // Counts 0 to 7 while something blinks; the product with 0 returns it to 0 when nothing does.
  s.blinkPhase = static_cast<std::uint16_t>(((s.blinkPhase + 1) * s.blinkPresent) % 8);
  // A redraw with full set leaves the bands marked, so the next ordinary redraw can copy them.
  if (full == 0) {
    CopyChangedLcdBands(Display.lcd.frameBuffer);
    for (auto& d : Display.lcd.bandDirty) d = 0;
  }
  s.redrawGuard = 0;
  return full;
}

// The pixels the trend plot draws: columns 1..125, rows 8..69 (the samples
// off the scale on the frame lines).
constexpr LcdRect kTrendArea{1, 8, TREND_COLUMNS, 69};

void DrawTrendFull() {
  int n = 0, index = 0;
  if (!TrendWindow(n, index)) return;
  // The plot writes over pixels that fields may have painted, so their records in this area no
  // longer hold.
  ForgetDrawnFields(kTrendArea);
  const LayoutState& s = S();
  int previous = -1;
  for (int i = 0; i < n; ++i) {
    const int c = TREND_COLUMNS - i;
    // Walks back through the ring of samples. The remainder of a negative number is negative,
    // hence the added n: index 2, i 5 and n 125 give -3 and then 122.
    const int idx = ((index - i) % n + n) % n;
    const int row = TrendRow(s.trendSource.samples[idx], s.trendLastZoom);
    FillLcdRect(c, 9, 1, 60, 1);
    if (i > 0 && Clamped(row) && row == previous) {
      // A run of samples off the scale is drawn only once, on the frame.
    } else if (i > 0) {
      // The column spans the rows from the newer sample to this one, so steep steps stay joined.
      SetLcdColumnRows(c, previous, row);
    } else {
      SetLcdPixel(c, row);
    }
    previous = row;
  }
}

void ScrollTrend() {
  int n = 0, index = 0;
  if (!TrendWindow(n, index)) return;
  ForgetDrawnFields(kTrendArea);
  const LayoutState& s = S();
  // Rows 9..68: bits 1..7 of byte 1, bytes 2..7, bits 0..4 of byte 8.
  static constexpr std::uint8_t kMask[9] = {0, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F};
  auto& fb = Display.lcd.frameBuffer;
  // Going left to right, a column reads its right neighbour before that one is overwritten. The
  // mask leaves the frame rows 8 and 69 in place.
  for (int c = 1; c <= TREND_COLUMNS - 2; ++c)
    for (int b = 1; b <= 8; ++b)
      fb[c][b] = static_cast<std::uint8_t>((fb[c][b] & ~kMask[b]) | (fb[c + 1][b] & kMask[b]));
  // The last two columns are drawn anew: the previous sample now stands in the last but one and
  // needs the line to the newest, which is a single pixel as in DrawTrendFull.
  for (int c = TREND_COLUMNS - 1; c <= TREND_COLUMNS; ++c)
    for (int b = 1; b <= 8; ++b) fb[c][b] = static_cast<std::uint8_t>(fb[c][b] & ~kMask[b]);
  const int newest = TrendRow(s.trendSource.samples[index], s.trendLastZoom);
  // The ring wraps: the sample before index 0 is n - 1.
  const int previous = TrendRow(s.trendSource.samples[index == 0 ? n - 1 : index - 1], s.trendLastZoom);
  if (!(Clamped(previous) && previous == newest)) SetLcdColumnRows(TREND_COLUMNS - 1, newest, previous);
  SetLcdPixel(TREND_COLUMNS, newest);
  // The shift wrote to the frame buffer directly, so the bands it touched are marked here for the
  // copy to the LCD.
  for (int b = 1; b <= 8; ++b) Display.lcd.bandDirty[b] = 1;
}

// Empties the texts and lowers the flags but leaves the attributes and the frame buffer as they
// are; a page or SelectDisplayLayout has to raise a flag again to have its field drawn.
void ClearLayoutBuffers() {
  LayoutBuffers& b = Display.buffers;
  auto clear = [](DisplayLine* lines, int n) {
    for (int i = 0; i < n; ++i) {
      std::memset(lines[i].text, 0, sizeof lines[i].text);
      lines[i].changed = 0;
    }
  };
  clear(b.layout1, 17);
  clear(b.layout2, 20);
  clear(b.layout3, 28);
  clear(b.layout4, 28);
  clear(b.layout5, 15);
  clear(b.layout7, 12);
  clear(b.layout7Lines, 8);
  clear(b.layout8, 16);
  for (BarBuffer* bar : {&b.bar1, &b.bar3[0], &b.bar3[1], &b.bar4[0], &b.bar4[1]}) {
    std::memset(bar->arrow, 0, sizeof bar->arrow);
    for (auto& c : bar->partChanged) c = 0;
  }
}
