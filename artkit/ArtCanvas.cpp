/*
 * Shapes are rasterised into a buffer of one palette index per pixel, row by row from the top.
 * Each fill clips its own bounds to the canvas, tests pixel centres, and asks the Paint for the
 * index at that canvas position, so clipping a shape does not shift its ramp. Later drawing
 * overwrites earlier drawing, with no blending. Colours matter only in ToPackedDib, where the
 * finished indices meet the palette and are checked against it before being packed.
 */
#include "artkit/ArtCanvas.h"

#include <algorithm>

#include "platform/PackedDib.h"

namespace art {

namespace {

// Floor division for a positive divisor.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Linear blend for step i of n, with half the divisor added so that it rounds to nearest. From 0
// to 255 in 4 steps gives 0, 85, 170, 255, so both ends are exact. A one-step ramp returns early
// because n - 1 would be a zero divisor.
std::uint8_t Mix(std::uint8_t a, std::uint8_t b, int i, int n) {
  if (n <= 1) return a;
  return static_cast<std::uint8_t>((a * (n - 1 - i) + b * i + (n - 1) / 2) / (n - 1));
}

}  // namespace

int Palette::Add(Rgb c) {
  if (entries_.size() >= 256) return -1;
  entries_.push_back(c);
  return static_cast<int>(entries_.size()) - 1;
}

int Palette::AddRamp(Rgb from, Rgb to, int n) {
  // The whole ramp is checked before the first push, so a ramp that does not fit leaves the
  // palette unchanged.
  if (n < 1 || entries_.size() + static_cast<std::size_t>(n) > 256) return -1;
  const int first = static_cast<int>(entries_.size());
  for (int i = 0; i < n; ++i) {
    entries_.push_back(Rgb{Mix(from.r, to.r, i, n), Mix(from.g, to.g, i, n), Mix(from.b, to.b, i, n)});
  }
  return first;
}

// Splits the span into count equal steps and clamps outside it. With first 10, count 4 and a span
// from 0 to 8, x = 1 gives 10, x = 7 gives 13, and x = 8 or beyond stays at 13.
int Paint::IndexAt(int x, int y) const {
  if (kind == Kind::kSolid || count <= 1) return first;
  std::int64_t pos = 0, span = 1;
  switch (kind) {
    case Kind::kAlongX:
      pos = x - from;
      span = to - from;
      break;
    case Kind::kAlongY:
      pos = y - from;
      span = to - from;
      break;
    case Kind::kAlongXY:
      pos = x + y - from;
      span = to - from;
      break;
    case Kind::kRadial: {
      // Squared distance of the pixel centre, in half pixels, against r^2.
      const std::int64_t dx = 2 * x + 1 - 2 * static_cast<std::int64_t>(from);
      const std::int64_t dy = 2 * y + 1 - 2 * static_cast<std::int64_t>(to);
      pos = dx * dx + dy * dy;
      // Both sides are squared and never rooted, so the steps are even in area, not in distance:
      // with count 8, a pixel at half the radius is already at step 2, not 4.
      span = 4 * static_cast<std::int64_t>(radius) * radius;
      break;
    }
    case Kind::kSolid: break;
  }
  // Equal or reversed ramp ends and a zero radius all end here, which also keeps the division
  // below from dividing by zero.
  if (span <= 0) return first;
  std::int64_t step = FloorDiv(pos * count, span);
  step = std::clamp<std::int64_t>(step, 0, count - 1);
  return first + static_cast<int>(step);
}

// Negative sizes become an empty canvas. The buffer size is computed from width_ and height_, so
// those members must stay declared before pixels_.
Canvas::Canvas(int width, int height, int fill)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      pixels_(static_cast<std::size_t>(width_) * height_, static_cast<std::uint8_t>(fill)) {}

void Canvas::Set(int x, int y, int index) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(y) * width_ + x] = static_cast<std::uint8_t>(index);
}

void Canvas::FillRect(int x0, int y0, int x1, int y1, const Paint& p) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width_);
  y1 = std::min(y1, height_);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      pixels_[static_cast<std::size_t>(y) * width_ + x] = static_cast<std::uint8_t>(p.IndexAt(x, y));
}

void Canvas::FillRoundRect(int x0, int y0, int x1, int y1, int r, const Paint& p) {
  // Limiting r to half the shorter side keeps opposite corner zones from overlapping: a 10 by 6
  // rectangle asked for r = 5 gets 3.
  r = std::max(0, std::min(r, std::min(x1 - x0, y1 - y0) / 2));
  for (int y = std::max(y0, 0); y < std::min(y1, height_); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x1, width_); ++x) {
      // Distance of the pixel centre from the nearest corner circle centre,
      // in half pixels; inside the straight parts it is zero.
      int cx = 0, cy = 0;
      if (x < x0 + r)
        cx = 2 * (x0 + r) - (2 * x + 1);
      else if (x >= x1 - r)
        cx = (2 * x + 1) - 2 * (x1 - r);
      if (y < y0 + r)
        cy = 2 * (y0 + r) - (2 * y + 1);
      else if (y >= y1 - r)
        cy = (2 * y + 1) - 2 * (y1 - r);
      // Only pixels in a corner square have both distances above zero. With r = 4 the outermost
      // pixel has 7 and 7, and 98 > 64 leaves it out; one pixel further in diagonally, 5 and 5
      // give 50 and it is painted.
      if (cx > 0 && cy > 0 && cx * cx + cy * cy > 4 * r * r) continue;
      pixels_[static_cast<std::size_t>(y) * width_ + x] = static_cast<std::uint8_t>(p.IndexAt(x, y));
    }
  }
}

void Canvas::FillEllipse(int cx, int cy, int rx, int ry, const Paint& p) {
  if (rx <= 0 || ry <= 0) return;
  const std::int64_t rx2 = static_cast<std::int64_t>(rx) * rx, ry2 = static_cast<std::int64_t>(ry) * ry;
  for (int y = std::max(cy - ry, 0); y < std::min(cy + ry, height_); ++y) {
    for (int x = std::max(cx - rx, 0); x < std::min(cx + rx, width_); ++x) {
      const std::int64_t dx = 2 * x + 1 - 2 * cx, dy = 2 * y + 1 - 2 * cy;
      // The ellipse equation multiplied out so that nothing is divided. The 4 matches the doubled
      // distances: radii of 1 paint the 2 by 2 block around the centre corner.
      if (dx * dx * ry2 + dy * dy * rx2 <= 4 * rx2 * ry2)
        pixels_[static_cast<std::size_t>(y) * width_ + x] = static_cast<std::uint8_t>(p.IndexAt(x, y));
    }
  }
}

// Scanline fill: for each row, collect where the edges cross the line through the pixel centres,
// sort the crossings, and paint between each pair.
void Canvas::FillPolygon(std::span<const Point> pts, const Paint& p) {
  if (pts.size() < 3) return;
  std::int32_t minY = pts[0].y, maxY = pts[0].y;
  for (const Point& q : pts) {
    minY = std::min(minY, q.y);
    maxY = std::max(maxY, q.y);
  }
  const int rowFirst = std::max<int>(0, static_cast<int>(FloorDiv(minY, kSub)));
  const int rowLast = std::min<int>(height_ - 1, static_cast<int>(FloorDiv(maxY, kSub)));
  std::vector<std::int64_t> xs;
  for (int row = rowFirst; row <= rowLast; ++row) {
    const std::int64_t yc = static_cast<std::int64_t>(row) * kSub + kSub / 2;
    xs.clear();
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const Point a = pts[i], b = pts[(i + 1) % pts.size()];
      // Each edge includes its upper end but not its lower one, so a vertex lying exactly on the
      // line is not counted twice where an edge continues downwards. Horizontal edges never match,
      // so the divisor below is not zero.
      if ((a.y <= yc && yc < b.y) || (b.y <= yc && yc < a.y)) {
        // The sign goes into the numerator because FloorDiv needs a positive divisor. An edge
        // gives the same crossing in either direction, so polygons sharing it neither overlap nor
        // leave a gap.
        xs.push_back(a.x +
                     FloorDiv((yc - a.y) * (b.x - a.x) * (b.y > a.y ? 1 : -1), b.y > a.y ? b.y - a.y : a.y - b.y));
      }
    }
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
      // Pixels whose centre (16 px + 8) lies in [xs[i], xs[i + 1]).
      const std::int64_t first = FloorDiv(xs[i] - kSub / 2 + kSub - 1, kSub);
      const std::int64_t end = FloorDiv(xs[i + 1] - kSub / 2 + kSub - 1, kSub);
      for (std::int64_t x = std::max<std::int64_t>(first, 0); x < std::min<std::int64_t>(end, width_); ++x)
        pixels_[static_cast<std::size_t>(row) * width_ + static_cast<std::size_t>(x)] =
            static_cast<std::uint8_t>(p.IndexAt(static_cast<int>(x), row));
    }
  }
}

// Draws t nested one-pixel rings. The bottom and right strips start one pixel in, so the
// bottom-left and top-right corners keep the topLeft colour.
void Canvas::Bevel(int x0, int y0, int x1, int y1, int t, int topLeft, int bottomRight) {
  for (int i = 0; i < t; ++i) {
    FillRect(x0 + i, y0 + i, x1 - i, y0 + i + 1, Paint::Solid(topLeft));          // top
    FillRect(x0 + i, y0 + i, x0 + i + 1, y1 - i, Paint::Solid(topLeft));          // left
    FillRect(x0 + i + 1, y1 - i - 1, x1 - i, y1 - i, Paint::Solid(bottomRight));  // bottom
    FillRect(x1 - i - 1, y0 + i + 1, x1 - i, y1 - i, Paint::Solid(bottomRight));  // right
  }
}

Canvas Canvas::Crop(int x, int y, int w, int h) const {
  Canvas out(w, h, 0);
  // At does not check its coordinates, so the test below must come first. The loops use the size
  // of out, where a negative w or h is already 0.
  for (int j = 0; j < out.height_; ++j)
    for (int i = 0; i < out.width_; ++i)
      if (x + i >= 0 && x + i < width_ && y + j >= 0 && y + j < height_) out.Set(i, j, At(x + i, y + j));
  return out;
}

std::vector<std::uint8_t> Canvas::ToPackedDib(const Palette& palette, int bits) const {
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return {};
  if (width_ < 1 || height_ < 1 || width_ > dib::kMaxSide || height_ > dib::kMaxSide) return {};
  const auto& pal = palette.Entries();
  const std::size_t tableLen = bits == 24 ? 0 : std::min<std::size_t>(pal.size(), std::size_t{1} << bits);
  // Checking every pixel first keeps the pal[v] lookups below in range. A 20-colour palette at 4
  // bits gets a 16-entry table, and a single pixel of 17 rejects the picture.
  for (std::uint8_t v : pixels_)
    if (v >= pal.size() || (bits != 24 && v >= tableLen)) return {};

  dib::DibHeader h;
  h.width = width_;
  h.height = height_;
  h.bitCount = static_cast<std::uint16_t>(bits);
  h.clrUsed = static_cast<std::uint32_t>(tableLen);
  h.xPelsPerMeter = h.yPelsPerMeter = dib::kPelsPerMeter;
  const std::uint64_t stride = dib::DibRowStride(h);
  h.sizeImage = static_cast<std::uint32_t>(stride * height_);
  // The zero fill is needed: the 1 and 4 bit cases OR into their bytes, and the row padding and
  // fourth byte of each table entry are never written.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(dib::DibSize(h)), 0);
  dib::WriteDibHeader(out.data(), h);
  for (std::size_t i = 0; i < tableLen; ++i) {
    out[dib::kHeaderSize + 4 * i + 0] = pal[i].b;
    out[dib::kHeaderSize + 4 * i + 1] = pal[i].g;
    out[dib::kHeaderSize + 4 * i + 2] = pal[i].r;
  }
  std::uint8_t* bitsAt = out.data() + dib::kHeaderSize + 4 * tableLen;
  for (int y = 0; y < height_; ++y) {
    std::uint8_t* row = bitsAt + static_cast<std::size_t>(height_ - 1 - y) * stride;  // bottom-up
    for (int x = 0; x < width_; ++x) {
      const std::uint8_t v = At(x, y);
      switch (bits) {
        // The leftmost pixel takes the highest bit: x = 10 lands in byte 1, bit 5.
        case 1: row[x / 8] |= static_cast<std::uint8_t>((v & 1) << (7 - x % 8)); break;
        case 4: row[x / 2] |= static_cast<std::uint8_t>((v & 15) << (x % 2 == 0 ? 4 : 0)); break;
        case 8: row[x] = v; break;
        case 24:
          row[3 * x + 0] = pal[v].b;
          row[3 * x + 1] = pal[v].g;
          row[3 * x + 2] = pal[v].r;
          break;
      }
    }
  }
  return out;
}

}  // namespace art
