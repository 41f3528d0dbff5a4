#include "host/shell/SimWindow.h"

#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>
#include <string>

#include "host/links/InstanceLink.h"
#include "host/shell/PlantPlugin.h"
#include "host/shell/ShellHostServices.h"
#include "host/shell/SessionEnd.h"
#include "host/project/ShellState.h"
#include "host/shell/StartShell.h"
#include "host/scripts/HostClock.h"
#include "host/scripts/ProgramRun.h"
#include "host/scripts/TestHooks.h"
#include "platform/Clock.h"
#include "platform/ModulePath.h"
#include "platform/Process.h"
#include "platform/qt/DisplayCheck.h"
#include "platform/qt/QtLinkNotifier.h"
#include "platform/widgets/MessageBox.h"
#include "runtime/can/CrossComm.h"
#include "runtime/device/DeviceCycle.h"
#include "runtime/engine/DeviceState.h"

// The instance link carries the device's cross-communication record as it is.
static_assert(PEER_RECORD_SIZE == PEER_RECORD_BYTES);

int StopFlag = 0;
int IdleRunFlag = 0;
std::uint32_t TickSum = 0;

namespace {

TickSource g_tick = nullptr;
std::uint32_t g_previousTick = 0;
plat::HWND g_sim = 0;
bool g_alive = false;
bool g_inStep = false;
std::string g_failure;

// The Qt side: the step timer, the idle timer of turbo and the link notifier.
struct SimTimers {
  QTimer step;
  QTimer idle;
  std::unique_ptr<plat::QtLinkNotifier> link;
};
std::unique_ptr<SimTimers> g_timers;
std::vector<SimTimers*> g_retiredTimers;  // closed, deleted by the event loop

std::uint32_t Tick() { return g_tick ? g_tick() : plat::GetTickCount(); }

void UpdateIdleTimer() {
  if (!g_timers) return;
  if (IdleRunFlag && !g_timers->idle.isActive())
    g_timers->idle.start();
  else if (!IdleRunFlag && g_timers->idle.isActive())
    g_timers->idle.stop();
}

// Holds HM_RUN_CYCLE from other programs while the device is busy; what
// arrived meanwhile runs at the next pump after the release.
class RunCycleHold {
 public:
  RunCycleHold() {
    if (g_sim != 0) plat::HoldMessage(g_sim, HM_RUN_CYCLE);
  }
  ~RunCycleHold() {
    if (g_sim != 0) plat::ReleaseMessage(g_sim, HM_RUN_CYCLE);
  }
  RunCycleHold(const RunCycleHold&) = delete;
  RunCycleHold& operator=(const RunCycleHold&) = delete;
};

void RunCycleMessage() {
  if (Shared == nullptr || StopFlag || g_inStep) return;
  RunCycleHold hold;
  g_inStep = true;
  RunDeviceCycle();
  CountDeviceCycle();
  g_inStep = false;
  if (Shared->quitRequest) {
    StopFlag = 1;
    DestroySimulationWindow();
  }
}

// The main window's shared state; the window is forgotten when it has none.
bool AttachSharedState() {
  if (StartShell() == nullptr) {
    if (g_failure.empty()) g_failure = "the main window could not be created";
    return false;
  }
  if (SendHostMessage(HostTarget::Main, HM_GET_STATE, 0, 0) == 0) {
    g_failure = "the main window has no shared state";
    return false;
  }
  return true;
}

}  // namespace

void SetTickSource(TickSource source) { g_tick = source; }

plat::HWND SimWindowHandle() { return g_sim; }

void SetStartFailure(const std::string& reason) { g_failure = reason; }

int CreateSimulationWindow() {
  // A run starts: the hooks as the environment sets them now, the fake
  // clock at its instant, the exit code 0 and the steps free.
  ReloadTestHooks();
  ResetDeviceCycles();
  ResetProgramRun();
  ResetDevice();
  StopFlag = 0;
  IdleRunFlag = 0;
  g_previousTick = Tick();
  TickSum = 0;
  g_failure.clear();
  InstallShellHostServices();
  SetHostProc(HostTarget::Simulation, [](UINT m, WPARAM w, LPARAM l) { return SimWindowProc(g_sim, m, w, l); });

  g_sim = plat::RegisterWindow(SIM_WINDOW_CLASS, "", SimWindowProc);
  if (g_sim == 0)
    std::fprintf(stderr, "emu63: other programs cannot reach this instance: %s\n", plat::GetLastErrorText());
  g_alive = true;
  if (QCoreApplication::instance() != nullptr) {
    g_timers = std::make_unique<SimTimers>();
    g_timers->step.setTimerType(Qt::PreciseTimer);
    g_timers->step.setInterval(50);
    QObject::connect(&g_timers->step, &QTimer::timeout, [] { SimTimerMessage(); });
    g_timers->idle.setInterval(0);
    QObject::connect(&g_timers->idle, &QTimer::timeout, [] { SimulationStep(0); });
    if (g_sim != 0) g_timers->link = std::make_unique<plat::QtLinkNotifier>();
  }

  {
    RunCycleHold hold;
    if (!AttachSharedState()) {
      QApplication::beep();
      DestroySimulationWindow();
      return 0;
    }
    Shared->simWindow = g_sim;
    g_inStep = true;
    DeviceRestart();
    g_inStep = false;
    if (!Shared->externalMode && g_timers) g_timers->step.start();
    // Peers learn of this instance only now, when it answers at once.
    if (g_sim != 0 && !OpenInstanceLink(g_sim, StorePeerRecord))
      std::fprintf(stderr, "emu63: the instance link is off, other instances do not see this one: %s\n",
                   plat::GetLastErrorText());
  }
  return 1;
}

LRESULT SimWindowProc(plat::HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == HM_RUN_CYCLE) {
    RunCycleMessage();
    return 0;
  }
  if (LRESULT result = 0; InstanceLinkMessage(msg, wParam, lParam, &result)) return result;
  if (msg == plat::WM_DESTROY) {
    DestroySimulationWindow();
    return 0;
  }
  return plat::DefWindowProc(window, msg, wParam, lParam);
}

void SimTimerMessage() {
  const std::uint32_t now = Tick();
  TickSum += now - g_previousTick;
  g_previousTick = now;
  if (TickSum < 100) return;
  TickSum %= 100;
  SimulationStep(1);
}

void SimulationStep(int forced) {
  if (g_inStep) return;
  if (StepsHeld()) {
    // Held for good (the program is closing): the idle loop of turbo must
    // not keep calling in at 0 ms.
    IdleRunFlag = 0;
    UpdateIdleTimer();
    return;
  }
  if (SendHostMessage(HostTarget::Main, HM_GET_STATE, 0, 0) == 0 || StopFlag) {
    DestroySimulationWindow();
    return;
  }
  SharedState& s = *Shared;
  IdleRunFlag = s.turbo;
  UpdateIdleTimer();
  if (!forced && !IdleRunFlag) return;
  if (s.pauseCounter > 0) {
    --s.pauseCounter;
    return;
  }
  RunCycleHold hold;
  g_inStep = true;
  SendHostMessage(HostTarget::Main, HM_CYCLE_BEGIN, 0, 0);
  RunDeviceCycle();
  CountDeviceCycle();
  if (s.engineeringArrived) {
    s.engineeringArrived = 0;
    SendHostMessage(HostTarget::Main, HM_ENGINEERING_RECEIVED, 1, 2);
  }
  SendHostMessage(HostTarget::Main, HM_CYCLE_END, 0, 0);
  g_inStep = false;
}

void DestroySimulationWindow() {
  if (!g_alive) return;
  g_alive = false;
  if (g_timers) {
    g_timers->step.stop();
    g_timers->idle.stop();
  }
  IdleRunFlag = 0;
  ClosePlantPlugin();
  CloseInstanceLink();
  const plat::HWND window = g_sim;
  g_sim = 0;
  if (window != 0) plat::DestroyWindow(window);
  SetHostProc(HostTarget::Simulation, {});
  // The timers may be the caller: delete them from the event loop.
  // Until then they stay listed, so that a program ending before its event
  // loop runs again still holds them.
  if (g_timers && QCoreApplication::instance() != nullptr) {
    SimTimers* timers = g_timers.release();
    g_retiredTimers.push_back(timers);
    QTimer::singleShot(0, QCoreApplication::instance(), [timers] {
      std::erase(g_retiredTimers, timers);
      delete timers;
    });
  } else {
    g_timers.reset();
  }
  QCoreApplication::exit(0);
}

const std::string& StartFailure() { return g_failure; }

namespace {
std::string ProgramFile(const char* argv0) {
  std::string path;
  if (plat::GetProgramFileName(path)) return path;
  return argv0 != nullptr ? argv0 : "emu63";
}
}  // namespace

int WinMain(int argc, char** argv) {
  // From the first moment: a signal during the start-up ends it cleanly.
  InstallQuitSignals();
  if (!plat::DisplayReachable()) {
    std::fprintf(stderr, "emu63: no display to show the simulator on (DISPLAY is not set)\n");
    return 1;
  }
  ResetShellValues();
  Shell.programPath = ProgramFile(argc > 0 ? argv[0] : nullptr);
  if (QuitSignalArrived()) return 0;
  QApplication app(argc, argv);
  InstallQuitSignals();
  // QApplication takes its own options out of argv.
  for (int i = 1; i < argc; ++i) Shell.args.emplace_back(argv[i]);
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setQuitOnLastWindowClosed(false);
  plat::WatchModalDialogs();
  Shell.showCommand = plat::StartupShowCommand();
  StartUpBegins();
  if (!CreateSimulationWindow()) {
    // Told to end while starting: no failure, the settings kept.
    if (QuitSignalArrived()) return ScriptExitCode();
    std::fprintf(stderr, "emu63: start-up failed: %s\n", g_failure.c_str());
    return 1;
  }
  InstallSessionEndHandler();
  StartUpEnded();
  const int code = QApplication::exec();
  // What the close left for the event loop (the timers, windows deleted
  // later) goes before the application does.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return code != 0 ? code : ScriptExitCode();
}
