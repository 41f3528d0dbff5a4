#include "runtime/display/Lcd.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "runtime/engine/NvImage.h"
#include "runtime/engine/SharedState.h"
#include "runtime/display/DisplayFont.h"

namespace {

LcdState& L() { return Display.lcd; }

// Spread[i][v]: byte r of the result has bit (7 - i) set when bit r of v is
// set, i.e. column i's byte of a band turned into its bits of the eight rows.
// One lookup per column converts an 8 x 8 block at once.
struct SpreadTable {
  std::uint64_t v[8][256];
};
constexpr SpreadTable MakeSpread() {
  SpreadTable t{};
  for (int i = 0; i < 8; ++i)
    for (int b = 0; b < 256; ++b) {
      std::uint64_t out = 0;
      for (int r = 0; r < 8; ++r)
        if ((b >> r) & 1) out |= std::uint64_t{0x80u >> i} << (8 * r);
      t.v[i][b] = out;
    }
  return t;
}
constexpr SpreadTable kSpread = MakeSpread();

// Converts band b of a column-major buffer into LcdRowCopy, then into the
// host's row image with its eight flags.
void ConvertBand(const std::uint8_t (*fb)[LCD_COLUMN_BYTES], int b, bool invert) {
  LcdState& lcd = L();
  const std::uint8_t flip = invert ? 0xFF : 0x00;
  std::uint8_t(*rows)[LCD_ROW_IMAGE_BYTES] = &lcd.rowCopy[8 * b];
  const std::uint8_t* column = &fb[0][b];
  for (int j = 0; j < LCD_ROW_IMAGE_BYTES; ++j, column += 8 * LCD_COLUMN_BYTES) {
    // Written out: the eight columns of a row byte and its eight rows.
    const std::uint64_t bits = kSpread.v[0][column[0]] | kSpread.v[1][column[LCD_COLUMN_BYTES]] |
                               kSpread.v[2][column[2 * LCD_COLUMN_BYTES]] | kSpread.v[3][column[3 * LCD_COLUMN_BYTES]] |
                               kSpread.v[4][column[4 * LCD_COLUMN_BYTES]] | kSpread.v[5][column[5 * LCD_COLUMN_BYTES]] |
                               kSpread.v[6][column[6 * LCD_COLUMN_BYTES]] | kSpread.v[7][column[7 * LCD_COLUMN_BYTES]];
    rows[0][j] = static_cast<std::uint8_t>(bits ^ flip);
    rows[1][j] = static_cast<std::uint8_t>((bits >> 8) ^ flip);
    rows[2][j] = static_cast<std::uint8_t>((bits >> 16) ^ flip);
    rows[3][j] = static_cast<std::uint8_t>((bits >> 24) ^ flip);
    rows[4][j] = static_cast<std::uint8_t>((bits >> 32) ^ flip);
    rows[5][j] = static_cast<std::uint8_t>((bits >> 40) ^ flip);
    rows[6][j] = static_cast<std::uint8_t>((bits >> 48) ^ flip);
    rows[7][j] = static_cast<std::uint8_t>((bits >> 56) ^ flip);
  }
  if (Shared != nullptr) {
    std::memcpy(Shared->lcdRows[8 * b], lcd.rowCopy[8 * b], 8 * LCD_ROW_IMAGE_BYTES);
    std::memset(&Shared->lcdRowChanged[8 * b], 1, 8);
  }
}

// The columns and rows of a glyph that hold ink (left > right: none), and
// the rows of all a font's glyphs, found once from the column words.
struct GlyphInk {
  std::int8_t left, right, top, bottom;
};
constexpr int kMaxGlyphs = 256;
struct FontInk {
  GlyphInk glyph[kMaxGlyphs];
  int top, bottom;  // top > bottom: no ink at all

  // Beyond the table: ink assumed in every row and column a glyph may have.
  const GlyphInk& Of(int g) const {
    static constexpr GlyphInk kAnywhere{0, 127, 0, 31};
    return g >= 0 && g < kMaxGlyphs ? glyph[g] : kAnywhere;
  }
};
const FontInk& InkOfFont(int fontNumber) {
  static const auto table = [] {
    std::array<FontInk, 6> t{};
    for (int f = 1; f <= 5; ++f) {
      const DisplayFont& font = DisplayFonts[f];
      FontInk& fi = t[f];
      fi.top = 1, fi.bottom = 0;
      for (int g = 0; g < kMaxGlyphs; ++g) {
        GlyphInk ink{1, 0, 1, 0};
        for (int k = 0; g < font.glyphCount && k < font.widths[g]; ++k) {
          const std::uint32_t word = font.columns[font.columnStart[g] + k];
          if (word == 0) continue;
          const auto top = static_cast<std::int8_t>(std::countr_zero(word));
          const auto bottom = static_cast<std::int8_t>(31 - std::countl_zero(word));
          if (ink.left > ink.right) {
            ink = GlyphInk{static_cast<std::int8_t>(k), static_cast<std::int8_t>(k), top, bottom};
          } else {
            ink.right = static_cast<std::int8_t>(k);
            ink.top = std::min(ink.top, top);
            ink.bottom = std::max(ink.bottom, bottom);
          }
        }
        fi.glyph[g] = ink;
        if (ink.left > ink.right) continue;
        if (fi.top > fi.bottom) {
          fi.top = ink.top, fi.bottom = ink.bottom;
        } else {
          fi.top = std::min<int>(fi.top, ink.top);
          fi.bottom = std::max<int>(fi.bottom, ink.bottom);
        }
      }
      if (font.glyphCount > kMaxGlyphs) fi.top = 0, fi.bottom = 31;
    }
    return t;
  }();
  return table[fontNumber];
}

}  // namespace

int ClearLcd() {
  LcdState& lcd = L();
  for (auto& column : lcd.frameBuffer) std::memset(column, 0, LCD_VISIBLE_BYTES);
  ForgetAllDrawnFields();
  Display.layout.redrawGuard = 0;
  for (int k = 0; k < 8; ++k) {
    lcd.maskSingle[k] = 1u << k;
    lcd.maskLow[k] = (2u << k) - 1u;
    lcd.maskHigh[k] = (0xFFu << k) & 0xFFu;
  }
  return 0;
}

bool ClipLcdRect(std::int32_t x32, std::int32_t y32, std::int32_t w32, std::int32_t h32, LcdRect& out) {
  // 64-bit so that no sum of outside values overflows.
  std::int64_t x = x32, y = y32, w = w32, h = h32;
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (w < 1 || x > 158) return false;
  if (x + w > 159) w = 160 - x;
  if (y < 0) {
    h += y;
    y = 0;
  }
  if (h < 1 || y > 78) return false;
  out.left = static_cast<int>(x);
  out.right = static_cast<int>(x + w - 1);
  out.top = static_cast<int>(y);
  out.bottom = static_cast<int>(y + std::min<std::int64_t>(h, 80 - y) - 1);
  return true;
}

int FillLcdRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t clear) {
  LcdRect r{};
  if (!ClipLcdRect(x, y, w, h, r)) return 1;
  ForgetDrawnFields(r);
  LcdState& lcd = L();
  const int f = r.top >> 3, l = r.bottom >> 3;
  for (int b = f; b <= l; ++b) lcd.bandDirty[b] = 1;
  // The masks are those of the tables ClearLcd builds, computed here so that a
  // fill before the first ClearLcd draws the same.
  const std::uint8_t first = static_cast<std::uint8_t>(0xFFu << (r.top & 7));
  const std::uint8_t lastMask = static_cast<std::uint8_t>((2u << (r.bottom & 7)) - 1u);
  auto apply = [&](int byte, std::uint8_t mask) {
    if (clear == 0) {
      for (int c = r.left; c <= r.right; ++c) lcd.frameBuffer[c][byte] |= mask;
    } else {
      const auto keep = static_cast<std::uint8_t>(~mask);
      for (int c = r.left; c <= r.right; ++c) lcd.frameBuffer[c][byte] &= keep;
    }
  };
  if (f == l) {
    apply(f, static_cast<std::uint8_t>(first & lastMask));
  } else {
    apply(f, first);
    for (int b = f + 1; b < l; ++b) apply(b, 0xFF);
    apply(l, lastMask);
  }
  return 0;
}

int DrawLcdString(int fontNumber, const unsigned char* text, int x0, int y) {
  const DisplayFont* font = GetDisplayFont(fontNumber);
  if (font == nullptr || text == nullptr) return x0;
  std::int64_t x = x0;  // wide: no sum of glyph widths overflows
  // Rows above the display are dropped by shifting the glyph up.
  int drop = 0, top = y;
  if (y < 0) {
    drop = -y;
    top = 0;
  }
  const int lastRow = font->lastRow - drop;
  const int s = top & 7, b = top >> 3;
  int n = 0;
  if (lastRow >= 0 && b <= LCD_COLUMN_BYTES - 2) n = std::min((lastRow + s) / 8 + 1, (LCD_COLUMN_BYTES - 1) - b);
  LcdState& lcd = L();
  for (const unsigned char* p = text; *p != 0; ++p) {
    const int g = GlyphOfCode(*font, *p);
    const int width = font->widths[g];
    // n > 0 means lastRow >= drop, so drop is below 32.
    if (n > 0 && x < LCD_WIDTH && x + width > 0) {
      const std::uint32_t* words = font->columns + font->columnStart[g];
      const int first = x < 0 ? static_cast<int>(-x) : 0;
      const int end = x + width > LCD_WIDTH ? static_cast<int>(LCD_WIDTH - x) : width;
      std::uint8_t* column = &lcd.frameBuffer[x + first][b];
      if (n == 1) {  // a text on a byte row: the common case
        for (int k = first; k < end; ++k, column += LCD_COLUMN_BYTES)
          column[0] ^= static_cast<std::uint8_t>((words[k] >> drop) << s);
      } else {
        for (int k = first; k < end; ++k, column += LCD_COLUMN_BYTES) {
          const std::uint64_t v = (static_cast<std::uint64_t>(words[k]) >> drop) << s;
          for (int i = 0; i < n; ++i) column[i] ^= static_cast<std::uint8_t>(v >> (8 * i));
        }
      }
    }
    x += width;
  }
  if (n > 0 && x > x0) {
    // What may have changed: the columns passed on the display, the rows of
    // the font's ink down to the last byte written.
    const FontInk& ink = InkOfFont(fontNumber);
    const LcdRect touched{std::max(x0, 0), y + ink.top, static_cast<int>(std::min<std::int64_t>(x - 1, LCD_WIDTH - 1)),
                          std::min(y + ink.bottom, 8 * (b + n) - 1)};
    if (touched.left <= touched.right && touched.top <= touched.bottom) ForgetDrawnFields(touched);
  }
  return static_cast<int>(std::clamp<std::int64_t>(x, INT32_MIN, INT32_MAX));
}

LcdRect LcdTextInk(int fontNumber, const unsigned char* text, int x, int y) {
  LcdRect ink{1, 1, 0, 0};
  const DisplayFont* font = GetDisplayFont(fontNumber);
  if (font == nullptr || text == nullptr) return ink;
  const FontInk& fontInk = InkOfFont(fontNumber);
  std::int64_t column = x;  // wide: no sum of glyph widths overflows
  bool any = false;
  for (const unsigned char* p = text; *p != 0; ++p) {
    const int g = GlyphOfCode(*font, *p);
    const GlyphInk& glyph = fontInk.Of(g);
    if (glyph.left <= glyph.right) {
      const auto right = static_cast<int>(std::min<std::int64_t>(column + glyph.right, INT32_MAX));
      if (!any) {
        ink = LcdRect{static_cast<int>(std::clamp<std::int64_t>(column + glyph.left, INT32_MIN, INT32_MAX)),
                      y + glyph.top, right, y + glyph.bottom};
        any = true;
      } else {
        ink.right = right;
        ink.top = std::min(ink.top, y + glyph.top);
        ink.bottom = std::max(ink.bottom, y + glyph.bottom);
      }
    }
    column += font->widths[g];
  }
  return ink;
}

void SetDisplayInverse() {
  if (L().inverse == 0) {
    L().inverse = 1;
    L().fullCopy = 1;
  }
}

void ClearDisplayInverse() {
  if (L().inverse != 0) {
    L().inverse = 0;
    L().fullCopy = 1;
  }
}

void CopyChangedLcdBands(const std::uint8_t (*frameBuffer)[LCD_COLUMN_BYTES]) {
  LcdState& lcd = L();
  for (int b = 0; b < LCD_BANDS; ++b)
    if (lcd.fullCopy != 0 || lcd.bandDirty[b] != 0) ConvertBand(frameBuffer, b, lcd.inverse != 0);
  lcd.fullCopy = 0;
}

void CopyAllLcdBands() {
  for (int b = 0; b < LCD_BANDS; ++b) ConvertBand(L().frameBuffer, b, L().inverse != 0);
}

void CopyLcdImage(const std::uint8_t* bitmap) {
  if (bitmap == nullptr) return;
  // The row image no longer shows the frame buffer: a field drawn again must
  // reach it, whatever it paints.
  ForgetAllDrawnFields();
  LcdState& lcd = L();
  for (int b = 0; b < LCD_BANDS; ++b) {
    const std::uint8_t* band = bitmap + b * LCD_WIDTH;
    for (int j = 0; j < LCD_ROW_IMAGE_BYTES; ++j) {
      std::uint64_t rows = 0;
      for (int i = 0; i < 8; ++i) rows |= kSpread.v[i][band[8 * j + i]];
      for (int r = 0; r < 8; ++r) lcd.rowCopy[8 * b + r][j] = static_cast<std::uint8_t>(rows >> (8 * r));
    }
  }
  if (Shared != nullptr) {
    std::memcpy(Shared->lcdRows, lcd.rowCopy, sizeof lcd.rowCopy);
    std::memset(Shared->lcdRowChanged, 1, sizeof Shared->lcdRowChanged);
  }
}

void ShowBootBitmap(const unsigned char* nvImage) {
  ClearLcd();
  const int choice = nvImage != nullptr ? (nvImage[NV_START_SELECTION] & 0x7F) : 0;
  if (choice == 1)
    CopyLcdImage(LcdStartupBitmap1);
  else if (choice == 2)
    CopyLcdImage(nvImage + NV_BITMAP);
  else
    CopyLcdImage(LcdStartupBitmap2);
}

void ShowBootBitmap() { ShowBootBitmap(NvImage); }

void ForgetDrawnFields(const LcdRect& touched) {
  DrawnFieldState& d = Display.layout.drawn;
  if (touched.left >= d.clearLeft && touched.right <= d.clearRight && touched.top >= d.clearTop &&
      touched.bottom <= d.clearBottom)
    return;
  for (std::uint64_t bits = d.intact; bits != 0; bits &= bits - 1) {
    const int i = std::countr_zero(bits);
    const DrawnField& f = d.field[i];
    if (f.left <= touched.right && touched.left <= f.right && f.top <= touched.bottom && touched.top <= f.bottom)
      d.intact &= ~(std::uint64_t{1} << i);
  }
  // Rectangles of the display fit 16 bits.
  d.clearLeft = static_cast<std::int16_t>(std::clamp(touched.left, -1, LCD_WIDTH));
  d.clearTop = static_cast<std::int16_t>(std::clamp(touched.top, -1, 8 * LCD_COLUMN_BYTES));
  d.clearRight = static_cast<std::int16_t>(std::clamp(touched.right, -1, LCD_WIDTH));
  d.clearBottom = static_cast<std::int16_t>(std::clamp(touched.bottom, -1, 8 * LCD_COLUMN_BYTES));
}

void ForgetAllDrawnFields() {
  DrawnFieldState& d = Display.layout.drawn;
  d.intact = 0;
  d.clearLeft = 0, d.clearTop = 0, d.clearRight = LCD_WIDTH - 1, d.clearBottom = 8 * LCD_COLUMN_BYTES - 1;
}

void SetLcdColumnRows(int x, int fromRow, int toRow) {
  if (x < 0 || x >= LCD_WIDTH) return;
  const int top = std::max(std::min(fromRow, toRow), 0), bottom = std::min(std::max(fromRow, toRow), LCD_HEIGHT - 1);
  if (top > bottom) return;
  ForgetDrawnFields(LcdRect{x, top, x, bottom});
  std::uint8_t* column = L().frameBuffer[x];
  for (int byte = top >> 3; byte <= bottom >> 3; ++byte) {
    const int low = std::max(top, 8 * byte) & 7, high = std::min(bottom, 8 * byte + 7) & 7;
    column[byte] = static_cast<std::uint8_t>(column[byte] | ((0xFFu << low) & (0xFFu >> (7 - high))));
  }
}

void SetLcdPixel(int x, int y) { SetLcdColumnRows(x, y, y); }

bool LcdPixel(int x, int y) {
  if (x < 0 || x >= LCD_WIDTH || y < 0 || y >= LCD_HEIGHT) return false;
  return (L().frameBuffer[x][y >> 3] >> (y & 7)) & 1u;
}
