// Speed of the front panel's per-step and per-layout work: an LCD image
// pushed and rendered, a whole layout, and the screenshot conversion.
// Runs offscreen with the generated bitmap files.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "frontpanel/FrontPanelWnd.h"

namespace {

struct BenchPanel {
  FrontPanel state;
  QWidget parent;
  CFrontPanelWnd* wnd;
  BenchPanel(int side, int stretch, int blitMode) {
    state.type = 2;
    state.stretch = stretch;
    state.blitMode = blitMode;
    parent.resize(side, side);
    wnd = new CFrontPanelWnd(state);
    wnd->Create(&parent, QRect(0, 0, side, side), EMU6X_ART_DIR);
  }
};

void BM_SetPixel(benchmark::State& st) {
  BenchPanel p(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)), 3);
  // Image 0 stays all zero and image 1 holds a pattern that wraps at 256 (index 7 gives 259,
  // stored as 3). Taking them in turn makes each push differ from the one before, so an unchanged
  // image can't shorten the work.
  std::array<std::array<std::uint8_t, 1600>, 2> images{};
  for (std::size_t i = 0; i < 1600; ++i) images[1][i] = static_cast<std::uint8_t>(i * 37);
  int n = 0;
  for (auto _ : st) {
    p.wnd->SetPixels(images[n & 1].data(), 0);
    ++n;
  }
}
BENCHMARK(BM_SetPixel)->ArgNames({"side", "stretch"})->Args({315, 1})->Args({315, 0})->Args({1260, 1})->Args({1260, 0});

void BM_Layout(benchmark::State& st) {
  // Stretch stays at 1 here; the second argument picks the blit mode instead, unlike in
  // BM_SetPixel, where it is the stretch flag and the mode stays 3.
  BenchPanel p(static_cast<int>(st.range(0)), 1, static_cast<int>(st.range(1)));
  for (auto _ : st) p.wnd->Layout();
}
BENCHMARK(BM_Layout)->ArgNames({"side", "mode"})->Args({315, 3})->Args({315, 4})->Args({1260, 3})->Args({1260, 4});

void BM_ScreenshotConversion(benchmark::State& st) {
  BenchPanel p(315, 1, 3);
  // One holder serves all iterations, so each conversion after the first meets the result of the
  // one before.
  CClipboardDib holder;
  for (auto _ : st) {
    const QImage shot = p.wnd->RenderScreenshot(1, 1);
    benchmark::DoNotOptimize(holder.SetFromBitmap(shot, nullptr, 1));
  }
}
BENCHMARK(BM_ScreenshotConversion);

}  // namespace
