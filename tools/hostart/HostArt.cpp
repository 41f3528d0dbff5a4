// hostart OUTDIR: draws the simulator's pictures as BMP files "115.bmp"
// (background tile), "122.bmp" (icon), "140.bmp" (info picture) and
// "147.bmp" (splash, at least 350 x 250) into OUTDIR.
#include <cstdio>
#include <string>
#include <vector>

#include "interfaces/LeBytes.h"
#include "artkit/ArtCanvas.h"

namespace {

using art::Canvas;
using art::Paint;
using art::Palette;

// Holds palette indices, not colour values, so a Colours is only valid with the Palette that
// MakePalette filled. The member ramp is the first index of 64 consecutive entries.
struct Colours {
  int grey, light, dark, black, white, panel, lcd, lcdDark, red, green, blue, ramp;
};

Colours MakePalette(Palette& p) {
  Colours c{};
  c.grey = p.Add({192, 192, 192});
  c.light = p.Add({224, 224, 224});
  c.dark = p.Add({128, 128, 128});
  c.black = p.Add({0, 0, 0});
  c.white = p.Add({255, 255, 255});
  c.panel = p.Add({58, 66, 78});
  c.lcd = p.Add({170, 196, 120});
  c.lcdDark = p.Add({40, 52, 30});
  c.red = p.Add({200, 30, 30});
  c.green = p.Add({40, 170, 60});
  c.blue = p.Add({40, 80, 160});
  // The length 64 is repeated in the AlongY and AlongXY calls of Info and Splash; change all three
  // together.
  c.ramp = p.AddRamp({24, 48, 96}, {120, 160, 210}, 64);
  return c;
}

// The unit's front as a small drawing: housing, display, LEDs, keys.
void DrawUnit(Canvas& canvas, const Colours& c, int x, int y, int size) {
  const int s = size;
  canvas.FillRoundRect(x, y, x + s, y + s, s / 16, Paint::Solid(c.panel));
  canvas.Bevel(x, y, x + s, y + s, std::max(1, s / 48), c.dark, c.black);
  // All positions derive from the size in integer arithmetic. With x 60, y 40 and size 200 the
  // display starts at (85, 73) and measures 150 x 75.
  const int lx = x + s / 8, ly = y + s / 6, lw = s * 3 / 4, lh = s * 3 / 8;
  canvas.FillRect(lx, ly, lx + lw, ly + lh, Paint::Solid(c.lcd));
  // Dark before light makes the display look sunken; the keys below pass white before dark and
  // look raised.
  canvas.Bevel(lx, ly, lx + lw, ly + lh, std::max(1, s / 64), c.black, c.light);
  // A few display lines and a bar.
  for (int i = 0; i < 3; ++i) {
    // Multiplying before dividing keeps the spacing even: for lh 75 the rows start 12, 30 and 49
    // pixels below ly. The std::max keeps a line one pixel high at icon size, where lh / 12 is 0.
    const int ry = ly + lh / 6 + i * lh / 4;
    canvas.FillRect(lx + lw / 10, ry, lx + lw / 10 + lw * (6 - i) / 10, ry + std::max(1, lh / 12),
                    Paint::Solid(c.lcdDark));
  }
  const int ledY = ly + lh + s / 12;
  const int ledColours[4] = {c.green, c.red, c.red, c.red};
  for (int i = 0; i < 4; ++i)
    canvas.FillEllipse(lx + lw / 8 + i * lw / 4, ledY, std::max(1, s / 40), std::max(1, s / 40),
                       Paint::Solid(ledColours[i]));
  const int keyY = ledY + s / 10;
  for (int i = 0; i < 4; ++i) {
    const int kx = lx + i * lw / 4 + lw / 32;
    canvas.FillRect(kx, keyY, kx + lw / 5, keyY + s / 10, Paint::Solid(c.grey));
    canvas.Bevel(kx, keyY, kx + lw / 5, keyY + s / 10, std::max(1, s / 96), c.white, c.dark);
  }
}

// The 16-pixel cells divide 64 exactly, so the grid continues unbroken when the tile is repeated.
Canvas Background(const Colours& c) {
  Canvas canvas(64, 64, c.grey);
  // A quiet raised grid.
  for (int y = 0; y < 64; y += 16)
    for (int x = 0; x < 64; x += 16) canvas.Bevel(x, y, x + 16, y + 16, 1, c.light, c.dark);
  return canvas;
}

Canvas Icon(const Colours& c) {
  Canvas canvas(32, 32, c.grey);
  DrawUnit(canvas, c, 1, 1, 30);
  return canvas;
}

Canvas Info(const Colours& c) {
  Canvas canvas(120, 96, c.grey);
  canvas.FillRect(0, 0, 120, 96, Paint::AlongY(c.ramp, 64, 0, 96));
  DrawUnit(canvas, c, 20, 8, 80);
  return canvas;
}

Canvas Splash(const Colours& c) {
  Canvas canvas(420, 280, c.grey);
  // The ramp's end, 700, is the canvas width plus its height (420 + 280).
  canvas.FillRect(0, 0, 420, 280, Paint::AlongXY(c.ramp, 64, 0, 700));
  canvas.Bevel(0, 0, 420, 280, 3, c.light, c.black);
  DrawUnit(canvas, c, 60, 40, 200);
  // A strip on the right for the upward text.
  canvas.FillRect(340, 12, 344, 268, Paint::Solid(c.white));
  return canvas;
}

// Puts the 14-byte BMP file header in front of a packed DIB. An empty DIB is refused before the
// file is opened.
bool WriteBmp(const std::string& path, const std::vector<std::uint8_t>& dib, int paletteEntries) {
  if (dib.empty()) return false;
  std::vector<std::uint8_t> file(14);
  file[0] = 'B';
  file[1] = 'M';
  le::StoreU32(file.data(), 2, static_cast<std::uint32_t>(14 + dib.size()));
  // Offset of the pixels: file header, 40-byte info header, then 4 bytes per colour. With 75
  // entries that is 354. It holds only if paletteEntries matches the colour table inside dib.
  le::StoreU32(file.data(), 10, static_cast<std::uint32_t>(14 + 40 + 4 * paletteEntries));
  file.insert(file.end(), dib.begin(), dib.end());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // fclose comes first so that the file is closed even after a short write; its result counts
  // because buffered bytes may fail only there.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hostart OUTDIR\n");
    return 2;
  }
  std::string dir = argv[1];
  // An empty OUTDIR stays empty, so the files then go to the current directory.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  Palette palette;
  const Colours c = MakePalette(palette);
  const std::pair<const char*, Canvas> pictures[] = {
      {"115.bmp", Background(c)}, {"122.bmp", Icon(c)}, {"140.bmp", Info(c)}, {"147.bmp", Splash(c)}};
  // The first failure ends the run; pictures already written stay.
  for (const auto& [name, canvas] : pictures) {
    const std::string path = dir + name;
    if (!WriteBmp(path, canvas.ToPackedDib(palette, 8), static_cast<int>(palette.Entries().size()))) {
      std::fprintf(stderr, "hostart: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
