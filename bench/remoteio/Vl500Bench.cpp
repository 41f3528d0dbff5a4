// VL500's speed: the rack's answers in-process (read an analog input, write
// an analog output with an unchanged and a changing value) and a whole
// rack of 9 x 4 analog channels read from a running vl500 through the window
// link, as the simulator reads it every device cycle.
#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>

#include "Vl500Protocol.h"
#include "platform/Process.h"
#include "platform/WindowLink.h"
#include "remoteio/VL500View.h"

namespace {

void BM_AnalogRead(benchmark::State& state) {
  vl500::CVL500View view;
  view.OnAddModule(VL_MODULE_HEAD, 1);
  view.OnAddModule(4, 2);
  static_cast<vl500::CAnalogInputPanel*>(view.Panel(1))->Field(1)->value = 12.3456f;
  for (auto _ : state) benchmark::DoNotOptimize(view.OnReadInput(0x0001));
}
BENCHMARK(BM_AnalogRead);

void BM_AnalogWrite(benchmark::State& state) {
  const bool changing = state.range(0) != 0;
  vl500::CVL500View view;
  view.OnAddModule(VL_MODULE_HEAD, 1);
  view.OnAddModule(5, 2);
  std::int64_t value = 1500;
  for (auto _ : state) {
    view.OnWriteOutput(0x0000, value);
    if (changing) value = value == 1500 ? 2500 : 1500;
  }
  state.SetLabel(changing ? "changing" : "unchanged");
}
BENCHMARK(BM_AnalogWrite)->Arg(0)->Arg(1);

void BM_FullRackFromProcess(benchmark::State& state) {
  const std::string title = "VL500:bench" + std::to_string(getpid());
  const int pid = plat::CreateProcess(VL500_PROGRAM, {title}, plat::SW_HIDE);
  const plat::HWND window = pid ? plat::WaitForWindow(nullptr, title.c_str(), 10000) : 0;
  if (!window) {
    state.SkipWithError("vl500 did not start");
    return;
  }
  plat::SendMessage(window, VLM_ADD_MODULE, VL_MODULE_HEAD, 1);
  for (int i = 0; i < VL_INDEX_COUNT; ++i) plat::SendMessage(window, VLM_ADD_MODULE, 4, 100 + i);
  for (auto _ : state)
    for (int index = 0; index < VL_INDEX_COUNT; ++index)
      for (int channel = 0; channel < VL_CHANNEL_COUNT; ++channel)
        benchmark::DoNotOptimize(plat::SendMessage(window, VLM_READ_INPUT, VlAddressWord(index, channel), 0));
  state.SetItemsProcessed(state.iterations() * VL_INDEX_COUNT * VL_CHANNEL_COUNT);
  plat::SendMessage(window, plat::WM_SYSCOMMAND, plat::SC_CLOSE, 0);
  int code = 0;
  plat::WaitForProcess(pid, 10000, &code);
}
BENCHMARK(BM_FullRackFromProcess)->Unit(benchmark::kMicrosecond);

}  // namespace
