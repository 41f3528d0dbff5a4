// Selection rules shared by SELD, SELC, SELP, SELV1, SOUT, SELV2 and the
// storage blocks.
#pragma once

#include <cstdint>

// Selection by two digital inputs, the first the higher-order bit; a word
// counts as set when it is not 0. Returns 0..3.
inline int SelectByTwo(std::uint16_t first, std::uint16_t second) {
  return (first != 0 ? 2 : 0) + (second != 0 ? 1 : 0);
}

// Selection by an analog value: below 1.5 input 1, below 2.5 input 2, below
// 3.5 input 3, else (a non-number too) input 4.
inline int SelectByValue(float s) {
  if (s < 1.5f) return 1;
  if (s < 2.5f) return 2;
  if (s < 3.5f) return 3;
  return 4;
}

// "Casc" of the analog-select cascades: s - 3.
inline float SelectCascade(float s) { return static_cast<float>(static_cast<double>(s) - 3.0); }
