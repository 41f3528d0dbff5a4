// The headline figure: one device cycle (RunDeviceCycle with the display
// cycle) of the full mixed engineering, every block number filled, the
// controllers coupled to the plant. All in group 1 every block runs in every
// cycle; spread over the time groups a cycle runs group 1 and one chain of
// each other group rank.
#include <benchmark/benchmark.h>

#include "runtime/device/DeviceCycle.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/device/DeviceRunStates.h"
#include "support/DeviceHarness.h"
#include "support/MixedEngineering.h"

namespace {

void RunMixed(benchmark::State& state, MixedGroups groups) {
  DeviceHarness dev;
  const BuiltEngineering built = dev.Boot(EngineeringBuilder().Blocks(MixedEngineering(groups)));
  if (!built.ok) {
    state.SkipWithError(built.error.c_str());
    return;
  }
  if (!dev.RunUntilRunning() || !PlantCoupled) {
    state.SkipWithError("the engineering did not start coupled");
    return;
  }
  int blocks = 0;
  for (std::int16_t b = 1; b <= MAX_BLOCK; ++b) blocks += BlockExists(b) ? 1 : 0;
  state.counters["blocks"] = blocks;
  for (auto _ : state) RunDeviceCycle();
  state.SetItemsProcessed(state.iterations());
}

void BM_MixedEngineeringGroupOne(benchmark::State& state) { RunMixed(state, MixedGroups::AllInGroupOne); }
BENCHMARK(BM_MixedEngineeringGroupOne);

void BM_MixedEngineeringSpread(benchmark::State& state) { RunMixed(state, MixedGroups::Spread); }
BENCHMARK(BM_MixedEngineeringSpread);

}  // namespace
