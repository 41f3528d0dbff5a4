// Runs device cycles of the full mixed engineering for an instruction count
// that does not depend on the machine's load (see cycle_instructions.sh).
//
//   emu63_cycle_driver [cycles] [spread]
//
// Boots the engineering, runs it until it is running, then runs `cycles`
// device cycles (default 100) inside MeasuredDeviceCycles, the function the
// script tells callgrind to count. Prints one line per block type in use:
// "blocks <TYPE> <count>", and "cycles <n>".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "runtime/device/DeviceCycle.h"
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
  const BuiltEngineering built =
      dev.Boot(EngineeringBuilder().Blocks(MixedEngineering(spread ? MixedGroups::Spread : MixedGroups::AllInGroupOne)));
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
  return 0;
}
