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

// Rows [low, high] of a font's glyphs that hold any dark pixel (low > high:
// none), found once from the column words.
struct InkRows {
  int low, high;
};
const InkRows& FontInkRows(int fontNumber) {
  static const auto rows = [] {
    std::array<InkRows, 6> r{};
    for (int f = 1; f <= 5; ++f) {
      const DisplayFont& font = DisplayFonts[f];
      std::uint32_t any = 0;
      for (int g = 0; g < font.glyphCount; ++g)
        for (int k = 0; k < font.widths[g]; ++k) any |= font.columns[font.columnStart[g] + k];
      r[f] = any == 0 ? InkRows{1, 0} : InkRows{std::countr_zero(any), 31 - std::countl_zero(any)};
    }
    return r;
  }();
  return rows[fontNumber];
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
      for (int k = first; k < end; ++k, column += LCD_COLUMN_BYTES) {
        const std::uint64_t v = (static_cast<std::uint64_t>(words[k]) >> drop) << s;
        for (int i = 0; i < n; ++i) column[i] ^= static_cast<std::uint8_t>(v >> (8 * i));
      }
    }
    x += width;
  }
  if (n > 0 && x > x0) {
    const InkRows& ink = FontInkRows(fontNumber);
    // Rows of the glyphs' ink; the drawn bytes end at row 8 (b + n) - 1.
    const LcdRect touched{static_cast<int>(std::max<std::int64_t>(x0, 0)), y + ink.low,
                          static_cast<int>(std::min<std::int64_t>(x - 1, LCD_WIDTH - 1)),
                          std::min(y + ink.high, 8 * (b + n) - 1)};
    if (ink.low <= ink.high) ForgetDrawnFields(touched);
  }
  return static_cast<int>(std::clamp<std::int64_t>(x, INT32_MIN, INT32_MAX));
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
  for (std::uint64_t bits = d.intact; bits != 0; bits &= bits - 1) {
    const int i = std::countr_zero(bits);
    const DrawnField& f = d.field[i];
    if (f.left <= touched.right && touched.left <= f.right && f.top <= touched.bottom && touched.top <= f.bottom)
      d.intact &= ~(std::uint64_t{1} << i);
  }
}

void ForgetAllDrawnFields() { Display.layout.drawn.intact = 0; }

void SetLcdPixel(int x, int y) {
  if (x < 0 || x >= LCD_WIDTH || y < 0 || y >= LCD_HEIGHT) return;
  ForgetDrawnFields(LcdRect{x, y, x, y});
  L().frameBuffer[x][y >> 3] = static_cast<std::uint8_t>(L().frameBuffer[x][y >> 3] | (1u << (y & 7)));
}

bool LcdPixel(int x, int y) {
  if (x < 0 || x >= LCD_WIDTH || y < 0 || y >= LCD_HEIGHT) return false;
  return (L().frameBuffer[x][y >> 3] >> (y & 7)) & 1u;
}
