// The remote-I/O exchange: ExchangeCouplers over five full racks (nine
// modules each: four analog inputs, two analog outputs, two digital inputs,
// one digital output), against a host whose rack windows answer at once.
#include <benchmark/benchmark.h>

#include <string>

#include "runtime/device/DeviceCycle.h"
#include "runtime/io/Couplers.h"
#include "runtime/io/RemoteIoRecords.h"
#include "support/DeviceHarness.h"

namespace {

class RackHost : public FakeHost {
 public:
  // The node is ignored, so all racks read alike, while slot and channel change the value: slot 3,
  // channel 2 reads 15845.
  std::int32_t ReadRackChannel(std::int16_t, std::int16_t slot, std::int16_t channel) override {
    return 1000 * slot + 250 * channel + 12345;
  }
  // Summing the values gives the writes a visible result, which the benchmark hands to
  // DoNotOptimize.
  void WriteRackChannel(std::int16_t, std::int16_t, std::int16_t, std::int32_t value) override { sink += value; }
  std::int64_t sink = 0;
};

std::string FiveFullRacks() {
  static const char* const Kinds[9] = {"VL_AI k2=51",      "VL_AI k2=52", "VL_AI k1=6 k2=2",
                                       "VL_AI k4=41 k1=1", "VL_AO k2=21", "VL_AO",
                                       "VL_DI k2=1",       "VL_DI",       "VL_DO"};
  std::string s;
  int previous = 0;  // the modules form one chain
  for (int c = 0; c < VL_RACKS; ++c) {
    const int coupler = 21 + c;
    s += std::to_string(coupler) + " C_VL5x g0 k1=" + std::to_string(10 + c) + "\n";
    for (int slot = 1; slot <= 9; ++slot) {
      // Nine numbers per rack, so racks never share a block: the first uses 101 to 109, the fifth
      // 137 to 145.
      const int block = 100 + 9 * c + slot;
      s += std::to_string(block) + " " + Kinds[slot - 1] + " g1 x1=" + std::to_string(coupler) + "." +
           std::to_string(slot) + (previous ? " p" + std::to_string(previous) : "") + "\n";
      previous = block;
    }
  }
  return s;
}

void BM_ExchangeCouplersFiveFullRacks(benchmark::State& state) {
  DeviceHarness dev;
  if (!dev.Boot(EngineeringBuilder().Blocks(FiveFullRacks()).RunStop(2), {.tqx = 4, .canNode = 5}).ok) {
    state.SkipWithError("the engineering did not load");
    return;
  }
  // The coupling start delay has to run out before timing begins; the limit of 200 keeps a unit
  // that never gets there from looping forever.
  for (int i = 0; i < 200 && CouplingStartCounter < COUPLING_START_DELAY; ++i) dev.Cycle();
  int modules = 0;
  for (const VlRackNode& n : VlRackNodes) modules += n.moduleCount;
  // Five racks of nine modules. A partly filled set would time less work yet still be counted as
  // 45 items per iteration.
  if (modules != 45) {
    state.SkipWithError("the racks are not full");
    return;
  }
  RackHost host;
  SetHostServices(&host);
  for (auto _ : state) ExchangeCouplers();
  // host is destroyed before dev, so the device gets its own fake back while both still exist.
  SetHostServices(&dev.HostFake());
  benchmark::DoNotOptimize(host.sink);
  state.SetItemsProcessed(state.iterations() * 45);
}
BENCHMARK(BM_ExchangeCouplersFiveFullRacks);

}  // namespace
