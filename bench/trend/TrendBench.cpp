// Speed of the trend recorder's per-step work (one sample appended, the
// configuration read back as the host does every step) and of one redraw
// of a full trend. Runs offscreen.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "platform/trend/TrendRecorder.h"
#include "platform/trend/TrendWindow.h"

namespace {

struct BenchTrend {
  TrendHandle h;
  BenchTrend(std::uint32_t samples, int analog, int digital) {
    h = VqTrendCreate(0, 7, 200, samples, 1, analog, digital);
    float a[8];
    std::uint8_t d[16];
    for (std::uint32_t n = 0; n < samples; ++n) {
      for (int k = 0; k < 8; ++k) a[k] = 50.0f + 40.0f * std::sin(0.01f * n + k);
      for (int k = 0; k < 16; ++k) d[k] = ((n >> (4 + k % 4)) & 1) != 0;
      VqTrendCycle(h, a, d, 1);
    }
  }
  ~BenchTrend() { VqTrendDestroy(h); }
};

void BM_CycleAndReadBack(benchmark::State& st) {
  BenchTrend t(1800, 6, 5);
  float a[6] = {1, 2, 3, 4, 5, 6};
  std::uint8_t d[5] = {1, 0, 1, 0, 1};
  TrendChannelConfig config;
  TrendViewConfig view;
  for (auto _ : st) {
    config.SetSize(TrendChannelConfig::kSize);
    view.SetSize(TrendViewConfig::kSize);
    VqTrendGetChannelConfig(t.h, &config, &view);
    VqTrendCycle(t.h, a, d, 1);
    benchmark::DoNotOptimize(config);
  }
}
BENCHMARK(BM_CycleAndReadBack);

// A full trend of 8 analog and 3 visible digital channels drawn at 800 x 500.
void BM_Redraw(benchmark::State& st) {
  const auto samples = static_cast<std::uint32_t>(st.range(0));
  BenchTrend t(samples, 8, 3);
  const trend::TrendState* s = trend::FindTrend(t.h);
  QImage image(800, 500, QImage::Format_RGB32);
  for (auto _ : st) {
    QPainter p(&image);
    trend::PaintTrend(p, *s, image.size());
  }
}
BENCHMARK(BM_Redraw)->ArgName("samples")->Arg(1800)->Arg(100000);

}  // namespace
