// Computation of the storage, extreme-value and voting blocks EXTR, REZEPT
// and 2OF3.
#pragma once

#include <cstdint>

// EXTR: sorts three inputs into maximum, middle and minimum with the numbers
// (1.0 .. 3.0) of the inputs they came from; values at or beyond +-1.5e37
// are invalid and left out (no valid value: all +1.5e37, numbers 0).
struct ExtrResult {
  float value[3];   // Max, Mid, Min
  float number[3];  // MaxNo, MidNo, MinNo
};
ExtrResult ExtrSort(float a, float b, float c);

// REZEPT: the set number n = trunc(s + 0.5) (INT32_MIN for a non-number or
// out-of-range select value) and "Casc" = s - 5 rounded half away from zero,
// kept as a signed 16-bit number.
std::int32_t RezeptSetNumber(float s);
float RezeptCascade(float s);

// 2OF3: two-out-of-three voting over the used measurements (mask bit k-1 for
// measurement k).
struct VoteInput {
  float x[3];
  float w[3];
  std::uint16_t mask;
  std::uint16_t failed[3];  // failure inputs
  std::uint16_t off;
  float diff;
};
struct VoteResult {
  float y;
  float casc;
  std::uint16_t err1;
  std::uint16_t err2;
};
VoteResult Vote2Of3(const VoteInput& in);
