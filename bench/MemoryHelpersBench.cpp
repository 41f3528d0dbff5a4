/*
 * Times two small helpers alone: reading a float back from a pool cell, and truncating a growing
 * double.
 */
#include <benchmark/benchmark.h>

#include "interfaces/FloatToInt.h"
#include "runtime/engine/CellSpace.h"
#include "runtime/engine/DeviceState.h"

// Input reads through the cell space: every block input goes this way.
static void BM_ReadAnalogCell(benchmark::State& state) {
  ResetDevice();
  for (std::uint32_t w = 0; w < 1000; w += 2) WriteAnalogCell(PoolCell(w), static_cast<float>(w));
  std::uint32_t w = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadAnalogCell(PoolCell(w)));
    // Stays even and below 1000, so each read hits a cell filled above: 998 wraps to 0.
    w = (w + 2) % 1000;
  }
}
BENCHMARK(BM_ReadAnalogCell);

static void BM_TruncToInt16Low(benchmark::State& state) {
  double x = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fconv::TruncToInt16Low(x));
    x += 1.25;
  }
}
BENCHMARK(BM_TruncToInt16Low);
