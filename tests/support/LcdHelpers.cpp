#include "LcdHelpers.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "runtime/engine/DeviceStatus.h"
#include "runtime/display/DisplayLayouts.h"
#include "runtime/display/DisplayTypes.h"

bool Dark(const SharedState& state, int x, int y) {
  if (x < 0 || x >= 160 || y < 0 || y >= 80) return false;
  return (state.lcdRows[y][x >> 3] >> (7 - (x & 7))) & 1u;
}

bool FrameDark(int x, int y) {
  if (x < 0 || x >= 160 || y < 0 || y >= 80) return false;
  return (Display.lcd.frameBuffer[x][y >> 3] >> (y & 7)) & 1u;
}

std::string CompareRowImageWithFrameBuffer(const SharedState& state, unsigned bandMask) {
  const bool invert = Display.lcd.inverse != 0;
  for (int y = 0; y < 80; ++y) {
    if (((bandMask >> (y >> 3)) & 1u) == 0) continue;
    for (int x = 0; x < 160; ++x) {
      if (Dark(state, x, y) != (FrameDark(x, y) != invert)) {
        std::ostringstream s;
        s << "row image differs from the frame buffer at (" << x << ", " << y << ")";
        return s.str();
      }
    }
  }
  return {};
}

void RowImageWatch::Check(SharedState& state) {
  const LcdState& lcd = Display.lcd;
  // A page may draw a band again after the redraw copied it in the same
  // cycle (a build run at once in a deferred page call draws the complete
  // page, whose copy waits for the next redraw). Such a band is still dirty,
  // or a full copy is pending; it is compared when it is copied again.
  if (error_.empty() && DisplayHoldCounter == 0 && lcd.fullCopy == 0) {
    unsigned mask = 0;
    for (int band = 0; band < LCD_BANDS; ++band) {
      if (lcd.bandDirty[band] != 0) continue;
      for (int r = 0; r < 8; ++r)
        if (state.lcdRowChanged[band * 8 + r] != 0) mask |= 1u << band;
    }
    if (mask != 0) error_ = CompareRowImageWithFrameBuffer(state, mask);
  }
  std::memset(state.lcdRowChanged, 0, sizeof state.lcdRowChanged);
}

bool DumpRowImagePbm(const SharedState& state, const std::string& path) {
  std::ofstream out(path);
  if (!out) return false;
  out << "P1\n160 80\n";
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 160; ++x) out << (Dark(state, x, y) ? '1' : '0');
    out << '\n';
  }
  return static_cast<bool>(out);
}

bool ReadPbmRows(const std::string& path, std::uint8_t rows[80][20]) {
  std::ifstream in(path);
  if (!in) return false;
  std::string clean, line;
  while (std::getline(in, line)) {
    const auto hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    clean += line + "\n";
  }
  std::istringstream s(clean);
  std::string magic;
  int w = 0, h = 0;
  s >> magic >> w >> h;
  if (magic != "P1" || w != 160 || h != 80) return false;
  for (int y = 0; y < 80; ++y)
    for (int j = 0; j < 20; ++j) rows[y][j] = 0;
  int n = 0;
  char ch;
  while (n < 160 * 80 && s.get(ch)) {
    if (ch != '0' && ch != '1') continue;
    if (ch == '1') rows[n / 160][(n % 160) >> 3] |= static_cast<std::uint8_t>(0x80u >> (n % 8));
    ++n;
  }
  return n == 160 * 80;
}

std::string FieldText(int field) {
  const FieldListState& list = Display.layout.fields;
  if (field < 0 || field >= list.count || list.text[field] == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(list.text[field]));
}
