// Computation of the dynamic blocks LEAD, INTE, LAG1, DELA1, DELA2 and FILT.
//
// dt is the sampling time of the block's time group. Coefficients are stored
// as f32; every step computes in double precision and stores f32. LEAD and
// INTE carry the part of each increment that the f32 rounding of the state
// loses into the next cycle, so that slow ramps near large values keep their
// rate.
#pragma once

#include <cmath>
#include <cstdint>

// LAG1, FILT: c1 = T / (dt + T), c2 = dt / (dt + T).
struct LagCoefficients {
  float c1;
  float c2;
};
LagCoefficients LagCoefficientsFor(float t, float dt);
// Inline: LAG1 and FILT run them in every cycle.
inline float Lag1Value(float x, float y, const LagCoefficients& c, bool reset) {
  if (reset) return x;
  return static_cast<float>(static_cast<double>(c.c2) * x + static_cast<double>(c.c1) * y);
}
inline float FiltValue(float x, float y, const LagCoefficients& c, float diff, bool reset) {
  if (!reset && std::fabs(static_cast<double>(x) - y) <= diff)
    return static_cast<float>(static_cast<double>(c.c2) * x + static_cast<double>(c.c1) * y);
  return x;
}

// LEAD: c = T / (dt + T).
float LeadCoefficient(float t, float dt);
struct LeadState {
  float last;       // last input
  float d;          // state
  float c;          // coefficient
  float remainder;  // carried rounding remainder
};
// mode: 0 every change, 1 rising changes only, 2 falling changes only.
float LeadStep(LeadState& s, float x, float a, float y0, std::int16_t mode, bool reset);

// INTE: k = dt / T, h = (Max - Min) * 0.01.
struct InteState {
  float k;
  float h;
  float remainder;
  float y;
  std::uint16_t atMax;
  std::uint16_t atMin;
};
struct InteParams {
  float t, x0, y0, max, min;
  std::int16_t mode;  // 0 preset from y0, 1 from the Preset input
};
void InteDerive(InteState& s, const InteParams& p, float dt);
void InteStep(InteState& s, const InteParams& p, float x, float preset, bool stop, bool reset, bool presetOn);

// Dead-time rings of 256 values.
constexpr int DELAY_RING = 256;
// DELA2: the delay in cycles for Td seconds, ceil(Td / dt * 0.99999), at most
// 255; 0 for Td 0 (or anything not above 0).
std::uint16_t Dela2Cycles(float td, float dt);
// The read index n positions behind the write index (both taken modulo 256).
std::uint16_t RingReadIndex(std::uint16_t write, std::uint16_t n);

// DELA1 / DELA2: one cycle over a ring of 256 f32 values kept as bytes in the
// block's private words. sample: the ring takes the input in this cycle (no
// clock connected, or a rising clock edge). Indexes are taken modulo 256.
struct DelayRingState {
  std::uint16_t write;
  std::uint16_t read;
  std::uint16_t lastReset;
  std::uint16_t lastPreset;
};
void DelayRingStep(unsigned char* ring, DelayRingState& s, float x, float presetValue, std::uint16_t reset,
                   std::uint16_t preset, bool sample, float& y);
