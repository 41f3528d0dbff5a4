// One option C exchange over four cards (two analog inputs, a current output
// and the digital card) with the recording host answering the window reads.
#include <benchmark/benchmark.h>

#include "interfaces/Vl500Protocol.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/engine/NvImage.h"
#include "runtime/io/OptionCard.h"
#include "runtime/io/RemoteIoRecords.h"
#include "support/EngineHarness.h"
#include "support/FakeHost.h"

namespace {

void BM_ExchangeOptionCard(benchmark::State& state) {
  ScopedFakeHost fake;
  if (BootFrom(EngineeringBuilder().Blocks("67 TC_INP k1=31\n68 R_INP\n69 I_OUT k1=1\n70 DIDO k5=1")) != 0 ||
      !StartEngineering()) {
    state.SkipWithError("the engineering did not start");
    return;
  }
  NvImage[NV_BOARD_OPTIONS] = BOARD_OPTION_C;
  RunSwitch = SWITCH_RUN;
  ConfigureOptionCard(1);
  for (int p = 0; p < 4; ++p)
    for (int k = 0; k < 2; ++k)
      fake.host.optionCInputs[{p, k}] = static_cast<std::int32_t>(VlEncodeAnalog(12.0f, false, k == 1));
  for (auto _ : state) {
    ExchangeOptionCard();
    fake.host.optionCWrites.clear();
  }
  state.SetItemsProcessed(state.iterations());
  ResetEngine();
}
BENCHMARK(BM_ExchangeOptionCard);

}  // namespace
