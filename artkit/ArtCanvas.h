// Indexed drawing canvas for generated artwork.
//
// Pictures are drawn in palette indices with integer arithmetic only, so the
// generated files are byte-identical on every machine and compiler. A
// `Palette` collects up to 256 colours and ramps; a `Paint` chooses an index
// per pixel (solid, or a ramp along x, y, x + y or the distance from a
// point); shapes are filled where a pixel's centre lies inside them.
// Polygon points are in 1/16 pixel (`kSub`), so thin rotated shapes keep
// their width.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace art {

inline constexpr int kSub = 16;

struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

class Palette {
 public:
  // Index of the new entry; -1 when all 256 are used.
  int Add(Rgb c);
  // n entries from `from` to `to` inclusive (n >= 1); index of the first,
  // -1 when they do not fit.
  int AddRamp(Rgb from, Rgb to, int n);
  const std::vector<Rgb>& Entries() const { return entries_; }

 private:
  std::vector<Rgb> entries_;
};

struct Paint {
  enum class Kind { kSolid, kAlongX, kAlongY, kAlongXY, kRadial };
  Kind kind = Kind::kSolid;
  int first = 0;   // first palette index of the ramp
  int count = 1;   // ramp length
  int from = 0;    // ramp start coordinate (x, y or x + y), or centre x for radial
  int to = 1;      // ramp end coordinate, or centre y for radial
  int radius = 1;  // radial: distance that reaches the last entry

  static Paint Solid(int index) { return Paint{Kind::kSolid, index, 1, 0, 1, 1}; }
  static Paint AlongX(int first, int count, int x0, int x1) { return Paint{Kind::kAlongX, first, count, x0, x1, 1}; }
  static Paint AlongY(int first, int count, int y0, int y1) { return Paint{Kind::kAlongY, first, count, y0, y1, 1}; }
  static Paint AlongXY(int first, int count, int s0, int s1) { return Paint{Kind::kAlongXY, first, count, s0, s1, 1}; }
  static Paint Radial(int first, int count, int cx, int cy, int r) {
    return Paint{Kind::kRadial, first, count, cx, cy, r};
  }
  int IndexAt(int x, int y) const;
};

struct Point {
  std::int32_t x, y;  // in 1/16 pixel
};

class Canvas {
 public:
  Canvas() = default;
  Canvas(int width, int height, int fill = 0);

  int Width() const { return width_; }
  int Height() const { return height_; }
  std::uint8_t At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  void Set(int x, int y, int index);

  // Half-open rectangle [x0, x1) x [y0, y1), clipped to the canvas.
  void FillRect(int x0, int y0, int x1, int y1, const Paint& p);
  // Rectangle with corners rounded to radius r.
  void FillRoundRect(int x0, int y0, int x1, int y1, int r, const Paint& p);
  // Ellipse with centre and radii in whole pixels (centre on a pixel corner).
  void FillEllipse(int cx, int cy, int rx, int ry, const Paint& p);
  // Even-odd fill of a closed polygon.
  void FillPolygon(std::span<const Point> points, const Paint& p);
  // Frame of thickness t just inside the rectangle: `topLeft` on the top and
  // left edges, `bottomRight` on the others (raised or sunken look).
  void Bevel(int x0, int y0, int x1, int y1, int t, int topLeft, int bottomRight);

  // A copy of [x, x + w) x [y, y + h); pixels outside the canvas are 0.
  Canvas Crop(int x, int y, int w, int h) const;

  // Packed DIB at 1, 4, 8 or 24 bits a pixel, bottom-up, image size filled,
  // colour table = the palette (16 or 2 entries at 4 or 1 bit; every index
  // must then fit). Empty when a pixel does not fit the bit depth.
  std::vector<std::uint8_t> ToPackedDib(const Palette& palette, int bits) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace art
