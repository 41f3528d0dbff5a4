// The host's program-wide state: the four shared blocks and the values the
// start-up, the main window and the project files share.
//
// The four blocks are static and zeroed: SharedState (the device's pointer
// `Shared`), PrevState (its copy from the end of the previous step) and the
// two 34816-byte project image buffers, whose addresses SharedState carries.
// AllocateSharedBlocks zeroes them and sets the pointers, FreeSharedBlocks
// clears the pointers; nothing else allocates or frees them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/engine/SharedState.h"

extern SharedState* PrevState;

void AllocateSharedBlocks();
void FreeSharedBlocks();

struct ShellValues {
  std::string programPath;        // the program file, as the system names it
  std::vector<std::string> args;  // the arguments after the program name
  int showCommand = 1;            // SW_SHOWNORMAL
  std::string iniFile;            // settings file name, e.g. "emu63.INI"
  std::string programNameSuffix;  // program name from its eighth character on
  std::string startDirectory;     // current directory at start, with a trailing '/'
  int zoom = 100;                 // panel size in percent, 70..400
  int noStretch = 0;              // LCD in whole pixels a dot
  int tradeFair = 0;              // full-screen presentation mode
  std::string inputScript;        // "/inpfile=" as given
  std::string outputScript;       // "/outfile=" as given
  std::string projectFileName;    // the project Save writes; empty for a new project
  std::string dialogDirectory;    // where the open and save dialogs start
  // A project was named on the command line, readable or not: the main
  // window auto-loads no recent project in its place.
  bool commandLineProject = false;
  int autoLoad = 1;
  int topmost = 0;
  int stepStarted = 0;  // set by the first HM_CYCLE_BEGIN
};
extern ShellValues Shell;

// Everything above back to its start values (tests).
void ResetShellValues();

// Whether the main window opens the most recent project as it starts: the
// auto-load is on, no project is open, the command line named none (an
// unreadable one leaves the defaults) and the settings name a last project.
bool AutoLoadWillOpen();

// The settings file and the trend settings file (found without case, so the
// two are one file for a program named emu63).
inline constexpr char TREND_INI_FILE[] = "emu63.ini";
