// Block pages: a display cycle with each page open (value page, trend page
// scrolled back over four segments, a list of 48 alarms, the program editor
// scrolling through a program of four data blocks), and a device cycle
// with six VALARM and twenty VTREND blocks.
#include <benchmark/benchmark.h>

#include <string>

#include "runtime/display/pages/ProgramPageRecord.h"
#include "interfaces/LeBytes.h"
#include "runtime/display/BlockDisplayArea.h"
#include "runtime/display/DisplayCycle.h"
#include "runtime/display/Menus.h"
#include "runtime/display/pages/BlockPages.h"
#include "runtime/display/pages/DisplayBlockAreas.h"
#include "runtime/device/DeviceRunStates.h"
#include "support/DeviceHarness.h"

namespace {

// Boots the engineering and runs it until its first operating page is open.
void BootToPage(DeviceHarness& dev, const std::string& blocks) {
  dev.Boot(EngineeringBuilder().Blocks(blocks));
  for (int i = 0; i < 200 && DisplayRunState != RUN_RUNNING; ++i) dev.Cycle();
  dev.Cycles(80);
}

// Six VALARM blocks with all 48 alarms on (CONST's digital output 2 is 1).
std::string AlarmBlocks() {
  std::string s = "99 CONST";
  for (int b = 41; b <= 46; ++b) {
    s += "; " + std::to_string(b) + " VALARM";
    for (int d = 3; d <= 10; ++d) s += " d" + std::to_string(d) + "=99.2";
  }
  return s;
}

// A chain of n VTREND blocks, each recording the previous one's oldest sample.
std::string TrendChain(int n) {
  std::string s = "100 VTREND g1 c1=0.2 x1=300.1";
  for (int i = 1; i < n; ++i)
    s += "; " + std::to_string(100 + i) + " VTREND g1 p" + std::to_string(99 + i) +
         " c1=0.2 x1=" + std::to_string(99 + i) + ".1";
  return s + "; 300 ALLP g1 p" + std::to_string(99 + n) + " f3=10";
}

void BM_ValuePageDisplayCycle(benchmark::State& s) {
  DeviceHarness dev;
  BootToPage(dev, "100 VWERT g1 k1=0 k2=0 k3=0 k4=0 k5=0 k6=0");
  for (auto _ : s) DisplayCycle();
}
BENCHMARK(BM_ValuePageDisplayCycle);

// The program editor over four data blocks of ten segments; every cycle the
// cursor moves (held DN: it scrolls, and DN on "End" starts the list again).
void BM_ProgramEditorDisplayCycle(benchmark::State& s) {
  DeviceHarness dev;
  std::string blocks;
  for (int b = 100; b < 104; ++b) {
    blocks += std::to_string(b) + " APROGD g1" + (b > 100 ? " p" + std::to_string(b - 1) : std::string());
    if (b < 103) blocks += " x1=" + std::to_string(b + 1) + ".1";
    for (int f = 1; f <= 19; f += 2) blocks += " f" + std::to_string(f) + "=1";
    blocks += "; ";
  }
  BootToPage(dev, blocks + "110 APROG g1 p103 x2=100.1");
  unsigned char* area = BlockDisplayAreaOf(110);
  if (area == nullptr) {
    s.SkipWithError("no program page");
    return;
  }
  PageEnumValue{area + program_page::kProgramStatus}.SetValue(9);
  PageEnumValue{area + program_page::kProgramStatus}.SetCommitted(1);
  dev.Cycles(6);
  dev.State().keyBits = KEY_DN;
  for (auto _ : s) DisplayCycle();
  dev.State().keyBits = 0;
}
BENCHMARK(BM_ProgramEditorDisplayCycle);

void BM_TrendPageScrolledOverFourSegments(benchmark::State& s) {
  DeviceHarness dev;
  BootToPage(dev, TrendChain(4));
  dev.Cycles(1000);
  le::StoreI32(BlockDisplayAreaOf(100), trend_area::kOffset, 400);
  for (auto _ : s) {
    TrendPageBuild();
    DisplayCycle();
  }
}
BENCHMARK(BM_TrendPageScrolledOverFourSegments);

void BM_AlarmListOf48DisplayCycle(benchmark::State& s) {
  DeviceHarness dev;
  BootToPage(dev, AlarmBlocks());
  for (auto _ : s) DisplayCycle();
}
BENCHMARK(BM_AlarmListOf48DisplayCycle);

void BM_DeviceCycleSixAlarmsTwentyTrends(benchmark::State& s) {
  DeviceHarness dev;
  BootToPage(dev, AlarmBlocks() + "; " + TrendChain(20));
  for (auto _ : s) dev.Cycle();
}
BENCHMARK(BM_DeviceCycleSixAlarmsTwentyTrends);

}  // namespace
