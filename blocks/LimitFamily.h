// Computation of the limit and alarm blocks ALLP, ALLV, EQUAL, VELO, LIMIT
// and ALARM.
//
// Switching rules with hysteresis H >= 0: a maximum alarm on limit L switches
// on when x > L and off when x <= L - H; a minimum alarm switches on when
// x < L and off when x >= L + H; in between each keeps its state.
#pragma once

#include <cstdint>

// Inline: the limit blocks call them for every output in every cycle.
inline std::uint16_t MaxAlarm(std::uint16_t state, float x, float limit, float hyst) {
  if (x > limit) return 1;
  if (static_cast<double>(x) <= static_cast<double>(limit) - hyst) return 0;
  return state;
}
inline std::uint16_t MinAlarm(std::uint16_t state, float x, float limit, float hyst) {
  if (x < limit) return 1;
  if (static_cast<double>(x) >= static_cast<double>(limit) + hyst) return 0;
  return state;
}

// ALLP / ALLV: the checked value by mode (0 the input, 1 its rate of change
// per second, 2 its deviation from the reference); modes outside 0..2 act as
// the nearest one. prev is the previous input, updated in mode 1.
inline float AllpCheckedValue(std::int16_t mode, float x, float& prev, float rateFactor, float reference) {
  if (mode <= 0) return x;
  if (mode == 1) {
    const float v = static_cast<float>((static_cast<double>(x) - prev) * rateFactor);
    prev = x;
    return v;
  }
  return static_cast<float>(static_cast<double>(x) - reference);
}
// Output 1: x held within lower .. upper (upper wins when the limits cross).
inline float AllpLimited(float x, float upper, float lower) {
  if (x > upper || upper < lower) return upper;
  if (x < lower) return lower;
  return x;
}
// ALLP / ALLV outputs for the checked value x: "Y 1" held within lower
// limit 1 .. upper limit 1, outputs 1..4 the maximum alarms on the upper
// limits and the minimum alarms on the lower limits, with hysteresis h.
template <class Pins>
void SetAllpOutputs(const Pins& pins, float x, float upper1, float upper2, float lower1, float lower2, float h) {
  pins.SetAnalogOutput(1, AllpLimited(x, upper1, lower1));
  pins.SetDigitalOutput(1, MaxAlarm(pins.DigitalOutput(1), x, upper1, h));
  pins.SetDigitalOutput(2, MaxAlarm(pins.DigitalOutput(2), x, upper2, h));
  pins.SetDigitalOutput(3, MinAlarm(pins.DigitalOutput(3), x, lower1, h));
  pins.SetDigitalOutput(4, MinAlarm(pins.DigitalOutput(4), x, lower2, h));
}
// True when analog input n of block is fed by an ALLP block checking its
// input itself (mode 0): a designates its upper limit 1, b its lower limit
// 1. Outs cleared first.
bool FindAllpSource(std::int16_t block, std::int16_t n, unsigned char** a, unsigned char** b);

// EQUAL: the six outputs "X1>X2", "X1=X2", "X1<X2", "X1=<X2", "X1<>X2",
// "X1>=X2" for tolerance t.
void EqualOutputs(float x1, float x2, float t, std::uint16_t out[6]);
// The tolerance: the parameter, or with fromInput the input when it lies
// within 0..999999, else 0.
float EqualTolerance(std::int16_t fromInput, float param, float input);

// VELO: the next output for input x after output y at sampling time dt.
struct VeloSettings {
  float riseParam, fallParam;  // gradients per second
  std::int16_t riseFromInput;  // 1: rising gradient from input 2
  std::int16_t fallFromInput;  // 1: falling gradient from input 3
};
float VeloValue(float x, float y, float dt, float riseInput, float fallInput, std::uint16_t releaseRise,
                std::uint16_t releaseFall, const VeloSettings& s);

// ALARM: one cycle; returns the alarm output.
struct AlarmState {
  std::uint16_t suppression;
  std::uint16_t hold;
  std::uint16_t state;  // 0 inside, 1 below, 2 above
  std::uint16_t prevState;
};
std::uint16_t AlarmStep(AlarmState& s, std::int16_t mode, float x, float lo, float hi, float hyst,
                        std::uint16_t failure, std::uint16_t suppress);
