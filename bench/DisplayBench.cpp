// Display speed: a full redraw of the menu layout, a steady list cycle (one
// line rewritten, redrawn and copied per cycle), a quiet one (one line
// raised again with the text it shows, as pages raise their fields every
// cycle), and a full trend plot against the one-column scroll it normally
// does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "runtime/engine/DeviceState.h"
#include "runtime/engine/SharedState.h"
#include "runtime/display/DisplayLayouts.h"
#include "runtime/display/Lcd.h"

namespace {

struct DisplayBench {
  std::unique_ptr<SharedState> state = std::make_unique<SharedState>();
  DisplayBench() {
    ResetDevice();
    Shared = state.get();
    ClearLcd();
  }
  ~DisplayBench() { Shared = nullptr; }
};

void FillMenuTexts() {
  DisplayLine* lines = Display.buffers.layout7;
  std::snprintf(reinterpret_cast<char*>(lines[0].text), DISPLAY_LINE_CHARS, "%-21s%5s", "Main menu", "");
  for (int i = 0; i < LAYOUT7_LINES; ++i)
    std::snprintf(reinterpret_cast<char*>(Layout7Lines[i].text), DISPLAY_LINE_CHARS, "%03d: Block text %2d   ", i, i);
}

void BM_FullMenuLayoutRedraw(benchmark::State& s) {
  DisplayBench b;
  FillMenuTexts();
  std::memset(Display.buffers.layout7Lines[2].attribute, ATTR_SELECTED, 26);
  for (auto _ : s) {
    SelectDisplayLayout(7, 0);
    RedrawDisplayFields(0);
    benchmark::DoNotOptimize(b.state->lcdRows);
  }
}
BENCHMARK(BM_FullMenuLayoutRedraw);

// One list line raised per cycle, in turn: with a new digit each time the
// line comes round again, or with the text it shows.
void ListCycle(benchmark::State& s, bool newText) {
  DisplayBench b;
  FillMenuTexts();
  SelectDisplayLayout(7, 0);
  RedrawDisplayFields(0);
  int cycle = 0;
  for (auto _ : s) {
    DisplayLine& l = Layout7Lines[cycle % 8];
    if (newText) l.text[20] = static_cast<unsigned char>('0' + cycle / 8 % 10);
    l.changed = 1;
    ++cycle;
    RedrawDisplayFields(0);
    benchmark::DoNotOptimize(b.state->lcdRows);
  }
}

void BM_SteadyListCycle(benchmark::State& s) { ListCycle(s, true); }
BENCHMARK(BM_SteadyListCycle);

void BM_QuietListCycle(benchmark::State& s) { ListCycle(s, false); }
BENCHMARK(BM_QuietListCycle);

struct TrendBench : DisplayBench {
  std::uint8_t samples[125];
  std::uint8_t index = 0, count = 125, zoom = 0;
  TrendBench() {
    for (int i = 0; i < 125; ++i) samples[i] = static_cast<std::uint8_t>((i * 53) % 241);
    Display.layout.trendSource = TrendPlotSource{samples, &index, &count, &zoom};
    SelectDisplayLayout(5, 2);
    SelectDisplayLayout(5, 0);
    RedrawDisplayFields(0);
  }
};

void BM_DrawTrendFull(benchmark::State& s) {
  TrendBench b;
  for (auto _ : s) {
    b.index = static_cast<std::uint8_t>((b.index + 1) % 125);
    RedrawDisplayFields(1);
    RedrawDisplayFields(0);
  }
}
BENCHMARK(BM_DrawTrendFull);

void BM_ScrollTrend(benchmark::State& s) {
  TrendBench b;
  for (auto _ : s) {
    b.index = static_cast<std::uint8_t>((b.index + 1) % 125);
    RedrawDisplayFields(0);
  }
}
BENCHMARK(BM_ScrollTrend);

}  // namespace
