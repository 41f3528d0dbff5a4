// Speed of the host's per-step trend work with the real recorder: the
// controller trends' feed (configurations read, scales compared, samples and
// means) with every trend hidden and with the fast one shown; and reading a
// trend definition file of twenty blocks. Runs offscreen.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "host/project/ShellState.h"
#include "host/project/TrendDefinition.h"
#include "host/project/Trends.h"

namespace {

// Times two host paths, each over set-up that stays outside the timed loop. BenchTrends builds the
// shared blocks and the controller trends for one run and takes them down again when Feed returns.
// Feed writes new values straight into Shared and then calls FeedControllerTrends, so the two feed
// benchmarks differ only in whether trend 0 was shown. The definition-file benchmark needs none of
// this: it composes its text in memory, writes it once and parses it again on each pass.
struct BenchTrends {
  explicit BenchTrends(bool shown) {
    AllocateSharedBlocks();
    Shared->language = 1;
    CreateControllerTrends();
    LoadTrendChannelDefaults();
    if (shown) ShowTrend(0);
  }
  ~BenchTrends() {
    DestroyTrends();
    FreeSharedBlocks();
  }
};

void Feed(benchmark::State& st, bool shown) {
  BenchTrends trends(shown);
  std::uint32_t n = 0;
  for (auto _ : st) {
    // Pre-increment makes the first pass step 1, and each pass presents a new counter value to the
    // feed.
    Shared->cycleCounter = ++n;
    Shared->controllerTrend[0].value = 50.0f;
    Shared->controllerTrend[1].value = 50.0f + 10.0f * std::sin(0.01f * static_cast<float>(n));
    Shared->controllerTrend[2].value = 30.0f;
    // The status word changes once every 64 passes: n = 63 gives 0, n = 64 gives 1. Most passes
    // therefore feed an unchanged status.
    Shared->controllerStatus = static_cast<std::uint16_t>(n >> 6);
    FeedControllerTrends();
  }
}

void BM_FeedControllerTrendsHidden(benchmark::State& st) { Feed(st, false); }
void BM_FeedControllerTrendsShown(benchmark::State& st) { Feed(st, true); }

void BM_ReadTrendDefinitionFile(benchmark::State& st) {
  std::string text = "def:1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\r\n";
  for (int b = 1; b <= 20; ++b) {
    // Each block comes to 59 lines: 2 of heading, 8 x 3 analog, 16 x 2 digital and the separator.
    // With the def line the file has 1181.
    text += "bl=" + std::to_string(b) + " ts=5 ns=720 ak=0 bI=1 t=Block " + std::to_string(b) + "\r\n";
    text += "iScaleLeft=1 iScaleRight=2 bAbsTime=0 bChangeTime=0\r\n";
    for (int k = 0; k < 8; ++k) {
      text += "0a" + std::to_string(k) + "=Analog " + std::to_string(k) + "\r\n";
      text += "1a" + std::to_string(k) + "=Text of analog channel " + std::to_string(k) + "\r\n";
      text += "2a" + std::to_string(k) + ":bVisible=1 crLine=255 fScaleMin=0.000000 fScaleMax=100.000000\r\n";
    }
    for (int k = 0; k < 16; ++k) {
      text += "0d" + std::to_string(k) + "=Digital " + std::to_string(k) + "\r\n";
      text += "2d" + std::to_string(k) + ":bVisible=1 crLine=0\r\n";
    }
    text += "----\r\n";
  }
  const std::string path = "/tmp/emu63_bench_" + std::to_string(::getpid()) + ".dat";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the first read.
  std::ofstream(path, std::ios::binary) << text;
  TrendDefinitionFile defs;
  for (auto _ : st) benchmark::DoNotOptimize(ReadTrendDefinitionFile(path, &defs));
  std::remove(path.c_str());
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(text.size()));
}

BENCHMARK(BM_FeedControllerTrendsHidden);
BENCHMARK(BM_FeedControllerTrendsShown);
BENCHMARK(BM_ReadTrendDefinitionFile);

}  // namespace
