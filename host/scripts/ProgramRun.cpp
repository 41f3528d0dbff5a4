#include "host/scripts/ProgramRun.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <csignal>

#include "platform/widgets/MessageBox.h"

constinit Hook<void (*)()> EndProgramHook;
constinit Hook<int (*)()> CloseProgramHook;
constinit Hook<QWidget* (*)()> BoxOwnerHook;

namespace {
int g_exitCode = 0;
int g_signalPipe[2] = {-1, -1};
QSocketNotifier* g_signalNotifier = nullptr;
volatile std::sig_atomic_t g_signalArrived = 0;
bool g_startingUp = false;
bool g_stepsHeld = false;
bool g_endingOnSignal = false;

// Ends the program without a dialog: open dialogs and menus are cancelled,
// later ones answer at once; the end itself runs once their own event loops
// have returned, in the program's loop.
// During the start-up only the dialogs are cancelled: the start-up sees the
// signal at its next step and ends itself (StartUpEnded serves a signal that
// came after its last step).
void EndOnSignal() {
  g_endingOnSignal = true;
  plat::CancelEveryDialog();
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  if (g_startingUp) return;
  if (QThread::currentThread()->loopLevel() > 1) {
    QTimer::singleShot(10, QCoreApplication::instance(), EndOnSignal);
    return;
  }
  EndProgramHook();
}

void OnSignal(int) {
  g_signalArrived = 1;
  const char c = 1;
  if (g_signalPipe[1] >= 0) (void)!write(g_signalPipe[1], &c, 1);
}
}  // namespace

void InstallQuitSignals() {
  if (g_signalPipe[0] < 0) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
    // A full pipe must never block the handler: one byte waiting is enough.
    fcntl(g_signalPipe[1], F_SETFL, fcntl(g_signalPipe[1], F_GETFL) | O_NONBLOCK);
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
  }
  if (QCoreApplication::instance() == nullptr || g_signalNotifier != nullptr) return;
  g_signalNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(g_signalNotifier, &QObject::destroyed, [] { g_signalNotifier = nullptr; });
  QObject::connect(g_signalNotifier, &QSocketNotifier::activated, [] {
    char c;
    (void)!read(g_signalPipe[0], &c, 1);
    EndOnSignal();
  });
}

bool QuitSignalArrived() { return g_signalArrived != 0; }

void StartUpBegins() { g_startingUp = true; }

void StartUpEnded() {
  g_startingUp = false;
  if (g_signalArrived && QCoreApplication::instance() != nullptr)
    QTimer::singleShot(0, QCoreApplication::instance(), EndOnSignal);
}

bool EndingOnSignal() { return g_endingOnSignal; }

void HoldSteps() { g_stepsHeld = true; }
bool StepsHeld() { return g_stepsHeld; }

void MarkRunFailure() { g_exitCode = 1; }
int ScriptExitCode() { return g_exitCode; }

void ResetProgramRun() {
  g_exitCode = 0;
  g_stepsHeld = false;
}
