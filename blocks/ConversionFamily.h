// Computation of the conversion and counting blocks AOCTET, ABIN, TRUNC,
// PULS, COUN and MEAN.
#pragma once

#include <cstdint>

#include "interfaces/FloatToInt.h"

// AOCTET formats of "Ioct" and "Ooct".
enum OctetFormat : std::int16_t {
  OCTET_UINT8 = 0,
  OCTET_INT8,
  OCTET_UINT16,
  OCTET_INT16,
  OCTET_UINT32,
  OCTET_INT32,
  OCTET_FLOAT,
};
// Packs the four octet inputs into "Y 1"; an unknown format keeps previous.
float AoctetPack(std::int16_t format, const float octet[4], float previous);
// Unpacks "X 1" into the four octet outputs (0..255 each).
void AoctetUnpack(std::int16_t format, float x, float octet[4]);

// ABIN: analog to eight digital outputs and eight digital inputs back to an
// analog value, by "Select" (0 binary, 1 BCD, 2 one of eight).
void AbinConvert(std::int16_t select, float x, const std::uint16_t in[8], std::uint16_t out[8], float* y);

// TRUNC: the integer part toward zero.
float TruncValue(float x);

// Rounds half away from zero to a whole number, as a float.
float RoundHalfAway(float x);

// PULS: the largest pulse rate per hour of a time group and the factor K.
float PulsMaxRate(std::uint16_t group);
float PulsFactor(float x0, float x100, float ratePerHour, float sampleTime, std::uint16_t group);
struct PulsState {
  float k;
  float accumulator;
  float period;
};
// One cycle; returns "z 1".
std::uint16_t PulsStep(PulsState& s, float x, float x0, float x100);

// COUN: one cycle of the up/down counter.
struct CounState {
  float count;
  std::uint16_t carry;
  std::uint16_t borrow;
  std::uint16_t prevUp;
  std::uint16_t prevDown;
};
struct CounInputs {
  std::uint16_t up, down, preset, reset;
  float presetInput;
};
struct CounParams {
  float y0, max, min;
  std::int16_t mode;
};
// Inline: COUN runs it in every cycle.
inline void CounStep(CounState& s, const CounInputs& in, const CounParams& p) {
  if (in.reset == 1) {
    s.count = p.min;
    s.carry = 1;
    s.borrow = (in.down == 0 && in.up == 1) ? 0 : 1;
  } else if (in.preset == 1) {
    s.carry = 1;
    s.borrow = 1;
    s.count = p.mode == 0 ? p.y0 : RoundHalfAway(in.presetInput);
    if (s.count >= p.max) {
      s.count = p.max;
      if (in.up == 0 && in.down == 1) s.carry = 0;
    } else if (s.count <= p.min) {
      s.count = p.min;
      if (in.down == 0 && in.up == 1) s.borrow = 0;
    }
  } else if (in.up == 1 && s.prevUp == 0 && in.down == 1) {
    // Both clocks rising together is no count.
    if (s.prevDown == 1) {
      s.count = static_cast<float>(static_cast<std::int64_t>(fconv::TruncToInt32(s.count)) + 1);
      if (s.count > p.max) {
        s.count = p.min;
        s.carry = 1;
      }
    }
  } else if (in.down == 1 && s.prevDown == 0 && in.up == 1) {
    s.count = static_cast<float>(static_cast<std::int64_t>(fconv::TruncToInt32(s.count)) - 1);
    if (s.count < p.min) {
      s.count = p.max;
      s.borrow = 1;
    }
  } else if (s.count > p.max || s.count < p.min) {
    s.count = p.min;
    s.carry = 1;
    s.borrow = 1;
  } else if (s.count == p.max && in.up == 0 && in.down == 1) {
    s.carry = 0;
    s.borrow = 1;
  } else if (s.count == p.min && in.down == 0 && in.up == 1) {
    s.borrow = 0;
    s.carry = 1;
  }
  s.prevUp = in.up;
  s.prevDown = in.down;
}

// MEAN: moving mean over up to 100 samples.
constexpr int MEAN_RING = 100;
struct MeanState {
  std::uint16_t prevSample;
  std::uint16_t prevReset;
  float timeAccumulator;
  float interval;
  float sampleTime;
  std::uint16_t holdCounter;
  std::uint16_t index;
  std::uint16_t filling;
  float sum;
  unsigned char* ring;  // MEAN_RING f32 samples, little-endian, where the block keeps them
};
struct MeanOutputs {
  float mean;
  std::uint16_t ready;
};
// Interval in seconds of "Sample" in "Unit" (0 s, 1 min, 2 h).
float MeanInterval(float sample, std::int16_t unit);
// Resets a round: mean, ready and the ring cleared.
void MeanClear(MeanState& s, MeanOutputs& o);
// One cycle. valNo is the number of samples per round (bounded to 1..100
// here); sampleConnected tells whether "sample" is wired.
void MeanStep(MeanState& s, MeanOutputs& o, float x, std::uint16_t disabl, std::uint16_t reset, std::uint16_t sample,
              bool sampleConnected, std::int16_t valNo);
