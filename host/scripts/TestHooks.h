// Test hooks for headless runs, read once from the environment. Unset, the
// program behaves as for a user.
//
//   variable                  value                   effect
//   EMU63_FAKE_CLOCK          YYYY-MM-DD hh:mm:ss     the device's local time is that instant plus
//                                                     100 ms per device cycle run; the recording's
//                                                     header shows it; the random seed is fixed
//   EMU63_QUIT_AT_SCRIPT_END  1                       after the step that ends the input script the
//                                                     program closes as the user's close does; when
//                                                     that close is cancelled it ends all the same,
//                                                     without saving; exit code 1 when the project of
//                                                     the command line could not be read, a script
//                                                     file or recording failed to open or was
//                                                     refused, or the close was cancelled
//   EMU63_NO_PLUGIN           1                       no plant plug-in is loaded
//
// SIGTERM and SIGINT end the program without any dialog (see
// InstallQuitSignals).
#pragma once

#include <cstdint>

#include "runtime/engine/HostServices.h"
#include "runtime/engine/Hook.h"

class QWidget;

struct TestHooks {
  bool fakeClock = false;
  std::int64_t fakeEpochSeconds = 0;  // the instant, as seconds of a UTC calendar
  bool quitAtScriptEnd = false;
  bool noPlugin = false;
};

// The hooks, read from the environment the first time.
const TestHooks& Hooks();
// Reads the environment again (tests that set a variable after the first read).
void ReloadTestHooks();

// Parses "YYYY-MM-DD hh:mm:ss"; false for anything else.
bool ParseFakeClock(const char* text, std::int64_t* epochSeconds);

// One device cycle ran: the fake clock moves on by 100 ms.
void CountDeviceCycle();
// The local time: the fake clock when set, else the system's.
HostDateTime HostLocalNow();

// The main window stands above the hooks and the script player and
// registers how they reach it: its end without a prompt (EndMainWindow, for
// a signal once no dialog's loop runs and for the script's end), its close
// as the user's (CloseMainWindow) and itself as the owner of their boxes.
extern Hook<void (*)()> EndProgramHook;
extern Hook<int (*)()> CloseProgramHook;
extern Hook<QWidget* (*)()> BoxOwnerHook;

// SIGTERM and SIGINT end the program as EndMainWindow does: no save prompt
// (unsaved project changes are not written), every open dialog cancelled,
// the recording closed properly. Called first thing in main, the signals are
// caught from then on (QuitSignalArrived); called again once the
// application object exists, the event loop serves them.
void InstallQuitSignals();
// True once SIGTERM or SIGINT arrived (safe to ask at any time, also where
// no event loop runs, as in the splash's wait).
bool QuitSignalArrived();
// Between these two the start-up runs: a signal cancels the open dialogs
// and the start-up ends itself at its next step; a signal that came after
// its last step is served by the event loop once it runs.
void StartUpBegins();
void StartUpEnded();
// True once a signal asked the program to end (the end may still wait for a
// dialog's event loop to return).
bool EndingOnSignal();

// No further simulation step runs (the program is closing at the script's
// end).
void HoldSteps();
bool StepsHeld();

// The program's exit code: 1 once the project of the command line could
// not be read, a script file or recording failed to open, or the close at
// the script's end was cancelled.
void MarkRunFailure();
int ScriptExitCode();
