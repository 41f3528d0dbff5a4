/*
 * Draws the icon as palette indices and converts it to a QImage. DrawIconCanvas adds its colours
 * to the palette and paints with the indices it gets back, CanvasToImage looks each index up
 * again, and Vl500Icon joins the two and enlarges the result. Canvas and palette therefore belong
 * together.
 */
#include "remoteio/Vl500Art.h"

namespace vl500 {

art::Canvas DrawIconCanvas(art::Palette* palette) {
  using art::Paint;
  const int background = palette->Add({0xC0, 0xC0, 0xC0});
  // The step count of a ramp has to match the one given to Paint::AlongY below, 4 for the rail and
  // 6 for the modules.
  const int rail = palette->AddRamp({0x90, 0x90, 0x98}, {0x50, 0x50, 0x58}, 4);
  const int light = palette->Add({0xFF, 0xFF, 0xFF});
  const int shadow = palette->Add({0x40, 0x40, 0x40});
  const int body = palette->AddRamp({0xE8, 0xE8, 0xE0}, {0xB8, 0xB8, 0xB0}, 6);
  const int head = palette->AddRamp({0x3C, 0x6E, 0xB4}, {0x1E, 0x3C, 0x78}, 6);
  const int green = palette->Add({0x20, 0xC8, 0x40});
  const int red = palette->Add({0xE0, 0x30, 0x20});
  const int label = palette->Add({0x20, 0x20, 0x20});

  art::Canvas c(kIconSide, kIconSide, background);
  // The mounting rail behind the modules.
  c.FillRect(0, 12, 32, 20, Paint::AlongY(rail, 4, 12, 19));
  // Head module and three I/O modules, each with a raised edge.
  struct Module {
    int x0, x1, paint;
  };
  // The right edge is exclusive, so each x1 is the next x0; entry 0 is the head, which the label
  // loop skips.
  const Module modules[] = {{1, 9, head}, {9, 16, body}, {16, 23, body}, {23, 30, body}};
  for (const Module& m : modules) {
    c.FillRect(m.x0, 3, m.x1, 29, Paint::AlongY(m.paint, 6, 3, 28));
    c.Bevel(m.x0, 3, m.x1, 29, 1, light, shadow);
  }
  // Status lights on every module, label strips on the I/O modules.
  c.FillRect(3, 6, 5, 8, Paint::Solid(green));
  c.FillRect(5, 6, 7, 8, Paint::Solid(red));
  for (int i = 1; i < 4; ++i) {
    const int x0 = modules[i].x0 + 2;
    for (int row = 0; row < 4; ++row) c.FillRect(x0, 6 + 3 * row, x0 + 2, 8 + 3 * row, Paint::Solid(green));
    c.FillRect(x0, 21, modules[i].x1 - 2, 26, Paint::Solid(label));
  }
  return c;
}

QImage CanvasToImage(const art::Canvas& canvas, const art::Palette& palette) {
  QImage image(canvas.Width(), canvas.Height(), QImage::Format_RGB32);
  const auto& colours = palette.Entries();
  for (int y = 0; y < canvas.Height(); ++y)
    for (int x = 0; x < canvas.Width(); ++x) {
      const art::Rgb c = colours[canvas.At(x, y)];
      image.setPixel(x, y, qRgb(c.r, c.g, c.b));
    }
  return image;
}

QImage Vl500Icon(int scale) {
  art::Palette palette;
  const art::Canvas canvas = DrawIconCanvas(&palette);
  const QImage image = CanvasToImage(canvas, palette);
  // scaled samples the nearest pixel by default, so factor 3 turns each pixel into a 3 x 3 block;
  // factors below 2 return the plain icon.
  return scale > 1 ? image.scaled(image.size() * scale) : image;
}

}  // namespace vl500
