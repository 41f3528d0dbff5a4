// The 32-bit checksum shared by the service protocol and the archives of the
// plug-in toolkit.
//
// Start 0xFFFFFFFF; crc := (crc >> 8) ^ ~T[(crc ^ b) & 0xFF] over the table of
// the reflected polynomial 0xEDB88320; no final complement. "abc" gives
// 0xA6FFBCB0. Crc32Update continues a running value, so a text can be summed
// in pieces: Crc32Update(Crc32(a, n), b, m) == Crc32(a + b).
#pragma once

#include <array>
#include <cstdint>

namespace crc32detail {
constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[i] = c;
  }
  return t;
}
inline constexpr std::array<std::uint32_t, 256> kTable = MakeTable();
}  // namespace crc32detail

constexpr std::uint32_t CRC32_START = 0xFFFFFFFFu;

inline std::uint32_t Crc32Update(std::uint32_t crc, const unsigned char* bytes, std::uint32_t length) {
  for (std::uint32_t i = 0; i < length; ++i) crc = (crc >> 8) ^ ~crc32detail::kTable[(crc ^ bytes[i]) & 0xFFu];
  return crc;
}

inline std::uint32_t Crc32(const unsigned char* bytes, std::uint32_t length) {
  return Crc32Update(CRC32_START, bytes, length);
}
