// Computation of the logic blocks AND, NOT, OR, EXOR, FLIP and BOUNCE.
//
// Digital values are 16-bit words holding 0 or 1; the gates combine them bit
// by bit and the inverted outputs are 1 exactly when the result is 0. The
// state of FLIP and BOUNCE is passed in and out as a small record that the
// block files load from and store into their private words.
#pragma once

#include <cstdint>

inline std::uint16_t LogicInverse(std::uint16_t z) { return z == 0 ? 1 : 0; }

// FLIP: an edge-triggered flip-flop with a reset that wins over the clock.
struct FlipState {
  std::uint16_t prevClock;
  std::uint16_t z;
};
void FlipStep(FlipState& s, std::uint16_t signal, std::uint16_t clock, std::uint16_t reset);

// BOUNCE: the delay in cycles for "Delay" seconds at sampling time T,
// ceil((1 / T) * Delay), saturated to the unsigned 32-bit range (NaN, 0 or
// less give 0; a delay beyond the range waits 0xFFFFFFFF cycles).
std::uint32_t BounceDelayCycles(float delay, float sampleTime);

struct BounceState {
  std::uint32_t n;
  std::uint32_t counter;
  std::uint16_t prev;
  std::uint16_t z;
};
// One cycle with input d: the output takes a new value in the n-th cycle after
// the last change of the input.
void BounceStep(BounceState& s, std::uint16_t d);
