// Packed device-independent bitmaps (DIBs) as byte blocks.
//
// A packed DIB is one block: a 40-byte information header, the colour table
// (4 bytes an entry: blue, green, red, reserved) and the pixel rows, bottom
// row first, each row padded to a multiple of 4 bytes. All fields are
// little-endian:
//
//   offset  size  field
//   0       4     header size (40)
//   4       4     width (i32)
//   8       4     height (i32, positive: rows stored bottom-up)
//   12      2     planes (1)
//   14      2     bits a pixel (1, 4, 8 or 24)
//   16      4     compression (0 = none)
//   20      4     image size in bytes
//   24      4     horizontal pixels a metre (i32)
//   28      4     vertical pixels a metre (i32)
//   32      4     colours used (0 = all 2^bits; none at 24 bits)
//   36      4     colours important
//
// Everything read from a container is checked by IsAcceptedDibHeader before
// any size is trusted: header 40, planes 1, 1/4/8/24 bits, no compression,
// width and height 1..8192, colours used at most 2^bits (256 at 24 bits).
// Sizes are computed in 64 bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace bcr {
class Container;
}

namespace dib {

inline constexpr std::size_t kHeaderSize = 40;
inline constexpr std::int32_t kMaxSide = 8192;
inline constexpr std::int32_t kPelsPerMeter = 2953;  // 75 dots an inch

struct DibHeader {
  std::uint32_t size = 40;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t planes = 1;
  std::uint16_t bitCount = 0;
  std::uint32_t compression = 0;
  std::uint32_t sizeImage = 0;
  std::int32_t xPelsPerMeter = 0;
  std::int32_t yPelsPerMeter = 0;
  std::uint32_t clrUsed = 0;
  std::uint32_t clrImportant = 0;
};

struct RgbEntry {
  std::uint8_t red, green, blue;
  bool operator==(const RgbEntry&) const = default;
};

// p must hold at least 40 bytes.
DibHeader ReadDibHeader(const std::uint8_t* p);
void WriteDibHeader(std::uint8_t* p, const DibHeader& h);

// Colour-table entries: colours used when nonzero, else none at 24 bits,
// else 2^bits.
std::uint64_t DibColorCount(const DibHeader& h);
// Bytes of one padded row.
std::uint64_t DibRowStride(const DibHeader& h);
// Header + colour table + rows.
std::uint64_t DibSize(const DibHeader& h);
bool IsAcceptedDibHeader(const DibHeader& h);

// A 3-3-2 colour cube: entry i = (32 (i mod 8), 32 ((i / 8) mod 8), 64 (i / 64)).
std::array<RgbEntry, 256> CreateDefaultPalette();

// The named bitmap of a container as a packed DIB: header, colour table and
// as many bits as the header's image size says. Empty when the entry is
// missing, its header is not accepted, or that many bytes do not fit in the
// entry.
std::vector<std::uint8_t> LoadDibResource(const bcr::Container& container, const std::string& name);

// True when the block is an accepted packed DIB holding every row its header
// describes (header, colour table and DibRowStride x height bytes of bits).
bool IsCompleteDib(std::span<const std::uint8_t> block);

// The colour table of a complete packed DIB; empty at 24 bits without one.
std::vector<RgbEntry> DibColorTable(std::span<const std::uint8_t> block);

}  // namespace dib
