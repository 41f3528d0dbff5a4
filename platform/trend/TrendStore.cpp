/*
 * Keeps a trend's samples in a ring of fixed size and does the arithmetic for its scales and axes.
 * Each appended sample gets the next number, and that number modulo the capacity picks its row, so
 * a full ring overwrites its oldest sample. The functions after the default configuration hold no
 * state: they turn stored scale values and selectors into something drawable and choose round tick
 * steps.
 */
#include "platform/trend/TrendStore.h"

#include <cmath>
#include <cstring>
#include <string>

namespace trend {

bool CreationInBounds(std::uint32_t intervalMs, std::uint32_t samples, int analogCount, int digitalCount) {
  return intervalMs >= kMinIntervalMs && intervalMs <= kMaxIntervalMs && samples >= kMinSamples &&
         samples <= kMaxSamples && analogCount >= 0 && analogCount <= kMaxAnalog && digitalCount >= 0 &&
         digitalCount <= kMaxDigital;
}

// Both arrays get their full size here, so Append never allocates.
SampleRing::SampleRing(int analogCount, int digitalCount, std::uint32_t capacity)
    : analogCount_(analogCount),
      digitalCount_(digitalCount),
      capacity_(capacity),
      analog_(static_cast<std::size_t>(capacity) * analogCount),
      digital_(static_cast<std::size_t>(capacity) * digitalCount) {}

void SampleRing::Append(const float* analog, const std::uint8_t* digital) {
  // With capacity 100, sample 250 goes to row 50 and replaces sample 150; First() is 151 once
  // total_ has been raised.
  const std::size_t row = Row(total_);
  for (int c = 0; c < analogCount_; ++c) analog_[row * analogCount_ + c] = analog[c];
  for (int c = 0; c < digitalCount_; ++c) digital_[row * digitalCount_ + c] = digital[c] != 0 ? 1 : 0;
  ++total_;
}

// The old values stay in the arrays, but Count() is now 0 and numbering restarts, so no kept
// sample number reaches them.
void SampleRing::Clear() { total_ = 0; }

TrendState::TrendState(std::uint32_t intervalMs, std::uint32_t capacity, int analogCount, int digitalCount)
    : intervalMs(intervalMs),
      analogCount(analogCount),
      digitalCount(digitalCount),
      config(DefaultChannelConfig(analogCount, digitalCount)),
      samples(analogCount, digitalCount, capacity) {}

TrendChannelConfig DefaultChannelConfig(int analogCount, int digitalCount) {
  // Green, dark red, dark blue first, as a controller shows setpoint,
  // process value and output; COLORREF order (red in the low byte).
  static constexpr std::uint32_t kAnalogColours[kMaxAnalog] = {0x008000, 0x000080, 0x800000, 0x808000,
                                                               0x800080, 0x008080, 0x0000FF, 0xFF0000};
  TrendChannelConfig c;
  // Zeroes what the setters below leave alone: texts, right scale, both time switches and the
  // digital colours, which thus start black.
  std::memset(&c, 0, sizeof c);
  c.SetSize(TrendChannelConfig::kSize);
  c.SetLeftScale(analogCount > 0 ? 1 : 0);
  for (int k = 0; k < kMaxAnalog; ++k) {
    TrendAnalogChannel& a = c.analog[k];
    a.SetName("A" + std::to_string(k + 1));
    a.SetVisible(k < analogCount ? 1 : 0);
    a.SetColour(kAnalogColours[k]);
    a.SetScaleMin(0.0f);
    a.SetScaleMax(100.0f);
  }
  for (int k = 0; k < kMaxDigital; ++k) {
    TrendDigitalChannel& d = c.digital[k];
    d.SetName("D" + std::to_string(k + 1));
    d.SetVisible(k < digitalCount ? 1 : 0);
  }
  return c;
}

// A span with min above max is kept and draws upside down; only equal or non-finite ends fall
// back, since drawing divides by max - min.
ScaleSpan DrawnSpan(float min, float max) {
  if (!std::isfinite(min) || !std::isfinite(max) || min == max) return {0.0, 100.0};
  return {min, max};
}

int ScaleChannel(std::uint16_t selector, int analogCount) {
  return selector >= 1 && selector <= analogCount ? selector : 0;
}

// Starts from the power of ten at or below span / maxTicks. A span of 100 with 8 ticks gives raw
// 12.5 and decade 10; 10 is too small, so the step is 20. A zero or non-finite span gives 0,
// meaning no ticks.
double ValueStep(double span, int maxTicks) {
  span = std::fabs(span);
  if (!(span > 0.0) || !std::isfinite(span) || maxTicks < 1) return 0.0;
  const double raw = span / maxTicks;
  double step = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (step * m >= raw * (1.0 - 1e-9)) return step * m;
  }
  return step * 10.0;
}

// For 600000 ms and 8 ticks, 1 min fits 10 times and is passed over; 2 min fits 5 times and is
// returned. The longest span creation allows, 100000 h, fits the last step once, so the loop finds
// a step even for maxTicks 1.
std::int64_t TimeStepMs(std::int64_t spanMs, int maxTicks) {
  static constexpr std::int64_t kSecond = 1000, kMinute = 60 * kSecond, kHour = 60 * kMinute;
  static constexpr std::int64_t kSteps[] = {1,
                                            2,
                                            5,
                                            10,
                                            20,
                                            50,
                                            100,
                                            200,
                                            500,
                                            kSecond,
                                            2 * kSecond,
                                            5 * kSecond,
                                            10 * kSecond,
                                            15 * kSecond,
                                            30 * kSecond,
                                            kMinute,
                                            2 * kMinute,
                                            5 * kMinute,
                                            10 * kMinute,
                                            15 * kMinute,
                                            30 * kMinute,
                                            kHour,
                                            2 * kHour,
                                            3 * kHour,
                                            6 * kHour,
                                            12 * kHour,
                                            24 * kHour,
                                            48 * kHour,
                                            96 * kHour,
                                            168 * kHour,
                                            720 * kHour,
                                            8760 * kHour,
                                            87600 * kHour};
  if (maxTicks < 1) maxTicks = 1;
  for (std::int64_t step : kSteps) {
    if (spanMs / step <= maxTicks) return step;
  }
  return kSteps[std::size(kSteps) - 1];
}

}  // namespace trend
