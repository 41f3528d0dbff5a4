/*
 * Draws the toolbar strip and the dialog icons in memory. Both functions fill a palette, paint on
 * a canvas that stores palette indices, and pass it to ToImage, which turns one chosen index into
 * transparency. Later shapes cover earlier ones, so the order of the drawing calls is part of each
 * picture.
 */
#include "plantplugin/PlantArt.h"

#include <vector>

#include "plantplugin/PlantResources.h"
#include "artkit/ArtCanvas.h"

namespace kvx {

namespace {

using art::kSub;
using art::Paint;

QImage ToImage(const art::Canvas& canvas, const art::Palette& palette, int transparent) {
  QImage image(canvas.Width(), canvas.Height(), QImage::Format_ARGB32);
  const auto& colours = palette.Entries();
  for (int y = 0; y < canvas.Height(); ++y)
    for (int x = 0; x < canvas.Width(); ++x) {
      // Transparency goes by index, not by colour: another entry with the same grey would stay
      // opaque.
      const int i = canvas.At(x, y);
      const art::Rgb c = colours[static_cast<std::size_t>(i)];
      image.setPixel(x, y, i == transparent ? qRgba(0, 0, 0, 0) : qRgb(c.r, c.g, c.b));
    }
  return image;
}

// A thick line from (x0, y0) to (x1, y1) in pixels, as a polygon.
void Line(art::Canvas& c, int x0, int y0, int x1, int y1, int width16, int index) {
  // Offsets and width16 are in sub-pixel units, kSub to a pixel. From (3, 26) to (7, 26) with
  // width 32 the offsets are 0 and 16, so the band reaches 16 units to either side.
  const int dx = x1 - x0, dy = y1 - y0;
  // A perpendicular offset of about half the width (integer only).
  const int len = std::max(std::abs(dx), std::abs(dy));
  // Dividing by the longer side instead of the true length makes slanted lines somewhat thicker:
  // the cross stroke from (19, 2) to (28, 12) with width 40 gets offsets -20 and 18, about 27
  // units instead of 20. A line of length 0 gets no offset, which avoids dividing by 0.
  const int ox = len ? -dy * width16 / (2 * len) : 0;
  const int oy = len ? dx * width16 / (2 * len) : 0;
  const art::Point p[] = {{x0 * kSub + ox + kSub / 2, y0 * kSub + oy + kSub / 2},
                          {x1 * kSub + ox + kSub / 2, y1 * kSub + oy + kSub / 2},
                          {x1 * kSub - ox + kSub / 2, y1 * kSub - oy + kSub / 2},
                          {x0 * kSub - ox + kSub / 2, y0 * kSub - oy + kSub / 2}};
  c.FillPolygon(p, Paint::Solid(index));
}

}  // namespace

QImage PlantToolbarStrip() {
  art::Palette pal;
  const int clear = pal.Add({0xC0, 0xC0, 0xC0});
  const int black = pal.Add({0x20, 0x20, 0x20});
  const int blue = pal.AddRamp({0x50, 0x78, 0xD0}, {0x20, 0x3C, 0x90}, 4);
  const int white = pal.Add({0xFF, 0xFF, 0xFF});
  const int red = pal.Add({0xD0, 0x20, 0x20});
  const int paper = pal.Add({0xF4, 0xF4, 0xEC});
  const int green = pal.Add({0x20, 0x90, 0x30});
  const int yellow = pal.Add({0xF0, 0xC0, 0x30});
  // Three pictures of 16 pixels side by side, starting at x = 0, 16 and 32; shapes have to stay
  // within their own third.
  art::Canvas c(48, 15, clear);
  // Save as: a disk with its label and shutter, a pen across its corner.
  c.FillRect(1, 1, 13, 14, Paint::AlongY(blue, 4, 1, 13));
  c.Bevel(1, 1, 13, 14, 1, black, black);
  c.FillRect(3, 2, 11, 7, Paint::Solid(white));
  c.FillRect(4, 9, 10, 13, Paint::Solid(black));
  // Painting with the transparent index cuts a hole into the shutter.
  c.FillRect(7, 10, 9, 12, Paint::Solid(clear));
  Line(c, 9, 12, 15, 6, 40, yellow);
  Line(c, 14, 7, 15, 6, 40, black);
  // Delete: a red cross.
  Line(c, 19, 2, 28, 12, 40, red);
  Line(c, 28, 2, 19, 12, 40, red);
  // Copy to all: three sheets and a green arrow.
  for (int i = 0; i < 3; ++i) {
    // The sheets start at x = 33, 37 and 41, two pixels lower each time; the last one ends at 47,
    // inside the strip.
    const int x = 33 + 4 * i, y = 1 + 2 * i;
    c.FillRect(x, y, x + 6, y + 8, Paint::Solid(paper));
    c.Bevel(x, y, x + 6, y + 8, 1, black, black);
  }
  Line(c, 33, 13, 38, 13, 24, green);
  // Polygon points are in sub-pixel units, unlike the whole pixels that FillRect takes here.
  const art::Point head[] = {{38 * kSub, 11 * kSub}, {41 * kSub, 13 * kSub + 8}, {38 * kSub, 16 * kSub}};
  c.FillPolygon(head, Paint::Solid(green));
  return ToImage(c, pal, clear);
}

QImage PlantIcon(unsigned id) {
  art::Palette pal;
  const int back = pal.AddRamp({0xF8, 0xF8, 0xFF}, {0xC8, 0xD4, 0xEC}, 8);
  const int frame = pal.Add({0x30, 0x38, 0x50});
  const int grid = pal.Add({0xA0, 0xAC, 0xC8});
  const int curve = pal.Add({0xC0, 0x28, 0x20});
  const int input = pal.Add({0x20, 0x60, 0xC0});
  const int spike = pal.Add({0xE0, 0x9C, 0x10});
  // The 0 here and the 0 given to ToImage below are the same index and have to change together.
  art::Canvas c(32, 32, 0);
  c.FillRoundRect(1, 1, 31, 31, 4, Paint::AlongXY(back, 8, 2, 60));
  c.Bevel(1, 1, 31, 31, 1, frame, frame);
  for (int g = 8; g < 31; g += 7) {
    c.FillRect(g, 3, g + 1, 29, Paint::Solid(grid));
    c.FillRect(3, g, 29, g + 1, Paint::Solid(grid));
  }
  // Any other id gets the step response.
  if (id == IDI_PLANT_DISTURB) {
    // A square wave with spikes on it.
    const int pts[][2] = {{3, 20}, {9, 20}, {9, 10}, {16, 10}, {16, 20}, {23, 20}, {23, 10}, {29, 10}};
    for (std::size_t i = 0; i + 1 < std::size(pts); ++i)
      Line(c, pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1], 36, input);
    Line(c, 12, 10, 13, 4, 28, spike);
    Line(c, 13, 4, 14, 10, 28, spike);
    Line(c, 19, 20, 20, 27, 28, spike);
    Line(c, 20, 27, 21, 20, 28, spike);
  } else {
    // A step on the input and the S-shaped answer of the plant.
    Line(c, 3, 26, 7, 26, 32, input);
    Line(c, 7, 26, 7, 8, 32, input);
    Line(c, 7, 8, 29, 8, 32, input);
    // Heights of the curve at x = 7, 9, up to 27, where a larger value lies lower. The 11 in the
    // loop is the length of this table.
    const int ys[] = {27, 27, 26, 24, 21, 18, 15, 13, 11, 10, 10};
    for (int i = 0; i + 1 < 11; ++i) Line(c, 7 + 2 * i, ys[i], 9 + 2 * i, ys[i + 1], 40, curve);
  }
  return ToImage(c, pal, 0);
}

}  // namespace kvx
