// Device cycles per second: a mid-size engineering (a controller, 150
// arithmetic blocks in four time groups and the unit's I/O blocks) running
// with the plant coupled.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "runtime/device/DeviceCycle.h"
#include "runtime/device/DeviceRunStates.h"
#include "support/DeviceHarness.h"
#include "support/ProbeTypes.h"

namespace {

std::string MidSizeEngineering() {
  std::string d =
      "100 CONTR g1\n61 AINP1\n63 AINP3\n64 AINP4\n65 AINP5\n66 AINP6 k1=40\n81 OUT1 k1=1 x1=100.1\n"
      "82 OUT2 k1=1 x1=100.2\n83 OUT3 x1=61.1\n84 OUT4 d1=91.1\n85 OUT5 k1=1 x1=66.1\n91 DINPUT\n"
      "95 DIGOUT d1=91.2 d2=91.3\n96 LED d1=61.1 d2=91.4\n";
  const int groups[4] = {1, 2, 4, 8};
  // Last block number per time group, indexed by the group number itself; 0 means the group has no
  // block yet.
  int previous[16] = {};
  previous[1] = 100;
  for (int b = 101; b <= 250; ++b) {
    // Blocks go round the groups in turn: 101 joins group 2, 102 group 4, 103 group 8 and 104
    // group 1. Since previous[1] starts at 100, block 104 follows the controller and reads its
    // output, while 101 to 103 start chains without an input.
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
  // Declared before dev so that it exists when Boot reads the CONTR block and is destroyed only
  // after the device.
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
