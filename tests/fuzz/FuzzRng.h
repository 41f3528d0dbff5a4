// The bounded fuzz drivers' random numbers: a small deterministic generator,
// the same sequence on every platform, so every run meets the same inputs.
#pragma once

#include <cstdint>

struct FuzzRng {
  std::uint64_t s;
  std::uint32_t Next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(s >> 33);
  }
  std::uint32_t Below(std::uint32_t n) { return n ? Next() % n : 0; }
};
