/*
 * Times the calc of one generator block that runs a program held in a chain of data blocks.
 * RunningProgram resets the device, places and wires the blocks, initialises them, starts the
 * generator by a parameter request and runs 20 cycles before timing begins. The timed loops then
 * call the generator alone, so the data blocks' own calc stays out of the figure.
 */
#include <benchmark/benchmark.h>

#include "blocks/BlockSupport.h"
#include "controllers/ProgramData.h"
#include "controllers/ProgramGenerator.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/EngineeringLinker.h"
#include "runtime/engine/EngineeringStore.h"
#include "runtime/device/DeviceRunStates.h"

namespace {

constexpr std::int16_t kGenerator = 450;
constexpr std::int16_t kFirstData = 100;

void Place(int type, std::int16_t block) {
  CreateBlockInstance(static_cast<std::int16_t>(type), block);
  le::StoreU16(InstanceBytes(block), 6, 1);
  le::StoreU16(WiringBytes(block), 4, 1);
}
void Wire(std::int16_t block, std::uint8_t input, std::int16_t source) {
  unsigned char* w = WiringBytes(block);
  // Each input takes four bytes, the source block first and then a 1: input 1 lies at offsets 10
  // and 12, input 2 at 14 and 16.
  le::StoreU16(w, 10 + 4u * (input - 1), static_cast<std::uint16_t>(source));
  le::StoreU16(w, 12 + 4u * (input - 1), 1);
  ResolveBlockInputs(block);
}
void Call(std::int16_t block, bool init) {
  // init and calc take no argument, so the block to work on has to be set here first.
  CurrentBlock = block;
  if (init)
    BlockRow(block)->init();
  else
    BlockRow(block)->calc();
}

// An APROG running a program of `blocks` full APROGD blocks with long
// segments, so that every measured calc runs the state machine.
struct RunningProgram {
  int blocks;
  explicit RunningProgram(int n) : blocks(n) {
    ResetDevice();
    ClearEngineering();
    RunSwitch = SWITCH_STOP;
    for (int i = 0; i < n; ++i) {
      const std::int16_t b = static_cast<std::int16_t>(kFirstData + i);
      Place(APROGD_TYPE, b);
      for (std::uint8_t s = 1; s <= 20; s += 2) {
        // Odd parameters get 1000 and the even one after each gets the odd number: 1 and 2 become
        // 1000 and 1, 19 and 20 become 1000 and 19.
        SetFloatParam(b, s, 1000.0f);
        SetFloatParam(b, static_cast<std::uint8_t>(s + 1), static_cast<float>(s));
      }
    }
    // Input 1 of each data block names the next one; the last stays unwired and ends the chain.
    for (int i = 0; i + 1 < n; ++i)
      Wire(static_cast<std::int16_t>(kFirstData + i), 1, static_cast<std::int16_t>(kFirstData + i + 1));
    Place(APROG_TYPE, kGenerator);
    Wire(kGenerator, 2, kFirstData);
    for (int i = 0; i < n; ++i) Call(static_cast<std::int16_t>(kFirstData + i), true);
    Call(kGenerator, true);
    RunSwitch = SWITCH_RUN;
    ParamRequest r{};
    r.block = kGenerator;
    r.code = 500;
    le::StoreI16(r.data, 0, 1);
    std::uint16_t out = 0;
    BlockRow(kGenerator)->para(&r, &out);
    for (int c = 0; c < 20; ++c) Cycle();
  }
  void Cycle() {
    // Data blocks go first, so the generator works on their results of the same cycle.
    for (int i = 0; i < blocks; ++i) Call(static_cast<std::int16_t>(kFirstData + i), false);
    Call(kGenerator, false);
  }
};

void BM_AprogCalcRunning(benchmark::State& state) {
  RunningProgram p(static_cast<int>(state.range(0)));
  for (auto _ : state) Call(kGenerator, false);
  benchmark::DoNotOptimize(GetAnalogOutput(kGenerator, 1));
}
BENCHMARK(BM_AprogCalcRunning)->Arg(1)->Arg(40);

// One change recount: the current data block reports a change and the
// generator counts the rest of a 40-block program anew.
void BM_AprogChangeRecount(benchmark::State& state) {
  RunningProgram p(40);
  for (auto _ : state) {
    ProgramDataLink::Open(kFirstData).SetChanged(1);
    Call(kGenerator, false);
  }
  benchmark::DoNotOptimize(GetAnalogOutput(kGenerator, 4));
}
BENCHMARK(BM_AprogChangeRecount);

}  // namespace
