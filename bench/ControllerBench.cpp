#include <benchmark/benchmark.h>

#include <cmath>

#include "controllers/ControllerBlock.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/EngineeringLinker.h"
#include "runtime/engine/EngineeringStore.h"
#include "runtime/engine/RunStates.h"

namespace {

constexpr std::int16_t kBlock = 100;

// One controller of the given type with X 1 fed by its own output Y through
// a first-order lag computed here, so the loop stays alive while measured.
struct ControllerLoop {
  float x = 0.0f;

  explicit ControllerLoop(int type, bool tuning) {
    ResetDevice();
    ClearEngineering();
    RunSwitch = SWITCH_STOP;
    CreateBlockInstance(static_cast<std::int16_t>(type), kBlock);
    le::StoreU16(InstanceBytes(kBlock), 6, 1);
    le::StoreU16(WiringBytes(kBlock), 4, 1);
    // X 1 reads the controller's own analog output 7 (Yout2, unused by a
    // continuous controller), which this loop writes as the process value.
    unsigned char* w = WiringBytes(kBlock);
    le::StoreU16(w, 10, static_cast<std::uint16_t>(kBlock));
    le::StoreU16(w, 12, COUT_YOUT2);
    ResolveBlockInputs(kBlock);
    Para(309, 60.0f);
    CurrentBlock = kBlock;
    BlockRow(kBlock)->init();
    RunSwitch = SWITCH_RUN;
    tuning_ = tuning;
    if (tuning) StartTuning();
  }
  static void StartTuning() {
    ParamRequest r{};
    r.block = kBlock;
    r.code = 503;
    le::StoreI16(r.data, 0, 1);
    std::uint16_t out = 0;
    BlockRow(kBlock)->para(&r, &out);
  }
  static void Para(int code, float v) {
    ParamRequest r{};
    r.block = kBlock;
    r.code = static_cast<std::int16_t>(code);
    le::StoreF32(r.data, 0, v);
    std::uint16_t out = 0;
    BlockRow(kBlock)->para(&r, &out);
  }
  void Cycle(BlockCalcFn calc) {
    CurrentBlock = kBlock;
    calc();
    const float y = GetAnalogOutput(kBlock, COUT_Y);
    x += (y - x) * 0.01f;
    SetAnalogOutput(kBlock, COUT_YOUT2, x);
    // Keep the self-tuning running: a finished one is asked for again.
    if (tuning_ && GetDigitalOutput(kBlock, DOUT_ORUN) == 0) StartTuning();
  }
  bool tuning_ = false;
};

void RunCalc(benchmark::State& state, int type, BlockCalcFn calc, bool tuning) {
  ControllerLoop loop(type, tuning);
  for (int i = 0; i < 100; ++i) loop.Cycle(calc);
  for (auto _ : state) loop.Cycle(calc);
  benchmark::DoNotOptimize(loop.x);
  ResetDevice();
}

void BM_FbContrCalcAutomatic(benchmark::State& state) { RunCalc(state, CONTR_TYPE, &FbContrCalc, false); }
void BM_FbContrCalcTuning(benchmark::State& state) { RunCalc(state, CONTR_TYPE, &FbContrCalc, true); }
void BM_FbContrPlusCalcAutomatic(benchmark::State& state) { RunCalc(state, CONTR_PLUS_TYPE, &FbContrPlusCalc, false); }
void BM_FbContrPlusCalcTuning(benchmark::State& state) { RunCalc(state, CONTR_PLUS_TYPE, &FbContrPlusCalc, true); }

}  // namespace

BENCHMARK(BM_FbContrCalcAutomatic);
BENCHMARK(BM_FbContrCalcTuning);
BENCHMARK(BM_FbContrPlusCalcAutomatic);
BENCHMARK(BM_FbContrPlusCalcTuning);
