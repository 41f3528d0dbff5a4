// Build-time generator of the LCD fonts and bitmaps.
//
//   lcdfontgen SOURCE_DIR OUTPUT.cpp
//
// Reads font1.txt .. font5.txt and the bitmaps startup1.pbm, startup2.pbm and
// contrast.pbm from SOURCE_DIR and writes one C++ source with the tables that
// runtime/display/DisplayFont.h declares. Any fault in a source (a row of the
// wrong length, a code twice, a missing glyph, a bitmap of the wrong size)
// stops the build with a message naming the file and line.
//
// Font source:
//   font N height H
//   glyph 0xCC width W      (or: glyph substitute width W)
//   H rows of W characters, '#' dark and '.' light, top row first
// Lines starting with "# " and empty lines between glyphs are comments.
//
// Bitmap source: plain PBM ("P1"), 160 x 80, 1 = dark.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& file, int line, const std::string& what) {
  std::fprintf(stderr, "lcdfontgen: %s:%d: %s\n", file.c_str(), line, what.c_str());
  std::exit(1);
}

struct Glyph {
  int code = -1;  // -1: the substitute glyph
  int width = 0;
  std::vector<std::uint32_t> columns;
};

struct Font {
  int number = 0;
  int height = 0;
  std::vector<Glyph> glyphs;  // in output order; substitute last
  int substitute = -1;
  std::uint8_t map[224] = {};
};

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  if (!in) Fail(path, 0, "cannot open");
  std::vector<std::string> lines;
  std::string s;
  while (std::getline(in, s)) {
    if (!s.empty() && s.back() == '\r') s.pop_back();
    lines.push_back(s);
  }
  return lines;
}

Font ReadFont(const std::string& dir, int number) {
  const std::string path = dir + "/font" + std::to_string(number) + ".txt";
  const std::vector<std::string> lines = ReadLines(path);
  Font font;
  font.number = number;
  std::vector<Glyph> coded;
  Glyph substitute;
  bool haveSubstitute = false;
  std::map<int, int> seen;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& s = lines[i];
    const int ln = static_cast<int>(i) + 1;
    if (s.empty() || s.rfind("# ", 0) == 0 || s == "#") continue;
    std::istringstream w(s);
    std::string key;
    w >> key;
    if (key == "font") {
      int n = 0;
      std::string h;
      w >> n >> h >> font.height;
      if (n != number || h != "height" || font.height < 1 || font.height > 24) Fail(path, ln, "bad font line");
      continue;
    }
    if (key != "glyph") Fail(path, ln, "expected 'glyph'");
    if (font.height == 0) Fail(path, ln, "glyph before the font line");
    std::string codeText, widthKey;
    Glyph g;
    w >> codeText >> widthKey >> g.width;
    if (widthKey != "width" || g.width < 1 || g.width > 32) Fail(path, ln, "bad glyph line");
    if (codeText == "substitute") {
      if (haveSubstitute) Fail(path, ln, "second substitute glyph");
    } else {
      char* end = nullptr;
      const long code = std::strtol(codeText.c_str(), &end, 0);
      if (*end != 0 || code < 32 || code > 255) Fail(path, ln, "code outside 32..255");
      if (seen.count(static_cast<int>(code))) Fail(path, ln, "code given twice");
      seen[static_cast<int>(code)] = ln;
      g.code = static_cast<int>(code);
    }
    g.columns.assign(static_cast<std::size_t>(g.width), 0);
    for (int r = 0; r < font.height; ++r) {
      const std::size_t at = i + 1 + static_cast<std::size_t>(r);
      if (at >= lines.size()) Fail(path, ln, "glyph rows missing");
      const std::string& row = lines[at];
      if (static_cast<int>(row.size()) != g.width)
        Fail(path, static_cast<int>(at) + 1, "row length differs from the width");
      for (int c = 0; c < g.width; ++c) {
        if (row[static_cast<std::size_t>(c)] == '#')
          g.columns[static_cast<std::size_t>(c)] |= 1u << r;
        else if (row[static_cast<std::size_t>(c)] != '.')
          Fail(path, static_cast<int>(at) + 1, "row holds a character other than '#' and '.'");
      }
    }
    i += static_cast<std::size_t>(font.height);
    if (g.code < 0) {
      substitute = g;
      haveSubstitute = true;
    } else {
      coded.push_back(g);
    }
  }
  if (!haveSubstitute) Fail(path, 0, "no substitute glyph");
  if (number == 1) {
    // The text font: every code has its own glyph, glyph index = code - 32.
    if (coded.size() != 224) Fail(path, 0, "font 1 needs a glyph for every code 32..255");
    font.glyphs.resize(224);
    for (const Glyph& g : coded) font.glyphs[static_cast<std::size_t>(g.code - 32)] = g;
  } else {
    font.glyphs = coded;
  }
  font.substitute = static_cast<int>(font.glyphs.size());
  font.glyphs.push_back(substitute);
  for (int c = 0; c < 224; ++c) font.map[c] = static_cast<std::uint8_t>(font.substitute);
  for (std::size_t g = 0; g + 1 < font.glyphs.size(); ++g)
    font.map[font.glyphs[g].code - 32] = static_cast<std::uint8_t>(g);
  if (font.glyphs.size() > 255) Fail(path, 0, "too many glyphs");
  return font;
}

std::vector<std::uint8_t> ReadBitmap(const std::string& dir, const std::string& name) {
  const std::string path = dir + "/" + name;
  std::ifstream in(path);
  if (!in) Fail(path, 0, "cannot open");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Strip comments, then read tokens.
  std::string clean;
  bool comment = false;
  for (char ch : text) {
    if (ch == '#') comment = true;
    if (ch == '\n') comment = false;
    if (!comment) clean.push_back(ch);
  }
  std::istringstream s(clean);
  std::string magic;
  int w = 0, h = 0;
  s >> magic >> w >> h;
  if (magic != "P1") Fail(path, 1, "not a plain PBM (P1)");
  if (w != 160 || h != 80) Fail(path, 1, "bitmap must be 160 x 80");
  std::vector<std::uint8_t> bitmap(1600, 0);
  int n = 0;
  char ch;
  while (s.get(ch)) {
    if (ch == ' ' || ch == '\n' || ch == '\t' || ch == '\r') continue;
    if (ch != '0' && ch != '1') Fail(path, 0, "pixel other than 0 or 1");
    if (n >= 160 * 80) Fail(path, 0, "too many pixels");
    const int x = n % 160, r = n / 160;
    if (ch == '1') bitmap[static_cast<std::size_t>((r >> 3) * 160 + x)] |= static_cast<std::uint8_t>(1u << (r & 7));
    ++n;
  }
  if (n != 160 * 80) Fail(path, 0, "too few pixels");
  return bitmap;
}

void WriteBytes(std::ostream& out, const std::vector<std::uint8_t>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out << static_cast<int>(bytes[i]) << (i + 1 < bytes.size() ? "," : "");
    if (i % 24 == 23) out << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: lcdfontgen SOURCE_DIR OUTPUT.cpp\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::ostringstream out;
  out << "// Generated by tools/lcdfont/LcdFontGen.cpp from the font and bitmap sources. Do not edit.\n";
  out << "#include \"runtime/display/DisplayFont.h\"\n\n";
  for (int n = 1; n <= 5; ++n) {
    const Font f = ReadFont(dir, n);
    std::vector<std::uint32_t> words;
    std::vector<std::uint16_t> starts, widths;
    for (const Glyph& g : f.glyphs) {
      starts.push_back(static_cast<std::uint16_t>(words.size()));
      widths.push_back(static_cast<std::uint16_t>(g.width));
      words.insert(words.end(), g.columns.begin(), g.columns.end());
    }
    out << "static const std::uint32_t kFont" << n << "Columns[" << words.size() << "] = {\n";
    for (std::size_t i = 0; i < words.size(); ++i)
      out << words[i] << "u" << (i + 1 < words.size() ? "," : "") << (i % 16 == 15 ? "\n" : "");
    out << "};\n";
    out << "static const std::uint16_t kFont" << n << "Starts[" << starts.size() << "] = {";
    for (std::size_t i = 0; i < starts.size(); ++i) out << starts[i] << (i + 1 < starts.size() ? "," : "");
    out << "};\n";
    out << "static const std::uint16_t kFont" << n << "Widths[" << widths.size() << "] = {";
    for (std::size_t i = 0; i < widths.size(); ++i) out << widths[i] << (i + 1 < widths.size() ? "," : "");
    out << "};\n";
    out << "static const std::uint8_t kFont" << n << "Map[224] = {";
    for (int i = 0; i < 224; ++i) out << static_cast<int>(f.map[i]) << (i < 223 ? "," : "");
    out << "};\n\n";
  }
  out << "const DisplayFont DisplayFonts[6] = {\n  {nullptr, nullptr, nullptr, nullptr, 0, 0, 0},\n";
  for (int n = 1; n <= 5; ++n) {
    const Font f = ReadFont(dir, n);
    out << "  {kFont" << n << "Columns, kFont" << n << "Starts, kFont" << n << "Widths, kFont" << n << "Map, "
        << f.glyphs.size() << ", " << f.substitute << ", " << (f.height - 1) << "},\n";
  }
  out << "};\n\n";
  const char* bitmaps[3][2] = {{"startup1.pbm", "LcdStartupBitmap1"},
                               {"startup2.pbm", "LcdStartupBitmap2"},
                               {"contrast.pbm", "LcdContrastBitmap"}};
  for (auto& b : bitmaps) {
    out << "const std::uint8_t " << b[1] << "[LCD_BITMAP_BYTES] = {\n";
    WriteBytes(out, ReadBitmap(dir, b[0]));
    out << "};\n\n";
  }
  const std::string path = argv[2];
  const std::string tmp = path + ".tmp";
  {
    std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file) Fail(tmp, 0, "cannot write");
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) Fail(path, 0, "cannot rename the output into place");
  return 0;
}
