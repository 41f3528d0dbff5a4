// Speed of the general computing blocks: one device cycle of the run-state
// machine over blocks 100..450 of a mix of curve, trigonometric, dynamic,
// limit, counting and timer types, each fed by the block before where both
// have analog values.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/NvImage.h"
#include "runtime/device/DeviceRunStates.h"
#include "support/EngineHarness.h"
#include "engineering/EngineeringBuilder.h"

namespace {

std::string GeneralEngineering() {
  static const char* const kTypes[] = {"LINEAR", "SIN",    "LAG1",  "ALLP",   "COUN",
                                       "AND",    "BOUNCE", "TIMER", "ARCTAN", "GAP"};
  int lastInGroup[16] = {};
  int lastAnalog = 0;
  std::ostringstream d;
  for (int b = 100; b <= 450; ++b) {
    // The ring blocks are large; a few of them keep the pool within bounds.
    const char* type = b % 40 == 0 ? "DELA1" : (b % 40 == 20 ? "MEAN" : kTypes[b % 10]);
    const int g = 1 + (b % 15);
    d << b << ' ' << type << " g" << g;
    if (lastInGroup[g]) d << " p" << lastInGroup[g];
    const BlockTypeRow& row = BlockTypeTable[FindTypeByName(type)];
    if (row.I > 0 && lastAnalog) d << " x1=" << lastAnalog << ".1";
    if (row.A > 0) lastAnalog = b;
    d << '\n';
    lastInGroup[g] = b;
  }
  return d.str();
}

void BM_DeviceRunStatesGeneralBlocks(benchmark::State& state) {
  BootFrom(EngineeringBuilder().Blocks(GeneralEngineering()));
  if (!StartEngineering()) state.SkipWithError("engineering did not start");
  for (auto _ : state) {
    ClearNvWriteQueue();
    DeviceRunStates();
  }
  ResetEngine();
}
BENCHMARK(BM_DeviceRunStatesGeneralBlocks);

}  // namespace
