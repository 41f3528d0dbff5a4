// The generated bitmap files: four files of thirteen sound pictures each,
// laid out to fit the panel, and the same bytes on every run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/BitmapContainer.h"
#include "platform/PackedDib.h"

namespace {

// Checks the generated bitmap containers in two ways: by content and by repeatability. The first
// test opens each container, reads picture headers through HeaderOf(), and lays the pictures out
// as Box rectangles at the panel's full-size coordinates to prove that nothing collides. The
// second runs the generator twice into fresh directories and compares the files byte for byte,
// with each other and with those in the art directory. The last expects the generator to fail
// without a usable directory.
const char* const kFiles[] = {"FP63H.bcr", "FP63-1H.bcr", "FP880H.bcr", "FP63XCL.bcr"};
const char* const kNames[] = {"FRONT",    "KEY_ET_U", "KEY_ET_D", "KEY_AH_U", "KEY_AH_D", "KEY_DN_U", "KEY_DN_D",
                              "KEY_UP_U", "KEY_UP_D", "KEY_OK_U", "KEY_OK_D", "SCREW000", "SCREW045"};

// A file that cannot be opened gives an empty vector, not an error, so callers must check for
// emptiness before comparing.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

struct Box {
  int x0, y0, x1, y1;  // half-open
  // The comparisons are strict because the ends are exclusive: boxes from 0 to 10 and from 10 to
  // 20 touch but do not overlap.
  bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// Uses EXPECT because gtest's ASSERT macros need a function returning void. A block shorter than
// the 40-byte header gives a default header instead of a read past its end.
dib::DibHeader HeaderOf(const bcr::Container& c, const char* name) {
  const std::vector<std::uint8_t> d = dib::LoadDibResource(c, name);
  EXPECT_TRUE(dib::IsCompleteDib(d)) << name;
  return d.size() >= 40 ? dib::ReadDibHeader(d.data()) : dib::DibHeader{};
}

TEST(PanelArt, EveryFileHoldsThirteenPicturesThatFitTheLayout) {
  std::vector<std::vector<std::uint8_t>> fronts;
  for (const char* file : kFiles) {
    SCOPED_TRACE(file);
    bcr::Container c;
    ASSERT_EQ(c.Open(std::string(EMU6X_ART_DIR) + file), 1);
    // Together with the lookup of all thirteen names below, this rules out extra entries.
    EXPECT_EQ(c.Count(), 13u);
    for (const char* name : kNames) {
      const dib::DibHeader h = HeaderOf(c, name);
      EXPECT_TRUE(h.bitCount == 1 || h.bitCount == 4 || h.bitCount == 8 || h.bitCount == 24) << name;
      // The size field must be filled in: a zero, which the BMP format permits for uncompressed
      // pictures, fails here.
      EXPECT_EQ(static_cast<std::uint64_t>(h.sizeImage), dib::DibRowStride(h) * h.height) << name;
    }
    const dib::DibHeader front = HeaderOf(c, "FRONT");
    ASSERT_EQ(front.width, front.height);
    const int F = front.width;
    const bool type1 = std::strcmp(file, "FP63H.bcr") == 0;
    // Only the first file has the 690 x 480 LCD area; the others share one of 765 x 440.
    const Box lcd = type1 ? Box{204, 264, 894, 744} : Box{153, 215, 918, 655};
    const Box leds[4] = {{241, 109, 273, 141}, {385, 109, 417, 141}, {675, 109, 707, 141}, {819, 109, 851, 141}};
    const dib::DibHeader s0 = HeaderOf(c, "SCREW000"), s45 = HeaderOf(c, "SCREW045");
    EXPECT_EQ(s0.width, s45.width);
    EXPECT_EQ(s0.height, s45.height);
    // The size of SCREW000 serves for both screw pictures, as they were just found equal.
    const Box screw{497, 45, 497 + s0.width, 45 + s0.height};
    EXPECT_LE(screw.x1, F);
    EXPECT_FALSE(screw.Overlaps(lcd));
    for (const Box& l : leds) EXPECT_FALSE(screw.Overlaps(l));

    const int keyX[5] = {98, 282, 466, 650, 834};
    const char* keys[5] = {"ET", "AH", "DN", "UP", "OK"};
    for (int i = 0; i < 5; ++i) {
      const dib::DibHeader u = HeaderOf(c, (std::string("KEY_") + keys[i] + "_U").c_str());
      const dib::DibHeader d = HeaderOf(c, (std::string("KEY_") + keys[i] + "_D").c_str());
      EXPECT_EQ(u.width, d.width) << keys[i];
      EXPECT_EQ(u.height, d.height) << keys[i];
      // Keys stand 184 apart (98, 282, 466 and so on), so a narrower picture leaves at least one
      // pixel free.
      EXPECT_LT(d.width, 184) << keys[i];  // clear of the next key
      const Box k{keyX[i], 866, keyX[i] + d.width, 866 + d.height};
      EXPECT_LE(k.x1, F);
      EXPECT_LE(k.y1, F);
      EXPECT_FALSE(k.Overlaps(lcd)) << keys[i];
      EXPECT_FALSE(k.Overlaps(screw)) << keys[i];
      for (const Box& l : leds) EXPECT_FALSE(k.Overlaps(l)) << keys[i];
    }

    // Indexed pictures share FRONT's colour table.
    const std::vector<dib::RgbEntry> table = dib::DibColorTable(dib::LoadDibResource(c, "FRONT"));
    for (const char* name : kNames) {
      const std::vector<std::uint8_t> d = dib::LoadDibResource(c, name);
      // Pictures of 24 bits carry no such table and are passed over.
      if (dib::ReadDibHeader(d.data()).bitCount <= 8) {
        EXPECT_EQ(dib::DibColorTable(d), table) << name;
      }
    }
    fronts.push_back(dib::LoadDibResource(c, "FRONT"));
    // A pressed key looks different from the released one.
    EXPECT_NE(dib::LoadDibResource(c, "KEY_AH_U"), dib::LoadDibResource(c, "KEY_AH_D"));
    EXPECT_NE(dib::LoadDibResource(c, "SCREW000"), dib::LoadDibResource(c, "SCREW045"));
  }
  // Every variant has a face of its own.
  for (std::size_t i = 0; i < fronts.size(); ++i)
    for (std::size_t j = i + 1; j < fronts.size(); ++j) EXPECT_NE(fronts[i], fronts[j]) << i << " " << j;
}

TEST(PanelArt, TwoRunsWriteTheSameBytes) {
  // Directories of this run only, so that parallel runs never share them.
  char templA[] = "/tmp/panelart_a_XXXXXX";
  // mkdtemp() writes the final name over the X characters, so the template must be a writable
  // array.
  char templB[] = "/tmp/panelart_b_XXXXXX";
  ASSERT_NE(mkdtemp(templA), nullptr);
  ASSERT_NE(mkdtemp(templB), nullptr);
  const std::string a = std::string(templA) + "/", b = std::string(templB) + "/";
  for (const std::string& dir : {a, b}) {
    ASSERT_EQ(std::system(("'" PANELART_EXE "' '" + dir + "'").c_str()), 0);
  }
  for (const char* file : kFiles) {
    const std::vector<std::uint8_t> first = ReadAll(a + file);
    // Without this check two missing files would compare as equal.
    EXPECT_FALSE(first.empty()) << file;
    EXPECT_EQ(first, ReadAll(b + file)) << file;
    // The art directory used by the other tests must hold exactly what the generator writes now.
    EXPECT_EQ(first, ReadAll(std::string(EMU6X_ART_DIR) + file)) << file;
  }
  std::system(("rm -rf '" + a + "' '" + b + "'").c_str());
}

TEST(PanelArt, RefusesAMissingDirectory) {
  // The exit status must be non-zero for a directory that does not exist and for no argument at
  // all; the expected error text is kept out of the test output.
  EXPECT_NE(std::system("'" PANELART_EXE "' /nonexistent/dir/ 2>/dev/null"), 0);
  EXPECT_NE(std::system("'" PANELART_EXE "' 2>/dev/null"), 0);
}

}  // namespace
