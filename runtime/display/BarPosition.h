// The position of a value on a bar or plot scale.
//
//   BarPosition(x, a, b)   0 below the scale, 1..241 on it, 242 above it
//
// With a < b the scale rises: (x - a) / (b - a) * 240 + 1, rounded to the
// nearest integer (halves away from zero). With a > b it falls: 241 - (x - b)
// / (a - b) * 240. Equal ends have no inside: x below or equal gives 0, x
// above gives 242. A value that is not a number gives 0.
#pragma once

#include <cstdint>

std::uint8_t BarPosition(float x, float a, float b);
