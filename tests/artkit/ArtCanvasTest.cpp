// Drawing primitives: which pixels a shape covers, ramps, and the packed DIB
// bytes at every bit depth.
#include <gtest/gtest.h>

#include <string>

#include "platform/PackedDib.h"
#include "artkit/ArtCanvas.h"

namespace {

using art::Canvas;
using art::Paint;
using art::Point;

// Rows of the canvas as text: '.' for 0, else the index as a digit.
std::string Rows(const Canvas& c) {
  std::string s;
  for (int y = 0; y < c.Height(); ++y) {
    // One character per pixel keeps the columns aligned, so drawings compared this way use indices
    // up to 9.
    for (int x = 0; x < c.Width(); ++x) s += c.At(x, y) == 0 ? '.' : static_cast<char>('0' + c.At(x, y));
    s += '\n';
  }
  return s;
}

TEST(ArtPalette, RampsAndCapacity) {
  art::Palette p;
  EXPECT_EQ(p.Add({1, 2, 3}), 0);
  EXPECT_EQ(p.AddRamp({0, 0, 0}, {255, 100, 10}, 3), 1);
  EXPECT_EQ(p.Entries()[1], (art::Rgb{0, 0, 0}));
  // The middle of three steps lies at 127.5, which rounds up to 128.
  EXPECT_EQ(p.Entries()[2], (art::Rgb{128, 50, 5}));
  EXPECT_EQ(p.Entries()[3], (art::Rgb{255, 100, 10}));
  EXPECT_EQ(p.AddRamp({0, 0, 0}, {1, 1, 1}, 253), -1);  // 4 + 253 > 256
  // The refused ramp left nothing behind: this one still starts at 4, and 4 + 252 fills all 256
  // entries, so the next Add fails.
  EXPECT_EQ(p.AddRamp({0, 0, 0}, {1, 1, 1}, 252), 4);
  EXPECT_EQ(p.Add({0, 0, 0}), -1);
}

TEST(ArtCanvas, RectanglesClipAndRampsSpanTheirRange) {
  Canvas c(6, 3);
  // Right and bottom edges are exclusive: columns 0..2 remain after clipping, and rows 1..2.
  c.FillRect(-2, 1, 3, 9, Paint::Solid(1));
  c.FillRect(4, 0, 6, 1, Paint::AlongX(2, 2, 4, 6));
  EXPECT_EQ(Rows(c), "....23\n111...\n111...\n");
  EXPECT_EQ(Paint::AlongY(10, 4, 0, 8).IndexAt(0, -5), 10);
  // Four indices over eight rows give two rows each, so row 7 takes 10 + 3; positions outside the
  // range keep the nearest end's index.
  EXPECT_EQ(Paint::AlongY(10, 4, 0, 8).IndexAt(0, 7), 13);
  EXPECT_EQ(Paint::AlongY(10, 4, 0, 8).IndexAt(0, 100), 13);
  EXPECT_EQ(Paint::Radial(0, 4, 5, 5, 4).IndexAt(5, 5), 0);
  EXPECT_EQ(Paint::Radial(0, 4, 5, 5, 4).IndexAt(9, 5), 3);
}

TEST(ArtCanvas, ShapesCoverPixelsWhoseCentreIsInside) {
  Canvas poly(7, 5);
  // Polygon points are in sixteenths of a pixel, so this square covers columns 2..4 and rows 1..2.
  const Point square[4] = {{2 * 16, 1 * 16}, {5 * 16, 1 * 16}, {5 * 16, 3 * 16}, {2 * 16, 3 * 16}};
  poly.FillPolygon(square, Paint::Solid(1));
  // y 2.5..5: a centre on the top edge counts as inside, on the bottom edge not.
  const Point half[3] = {{0, 40}, {8 * 16, 40}, {0, 80}};
  poly.FillPolygon(half, Paint::Solid(2));
  EXPECT_EQ(Rows(poly), ".......\n..111..\n2222222\n22222..\n22.....\n");

  Canvas disc(8, 8);
  disc.FillEllipse(4, 4, 2, 2, Paint::Solid(1));
  // Pixel (2, 2) has its centre 1.5 from the middle both ways; 2.25 + 2.25 exceeds the squared
  // radius 4, so the corner stays empty.
  EXPECT_EQ(Rows(disc), "........\n........\n...11...\n..1111..\n..1111..\n...11...\n........\n........\n");

  Canvas round(6, 4);
  round.FillRoundRect(0, 0, 6, 4, 2, Paint::Solid(3));
  EXPECT_EQ(Rows(round), ".3333.\n333333\n333333\n.3333.\n");

  Canvas bevel(4, 4);
  bevel.Bevel(0, 0, 4, 4, 1, 1, 2);
  // The first colour takes the top and left edges including both corners they share with the
  // second.
  EXPECT_EQ(Rows(bevel), "1111\n1..2\n1..2\n1222\n");
  // The crop reaches one pixel past the canvas, and what lies outside reads as 0.
  EXPECT_EQ(Rows(bevel.Crop(2, 2, 3, 3)), ".2.\n22.\n...\n");
}

TEST(ArtCanvas, PackedDibBytesAtEveryDepth) {
  art::Palette pal;
  pal.Add({0, 0, 0});
  pal.Add({255, 255, 255});
  pal.Add({10, 20, 30});
  Canvas c(3, 2);
  c.Set(0, 0, 1);  // top-left white
  c.Set(2, 1, 1);  // bottom-right white

  const auto d1 = c.ToPackedDib(pal, 1);
  // Header, two colours of four bytes, then two rows each padded to four bytes; the third palette
  // entry is left out at one bit.
  ASSERT_EQ(d1.size(), 40u + 8u + 8u);
  const dib::DibHeader h1 = dib::ReadDibHeader(d1.data());
  EXPECT_EQ(h1.sizeImage, 8u);
  EXPECT_EQ(h1.clrUsed, 2u);
  EXPECT_EQ(h1.xPelsPerMeter, 2953);
  // The leftmost pixel is the highest bit, so x = 2 gives 0x20 and x = 0 gives 0x80.
  EXPECT_EQ(d1[48], 0x20);  // bottom row first
  EXPECT_EQ(d1[52], 0x80);
  EXPECT_TRUE(dib::IsCompleteDib(d1));

  const auto d4 = c.ToPackedDib(pal, 4);
  ASSERT_EQ(d4.size(), 40u + 12u + 8u);
  EXPECT_EQ(d4[52], 0x00);
  // Two pixels share a byte, the left one in the high half: x = 2 opens the row's second byte.
  EXPECT_EQ(d4[53], 0x10);
  EXPECT_EQ(d4[56], 0x10);

  const auto d8 = c.ToPackedDib(pal, 8);
  ASSERT_EQ(d8.size(), 40u + 12u + 8u);
  EXPECT_EQ(d8[40 + 8], 30);  // entry 2: blue, green, red, 0
  EXPECT_EQ(d8[40 + 9], 20);
  EXPECT_EQ(d8[40 + 10], 10);
  EXPECT_EQ(d8[54], 1);
  EXPECT_EQ(d8[56], 1);

  // Index 2 is set only now, because it would have made the one-bit conversion above fail.
  c.Set(1, 1, 2);
  const auto d24 = c.ToPackedDib(pal, 24);
  // No colour table at 24 bits; nine bytes per row are padded to twelve.
  ASSERT_EQ(d24.size(), 40u + 24u);
  EXPECT_EQ(d24[43], 30);  // pixel (1, 1), bottom row first
  EXPECT_EQ(d24[45], 10);
  EXPECT_EQ(d24[46], 255);

  EXPECT_TRUE(c.ToPackedDib(pal, 1).empty());  // index 2 does not fit one bit
  EXPECT_TRUE(c.ToPackedDib(pal, 16).empty());
  EXPECT_TRUE(Canvas(0, 3).ToPackedDib(pal, 8).empty());
}

}  // namespace
