/*
 * Turns the header of a packed bitmap block into fields and back, and works out from those fields
 * how many bytes each part takes. LoadDibResource and IsCompleteDib keep one order: enough bytes
 * for a header, then ReadDibHeader, then IsAcceptedDibHeader, and only then the size sums.
 * LoadDibResource goes by the image size field and IsCompleteDib by the computed rows, so a loaded
 * block can still be incomplete.
 */
#include "platform/PackedDib.h"

#include "LeBytes.h"
#include "platform/BitmapContainer.h"

namespace dib {

DibHeader ReadDibHeader(const std::uint8_t* p) {
  DibHeader h;
  h.size = le::LoadU32(p, 0);
  h.width = le::LoadI32(p, 4);
  h.height = le::LoadI32(p, 8);
  h.planes = le::LoadU16(p, 12);
  h.bitCount = le::LoadU16(p, 14);
  h.compression = le::LoadU32(p, 16);
  h.sizeImage = le::LoadU32(p, 20);
  h.xPelsPerMeter = le::LoadI32(p, 24);
  h.yPelsPerMeter = le::LoadI32(p, 28);
  h.clrUsed = le::LoadU32(p, 32);
  h.clrImportant = le::LoadU32(p, 36);
  return h;
}

void WriteDibHeader(std::uint8_t* p, const DibHeader& h) {
  le::StoreU32(p, 0, h.size);
  le::StoreI32(p, 4, h.width);
  le::StoreI32(p, 8, h.height);
  le::StoreU16(p, 12, h.planes);
  le::StoreU16(p, 14, h.bitCount);
  le::StoreU32(p, 16, h.compression);
  le::StoreU32(p, 20, h.sizeImage);
  le::StoreI32(p, 24, h.xPelsPerMeter);
  le::StoreI32(p, 28, h.yPelsPerMeter);
  le::StoreU32(p, 32, h.clrUsed);
  le::StoreU32(p, 36, h.clrImportant);
}

std::uint64_t DibColorCount(const DibHeader& h) {
  if (h.clrUsed != 0) return h.clrUsed;
  if (h.bitCount >= 24) return 0;
  // The depth is below 24 here, which keeps the shift in range; 8 bits give 256 entries.
  return std::uint64_t{1} << h.bitCount;
}

std::uint64_t DibRowStride(const DibHeader& h) {
  // Widened before the negation, because the lowest 32-bit value has no positive counterpart in 32
  // bits.
  const std::int64_t width = h.width < 0 ? -static_cast<std::int64_t>(h.width) : h.width;
  // Rounds the bits up to whole 32-bit words: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3
  // words, 12 bytes.
  return ((static_cast<std::uint64_t>(h.bitCount) * static_cast<std::uint64_t>(width) + 31) / 32) * 4;
}

std::uint64_t DibSize(const DibHeader& h) {
  const std::int64_t height = h.height < 0 ? -static_cast<std::int64_t>(h.height) : h.height;
  return kHeaderSize + 4 * DibColorCount(h) + DibRowStride(h) * static_cast<std::uint64_t>(height);
}

bool IsAcceptedDibHeader(const DibHeader& h) {
  if (h.size != kHeaderSize || h.planes != 1 || h.compression != 0) return false;
  if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 24) return false;
  if (h.width < 1 || h.width > kMaxSide || h.height < 1 || h.height > kMaxSide) return false;
  // The depth check above must come first, as it limits this shift to 1, 4 or 8.
  const std::uint32_t maxColours = h.bitCount == 24 ? 256u : (1u << h.bitCount);
  return h.clrUsed <= maxColours;
}

std::array<RgbEntry, 256> CreateDefaultPalette() {
  std::array<RgbEntry, 256> pal{};
  for (int i = 0; i < 256; ++i) {
    // Entry 100 becomes (128, 128, 64): 100 mod 8 = 4, 12 mod 8 = 4, 100 / 64 = 1. The last entry
    // is (224, 224, 192), so the cube holds no full white.
    pal[i] = RgbEntry{static_cast<std::uint8_t>(32 * (i % 8)), static_cast<std::uint8_t>(32 * ((i / 8) % 8)),
                      static_cast<std::uint8_t>(64 * (i / 64))};
  }
  return pal;
}

std::vector<std::uint8_t> LoadDibResource(const bcr::Container& container, const std::string& name) {
  const std::span<const std::uint8_t> entry = container.Find(name);
  if (entry.size() < kHeaderSize) return {};
  const DibHeader h = ReadDibHeader(entry.data());
  if (!IsAcceptedDibHeader(h)) return {};
  // Summed in 64 bits, so an image size near 2^32 cannot wrap round and pass the test below.
  const std::uint64_t want = kHeaderSize + 4 * DibColorCount(h) + std::uint64_t{h.sizeImage};
  if (want > entry.size()) return {};  // the header promises more than the entry holds
  return std::vector<std::uint8_t>(entry.begin(), entry.begin() + static_cast<std::ptrdiff_t>(want));
}

bool IsCompleteDib(std::span<const std::uint8_t> block) {
  if (block.size() < kHeaderSize) return false;
  const DibHeader h = ReadDibHeader(block.data());
  return IsAcceptedDibHeader(h) && DibSize(h) <= block.size();
}

std::vector<RgbEntry> DibColorTable(std::span<const std::uint8_t> block) {
  // This check also bounds the loop below: a complete block holds its whole colour table.
  if (!IsCompleteDib(block)) return {};
  const DibHeader h = ReadDibHeader(block.data());
  const std::uint64_t n = DibColorCount(h);
  std::vector<RgbEntry> table(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::size_t at = kHeaderSize + 4 * i;
    // The block stores blue first, so the order is turned round; the fourth byte is dropped.
    table[i] = RgbEntry{block[at + 2], block[at + 1], block[at]};
  }
  return table;
}

}  // namespace dib
