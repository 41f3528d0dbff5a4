// The CAN side of the device: device cycles per second of a unit with four
// CSEND and four CRCV blocks exchanging through a host that drops every
// record, and events per second through the manager's event loop.
#include <benchmark/benchmark.h>

#include <cstring>

#include "runtime/can/CanManager.h"
#include "runtime/device/DeviceCycle.h"
#include "runtime/device/DeviceRunStates.h"
#include "support/DeviceHarness.h"
#include "support/ScriptedCanStack.h"

namespace {

// A host that drops the records it is handed.
class NoOpHost : public FakeHost {
 public:
  void SendToPeers(const void*, std::size_t) override {}
};

void BM_DeviceCycleWithCrossComm(benchmark::State& state) {
  DeviceHarness dev;
  EngineeringBuilder b;
  b.Blocks(
       "100 ADSU g1 f5=1.5; 101 ADSU g1 p100 f5=2.5; 21 CSEND g0 x1=100.1 x2=101.1 x9=100.1; 23 CSEND g0 x1=101.1; "
       "25 CSEND g0 x4=100.1; 27 CSEND g0 x8=101.1; 22 CRCV g0 k1=9; 24 CRCV g0 k1=9; 26 CRCV g0 k1=11; "
       "28 CRCV g0 k1=12")
      .RunStop(2);
  dev.Boot(b, {.tqx = 4, .canNode = 5});
  for (int i = 0; i < 200 && !(CouplersActive && RunState == RUN_RUNNING); ++i) dev.Cycle();
  if (!CouplersActive || RunState != RUN_RUNNING) {
    state.SkipWithError("the engineering did not start");
    return;
  }
  NoOpHost host;
  SetHostServices(&host);
  for (auto _ : state) RunDeviceCycle();
  SetHostServices(&dev.HostFake());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeviceCycleWithCrossComm);

// Events that the manager handles and that leave its state as it was: SDO
// server reads, emergencies and a network event for a node nobody claims.
void BM_CanEventLoop(benchmark::State& state) {
  DeviceHarness dev;
  dev.Boot(EngineeringBuilder().Blocks("100 ADSU g1 f1=2.5").RunStop(2), {.tqx = 4, .canNode = 5});
  dev.RunUntilRunning();
  ScopedCanStack scripted;
  ScriptedCanStack& s = scripted.stack;
  CanNodeTable[9].claimState = 1;
  const std::uint16_t obj = 0x2000 + 16 * 100 + 5;
  std::int64_t events = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.events.clear();
    s.readAnswers.clear();
    for (int i = 0; i < 8; ++i) {
      s.Queue(13, {i, 1, obj & 0xFF, obj >> 8});
      s.Queue(16, {9, 0x81, 0x10, 1, 2, 3, 4, 5, 6});
      s.Queue(18, {4, 20, 1});
    }
    state.ResumeTiming();
    canman::CanEventLoop();
    events += 24;
  }
  state.SetItemsProcessed(events);
}
BENCHMARK(BM_CanEventLoop);

}  // namespace
