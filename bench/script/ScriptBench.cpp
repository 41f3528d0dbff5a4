// Speed of the test-script recorder and player, in-process on the offscreen
// platform: the end-of-step refresh with a recording open when nothing and
// when everything changed, and the player reading a 10,000-line script.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "host/project/ShellState.h"
#include "host/shell/HostStep.h"
#include "host/scripts/TestHooks.h"
#include "host/scripts/TestScripts.h"
#include "host/shell/ValueDialogs.h"

namespace {

// Runs the script recorder and player against one set of shared blocks and dialogs that main
// creates before the benchmarks and frees after them. Each benchmark opens its scripts through
// OpenWith, then repeats a host step: StepTestScript first, RefreshPanelOutputs second. The two
// recording benchmarks also copy Shared into PrevState at the end of each pass, so the next pass
// starts from equal states. This directory string is filled in by main and must be set before
// OpenWith builds the recording's path from it.
std::string g_dir;

// The paths go into Shell first because OpenTestScripts takes no arguments. The recording has the
// same name each time, so callers close one session before opening the next.
void OpenWith(const std::string& script) {
  Shell.inputScript = script;
  Shell.outputScript = g_dir + "/bench.rec";
  OpenTestScripts();
}

void BM_RecordNothingChanged(benchmark::State& state) {
  OpenWith("");
  Shared->viewIo = 1;
  RefreshPanelOutputs();  // the full first step
  for (auto _ : state) {
    StepTestScript();
    RefreshPanelOutputs();
    // Leaves PrevState byte for byte equal to Shared. This loop writes nothing to Shared itself,
    // so no differences build up from pass to pass.
    std::memcpy(PrevState, Shared, sizeof(SharedState));
  }
  CloseTestScripts();
}
BENCHMARK(BM_RecordNothingChanged);

void BM_RecordEverythingChanged(benchmark::State& state) {
  OpenWith("");
  Shared->viewIo = 1;
  Shared->plantSecondInput = 1;
  int n = 0;
  for (auto _ : state) {
    SharedState& s = *Shared;
    // All values below derive from n, so they differ from the pass before: texts and floats count
    // up, and the n & 1 signals flip. At n = 1 the input texts are "1" to "6", at n = 2 "2" to
    // "7".
    ++n;
    ++s.cycleCounter;
    for (int i = 0; i < 6; ++i) std::snprintf(s.inputText[i], sizeof s.inputText[i], "%d", n + i);
    for (int i = 0; i < 12; ++i) s.digitalInput[i] = static_cast<std::uint16_t>(n & 1);
    std::snprintf(s.kpText, sizeof s.kpText, "%d", n);
    for (int i = 0; i < 3; ++i) s.analogOutput[i] = static_cast<float>(n + i);
    for (int i = 0; i < 5; ++i) s.outputDigital[i] = static_cast<std::uint16_t>(n & 1);
    for (int i = 0; i < 6; ++i) s.digitalOutput[i] = static_cast<std::uint16_t>(n & 1);
    for (int i = 0; i < 4; ++i) s.ledState[i] = static_cast<std::uint16_t>(n & 1);
    s.simInput[0] = s.simInput[5] = static_cast<float>(n);
    StepTestScript();
    RefreshPanelOutputs();
    std::memcpy(PrevState, Shared, sizeof(SharedState));
  }
  CloseTestScripts();
}
BENCHMARK(BM_RecordEverythingChanged);

// Ten thousand lines of inputs, keys and comments without waits, played to
// their end (one step reads them all).
void BM_PlayTenThousandLines(benchmark::State& state) {
  const std::string script = g_dir + "/bench.scr";
  {
    // The inner scope closes the stream, so the whole script is on disk before the first pass
    // opens it.
    std::ofstream f(script);
    for (int i = 0; i < 10000; ++i) {
      switch (i % 4) {
        case 0: f << "INPUT INP1 " << i << "\n"; break;
        // Only i % 4 == 1 gets here, so i % 8 is 1 or 5 and the key lines alternate: i = 1 writes
        // 1000, i = 5 writes 0, i = 9 writes 1000.
        case 1: f << "KEY " << (i % 8 == 1 ? "1000" : "0") << "\n"; break;
        case 2: f << "INPUT DI3 " << (i & 1) << "\n"; break;
        default: f << "; comment " << i << "\n"; break;
      }
    }
  }
  for (auto _ : state) {
    // Opening and closing belong to the timed work: a pass has to start again at the first line of
    // the script.
    OpenWith(script);
    StepTestScript();
    RefreshPanelOutputs();
    CloseTestScripts();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_PlayTenThousandLines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plug-in when QApplication is constructed, so this must come first. A
  // value already set by the user is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  char dir[] = "/tmp/emu63-script-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  g_dir = dir;
  setenv("EMU63_CONFIG_DIR", dir, 1);
  setenv("EMU63_NO_PLUGIN", "1", 1);
  QApplication app(argc, argv);
  ReloadTestHooks();
  AllocateSharedBlocks();
  CreateValueDialogs(nullptr);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  DestroyValueDialogs();
  FreeSharedBlocks();
  // rmdir removes only an empty directory, so the files go first. A benchmark filter may have left
  // one of them uncreated; the failed unlink is then ignored.
  for (const char* name : {"/bench.rec", "/bench.scr"}) unlink((g_dir + name).c_str());
  rmdir(dir);
  return 0;
}
