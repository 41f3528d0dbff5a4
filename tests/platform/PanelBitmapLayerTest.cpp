// The byte layer under the front panel's pictures: MulDiv, packed DIB headers
// and sizes, the default palette and the bitmap container.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "LeBytes.h"
#include "platform/BitmapContainer.h"
#include "platform/MulDiv.h"
#include "platform/PackedDib.h"

namespace {

// A `want` of -1 is also the failure answer, so the value alone does not tell a failed call from a
// true quotient of -1.
struct MulDivCase {
  int a, b, c, want;
};

// 153 * 546 / 1092 is exactly 76.5 and goes to 77, or to -77 when the signs make it negative. The
// product has to be formed in more than 32 bits: 2147483647 * 2 / 2 must give 2147483647 back. A
// zero divisor and a quotient out of range give -1, and a quotient of -2147483648 counts as out of
// range although an int could hold it.
TEST(MulDiv, RoundsHalfAwayFromZeroAndFlagsFailures) {
  const MulDivCase cases[] = {{282, 315, 1092, 81},
                              {153, 546, 1092, 77},
                              {-153, 546, 1092, -77},
                              {153, -546, 1092, -77},
                              {153, 546, -1092, -77},
                              {-153, -546, 1092, 77},
                              {1, 1, 3, 0},
                              {3, 1, 2, 2},
                              {-3, 1, 2, -2},
                              {5, 7, 0, -1},
                              {0, 0, 0, -1},
                              {2147483647, 2, 1, -1},
                              {-2147483647 - 1, 1, 1, -1},
                              {2147483647, 2, 2, 2147483647},
                              {-2147483647 - 1, -1, 1, -1},
                              {-2147483647 - 1, -1, -2, -1073741824},
                              {1092, 0, 1092, 0}};
  for (const MulDivCase& c : cases) {
    EXPECT_EQ(plat::MulDiv(c.a, c.b, c.c), c.want) << c.a << " * " << c.b << " / " << c.c;
  }
}

// Sets only the fields the tests vary. The header size of 40, the single plane and the zero
// compression come from the defaults of DibHeader, and sizeImage is left for the caller to fill
// where a test needs it.
dib::DibHeader Header(int w, int h, int bits, std::uint32_t used = 0) {
  dib::DibHeader hd;
  hd.width = w;
  hd.height = h;
  hd.bitCount = static_cast<std::uint16_t>(bits);
  hd.clrUsed = used;
  return hd;
}

// The size is 40 header bytes, 4 per colour and the rows, each padded to a multiple of 4 bytes: 33
// pixels at 1 bit need 5 bytes and take 8, 5 pixels at 24 bits need 15 and take 16. A `used` of 0
// means the full table at 1, 4 and 8 bits (2, 16, 256) and no table at 24 bits; another value is
// the count itself, at 24 bits too.
TEST(PackedDib, ColourCountAndSize) {
  struct Case {
    int w, h, bits;
    std::uint32_t used;
    std::uint64_t colours, size;
  };
  const Case cases[] = {
      {160, 80, 1, 0, 2, 40 + 8 + 1600},  {3, 2, 1, 0, 2, 40 + 8 + 2 * 4},
      {33, 1, 1, 0, 2, 40 + 8 + 8},       {5, 3, 4, 0, 16, 40 + 64 + 3 * 4},
      {5, 3, 4, 7, 7, 40 + 28 + 3 * 4},   {5, 3, 8, 0, 256, 40 + 1024 + 3 * 8},
      {5, 3, 8, 20, 20, 40 + 80 + 3 * 8}, {5, 3, 24, 0, 0, 40 + 3 * 16},
      {5, 3, 24, 2, 2, 40 + 8 + 3 * 16},  {8192, 8192, 24, 0, 0, 40 + 24576ull * 8192},
  };
  for (const Case& c : cases) {
    const dib::DibHeader h = Header(c.w, c.h, c.bits, c.used);
    EXPECT_EQ(dib::DibColorCount(h), c.colours) << c.w << "x" << c.h << "x" << c.bits;
    EXPECT_EQ(dib::DibSize(h), c.size) << c.w << "x" << c.h << "x" << c.bits;
  }
}

TEST(PackedDib, HeaderBytesRoundTripLittleEndian) {
  dib::DibHeader h = Header(160, 80, 1);
  h.sizeImage = 1600;
  h.xPelsPerMeter = h.yPelsPerMeter = dib::kPelsPerMeter;
  h.clrUsed = 2;
  std::uint8_t b[40];
  // The writer must store all 40 bytes, zero fields included; one it skipped would keep 0xEE and
  // fail the comparison.
  std::memset(b, 0xEE, sizeof b);
  dib::WriteDibHeader(b, h);
  // Low byte first: 0x40, 6 is 0x0640 = 1600 and 0x89, 0x0B is 0x0B89 = 2953.
  const std::uint8_t want[40] = {40,   0, 0, 0, 160,  0,    0, 0, 80,   0,    0, 0, 1, 0, 1, 0, 0, 0, 0, 0,
                                 0x40, 6, 0, 0, 0x89, 0x0B, 0, 0, 0x89, 0x0B, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(b, want, 40));
  const dib::DibHeader r = dib::ReadDibHeader(b);
  EXPECT_EQ(r.width, 160);
  EXPECT_EQ(r.height, 80);
  EXPECT_EQ(r.sizeImage, 1600u);
  EXPECT_EQ(r.clrUsed, 2u);
  EXPECT_EQ(r.xPelsPerMeter, 2953);
}

// The probes fit an index whose low three bits step the first component by 32, the next three the
// second by 32 and the top two the third by 64. So 63 = 7 + 7 * 8 gives 224, 224, 0, and 255 adds
// 3 * 64 = 192 in the third.
TEST(PackedDib, DefaultPaletteIsAColourCube) {
  const auto pal = dib::CreateDefaultPalette();
  EXPECT_EQ(pal[0], (dib::RgbEntry{0, 0, 0}));
  EXPECT_EQ(pal[7], (dib::RgbEntry{224, 0, 0}));
  EXPECT_EQ(pal[63], (dib::RgbEntry{224, 224, 0}));
  EXPECT_EQ(pal[255], (dib::RgbEntry{224, 224, 192}));
}

TEST(PackedDib, AcceptsOnlySoundHeaders) {
  struct Case {
    const char* what;
    void (*edit)(dib::DibHeader&);
    bool ok;
  };
  const Case cases[] = {
      {"sound", [](dib::DibHeader&) {}, true},
      {"header 12", [](dib::DibHeader& h) { h.size = 12; }, false},
      {"header 124", [](dib::DibHeader& h) { h.size = 124; }, false},
      {"planes 2", [](dib::DibHeader& h) { h.planes = 2; }, false},
      {"16 bits", [](dib::DibHeader& h) { h.bitCount = 16; }, false},
      {"32 bits", [](dib::DibHeader& h) { h.bitCount = 32; }, false},
      {"compressed", [](dib::DibHeader& h) { h.compression = 1; }, false},
      {"width 0", [](dib::DibHeader& h) { h.width = 0; }, false},
      {"width 8193", [](dib::DibHeader& h) { h.width = 8193; }, false},
      {"top-down", [](dib::DibHeader& h) { h.height = -4; }, false},
      {"height 8193", [](dib::DibHeader& h) { h.height = 8193; }, false},
      {"256 colours at 8 bits", [](dib::DibHeader& h) { h.clrUsed = 256; }, true},
      {"257 colours at 8 bits", [](dib::DibHeader& h) { h.clrUsed = 257; }, false},
      {"huge colour count", [](dib::DibHeader& h) { h.clrUsed = 0x40000000; }, false},
      {"3 colours at 1 bit",
       [](dib::DibHeader& h) {
         h.bitCount = 1;
         h.clrUsed = 3;
       },
       false},
      {"256 colours at 24 bits",
       [](dib::DibHeader& h) {
         h.bitCount = 24;
         h.clrUsed = 256;
       },
       true},
      {"257 colours at 24 bits",
       [](dib::DibHeader& h) {
         h.bitCount = 24;
         h.clrUsed = 257;
       },
       false},
  };
  for (const Case& c : cases) {
    // A fresh sound header per row, so that one edit cannot carry over into the next case. The
    // colour limit follows the bit count the edit leaves: 2 at 1 bit, 256 at 8 bits and also 256
    // at 24 bits, where the table is optional.
    dib::DibHeader h = Header(16, 16, 8);
    c.edit(h);
    EXPECT_EQ(dib::IsAcceptedDibHeader(h), c.ok) << c.what;
  }
}

// A small 4-bit DIB with a filled image size.
std::vector<std::uint8_t> SmallDib(int w, int h, std::uint8_t fill) {
  dib::DibHeader hd = Header(w, h, 4);
  // The loader refuses a picture whose image size is 0 or less than its rows need, so a sound
  // sample has to state it.
  hd.sizeImage = static_cast<std::uint32_t>(dib::DibRowStride(hd) * h);
  // The fill covers the colour table as well as the pixels. The header goes in afterwards, over
  // the first 40 bytes, or the fill would destroy it. A 3 x 2 picture has rows of 4 bytes and
  // comes to 40 + 64 + 8 = 112 bytes.
  std::vector<std::uint8_t> b(dib::DibSize(hd), fill);
  dib::WriteDibHeader(b.data(), hd);
  return b;
}

TEST(BitmapContainer, SerialisedBytesAreExact) {
  const std::vector<bcr::Entry> entries = {{"AB", {1, 2, 3}}, {"FRONT", {9}}};
  const std::vector<std::uint8_t> b = bcr::Serialize(entries);
  // 8 bytes of magic and count, then a 24-byte slot per entry (16 of name padded with zeros, 4 of
  // offset, 4 of length), then the data without gaps. Two slots end at 56, so the 3 bytes of AB
  // start there and FRONT follows at 59.
  ASSERT_EQ(b.size(), 8u + 48u + 4u);
  EXPECT_EQ(0, std::memcmp(b.data(), "BCR1", 4));
  EXPECT_EQ(le::LoadU32(b.data(), 4), 2u);
  EXPECT_EQ(0, std::memcmp(b.data() + 8, "AB\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16));
  EXPECT_EQ(le::LoadU32(b.data(), 24), 56u);
  EXPECT_EQ(le::LoadU32(b.data(), 28), 3u);
  EXPECT_EQ(0, std::memcmp(b.data() + 32, "FRONT\0\0\0\0\0\0\0\0\0\0\0", 16));
  EXPECT_EQ(le::LoadU32(b.data(), 48), 59u);
  EXPECT_EQ(le::LoadU32(b.data(), 52), 1u);
  EXPECT_EQ(b[56], 1);
  EXPECT_EQ(b[58], 3);
  EXPECT_EQ(b[59], 9);

  bcr::Container c;
  ASSERT_EQ(c.Parse(b), 1);
  EXPECT_EQ(c.Count(), 2u);
  ASSERT_EQ(c.Find("FRONT").size(), 1u);
  EXPECT_EQ(c.Find("FRONT")[0], 9);
  // Names match as a whole; the beginning of a stored name finds nothing.
  EXPECT_TRUE(c.Find("FRON").empty());
}

TEST(BitmapContainer, SerializeRefusesBadEntries) {
  EXPECT_TRUE(bcr::Serialize({}).empty());
  EXPECT_TRUE(bcr::Serialize({{"", {1}}}).empty());
  EXPECT_TRUE(bcr::Serialize({{"SIXTEEN_CHARS_XX", {1}}}).empty());
  // The length is given because a plain literal would end at the zero byte and pass as the good
  // name "A".
  EXPECT_TRUE(bcr::Serialize({{std::string("A\0B", 3), {1}}}).empty());
  EXPECT_TRUE(bcr::Serialize(std::vector<bcr::Entry>(65, bcr::Entry{"X", {1}})).empty());
  // The longest name that fits: 15 characters and the terminating zero fill the 16 bytes of the
  // name field.
  EXPECT_FALSE(bcr::Serialize({{"FIFTEEN_CHARS_X", {1}}}).empty());
}

// A sound container of three pictures, then one fault at a time: a file-level
// fault empties the container, an entry-level fault loses that picture only.
TEST(BitmapContainer, RefusalTable) {
  const std::vector<bcr::Entry> sound = {
      {"FRONT", SmallDib(4, 4, 0x11)}, {"KEY_AH_U", SmallDib(3, 2, 0x22)}, {"SCREW000", SmallDib(2, 2, 0x33)}};
  const std::vector<std::uint8_t> base = bcr::Serialize(sound);
  ASSERT_FALSE(base.empty());
  // KEY_AH_U is the second entry, so its slot starts at 32, with the offset field at +16 and the
  // length at +20. Being in the middle, it shows that a fault spares the pictures on both sides.
  // Its DIB starts at 200: 80 bytes of header and table, then the 120 of FRONT.
  const std::size_t slot = 8 + 24;                              // table slot of KEY_AH_U
  const std::size_t pic = le::LoadU32(base.data(), slot + 16);  // its DIB

  // Where a patch applies: from the file start, the entry's table slot or
  // the entry's DIB header. width 1/2/4 stores value little-endian; width 16
  // fills 16 bytes with it; truncate > 0 cuts the file to that many bytes.
  enum class At { kFile, kSlot, kDib };
  struct Case {
    const char* what;
    At at;
    std::size_t offset;
    int width;
    std::uint32_t value;
    std::size_t truncate;
    int parse;        // Parse result
    bool keyLoads;    // KEY_AH_U still loads as a complete DIB
    bool othersLoad;  // FRONT and SCREW000 still do
  };
  // The wrapping row needs a sum wider than 32 bits: 200 + 0xFFFFFFF0 would wrap to 184, which
  // lies inside the 424-byte file. The row with image size 4 is one row short because two rows of
  // 4 bytes need 8.
  const Case cases[] = {
      {"sound", At::kFile, 0, 0, 0, 0, 1, true, true},
      {"bad magic", At::kFile, 3, 1, '2', 0, 0, false, false},
      {"count 0", At::kFile, 4, 4, 0, 0, 0, false, false},
      {"count 65", At::kFile, 4, 4, 65, 0, 0, false, false},
      {"table past end", At::kFile, 0, 0, 0, 8 + 24 * 2, 0, false, false},
      {"short file", At::kFile, 0, 0, 0, 3, 0, false, false},
      {"name not terminated", At::kSlot, 0, 16, 'K', 0, 1, false, true},
      {"empty name", At::kSlot, 0, 1, 0, 0, 1, false, true},
      {"offset past end", At::kSlot, 16, 4, static_cast<std::uint32_t>(base.size()), 0, 1, false, true},
      {"offset + length wraps", At::kSlot, 20, 4, 0xFFFFFFF0u, 0, 1, false, true},
      {"entry shorter than a header", At::kSlot, 20, 4, 39, 0, 1, false, true},
      {"header size 12", At::kDib, 0, 4, 12, 0, 1, false, true},
      {"planes 0", At::kDib, 12, 2, 0, 0, 1, false, true},
      {"bit count 16", At::kDib, 14, 2, 16, 0, 1, false, true},
      {"compressed", At::kDib, 16, 4, 2, 0, 1, false, true},
      {"width 0", At::kDib, 4, 4, 0, 0, 1, false, true},
      {"width 9000", At::kDib, 4, 4, 9000, 0, 1, false, true},
      {"top-down", At::kDib, 8, 4, static_cast<std::uint32_t>(-2), 0, 1, false, true},
      {"colours used 17", At::kDib, 32, 4, 17, 0, 1, false, true},
      {"image size past entry", At::kDib, 20, 4, 0x7FFFFFFF, 0, 1, false, true},
      {"image size 0", At::kDib, 20, 4, 0, 0, 1, false, true},
      {"image size one row short", At::kDib, 20, 4, 4, 0, 1, false, true},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> b = base;
    // Patches go into a fresh copy of `base`, so one fault is present at a time. The slot and DIB
    // positions were read from the unpatched bytes and stay valid even where the patch changes the
    // offset field itself.
    const std::size_t at = c.offset + (c.at == At::kSlot ? slot : c.at == At::kDib ? pic : 0);
    switch (c.width) {
      case 1: b[at] = static_cast<std::uint8_t>(c.value); break;
      case 2: le::StoreU16(b.data(), at, static_cast<std::uint16_t>(c.value)); break;
      case 4: le::StoreU32(b.data(), at, c.value); break;
      case 16: std::memset(b.data() + at, static_cast<int>(c.value), 16); break;
      default: break;
    }
    if (c.truncate > 0) b.resize(c.truncate);
    bcr::Container con;
    EXPECT_EQ(con.Parse(b), c.parse) << c.what;
    const std::vector<std::uint8_t> key = dib::LoadDibResource(con, "KEY_AH_U");
    // Looked up even when Parse returned 0: a refused container must answer as an empty one. A
    // faulty picture may come back empty or incomplete, and both count as not loaded.
    EXPECT_EQ(!key.empty() && dib::IsCompleteDib(key), c.keyLoads) << c.what;
    for (const char* other : {"FRONT", "SCREW000"}) {
      const std::vector<std::uint8_t> d = dib::LoadDibResource(con, other);
      EXPECT_EQ(!d.empty() && dib::IsCompleteDib(d), c.othersLoad) << c.what << " " << other;
    }
  }
}

TEST(BitmapContainer, LoadCopiesHeaderTableAndImageSizeOnly) {
  std::vector<std::uint8_t> d = SmallDib(3, 2, 0x5A);
  d.resize(d.size() + 10, 0xEE);  // trailing bytes in the entry are not part of the picture
  bcr::Container con;
  ASSERT_EQ(con.Parse(bcr::Serialize({{"X", d}})), 1);
  const std::vector<std::uint8_t> got = dib::LoadDibResource(con, "X");
  // The image size in the header decides where the copy ends, not the length of the entry: 40 + 64
  // + 8 = 112 bytes out of an entry of 122.
  ASSERT_EQ(got.size(), 40u + 64u + 8u);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), d.begin()));
  EXPECT_EQ(dib::DibColorTable(got).size(), 16u);
}

TEST(BitmapContainer, FileRoundTripAndSizeLimit) {
  const std::string path = ::testing::TempDir() + "bcr_roundtrip.bcr";
  ASSERT_EQ(bcr::WriteContainerFile(path, {{"FRONT", SmallDib(4, 4, 1)}}), 1);
  bcr::Container con;
  ASSERT_EQ(con.Open(path), 1);
  EXPECT_FALSE(dib::LoadDibResource(con, "FRONT").empty());

  {  // one byte beyond 64 MiB is refused before it is read
    // The inner scope closes the stream before Open, so the bytes are in the file by then. Seeking
    // to the limit and writing one byte makes the file exactly kMaxFileSize + 1 long without
    // writing out the stretch between.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write("BCR1", 4);
    f.seekp(static_cast<std::streamoff>(bcr::kMaxFileSize));
    f.put('\0');
  }
  EXPECT_EQ(con.Open(path), 0);
  // The container still held FRONT from the first Open; a failed Open must drop it instead of
  // leaving old pictures to be found.
  EXPECT_EQ(con.Count(), 0u);
  EXPECT_EQ(con.Open(path + ".missing"), 0);
  std::remove(path.c_str());
}

}  // namespace
