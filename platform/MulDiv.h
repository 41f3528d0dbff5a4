// MulDiv: a * b / c with a 64-bit intermediate product, rounded half away
// from zero, as the panel layout has always converted its coordinates.
//
//   MulDiv(282, 315, 1092)  -> 81
//   MulDiv(-153, 546, 1092) -> -77
//   divisor 0, or a result outside (-2^31, 2^31) -> -1
#pragma once

#include <cstdint>

namespace plat {

std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c);

}  // namespace plat
