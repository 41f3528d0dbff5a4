// One device cycle's remote-I/O exchange through the launcher: five rack
// nodes of nine four-channel modules and an option C card of four
// two-channel cards, every channel read or written once (188 synchronous
// messages), against test peers standing in for vl500.
//
// The program runs in a world of its own (link directory, name prefix) that
// goes at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "LinkTestSupport.h"
#include "host/links/RemoteIoControl.h"
#include "runtime/io/RemoteIoRecords.h"

namespace {

constexpr HostInstanceHandle kInstance = 1;
std::string g_root;  // the peers' log files go here

bool Configure() {
  SetVl500Program(plattest::PeerPath(), {"log-dir", g_root, "answer", "2026", "1234", "vl500"});
  std::memset(VlRackNodes, 0, sizeof VlRackNodes);
  for (int i = 0; i < VL_RACKS; ++i) {
    VlRackNode& n = VlRackNodes[i];
    std::snprintf(n.title, sizeof n.title, "VL500 - #%d", i + 1);
    n.couplerBlock = static_cast<std::int16_t>(VL_FIRST_COUPLER_BLOCK + i);
    n.moduleCount = VL_RACK_SLOTS;
    for (int s = 0; s < VL_RACK_SLOTS; ++s) {
      n.moduleCode[s] = s % 2 ? 5 : 4;
      n.moduleBlock[s] = static_cast<std::int16_t>(100 + 9 * i + s);
    }
  }
  std::memset(&OptionCConfigRecord, 0, sizeof OptionCConfigRecord);
  for (int s = 0; s < OPTION_C_SLOTS; ++s) {
    OptionCConfigRecord.cardType[s] = static_cast<std::int16_t>(46 + s);
    OptionCConfigRecord.cardBlock[s] = static_cast<std::int16_t>(OPTION_C_FIRST_BLOCK + s);
  }
  StartRackWindows(kInstance);
  StartOptionCWindow(kInstance);
  for (const VlRackNode& n : VlRackNodes)
    if (n.window == 0) return false;
  return OptionCWindow() != 0;
}

void BM_RemoteIoCycleExchange(benchmark::State& state) {
  if (!Configure()) {
    state.SkipWithError("the test peers did not start");
    return;
  }
  std::int64_t sum = 0;
  for (auto _ : state) {
    for (std::int16_t node = 0; node < VL_RACKS; ++node)
      for (std::int16_t slot = 0; slot < VL_RACK_SLOTS; ++slot)
        for (std::int16_t channel = 0; channel < VL_SLOT_CHANNELS; ++channel) {
          if (slot % 2)
            WriteRackWindowChannel(node, slot, channel, channel * 1000);
          else
            sum += ReadRackWindowChannel(node, slot, channel);
        }
    for (int slot = 0; slot < OPTION_C_SLOTS; ++slot)
      for (int channel = 0; channel < 2; ++channel) sum += ReadOptionCWindowChannel(slot, channel);
  }
  benchmark::DoNotOptimize(sum);
  state.counters["sends"] =
      benchmark::Counter(188.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  CloseRackWindows();
  CloseOptionCWindow();
}
BENCHMARK(BM_RemoteIoCycleExchange)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/emu63-remoteio-bench-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return 1;
  const std::string root = tmpl;
  g_root = root;
  const std::string prefix = "emu63bench" + std::to_string(getpid()) + "_";
  setenv("EMU63_LINK_DIR", (root + "/link").c_str(), 1);
  setenv("EMU63_NAME_PREFIX", prefix.c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  plattest::DeleteNamedObjects(prefix);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return 0;
}
