// Runs device cycles of the full mixed engineering, with its larger blocks
// (APROG, DPROG, DUROV), for an instruction count that does not depend on the
// machine's load (see bench/callgrind/cycle_instructions.py).
//
//   emu63_cycle_driver [cycles] [spread]
//
// Boots the engineering on a unit with the real-time clock (option module B
// 2, so that TIMER keeps time) and digital input 1 on (it runs the program
// generators), runs it until it is running, then runs `cycles` device cycles
// (default 100) inside MeasuredDeviceCycles, the function the script tells
// callgrind to count. Prints one line per block type in use:
// "blocks <TYPE> <count>", and "cycles <n>".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "runtime/device/DeviceCycle.h"
#include "controllers/ProgramGenerator.h"
#include "controllers/ProgramGenerator.h"
#include "runtime/engine/BlockTypes.h"
#include "support/DeviceHarness.h"
#include "support/MixedEngineering.h"

// Not inlined, so that callgrind can count exactly the cycles run here.
__attribute__((noinline)) void MeasuredDeviceCycles(int cycles) {
  for (int i = 0; i < cycles; ++i) RunDeviceCycle();
}

namespace {
// Text 1 of the type's template: the name the builder knows it by.
std::string TypeName(int type) {
  if (type < 0 || type >= BLOCK_TYPE_COUNT) return "?";
  const BlockTemplate* t = BlockTypeTable[type].tmpl;
  if (t == nullptr || t->texts == nullptr) return "#" + std::to_string(type);
  std::string name(t->texts, 16);
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}
}  // namespace

int main(int argc, char** argv) {
  const int cycles = argc > 1 ? std::atoi(argv[1]) : 100;
  const bool spread = argc > 2 && std::strcmp(argv[2], "spread") == 0;
  if (cycles <= 0) {
    std::fprintf(stderr, "usage: %s [cycles] [spread]\n", argv[0]);
    return 2;
  }
  DeviceHarness dev;
  DeviceOptions options;
  options.modB = 2;
  const BuiltEngineering built =
      dev.Boot(EngineeringBuilder().Blocks(MixedEngineering(spread ? MixedGroups::Spread : MixedGroups::AllInGroupOne,
                                                            MixedContent::WithLargerBlocks)),
               options);
  dev.State().digitalInput[0] = 1;
  if (!built.ok || !dev.RunUntilRunning() || !PlantCoupled) {
    std::fprintf(stderr, "the mixed engineering did not start coupled: %s\n", built.error.c_str());
    return 1;
  }
  std::map<std::string, int> counts;
  for (std::int16_t b = 1; b <= MAX_BLOCK; ++b)
    if (BlockExists(b)) ++counts[TypeName(BlockTypeOf(b))];
  MeasuredDeviceCycles(cycles);
  for (const auto& [name, count] : counts) std::printf("blocks %s %d\n", name.c_str(), count);
  std::printf("cycles %d\n", cycles);
  for (int b : {447, 449}) { ProgramWorkView v{}; const bool ok = ReadProgramWork(b, &v); std::printf("prog %d ok=%d state=%u seg=%u value=%g elapsed=%g\n", b, ok, v.state, v.segment, v.value, v.segElapsed); }
  for (int b : {447, 449}) { ProgramWorkView v{}; std::printf("prog %d ok=%d state=%u seg=%u value=%g elapsed=%g\n", b, ReadProgramWork(b, &v), v.state, v.segment, v.value, v.segElapsed); }
  return 0;
}
