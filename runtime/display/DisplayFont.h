// The five LCD fonts and the built-in bitmaps.
//
// Font 1 is the text font (8 rows, 6 columns a character; every code 32..255
// has a glyph of its own). Fonts 2 to 5 are numeric fonts of 6, 12, 16 and 20
// rows for values, units and the bar arrows: 25 codes have glyphs ("0".."9",
// ".", "-", "F", "A", "I", "L", "C", "H", "M", "S", 0xA0..0xA3, space), every
// other code shows one substitute glyph. Codes 1..31 show the substitute in
// every font (a box in font 1).
//
// A glyph is a list of 32-bit column words, left to right; bit r of a word is
// glyph row r counted from the top. The width of a glyph is also its advance.
//
// The tables are generated at build time from tools/lcdfont/ (font1.txt ..
// font5.txt, startup1.pbm, startup2.pbm, contrast.pbm).
#pragma once

#include <cstdint>

#include "runtime/display/DisplayTypes.h"

struct DisplayFont {
  const std::uint32_t* columns;      // column words of all glyphs
  const std::uint16_t* columnStart;  // per glyph: index of its first column word
  const std::uint16_t* widths;       // per glyph: number of columns
  const std::uint8_t* characterMap;  // 224 entries: glyph of code c at c - 32
  std::uint16_t glyphCount;
  std::uint16_t substituteGlyph;  // drawn for codes 1..31
  std::uint16_t lastRow;          // height - 1
};

// Fonts 1..5; entry 0 is no font.
extern const DisplayFont DisplayFonts[6];

// The font of a font number, or nullptr for a number that is no font.
inline const DisplayFont* GetDisplayFont(int number) {
  return number >= 1 && number <= 5 ? &DisplayFonts[number] : nullptr;
}

// The glyph a character code draws in a font (code 0 has none: it ends texts).
inline int GlyphOfCode(const DisplayFont& font, unsigned char code) {
  if (code < 32) return font.substituteGlyph;
  const int g = font.characterMap[code - 32];
  return g < font.glyphCount ? g : font.substituteGlyph;
}

// Built-in LcdBitmaps, band-major: byte (r >> 3) * 160 + x holds column x of
// band r >> 3, pixel (x, r) is bit (r & 7), 1 = dark.
extern const std::uint8_t LcdStartupBitmap1[LCD_BITMAP_BYTES];
extern const std::uint8_t LcdStartupBitmap2[LCD_BITMAP_BYTES];
extern const std::uint8_t LcdContrastBitmap[LCD_BITMAP_BYTES];
