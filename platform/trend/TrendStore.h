// What a trend keeps, apart from its window: its creation values, its
// channel configuration and its samples. No Qt here; the window only reads it.
//
// Samples lie in one ring of `capacity` rows; row r holds the analog values
// of the trend's analog channels and the digital values (0/1) of its digital
// channels. Samples are numbered from 0 since creation or the last reset, so
// sample n lies n x interval after sample 0; the ring keeps the numbers
// total - count .. total - 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/trend/TrendRecorder.h"

namespace trend {

// Bounds of what VqTrendCreate takes.
constexpr std::uint32_t kMinIntervalMs = 1, kMaxIntervalMs = 3600000;  // 1 ms .. 1 h (36000 steps)
constexpr std::uint32_t kMinSamples = 1, kMaxSamples = 100000;
constexpr int kMaxAnalog = TrendChannelConfig::kAnalogChannels;
constexpr int kMaxDigital = TrendChannelConfig::kDigitalChannels;

bool CreationInBounds(std::uint32_t intervalMs, std::uint32_t samples, int analogCount, int digitalCount);

class SampleRing {
 public:
  SampleRing(int analogCount, int digitalCount, std::uint32_t capacity);

  void Append(const float* analog, const std::uint8_t* digital);
  void Clear();

  std::uint32_t Capacity() const { return capacity_; }
  std::uint64_t Total() const { return total_; }  // samples appended
  std::uint32_t Count() const { return total_ < capacity_ ? static_cast<std::uint32_t>(total_) : capacity_; }
  std::uint64_t First() const { return total_ - Count(); }  // number of the oldest kept
  // Values of a kept sample number n (First() <= n < Total()).
  float Analog(std::uint64_t n, int channel) const { return AnalogAt(Row(n), channel); }
  std::uint8_t Digital(std::uint64_t n, int channel) const { return DigitalAt(Row(n), channel); }
  // The same by row, for walking the ring in order without a division per
  // sample: sample n lies in row n % capacity.
  std::size_t Row(std::uint64_t n) const { return static_cast<std::size_t>(n % capacity_); }
  float AnalogAt(std::size_t row, int channel) const { return analog_[row * analogCount_ + channel]; }
  std::uint8_t DigitalAt(std::size_t row, int channel) const { return digital_[row * digitalCount_ + channel]; }

 private:
  int analogCount_, digitalCount_;
  std::uint32_t capacity_;
  std::uint64_t total_ = 0;
  std::vector<float> analog_;
  std::vector<std::uint8_t> digital_;
};

struct TrendState {
  TrendState(std::uint32_t intervalMs, std::uint32_t capacity, int analogCount, int digitalCount);

  std::uint32_t intervalMs;
  int analogCount, digitalCount;
  int language = 0;               // 0 German, 1 English, 2 French
  std::string title;              // UTF-8
  std::int64_t startMsOfDay = 0;  // local time of day of sample 0
  TrendChannelConfig config;
  SampleRing samples;
};

// The state of a live trend, or null for 0 and unknown handles.
TrendState* FindTrend(TrendHandle handle);

// The configuration a new trend starts with: channels within the counts
// visible, named "A1".. / "D1"..; scale 0..100; left scale channel 1.
TrendChannelConfig DefaultChannelConfig(int analogCount, int digitalCount);

// A scale as drawn: an empty or non-finite span becomes 0..100.
struct ScaleSpan {
  double min, max;
};
ScaleSpan DrawnSpan(float min, float max);

// The analog channel (1..analogCount) a scale selector names, or 0 for none.
int ScaleChannel(std::uint16_t selector, int analogCount);

// Nice steps for an axis: a value step of 1, 2 or 5 x 10^n giving at most
// maxTicks intervals over the span, and a time step (ms) from a fixed list.
double ValueStep(double span, int maxTicks);
std::int64_t TimeStepMs(std::int64_t spanMs, int maxTicks);

}  // namespace trend
