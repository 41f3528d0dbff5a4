// Speed of the block engine: one device cycle of the run-state machine over a
// full chain area of arithmetic blocks, and the load, link and save of a
// nearly full stored engineering.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "runtime/engine/EngineeringStore.h"
#include "runtime/engine/NvImage.h"
#include "runtime/device/DeviceRunStates.h"
#include "support/EngineHarness.h"
#include "engineering/EngineeringBuilder.h"

namespace {

// Blocks 100..450 (every number the arithmetic types may take), the five
// types in turn, spread over the 15 time groups, each fed by the block before.
std::string ArithmeticEngineering() {
  static const char* const kTypes[] = {"ABSV", "ADSU", "MUDI", "SQRT", "SCAL"};
  int lastInGroup[16] = {};
  std::ostringstream d;
  for (int b = 100; b <= 450; ++b) {
    const int g = 1 + (b % 15);
    d << b << ' ' << kTypes[b % 5] << " g" << g;
    if (lastInGroup[g]) d << " p" << lastInGroup[g];
    if (b > 100) d << " x1=" << b - 1 << ".1";
    d << '\n';
    lastInGroup[g] = b;
  }
  return d.str();
}

void BM_DeviceRunStatesArithmetic(benchmark::State& state) {
  BootFrom(EngineeringBuilder().Blocks(ArithmeticEngineering()));
  if (!StartEngineering()) state.SkipWithError("engineering did not start");
  for (auto _ : state) {
    ClearNvWriteQueue();
    DeviceRunStates();
  }
  ResetEngine();
}
BENCHMARK(BM_DeviceRunStatesArithmetic);

void BM_LoadLinkSaveNearFullImage(benchmark::State& state) {
  EngineeringBuilder builder;
  builder.Blocks(ArithmeticEngineering());
  // Text records up to about 28000 bytes.
  for (int b = 100; b <= 161; ++b) builder.Text(b, std::vector<std::uint16_t>(60, static_cast<std::uint16_t>(b)));
  BuiltEngineering built;
  BootFrom(builder, &built);
  if (!(EngineeringFlags & ENG_LOADED)) state.SkipWithError("image did not load");
  state.counters["bytes"] = built.usedLength;
  for (auto _ : state) {
    ClearNvWriteQueue();
    benchmark::DoNotOptimize(LoadEngineering());
    benchmark::DoNotOptimize(SaveEngineering());
  }
  ResetEngine();
}
BENCHMARK(BM_LoadLinkSaveNearFullImage);

}  // namespace
