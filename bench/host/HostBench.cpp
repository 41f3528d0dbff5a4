// Speed of the simulator shell, in-process on the offscreen platform: one
// simulation step of the default project with the real front panel fed its
// image, and how many steps turbo mode runs per second with the event loop
// serving the windows in between.
//
// The shell runs once for the whole program in a world of its own (link,
// configuration and runtime directories, name prefix) that goes at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <string>

#include "LinkTestSupport.h"
#include "host/shell/MainWindow.h"
#include "host/project/ShellState.h"
#include "host/shell/SimWindow.h"
#include "platform/Profile.h"
#include "platform/widgets/MessageBox.h"
#include "runtime/engine/SharedState.h"

namespace {

void BM_SimulationStep(benchmark::State& state) {
  if (Shared == nullptr || Shared->frontPanelWindow == 0) {
    state.SkipWithError("the shell runs without its front panel");
    return;
  }
  Shared->turbo = 0;
  const std::uint32_t first = Shared->cycleCounter;
  for (auto _ : state) SimulationStep(1);
  state.counters["cycles"] = static_cast<double>(Shared->cycleCounter - first);
}
BENCHMARK(BM_SimulationStep);

// Turbo: the idle timer runs a step whenever the event loop is free.
void BM_TurboStepsPerSecond(benchmark::State& state) {
  if (Shared == nullptr) {
    state.SkipWithError("the shell does not run");
    return;
  }
  Shared->turbo = 1;
  SimulationStep(1);  // takes the flag and starts the idle timer
  double steps = 0;
  for (auto _ : state) {
    const std::uint32_t before = Shared->cycleCounter;
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    steps += static_cast<double>(Shared->cycleCounter - before);
  }
  Shared->turbo = 0;
  SimulationStep(1);
  state.counters["steps_per_s"] = benchmark::Counter(steps, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TurboStepsPerSecond)->UseRealTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/emu63-host-bench-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return 1;
  const std::string root = tmpl;
  const std::string prefix = "emu63bench" + std::to_string(getpid()) + "_";
  std::filesystem::create_directories(root + "/config");
  std::filesystem::create_directories(root + "/xdg");
  std::filesystem::create_directories(root + "/run");
  std::filesystem::permissions(root + "/run", std::filesystem::perms::owner_all);
  setenv("EMU63_LINK_DIR", (root + "/link").c_str(), 1);
  setenv("EMU63_CONFIG_DIR", (root + "/config").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/xdg").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
  setenv("EMU63_NAME_PREFIX", prefix.c_str(), 1);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

  int rc = 0;
  {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    plat::WritePrivateProfileString("COMPATIBILITY", "QM2911", "0", "win.ini");  // no splash
    plat::SetMessageBoxHook([](QWidget*, const std::string&, const std::string&, plat::UINT) { return plat::IDNO; });
    ResetShellValues();
    Shell.programPath = "/opt/emu63/emu63";
    Shell.showCommand = 1;
    if (CreateSimulationWindow() == 0) {
      std::fprintf(stderr, "emu63_host_bench: the shell did not start: %s\n", StartFailure().c_str());
      rc = 1;
    } else {
      QCoreApplication::processEvents();
      benchmark::Initialize(&argc, argv);
      benchmark::RunSpecifiedBenchmarks();
      benchmark::Shutdown();
      CloseMainWindow();
      DestroySimulationWindow();
      QCoreApplication::processEvents();
    }
    plat::SetMessageBoxHook(nullptr);
  }
  plattest::DeleteNamedObjects(prefix);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return rc;
}
