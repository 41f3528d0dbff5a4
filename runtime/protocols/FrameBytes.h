// Byte helpers of the serial frames.
//
//   BlockCheckXor       the ISO 1745 block check character and the service
//                       protocol's check byte: XOR of a run of bytes
//   GetBigEndianWord    Modbus fields: most significant byte first
//   GetBigEndianLong
//   PutBigEndianWord/Long
//
// Modbus carries its numbers big-endian; the device memory is little-endian
// and reached only through interfaces/LeBytes.h, so the two orders never mix.
#pragma once

#include <cstdint>

// XOR of count bytes; the first byte alone when count is below 2 (0 for 0).
inline std::uint8_t BlockCheckXor(const std::uint8_t* bytes, std::uint32_t count) {
  if (count == 0) return 0;
  std::uint8_t x = bytes[0];
  for (std::uint32_t i = 1; i < count; ++i) x ^= bytes[i];
  return x;
}

inline std::uint16_t GetBigEndianWord(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

inline std::uint32_t GetBigEndianLong(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

inline void PutBigEndianWord(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}

inline void PutBigEndianLong(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}
