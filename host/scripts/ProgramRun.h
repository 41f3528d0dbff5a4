// The program's run: how it ends on a signal, when its steps stop, and the
// code it ends with.
//
//   signal           effect
//   SIGTERM, SIGINT  the program ends as EndMainWindow does: no save prompt
//                    (unsaved project changes are not written), every open
//                    dialog cancelled, the recording closed properly; during
//                    the start-up it ends the start-up at its next step
//
//   exit code        when (ScriptExitCode; the program ends with it unless
//                    the start-up or the event loop failed)
//   1                the project of the command line could not be read, a
//                    script file or recording failed to open or was refused,
//                    or the close at the script's end was cancelled
//   0                none of these
//
// The exit code and the held steps start anew with each run (the simulation
// window's creation); a signal's marks stay.
#pragma once

#include "runtime/engine/Hook.h"

class QWidget;

// The main window stands above the run and the script player and registers
// how they reach it: its end without a prompt (EndMainWindow, for a signal
// once no dialog's loop runs and for the script's end), its close as the
// user's (CloseMainWindow) and itself as the owner of their boxes.
extern Hook<void (*)()> EndProgramHook;
extern Hook<int (*)()> CloseProgramHook;
extern Hook<QWidget* (*)()> BoxOwnerHook;

// Called first thing in main, the signals are caught from then on
// (QuitSignalArrived); called again once the application object exists, the
// event loop serves them.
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

// The exit code of the table above: MarkRunFailure makes it 1.
void MarkRunFailure();
int ScriptExitCode();

// A new run: the exit code 0, the steps no longer held. The simulation
// window calls it at its creation.
void ResetProgramRun();
