/*
 * Computes one cycle of the comparison, rate limiting and alarm blocks from plain values, without
 * touching pins. Only the alarm carries a record from call to call; the rate limiter gets its
 * previous output as an argument. Sums with a tolerance, gradient or hysteresis are formed in
 * double, so that float rounding does not shift the thresholds.
 */
#include "blocks/LimitFamily.h"

#include "runtime/engine/CellSpace.h"

void EqualOutputs(float x1, float x2, float t, std::uint16_t out[6]) {
  const double a = x1, b = x2;
  int c;
  // NaN in either value counts as greater, so X1>X2, X1<>X2 and X1>=X2 come on.
  if (a != a || b != b || a > b + t)
    c = 0;
  else if (a < b - t)
    c = 1;
  else
    c = 2;
  static constexpr std::uint16_t Table[3][6] = {
      {1, 0, 0, 0, 1, 1},
      {0, 0, 1, 1, 1, 0},
      {0, 1, 0, 1, 0, 1},
  };
  for (int i = 0; i < 6; ++i) out[i] = Table[c][i];
}

float EqualTolerance(std::int16_t fromInput, float param, float input) {
  if (fromInput != 1) return param;
  return (input >= 0.0f && input <= 999999.0f) ? input : 0.0f;
}

// With y = 10, gradient 2 and dt 0.5, an input of 20 gives 11. A gradient of 0 from the input
// holds y, while a parameter of 0 lets x pass unlimited.
float VeloValue(float x, float y, float dt, float riseInput, float fallInput, std::uint16_t releaseRise,
                std::uint16_t releaseFall, const VeloSettings& s) {
  if (x >= y) {
    if (releaseRise != 0) return x;
    float g = riseInput;
    if (g > 999999.0f) g = OverflowValue;
    if (!(g > 0.0f)) g = 0.0f;
    if (s.riseFromInput == 0) {
      g = s.riseParam;
      if (!(g > 0.0f)) return x;
    }
    if (g >= 999999.0f) return x;
    const double lim = static_cast<double>(y) + static_cast<double>(g) * dt;
    return static_cast<double>(x) < lim ? x : static_cast<float>(lim);
  }
  if (releaseFall != 0) return x;
  float g = fallInput;
  if (g < -29999.0f) g = -OverflowValue;
  if (!(g < 0.0f)) g = 0.0f;
  if (s.fallFromInput == 0) {
    g = s.fallParam;
    if (!(g < 0.0f)) return x;
  }
  if (g <= -29999.0f) return x;
  const double lim = static_cast<double>(y) + static_cast<double>(g) * dt;
  return static_cast<double>(x) > lim ? x : static_cast<float>(lim);
}

std::uint16_t AlarmStep(AlarmState& s, std::int16_t mode, float x, float lo, float hi, float hyst,
                        std::uint16_t failure, std::uint16_t suppress) {
  if (mode < 0) mode = 0;
  if (mode > 2) mode = 2;
  s.prevState = s.state;
  if (s.state != 0 && static_cast<double>(lo) + hyst <= x && static_cast<double>(x) <= static_cast<double>(hi) - hyst)
    s.state = 0;
  if (x > hi)
    s.state = 2;
  else if (x < lo)
    s.state = 1;
  if (suppress != 0) {
    s.suppression = 1;
    s.hold = 1;
    return 0;
  }
  // An alarm present when suppression ends stays masked until the value returns inside or jumps to
  // the other side (1 + 2 = 3).
  if ((s.suppression != 0 && s.state == 0) || s.prevState + s.state == 3) s.suppression = 0;
  const std::uint16_t a = (mode <= 1 && s.suppression == 0) ? s.state : 0;
  // A failure that outlasts suppression stays masked until it clears or a limit alarm is put out.
  if (s.hold != 0 && failure == 0) s.hold = 0;
  std::uint16_t out;
  if ((mode == 1 || mode == 2) && s.hold == 0)
    out = (a != 0 || failure != 0) ? 1 : 0;
  else
    out = a != 0 ? 1 : 0;
  if (out != 0) {
    s.suppression = 0;
    s.hold = 0;
  }
  return out;
}
