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
// "blocks <TYPE> <count>", "cycles <n>", and "pool <hash>", an FNV-1a hash of
// the block data pool after the run.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "runtime/device/DeviceCycle.h"
#include "runtime/display/DisplayTypes.h"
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
  // The block data pool after the run, so that a change that must not alter
  // behaviour can be checked against the pool of the build before it.
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  const auto* pool = reinterpret_cast<const unsigned char*>(BlockDataPool);
  for (std::size_t i = 0; i < sizeof(BlockDataPool); ++i) hash = (hash ^ pool[i]) * 1099511628211ull;
  std::printf("pool %016llx\n", static_cast<unsigned long long>(hash));
  hash = 1469598103934665603ull;  // and of the LCD image the display drew
  const auto* lcd = reinterpret_cast<const unsigned char*>(&Display.lcd.rowCopy);
  for (std::size_t i = 0; i < sizeof(Display.lcd.rowCopy); ++i) hash = (hash ^ lcd[i]) * 1099511628211ull;
  std::printf("lcd %016llx\n", static_cast<unsigned long long>(hash));
  return 0;
}
