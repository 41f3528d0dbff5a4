#include "tools/panelart/PanelArt.h"

#include <array>
#include <string>

#include "artkit/ArtCanvas.h"

namespace panelart {

namespace {

using art::Canvas;
using art::Paint;
using art::Point;
using art::Rgb;

// Positions of the layout, in FRONT pixels.
constexpr int kKeyX[5] = {98, 282, 466, 650, 834};  // ET, AH, DN, UP, OK
constexpr int kKeyY = 866;
constexpr int kKeyW = 160;
constexpr int kKeyH = 150;
constexpr int kScrewX = 497, kScrewY = 45, kScrewSide = 98;
constexpr int kLedX[4] = {241, 385, 675, 819};
constexpr int kLedY = 109, kLedSide = 32;

struct Scheme {
  Rgb housingTop, housingBottom;
  Rgb accentLight, accentDark;
  Rgb bezelTop, bezelBottom;
  Rgb keyTop, keyBottom;
};

struct LcdRect {
  int x, y, w, h;
};

// Each panel variant has its own face so that they can be told apart.
Scheme SchemeOf(int type) {
  switch (type) {
    case 1:
      return {{78, 82, 88}, {44, 47, 52}, {90, 170, 220},  {20, 80, 130},
              {40, 42, 46}, {18, 19, 21}, {190, 192, 196}, {120, 122, 128}};
    case 102:
      return {{168, 168, 160}, {118, 118, 110}, {60, 160, 110},  {10, 80, 50},
              {70, 70, 66},    {34, 34, 32},    {210, 210, 204}, {140, 140, 134}};
    case 103:
      return {{54, 54, 54}, {22, 22, 22}, {250, 160, 40},  {190, 90, 0},
              {36, 36, 36}, {12, 12, 12}, {170, 170, 170}, {96, 96, 96}};
    default:
      return {{64, 68, 76}, {32, 34, 40}, {230, 80, 70},   {150, 20, 20},
              {38, 40, 44}, {16, 17, 19}, {196, 198, 202}, {124, 126, 132}};
  }
}

LcdRect LcdOf(int type) { return type == 1 ? LcdRect{204, 264, 690, 480} : LcdRect{153, 215, 765, 440}; }

// Palette indices of one file.
struct Inks {
  int black, white, lcd, symbolLight, symbolDark;
  int housing, housingN;
  int grey, greyN;  // dark to light
  int keyU, keyD, keyN;
  int accent, accentN;
  int metal, metalN;  // light to dark
  int bezel, bezelN;
  int Grey(int i) const { return grey + i; }
};

Inks BuildPalette(const Scheme& s, art::Palette& pal) {
  Inks k{};
  k.black = pal.Add({0, 0, 0});
  k.white = pal.Add({255, 255, 255});
  k.lcd = pal.Add({153, 153, 0});
  k.symbolLight = pal.Add({240, 240, 236});
  k.symbolDark = pal.Add({34, 34, 36});
  k.housingN = 48;
  k.housing = pal.AddRamp(s.housingTop, s.housingBottom, k.housingN);
  k.greyN = 64;
  k.grey = pal.AddRamp({8, 8, 8}, {236, 236, 236}, k.greyN);
  k.keyN = 24;
  k.keyU = pal.AddRamp(s.keyTop, s.keyBottom, k.keyN);
  k.keyD =
      pal.AddRamp({static_cast<std::uint8_t>(s.keyBottom.r * 3 / 4), static_cast<std::uint8_t>(s.keyBottom.g * 3 / 4),
                   static_cast<std::uint8_t>(s.keyBottom.b * 3 / 4)},
                  {static_cast<std::uint8_t>(s.keyTop.r * 3 / 4), static_cast<std::uint8_t>(s.keyTop.g * 3 / 4),
                   static_cast<std::uint8_t>(s.keyTop.b * 3 / 4)},
                  k.keyN);
  k.accentN = 8;
  k.accent = pal.AddRamp(s.accentLight, s.accentDark, k.accentN);
  k.metalN = 32;
  k.metal = pal.AddRamp({236, 236, 230}, {84, 84, 82}, k.metalN);
  k.bezelN = 16;
  k.bezel = pal.AddRamp(s.bezelTop, s.bezelBottom, k.bezelN);
  return k;
}

Point P(int x16, int y16) { return Point{x16, y16}; }

// A bar of half-length l and half-width w (pixels) centred on (cx, cy),
// along the direction (dx, dy) given in 1/256.
std::array<Point, 4> Bar(int cx, int cy, int l, int w, int dx, int dy) {
  const int s = art::kSub;
  const int ax = l * s * dx / 256, ay = l * s * dy / 256;   // along
  const int nx = -w * s * dy / 256, ny = w * s * dx / 256;  // across
  const int x = cx * s, y = cy * s;
  return {P(x - ax - nx, y - ay - ny), P(x + ax - nx, y + ay - ny), P(x + ax + nx, y + ay + ny),
          P(x - ax + nx, y - ay + ny)};
}

// An arrow centred on (cx, cy) pointing in direction dir: 0 right, 1 down,
// 2 left, 3 up.
std::array<Point, 7> Arrow(int cx, int cy, int dir) {
  static constexpr int kShape[7][2] = {{-34, -9}, {4, -9}, {4, -27}, {38, 0}, {4, 27}, {4, 9}, {-34, 9}};
  std::array<Point, 7> out{};
  for (int i = 0; i < 7; ++i) {
    int x = kShape[i][0], y = kShape[i][1];
    for (int r = 0; r < dir; ++r) {  // quarter turns clockwise on screen
      const int t = x;
      x = -y;
      y = t;
    }
    out[i] = P((cx + x) * art::kSub, (cy + y) * art::kSub);
  }
  return out;
}

Canvas DrawFront(int type, const Scheme& s, const Inks& k) {
  (void)s;
  const int F = kFrontSide;
  Canvas c(F, F, k.black);

  // Housing with a raised outer edge and a sunken groove inside it.
  c.FillRect(0, 0, F, F, Paint::AlongY(k.housing, k.housingN, 0, F));
  c.Bevel(0, 0, F, F, 6, k.Grey(44), k.Grey(4));
  c.Bevel(18, 18, F - 18, F - 18, 3, k.Grey(6), k.Grey(30));

  // Screw recess.
  const int scx = kScrewX + kScrewSide / 2, scy = kScrewY + kScrewSide / 2;
  c.FillEllipse(scx, scy, 58, 58, Paint::Solid(k.Grey(28)));
  c.FillEllipse(scx, scy - 1, 56, 56, Paint::Radial(k.grey, 12, scx - 14, scy - 14, 70));

  // LED sockets with their marks: one to four dots under each LED.
  for (int i = 0; i < 4; ++i) {
    const int x = kLedX[i];
    c.FillRoundRect(x - 8, kLedY - 8, x + kLedSide + 8, kLedY + kLedSide + 8, 6, Paint::Solid(k.Grey(8)));
    c.Bevel(x - 4, kLedY - 4, x + kLedSide + 4, kLedY + kLedSide + 4, 3, k.Grey(3), k.Grey(34));
    c.FillRect(x - 1, kLedY - 1, x + kLedSide + 1, kLedY + kLedSide + 1, Paint::Solid(k.black));
    const int dots = i + 1, gap = 11;
    const int x0 = x + kLedSide / 2 - (dots - 1) * gap / 2;
    for (int d = 0; d < dots; ++d) c.FillEllipse(x0 + d * gap, kLedY + kLedSide + 22, 4, 4, Paint::Solid(k.accent + 1));
  }

  // Emblem on the left, vent slots on the right of the top band.
  for (int i = 0; i < 3; ++i) {
    const int x = 58 + 36 * i;
    const Point bar[4] = {P((x + 16) * 16, 92 * 16), P((x + 40) * 16, 92 * 16), P((x + 24) * 16, 152 * 16),
                          P(x * 16, 152 * 16)};
    c.FillPolygon(bar, Paint::AlongY(k.accent, k.accentN, 92, 152));
  }
  for (int i = 0; i < 5; ++i) {
    const int y = 90 + 14 * i;
    c.FillRoundRect(890, y, 1034, y + 7, 3, Paint::Solid(k.Grey(5)));
    c.FillRect(892, y + 6, 1032, y + 7, Paint::Solid(k.Grey(30)));
  }

  // LCD bezel: a raised frame with a sunken window holding the display.
  const LcdRect l = LcdOf(type);
  c.FillRoundRect(l.x - 38, l.y - 38, l.x + l.w + 38, l.y + l.h + 38, 16, Paint::Solid(k.Grey(30)));
  c.FillRoundRect(l.x - 35, l.y - 35, l.x + l.w + 38, l.y + l.h + 38, 16, Paint::Solid(k.Grey(2)));
  c.FillRoundRect(l.x - 35, l.y - 35, l.x + l.w + 35, l.y + l.h + 35, 14,
                  Paint::AlongY(k.bezel, k.bezelN, l.y - 35, l.y + l.h + 35));
  c.Bevel(l.x - 10, l.y - 10, l.x + l.w + 10, l.y + l.h + 10, 8, k.Grey(1), k.Grey(22));
  c.FillRect(l.x - 2, l.y - 2, l.x + l.w + 2, l.y + l.h + 2, Paint::Solid(k.black));
  c.FillRect(l.x, l.y, l.x + l.w, l.y + l.h, Paint::Solid(k.lcd));

  // Key trough and one well per key.
  c.FillRoundRect(76, 846, F - 76, 1036, 20, Paint::Solid(k.Grey(3)));
  c.Bevel(82, 852, F - 82, 1030, 2, k.Grey(2), k.Grey(26));
  for (int x : kKeyX) c.FillRoundRect(x - 6, kKeyY - 6, x + kKeyW + 6, kKeyY + kKeyH + 6, 16, Paint::Solid(k.Grey(1)));

  // Accent stripes: one for every variant, a second one for type 103, a
  // top stripe for type 102.
  c.FillRect(98, 1050, 994, 1060, Paint::AlongX(k.accent, k.accentN, 98, 994));
  if (type == 103) c.FillRect(98, 1066, 994, 1070, Paint::AlongX(k.accent, k.accentN, 994, 98));
  if (type == 102) c.FillRect(98, 30, 994, 36, Paint::AlongX(k.accent, k.accentN, 98, 994));
  return c;
}

// A key drawn over its own patch of FRONT, so that the rounded corners blend.
Canvas DrawKey(const Canvas& front, const Inks& k, int index, bool pressed) {
  Canvas c = front.Crop(kKeyX[index], kKeyY, kKeyW, kKeyH);
  const int r = 14;
  if (!pressed) {
    c.FillRoundRect(0, 0, kKeyW, kKeyH, r, Paint::Solid(k.Grey(52)));
    c.FillRoundRect(5, 5, kKeyW, kKeyH, r, Paint::Solid(k.Grey(10)));
    c.FillRoundRect(5, 5, kKeyW - 5, kKeyH - 5, r - 4, Paint::AlongY(k.keyU, k.keyN, 5, kKeyH - 5));
  } else {
    c.FillRoundRect(0, 0, kKeyW, kKeyH, r, Paint::Solid(k.Grey(6)));
    c.FillRoundRect(3, 3, kKeyW, kKeyH, r, Paint::Solid(k.Grey(32)));
    c.FillRoundRect(3, 3, kKeyW - 2, kKeyH - 2, r - 2, Paint::AlongY(k.keyD, k.keyN, 3, kKeyH - 2));
  }
  if (index > 0) {  // ET is plain; AH, DN, UP, OK carry the arrow of their arrow key
    static constexpr int kDir[5] = {0, 2, 1, 3, 0};
    const int shift = pressed ? 3 : 0;
    const auto shadow = Arrow(kKeyW / 2 + shift + 2, kKeyH / 2 + shift + 2, kDir[index]);
    const auto arrow = Arrow(kKeyW / 2 + shift, kKeyH / 2 + shift, kDir[index]);
    c.FillPolygon(shadow, Paint::Solid(k.symbolDark));
    c.FillPolygon(arrow, Paint::Solid(pressed ? k.Grey(48) : k.symbolLight));
  }
  return c;
}

// The screw with its slot at 0 or 45 degrees.
Canvas DrawScrew(const Canvas& front, const Inks& k, bool slanted) {
  Canvas c = front.Crop(kScrewX, kScrewY, kScrewSide, kScrewSide);
  const int m = kScrewSide / 2;
  c.FillEllipse(m, m, 48, 48, Paint::Solid(k.Grey(4)));
  c.FillEllipse(m, m, 45, 45, Paint::Radial(k.metal, k.metalN, m - 16, m - 18, 78));
  const int dx = slanted ? 181 : 256, dy = slanted ? 181 : 0;  // cos, sin in 1/256
  const auto edge = Bar(m + 1, m + 2, 38, 6, dx, dy);
  const auto slot = Bar(m, m, 38, 6, dx, dy);
  c.FillPolygon(edge, Paint::Solid(k.metal + 2));
  c.FillPolygon(slot, Paint::Solid(k.Grey(2)));
  return c;
}

}  // namespace

std::vector<bcr::Entry> BuildPanelArt(int type) {
  if (type != 1 && type != 2 && type != 102 && type != 103) return {};
  const Scheme s = SchemeOf(type);
  art::Palette pal;
  const Inks k = BuildPalette(s, pal);
  const Canvas front = DrawFront(type, s, k);

  std::vector<bcr::Entry> out;
  out.push_back({"FRONT", front.ToPackedDib(pal, 8)});
  static constexpr const char* kKeyNames[5] = {"ET", "AH", "DN", "UP", "OK"};
  for (int i = 0; i < 5; ++i) {
    out.push_back({std::string("KEY_") + kKeyNames[i] + "_U", DrawKey(front, k, i, false).ToPackedDib(pal, 8)});
    out.push_back({std::string("KEY_") + kKeyNames[i] + "_D", DrawKey(front, k, i, true).ToPackedDib(pal, 8)});
  }
  out.push_back({"SCREW000", DrawScrew(front, k, false).ToPackedDib(pal, 8)});
  out.push_back({"SCREW045", DrawScrew(front, k, true).ToPackedDib(pal, 8)});
  return out;
}

}  // namespace panelart
