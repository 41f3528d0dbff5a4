/*
 * Plays the input as the answers of a fake rack to a booted unit and returns a text at the first
 * fault. Booting and waiting for the rack happen once, on the first call; later calls reuse the
 * unit and go back to the same snapshot. In each cycle the answers go into the fake host first,
 * then the device runs, then the halt flag, the fatal stops and the outputs are looked at in that
 * order.
 */
#include "RackFuzzTargets.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "interfaces/LeBytes.h"
#include "runtime/device/DeviceCycle.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/io/Couplers.h"
#include "support/DeviceHarness.h"

namespace {

constexpr int kSlots = 9;
constexpr int kChannels = 4;
constexpr int kMaxCycles = 4;
constexpr std::int16_t kCoupler = 21;
constexpr std::int16_t kFirstModule = 100, kLastModule = 107;

// Must agree with kCoupler and kFirstModule..kLastModule: a module numbered outside 100..107 would
// run without its outputs being checked.
const char* const kRack =
    "21 C_VL5x g0 k1=32\n"
    "100 VL_AI g1 x1=21.1 k2=51 c1=0 c2=0 c3=100\n"
    "101 VL_AO g1 p100 x1=21.2 x2=100.1 k2=21\n"
    "102 VL_DI g1 p101 x1=21.3 k2=1\n"
    "103 VL_DO g1 p102 x1=21.4 x2=102.4\n"
    "104 VL_AI g1 p103 x1=21.5 k1=2 k2=40 c2=0 c3=0\n"
    "105 VL_AI+ g1 p104 x1=21.6\n"
    "106 VL_DMS g1 p105 x1=21.7\n"
    "107 VL_AI g1 p106 x1=21.8 k1=1";

// The booted unit, its rack valid, and the snapshot every input starts from.
DeviceHarness& Unit(const DeviceHarness::Snapshot** start) {
  static DeviceHarness device;
  static const DeviceHarness::Snapshot s = [] {
    if (!device.Boot(EngineeringBuilder().Blocks(kRack).RunStop(2), {.tqx = 4, .canNode = 5}).ok) {
      std::fprintf(stderr, "the fuzz entry's rack does not boot\n");
      std::abort();
    }
    for (int i = 0; i < 400 && !GetDigitalOutput(kCoupler, 3); ++i) device.Cycle();
    // The loop also ends after 400 cycles without success, so the output is asked again before the
    // snapshot is taken.
    if (!GetDigitalOutput(kCoupler, 3)) {
      std::fprintf(stderr, "the fuzz entry's rack does not become valid\n");
      std::abort();
    }
    return device.Save();
  }();
  *start = &s;
  return device;
}

std::string CheckOutputs() {
  std::vector<std::int16_t> blocks{kCoupler};
  for (std::int16_t b = kFirstModule; b <= kLastModule; ++b) blocks.push_back(b);
  for (std::int16_t b : blocks)
    for (std::uint8_t n = 1; n <= 16; ++n) {
      if (!std::isfinite(GetAnalogOutput(b, n)))
        return "block " + std::to_string(b) + " analog output " + std::to_string(n) + " is not finite";
      if (GetDigitalOutput(b, n) > 1)
        return "block " + std::to_string(b) + " digital output " + std::to_string(n) + " is " +
               std::to_string(GetDigitalOutput(b, n));
    }
  return {};
}

}  // namespace

std::string FuzzVl500Values(const std::uint8_t* data, std::size_t size) {
  const DeviceHarness::Snapshot* start = nullptr;
  DeviceHarness& device = Unit(&start);
  device.Restore(*start);
  FakeHost& host = device.HostFake();
  host.ClearRecords();
  std::size_t at = 0;
  // The first cycle runs even for an empty input, with every answer 0. For 145 bytes a second
  // cycle runs on one byte and 143 zeros; bytes past 576 are ignored.
  for (int cycle = 0; cycle < kMaxCycles && (cycle == 0 || at < size); ++cycle) {
    for (int slot = 0; slot < kSlots; ++slot)
      for (int ch = 0; ch < kChannels; ++ch) {
        std::uint32_t v = 0;
        // Low byte first: E0 2E 00 00 becomes 0x2EE0, which is 12000. The index moves on past the
        // end as well, and missing bytes count as 0.
        for (int k = 0; k < 4; ++k, ++at) v |= std::uint32_t{at < size ? data[at] : 0u} << (8 * k);
        host.rackInputs[{0, slot, ch}] = static_cast<std::int32_t>(v);
      }
    device.Cycle();
    if (DeviceHalted) return "the unit halted";
    if (!host.fatalStops.empty()) return "a fatal stop: " + host.fatalStops.front();
    if (std::string e = CheckOutputs(); !e.empty()) return e;
  }
  // The modules take the values: every cycle reads the rack.
  if (host.Calls("ReadRackChannel") == 0) return "the rack was not read";
  return {};
}
