// Conversions of floats to integers.
//
// The unit converts with the processor's truncating instruction, which gives
// the "integer indefinite" value 0x80000000 for NaN and for results outside
// the 32-bit range. A bare C++ cast is undefined there, so every conversion of
// a float that may come from outside goes through these helpers instead.
//
//   TruncToInt32(x)    toward zero; NaN / out of range -> INT32_MIN
//   TruncToInt16Low(x) the low 16 bits of TruncToInt32 (NaN -> 0, 65537 -> 1)
//   SatToInt16 / SatToUInt16 / SatToInt32 / SatToUInt32
//                      toward zero, clamped to the type's range; NaN -> 0
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace fconv {

inline std::int32_t TruncToInt32(double x) {
  // In range exactly when the truncated value fits: (-2^31 - 1, 2^31).
  if (!(x > -2147483649.0 && x < 2147483648.0)) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(x);
}

inline std::int16_t TruncToInt16Low(double x) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(TruncToInt32(x)) & 0xFFFFu));
}

inline std::uint16_t TruncToUInt16Low(double x) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(TruncToInt32(x)) & 0xFFFFu);
}

template <typename T>
inline T SaturateTo(double x) {
  if (std::isnan(x)) return 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
  if (x <= lo) return std::numeric_limits<T>::min();
  if (x >= hi) return std::numeric_limits<T>::max();
  return static_cast<T>(x);  // in range: truncates toward zero
}

inline std::int16_t SatToInt16(double x) { return SaturateTo<std::int16_t>(x); }
inline std::uint16_t SatToUInt16(double x) { return SaturateTo<std::uint16_t>(x); }
inline std::int32_t SatToInt32(double x) { return SaturateTo<std::int32_t>(x); }
inline std::uint32_t SatToUInt32(double x) { return SaturateTo<std::uint32_t>(x); }

}  // namespace fconv
