// Test hooks for headless runs, read once from the environment. Unset, the
// program behaves as for a user.
//
//   variable                  value                   effect
//   EMU63_FAKE_CLOCK          YYYY-MM-DD hh:mm:ss     the device's local time is that instant plus
//                                                     100 ms per device cycle run (HostClock.h); the
//                                                     recording's header shows it; the random seed
//                                                     is fixed
//   EMU63_QUIT_AT_SCRIPT_END  1                       after the step that ends the input script the
//                                                     program closes as the user's close does; when
//                                                     that close is cancelled it ends all the same,
//                                                     without saving; exit code 1 when the project of
//                                                     the command line could not be read, a script
//                                                     file or recording failed to open or was
//                                                     refused, or the close was cancelled
//   EMU63_NO_PLUGIN           1                       no plant plug-in is loaded
//
// The program's own run, which the hooks change, is elsewhere: its clock in
// HostClock.h, its quit signals, held steps and exit code in ProgramRun.h.
#pragma once

#include <cstdint>

struct TestHooks {
  bool fakeClock = false;
  std::int64_t fakeEpochSeconds = 0;  // the instant, as seconds of a UTC calendar
  bool quitAtScriptEnd = false;
  bool noPlugin = false;
};

// The hooks, read from the environment the first time (ReloadTestHooks).
const TestHooks& Hooks();
// Reads the environment again (tests that set a variable after the first
// read; the simulation window at its creation).
void ReloadTestHooks();

// Parses "YYYY-MM-DD hh:mm:ss"; false for anything else.
bool ParseFakeClock(const char* text, std::int64_t* epochSeconds);
