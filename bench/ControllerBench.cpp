#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "controllers/ControllerBlock.h"
#include "controllers/DurovAdapt.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/EngineeringLinker.h"
#include "runtime/engine/EngineeringStore.h"
#include "runtime/device/DeviceRunStates.h"

namespace {

constexpr std::int16_t kBlock = 100;

// One controller of the given type with X 1 fed by its own output Y through
// a first-order lag computed here, so the loop stays alive while measured.
struct ControllerLoop {
  float x = 0.0f;

  // cfunc >= 0: the controller function written before init.
  explicit ControllerLoop(int type, bool tuning, std::int16_t cfunc = -1) {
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
    if (cfunc >= 0) {
      ParamRequest r{};
      r.block = kBlock;
      r.code = CODE_INT_CONFIG;
      le::StoreI16(r.data, 0, cfunc);
      std::uint16_t out = 0;
      BlockRow(kBlock)->para(&r, &out);
      stepping_ = true;
    }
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
    // A stepping controller drives an actuator of 30 s travel.
    float y = GetAnalogOutput(kBlock, COUT_Y);
    if (stepping_) {
      position_ += (static_cast<float>(GetDigitalOutput(kBlock, 1)) - static_cast<float>(GetDigitalOutput(kBlock, 2))) *
                   100.0f * 0.1f / 30.0f;
      position_ = std::fmin(100.0f, std::fmax(0.0f, position_));
      y = position_;
    }
    x += (y - x) * 0.01f;
    SetAnalogOutput(kBlock, COUT_YOUT2, x);
    // Keep the self-tuning running: a finished one is asked for again.
    if (tuning_ && GetDigitalOutput(kBlock, DOUT_ORUN) == 0) StartTuning();
  }
  bool tuning_ = false;
  bool stepping_ = false;
  float position_ = 0.0f;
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

void BM_FbDurovCalcAutomatic(benchmark::State& state) { RunCalc(state, DUROV_TYPE, &FbDurovCalc, false); }

// DUROV while its identification fits the exponential tail: the instance is
// put back to the start of the tail whenever the fit has ended.
void BM_FbDurovCalcTailFit(benchmark::State& state) {
  ControllerLoop loop(DUROV_TYPE, false);
  for (int i = 0; i < 20000; ++i) loop.Cycle(&FbDurovCalc);  // at rest first
  ControllerLoop::StartTuning();
  unsigned char* priv = nullptr;
  std::uint16_t words = 0;
  GetPrivateWords(kBlock, &priv, &words);
  const std::size_t phase4 = DUROV_ADAPT_OFF + offsetof(DurovAdaptState, phase4);
  for (int i = 0; i < 100000 && priv[phase4] == 0; ++i) loop.Cycle(&FbDurovCalc);
  if (priv[phase4] == 0) {
    state.SkipWithError("the identification did not reach its tail");
    return;
  }
  unsigned char* inst = InstanceBytes(kBlock);
  const std::size_t bytes = 2u * BlockRow(kBlock)->tmpl->size;
  const std::vector<unsigned char> snapshot(inst, inst + bytes);
  const float x = loop.x;
  for (auto _ : state) {
    loop.Cycle(&FbDurovCalc);
    if (priv[phase4] == 0) {
      state.PauseTiming();
      std::memcpy(inst, snapshot.data(), bytes);
      loop.x = x;
      state.ResumeTiming();
    }
  }
  benchmark::DoNotOptimize(loop.x);
  ResetDevice();
}

// DUROV with CFunc 6 (stepping without position feedback) on an actuator.
void BM_FbDurovCalcStepping(benchmark::State& state) {
  ControllerLoop loop(DUROV_TYPE, false, 6);
  for (int i = 0; i < 100; ++i) loop.Cycle(&FbDurovCalc);
  for (auto _ : state) loop.Cycle(&FbDurovCalc);
  benchmark::DoNotOptimize(loop.x);
  ResetDevice();
}

}  // namespace

BENCHMARK(BM_FbDurovCalcAutomatic);
BENCHMARK(BM_FbDurovCalcTailFit);
BENCHMARK(BM_FbDurovCalcStepping);
BENCHMARK(BM_FbContrCalcAutomatic);
BENCHMARK(BM_FbContrCalcTuning);
BENCHMARK(BM_FbContrPlusCalcAutomatic);
BENCHMARK(BM_FbContrPlusCalcTuning);
