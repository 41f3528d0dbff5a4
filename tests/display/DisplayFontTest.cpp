/*
 * Checks the font tables that turn a character code into a glyph, a width and a run of pixel
 * columns. Font 1 is the text font with a glyph of its own for each code from 32 up; fonts 2 to 5
 * hold the characters of numbers and a few letters and send other codes to a substitute glyph. The
 * tests cover the code mapping, the pixel bounds and the widths on which text layout depends.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "runtime/display/DisplayFont.h"

namespace {

// A code without a glyph gives the width of the substitute, not an error.
int WidthOf(int font, unsigned char code) {
  const DisplayFont& f = *GetDisplayFont(font);
  return f.widths[GlyphOfCode(f, code)];
}

TEST(DisplayFontTest, TextFontHasItsOwnGlyphForEveryCode) {
  const DisplayFont& f = *GetDisplayFont(1);
  EXPECT_EQ(f.lastRow, 7);
  // One glyph for each of the 224 codes 32..255, plus the substitute.
  EXPECT_EQ(f.glyphCount, 225);
  std::set<std::vector<std::uint32_t>> shapes;
  for (int c = 32; c <= 255; ++c) {
    EXPECT_EQ(f.characterMap[c - 32], c - 32) << c;
    EXPECT_EQ(WidthOf(1, static_cast<unsigned char>(c)), (c == 0xA6 || c == 0xA7) ? 13 : 6) << c;
    const int g = GlyphOfCode(f, static_cast<unsigned char>(c));
    // Glyphs are compared by their column words, so two codes with different glyph numbers but the
    // same picture still leave the set one short.
    shapes.insert(std::vector<std::uint32_t>(f.columns + f.columnStart[g], f.columns + f.columnStart[g] + f.widths[g]));
  }
  EXPECT_EQ(shapes.size(), 224u) << "two codes draw the same glyph";
  for (int c = 1; c < 32; ++c) EXPECT_EQ(GlyphOfCode(f, static_cast<unsigned char>(c)), f.substituteGlyph);
}

// Pixels stay inside the glyph: font 1 in rows 0..6 and all but the last
// column (the spacing), the numeric fonts within their height and width, the
// bar arrows of the numeric fonts in rows 0..4 (a bar of layout 1 is 5 high).
TEST(DisplayFontTest, PixelsStayInsideTheirGlyphs) {
  for (int n = 1; n <= 5; ++n) {
    const DisplayFont& f = *GetDisplayFont(n);
    for (int g = 0; g < f.glyphCount; ++g) {
      const int width = f.widths[g];
      // Bit r of a column word is row r. Font 5 is 20 rows high, so its mask is (1 << 20) - 1.
      // Font 1 is 8 rows high but may use only rows 0..6, which leaves a blank row between text
      // lines.
      const std::uint32_t rowsAllowed = n == 1 ? 0x7Fu : ((1u << (f.lastRow + 1)) - 1u);
      for (int k = 0; k < width; ++k) {
        const std::uint32_t word = f.columns[f.columnStart[g] + k];
        EXPECT_EQ(word & ~rowsAllowed, 0u) << "font " << n << " glyph " << g << " column " << k;
        if (n == 1 && k == width - 1) {
          EXPECT_EQ(word, 0u) << "glyph " << g << " has no spacing column";
        }
      }
    }
    // The test on n in the loop condition skips font 1, which has no arrows at these codes to
    // check. The mask 0x1F is rows 0..4.
    for (unsigned char arrow = 0xA0; arrow <= 0xA3 && n >= 2; ++arrow) {
      const int g = GlyphOfCode(f, arrow);
      EXPECT_NE(g, f.substituteGlyph) << "font " << n;
      for (int k = 0; k < f.widths[g]; ++k) EXPECT_EQ(f.columns[f.columnStart[g] + k] & ~0x1Fu, 0u) << "font " << n;
    }
  }
}

TEST(DisplayFontTest, NumericFontsMapTheirCodesAndSubstituteTheRest) {
  const std::string codes = "0123456789.-FAILCHMS \xA0\xA1\xA2\xA3";
  // Indexed by font number; only entries 2 to 5 are read.
  const int heights[6] = {0, 8, 6, 12, 16, 20};
  for (int n = 2; n <= 5; ++n) {
    const DisplayFont& f = *GetDisplayFont(n);
    EXPECT_EQ(f.glyphCount, 26);
    EXPECT_EQ(f.substituteGlyph, 25);
    EXPECT_EQ(f.lastRow + 1, heights[n]);
    std::set<int> glyphs;
    for (int c = 32; c <= 255; ++c) {
      const bool mapped = codes.find(static_cast<char>(c)) != std::string::npos;
      const int g = GlyphOfCode(f, static_cast<unsigned char>(c));
      if (mapped) {
        EXPECT_NE(g, f.substituteGlyph) << "font " << n << " code " << c;
        glyphs.insert(g);
      } else {
        EXPECT_EQ(g, f.substituteGlyph) << "font " << n << " code " << c;
      }
    }
    // The string lists 25 codes, so 25 distinct glyphs mean that no two of them share one. Glyph
    // 25, the substitute, makes up the 26.
    EXPECT_EQ(glyphs.size(), 25u);
  }
}

// Expected widths in pixels, one row per font. The last column holds for the remaining letters,
// the arrows 0xA0 and 0xA1, and the substitute.
struct WidthRow {
  int font;
  int digit, point, minus, i, m, space, vertArrow, other;
};

TEST(DisplayFontTest, NumericFontWidths) {
  const WidthRow rows[] = {
      {2, 4, 2, 4, 2, 6, 2, 6, 4},
      {3, 9, 3, 6, 5, 12, 3, 9, 9},
      {4, 14, 6, 10, 8, 17, 6, 14, 14},
      {5, 19, 7, 11, 9, 22, 7, 19, 19},
  };
  for (const WidthRow& r : rows) {
    for (char d = '0'; d <= '9'; ++d) EXPECT_EQ(WidthOf(r.font, d), r.digit) << r.font;
    EXPECT_EQ(WidthOf(r.font, '.'), r.point) << r.font;
    EXPECT_EQ(WidthOf(r.font, '-'), r.minus) << r.font;
    EXPECT_EQ(WidthOf(r.font, 'I'), r.i) << r.font;
    EXPECT_EQ(WidthOf(r.font, 'M'), r.m) << r.font;
    EXPECT_EQ(WidthOf(r.font, ' '), r.space) << r.font;
    EXPECT_EQ(WidthOf(r.font, 0xA2), r.vertArrow) << r.font;
    EXPECT_EQ(WidthOf(r.font, 0xA3), r.vertArrow) << r.font;
    // The casts keep the list to a single element type, char; c turns the arrows back into 0xA0
    // and 0xA1. The 'x' has no glyph in these fonts and so measures the substitute.
    for (unsigned char c : {'F', 'A', 'L', 'C', 'H', 'S', static_cast<char>(0xA0), static_cast<char>(0xA1), 'x'})
      EXPECT_EQ(WidthOf(r.font, c), r.other) << r.font << " code " << int(c);
  }
}

}  // namespace
