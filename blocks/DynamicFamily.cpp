/*
 * Computes single cycles of the lead, integrator and delay blocks on state that the caller owns
 * and passes in. The coefficient functions turn times into factors beforehand, and the steps never
 * see dt, so the factors must be renewed whenever a time or dt changes. RingReadIndex sets the
 * distance between the two ring indexes, and DelayRingStep preserves it by advancing both
 * together.
 */
#include "blocks/DynamicFamily.h"

#include <cmath>

#include "interfaces/FloatToInt.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/CellSpace.h"

namespace {
constexpr double BOUND = static_cast<double>(OverflowValue);
}

// With t = 9 and dt = 1 this gives 0.9 and 0.1; t = 0 gives 0 and 1, so the output follows the
// input at once.
LagCoefficients LagCoefficientsFor(float t, float dt) {
  const double sum = static_cast<double>(dt) + t;
  return {static_cast<float>(t / sum), static_cast<float>(dt / sum)};
}

float LeadCoefficient(float t, float dt) { return static_cast<float>(t / (static_cast<double>(dt) + t)); }

// The old state decays by c while the weighted input change is added. With a = 2, c = 0.5 and a
// jump from 0 to 10, d becomes 10, then 5, then 2.5.
float LeadStep(LeadState& s, float x, float a, float y0, std::int16_t mode, bool reset) {
  if (reset) {
    s.d = 0.0f;
    s.remainder = 0.0f;
  } else {
    float g = a;
    // The negated test also zeroes the gain for an unchanged or non-number input; the old state
    // still decays.
    if (mode == 1 && !(x > s.last)) g = 0.0f;
    if (mode >= 2 && !(x < s.last)) g = 0.0f;
    const double v = static_cast<double>(g) * (static_cast<double>(x) - s.last) * s.c + s.remainder;
    if (v > BOUND) {
      s.d = OverflowValue;
      s.remainder = 0.0f;
    } else if (v < -BOUND) {
      s.d = -OverflowValue;
      s.remainder = 0.0f;
    } else {
      const float p = s.d * s.c;
      const float d = static_cast<float>(v + p);
      s.remainder = static_cast<float>(v - (static_cast<double>(d) - p));
      s.d = d;
    }
  }
  const double yv = static_cast<double>(y0) + s.d;
  float y;
  if (yv > BOUND) {
    y = OverflowValue;
    s.remainder = 0.0f;
  } else if (yv < -BOUND) {
    y = -OverflowValue;
    s.remainder = 0.0f;
  } else {
    y = static_cast<float>(yv);
  }
  // Recorded during reset as well, so the first cycle after it sees only the newest change.
  s.last = x;
  return y;
}

void InteDerive(InteState& s, const InteParams& p, float dt) {
  s.k = static_cast<float>(static_cast<double>(dt) / p.t);
  s.h = static_cast<float>((static_cast<double>(p.max) - p.min) * 0.01);
}

namespace {
void InteLimit(InteState& s, const InteParams& p, float r) {
  if (r > p.max) {
    s.y = p.max;
    s.atMax = 1;
    s.atMin = 0;
    s.remainder = 0.0f;
  } else if (r < p.min) {
    s.y = p.min;
    s.atMin = 1;
    s.atMax = 0;
    s.remainder = 0.0f;
  } else {
    s.y = r;
    // A limit flag holds until y has moved 1 % of the span away. With 0..100, h is 1: after
    // reaching the maximum, 99.5 keeps atMax and 99 clears it.
    if (s.atMax == 1 && static_cast<double>(s.y) > static_cast<double>(p.max) - s.h) {
      s.atMin = 0;
    } else if (s.atMin == 1 && static_cast<double>(s.y) < static_cast<double>(p.min) + s.h) {
      s.atMax = 0;
    } else {
      s.atMax = 0;
      s.atMin = 0;
    }
  }
}
}  // namespace

// Reset wins over preset, and preset over stop. Stop returns with the value, flags and remainder
// untouched.
void InteStep(InteState& s, const InteParams& p, float x, float preset, bool stop, bool reset, bool presetOn) {
  if (reset) {
    s.y = p.min;
    s.atMax = 0;
    s.atMin = 0;
    s.remainder = 0.0f;
    return;
  }
  if (presetOn) {
    s.remainder = 0.0f;
    InteLimit(s, p, p.mode == 0 ? p.y0 : preset);
    return;
  }
  if (stop) return;
  const double v = (static_cast<double>(x) + p.x0) * s.k + s.remainder;
  float r;
  if (v > BOUND) {
    r = OverflowValue;
    s.remainder = 0.0f;
  } else if (v < -BOUND) {
    r = -OverflowValue;
    s.remainder = 0.0f;
  } else {
    r = static_cast<float>(static_cast<double>(s.y) + v);
    // With y = 16777216 and steps of 0.25, the sum rounds back to y four times while the remainder
    // grows to 1.0; the fifth cycle gives 16777218 and leaves -0.75.
    s.remainder = static_cast<float>(v - (static_cast<double>(r) - s.y));
  }
  InteLimit(s, p, r);
}

std::uint16_t Dela2Cycles(float td, float dt) {
  if (!(td > 0.0f)) return 0;
  // The factor absorbs f32 noise: 0.6 / 0.2 comes out slightly above 3 and would round up to 4
  // cycles.
  const std::uint32_t n = fconv::SatToUInt32(std::ceil(static_cast<double>(td) / static_cast<double>(dt) * 0.99999));
  return static_cast<std::uint16_t>(n > 255 ? 255 : n);
}

std::uint16_t RingReadIndex(std::uint16_t write, std::uint16_t n) {
  // Adding the ring size first keeps the difference from going below zero: write 3, n 10 gives
  // 249.
  return static_cast<std::uint16_t>((static_cast<unsigned>(write % DELAY_RING) + DELAY_RING - n % DELAY_RING) %
                                    DELAY_RING);
}

void DelayRingStep(unsigned char* ring, DelayRingState& s, float x, float presetValue, std::uint16_t reset,
                   std::uint16_t preset, bool sample, float& y) {
  auto fill = [ring](float v) {
    for (int i = 0; i < DELAY_RING; ++i) le::StoreF32(ring, 4u * i, v);
  };
  s.write %= DELAY_RING;
  s.read %= DELAY_RING;
  if (reset == 1) {
    // The ring is cleared only in the first cycle of a reset; while it stays set, ring, indexes
    // and y rest.
    if (s.lastReset != 1) {
      fill(0.0f);
      y = 0.0f;
    }
  } else if (preset == 1) {
    y = presetValue;
  } else if (s.lastPreset == 1) {
    // The ring is filled in the cycle after preset ends, with the preset value of that cycle, and
    // no input sample is taken then.
    fill(presetValue);
    y = presetValue;
  } else if (sample) {
    // Storing before reading lets equal indexes, a delay of 0, return x in the same cycle.
    le::StoreF32(ring, 4u * s.write, x);
    s.write = static_cast<std::uint16_t>((s.write + 1) % DELAY_RING);
    y = le::LoadF32(ring, 4u * s.read);
    s.read = static_cast<std::uint16_t>((s.read + 1) % DELAY_RING);
  }
  s.lastReset = reset;
  s.lastPreset = preset;
}
