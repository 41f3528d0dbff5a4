// The simulation window: the program's start, the step timing and the
// device's two entry points.
//
// One hidden window of the window link ("Class::Tq63SimWindow", empty title)
// owns the timing. Its creation runs the shell's start-up (StartShell) and
// the device's first restart; a 50 ms timer then runs one simulation step
// for every 100 ms of elapsed tick time (TickSum keeps the remainder, so the
// rate does not drift; a late timer runs one step, never a burst). In turbo
// (IdleRunFlag, copied from SharedState.turbo at every step) a 0 ms timer
// runs steps whenever the event loop has nothing else to do. In external mode
// no timer runs: other programs step the device with HM_RUN_CYCLE.
//
// A step: HM_GET_STATE to the main window (0 ends the program), the pause
// counter, HM_CYCLE_BEGIN, RunDeviceCycle, the engineering-received check,
// HM_CYCLE_END. Steps never nest: a modal loop opened inside a step lets the
// timers fire, but the step they would start is skipped.
//
// HM_RUN_CYCLE from another program is held while a step, a restart or the
// start-up runs (the device may itself wait in a send to another program,
// which serves incoming messages meanwhile) and runs right after it.
#pragma once

#include <cstdint>
#include <string>

#include "host/links/HostMessages.h"
#include "platform/WindowLink.h"

extern int StopFlag;
extern int IdleRunFlag;
extern std::uint32_t TickSum;

// The tick the timing reads; nullptr restores the platform's GetTickCount.
using TickSource = std::uint32_t (*)();
void SetTickSource(TickSource source);

// Creates the simulation window and runs the start-up in it. 1 when the
// program runs; 0 when start-up failed (the window is gone again).
int CreateSimulationWindow();
// The window's link handle, 0 when there is none.
plat::HWND SimWindowHandle();
LRESULT SimWindowProc(plat::HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// The timer message: accumulate the tick, run a step per 100 ms.
void SimTimerMessage();
// One simulation step; forced is 1 from the timer, 0 from the idle loop.
void SimulationStep(int forced);
// The window's destruction: timers stopped, plug-in closed, the event loop
// told to end with code 0.
void DestroySimulationWindow();

// The program: application set-up, the simulation window, the event loop.
// Returns the exit code (1 with a reason on stderr when start-up failed).
int WinMain(int argc, char** argv);

// Why start-up failed, for the message on stderr.
void SetStartFailure(const std::string& reason);
const std::string& StartFailure();
