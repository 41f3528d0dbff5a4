// The display cycle with a list shown: the parameter list of a block, whose
// lines the menu page rebuilds one a cycle, the title's run-state word every
// eighth cycle, and the redraw of what changed.
#include <benchmark/benchmark.h>

#include "runtime/device/DeviceRunStates.h"
#include "runtime/display/DisplayCycle.h"
#include "runtime/display/Menus.h"
#include "support/DeviceHarness.h"
#include "support/MenuHarness.h"

namespace {

void BM_SteadyMenuCycle(benchmark::State& state) {
  DeviceHarness dev;
  dev.Boot(EngineeringBuilder().Blocks("100 ABSV g1 f1=2 f2=0.5"));
  MenuDriver menu(dev);
  if (!dev.RunUntilRunning()) {
    state.SkipWithError("the engineering did not start");
    return;
  }
  menu.Cycles(5);
  menu.Press(KEY_DN);
  menu.ShortOk();
  menu.Cycles(8);
  menu.ShortOk();
  menu.Cycles(8);
  if (Display.menu.pageKind != KIND_PARAMETER_LIST) {
    state.SkipWithError("the parameter list did not open");
    return;
  }
  for (auto _ : state) DisplayCycle();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SteadyMenuCycle);

}  // namespace
