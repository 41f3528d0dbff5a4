// The plug-in's step per model type (state space at n = 10), the set-ups
// that cost most (type 9's delay measurement at defaults and at its slowest
// corner) and reading the largest stored scheme (type 5 at n = 10).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "plantplugin/PlantChannel.h"
#include "toolkit/AppProfile.h"

namespace {

kvx::CPlantChannel& Channel(int type, int states) {
  static kvx::CPlantChannel* channel = [] {
    kvx::SetTextDirectory(KVX_TEXT_DIR);
    return new kvx::CPlantChannel;
  }();
  channel->InitChannel(1);
  channel->current->type = type;
  channel->ApplyParam(kvx::LIST_MODEL);
  if (states > 0) {
    kvx::StateSpaceParams& s = channel->current->ss;
    s.n = states;
    channel->ApplyParam(kvx::LIST_MODEL);
    for (int i = 0; i < states; ++i) s.a[kvx::MAX_STATES * i + i] = -0.01 * (i + 1);
    s.b[0] = s.b[kvx::MAX_STATES * (states - 1) + 1] = 0.01;
    for (int i = 0; i < states; ++i) s.c[i] = 1.0;
  }
  channel->ApplyChannel(kvx::LIST_MODEL);
  channel->input.input1 = 30.0;
  channel->input.input2 = 10.0;
  return *channel;
}

void BM_KvxCycle(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  kvx::CPlantChannel& ch = Channel(type, type == 5 || type == 6 ? 10 : 0);
  for (auto _ : state) benchmark::DoNotOptimize(ch.CycleChannel());
}
BENCHMARK(BM_KvxCycle)->DenseRange(1, 9);

void BM_Type9SetUp(benchmark::State& state) {
  kvx::CPlantChannel& ch = Channel(9, 0);
  if (state.range(0) == 1) ch.current->t9 = {1, 0.1, 1000.0, 0.1, 60.0, 20.0};
  ch.model->params = *ch.current;
  for (auto _ : state) {
    kvx::InitPlantModel(ch.model.get());
    benchmark::DoNotOptimize(ch.model->blocks.t9Tu);
  }
}
BENCHMARK(BM_Type9SetUp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A type-5 n = 10 scheme read back from a store of its own (a temporary
// configuration directory), every value checked and applied.
void BM_LoadType5Scheme(benchmark::State& state) {
  char dir[] = "/tmp/kvxbenchXXXXXX";
  if (mkdtemp(dir) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  setenv("XDG_CONFIG_HOME", dir, 1);
  toolkit::SetRegistryKey("Norvik GmbH");
  toolkit::SetProfileName("Bench");
  kvx::CPlantChannel& ch = Channel(5, 10);
  if (!ch.SaveChannelProfile("Bench", 0, kvx::LIST_MODEL)) state.SkipWithError("scheme not saved");
  for (auto _ : state) {
    ch.InitChannel(1);
    benchmark::DoNotOptimize(ch.LoadChannelProfile("Bench", 0, kvx::LIST_MODEL));
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadType5Scheme)->Unit(benchmark::kMillisecond);

}  // namespace
