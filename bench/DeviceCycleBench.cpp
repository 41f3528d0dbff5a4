// Device cycles per second: a mid-size engineering (a controller and 150
// arithmetic blocks in four time groups) running with the plant coupled.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "runtime/DeviceCycle.h"
#include "runtime/RunStates.h"
#include "support/DeviceHarness.h"
#include "support/ProbeTypes.h"

namespace {

std::string MidSizeEngineering() {
  std::string d = "100 CONTR g1\n";
  const int groups[4] = {1, 2, 4, 8};
  int previous[16] = {};
  previous[1] = 100;
  for (int b = 101; b <= 250; ++b) {
    const int g = groups[b % 4];
    d += std::to_string(b) + " ABSV g" + std::to_string(g);
    if (previous[g]) d += " p" + std::to_string(previous[g]) + " x1=" + std::to_string(previous[g]) + ".1";
    d += "\n";
    previous[g] = b;
  }
  return d;
}

void BM_RunDeviceCycle(benchmark::State& state) {
  ProbeCounts controller;
  controller.A = 3;
  controller.F = 19;
  controller.C = 2;
  controller.K = 4;
  ProbeType probe(90, "CONTR", controller, {{100, 450}}, 0);
  DeviceHarness dev;
  dev.Boot(EngineeringBuilder().Blocks(MidSizeEngineering()));
  if (!dev.RunUntilRunning() || !PlantCoupled) {
    state.SkipWithError("the engineering did not start coupled");
    return;
  }
  for (auto _ : state) RunDeviceCycle();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RunDeviceCycle);

}  // namespace
