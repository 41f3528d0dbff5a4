/*
 * Brings the program up, runs the Qt event loop and returns the exit code. A termination signal
 * writes a byte into a pipe, a socket notifier wakes the loop, the frame is asked to close, and
 * its closed callback quits the loop. The frame, hooks and notifiers live on Run's stack, so the
 * callbacks may hold references to them until Run returns.
 */
#include "remoteio/VL500App.h"

#include <QApplication>
#include <QSocketNotifier>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "platform/Process.h"
#include "platform/WindowLink.h"
#include "platform/qt/DisplayCheck.h"
#include "platform/qt/QtLinkNotifier.h"
#include "remoteio/MainFrame.h"
#include "remoteio/TestHooks.h"

namespace vl500 {

namespace {

int g_signalPipe[2] = {-1, -1};

// write is one of the calls allowed in a signal handler. Its result may be dropped: a full pipe
// already holds a pending wake-up.
void OnTerminationSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(g_signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT become a close request in the event loop.
bool CatchTerminationSignals() {
  // Non-blocking ends keep the handler from stalling on a full pipe and let the drain loop in Run
  // stop once the pipe is empty.
  if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action = {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return sigaction(SIGTERM, &action, nullptr) == 0 && sigaction(SIGINT, &action, nullptr) == 0;
}

}  // namespace

int CVL500App::Run(int argc, char** argv) {
  // This has to come before QApplication, whose constructor aborts the process when it cannot
  // reach a display.
  if (!plat::DisplayReachable()) {
    std::fprintf(stderr, "vl500: no display to show the simulator on (DISPLAY is not set)\n");
    return 1;
  }
  QApplication app(argc, argv);
  // QApplication adopts the user's locale on Unix, so the decimal point is restored after it, not
  // before.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setQuitOnLastWindowClosed(false);

  std::vector<std::string> args(argv + 1, argv + argc);
  CMainFrame frame(StartTitle(args));
  frame.closed = [] { QCoreApplication::quit(); };

  std::unique_ptr<TestHooks> hooks;
  if (const char* file = std::getenv("VL500_TEST_HOOKS"); file && *file) {
    hooks = std::make_unique<TestHooks>(&frame, file);
    frame.copyDataHandler = [&hooks](std::string_view command) { return hooks->Handle(command); };
  }

  if (!CatchTerminationSignals()) {
    std::fprintf(stderr, "vl500: cannot catch termination signals\n");
    return 1;
  }
  QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&signalNotifier, &QSocketNotifier::activated, &frame, [&frame] {
    char drain[16];
    while (read(g_signalPipe[0], drain, sizeof drain) > 0) {
    }
    frame.RequestClose();
  });

  plat::QtLinkNotifier notifier;
  const plat::HWND window =
      notifier.Attached()
          ? plat::RegisterWindow(kVl500WindowClass, frame.Title().c_str(),
                                 [&frame](plat::HWND, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
                                   return frame.OnMessage(msg, wParam, lParam);
                                 })
          : 0;
  if (!window) {
    std::fprintf(stderr, "vl500: cannot open the window link: %s\n", plat::GetLastErrorText());
    return 1;
  }
  frame.SetLinkWindow(window);

  if (plat::StartupShowCommand() != plat::SW_HIDE) frame.show();
  const int code = app.exec();
  // The link closes outside any window procedure, after the loop.
  plat::CloseLink();
  return code;
}

}  // namespace vl500
