// Loading libraries and starting processes, in place of LoadLibrary /
// GetProcAddress and the program start of the model.
//
//   function          underneath      notes
//   LoadLibrary       dlopen          RTLD_NOW: a library with unresolved
//                                     symbols fails here, not at a call
//   GetProcAddress    dlsym           null for a missing symbol
//   CreateProcess     posix_spawn     argument vector, never a shell
//   WaitForWindow     FindWindow      polls while serving the window link
//
// A process started hidden finds SW_HIDE in StartupShowCommand(): the show
// command travels in the environment variable EMU63_SHOW_COMMAND, as the
// model hands it over in the start-up information.
//
// Results: a null module, a 0 process id or window on failure, the reason in
// GetLastError() and GetLastErrorText() (the loader's own message for a
// library). Nothing here shows a dialog.
#pragma once

#include <string>
#include <vector>

#include "platform/PlatformTypes.h"
#include "platform/WindowLink.h"

namespace plat {

using HMODULE = void*;

// A name with '/' is a path; a plain name is looked for in the program's own
// directory first, then where the system looks for libraries (never in the
// current directory).
HMODULE LoadLibrary(const char* fileName);
void* GetProcAddress(HMODULE module, const char* name);
BOOL FreeLibrary(HMODULE module);

// Starts `program` (a path) with `args` (argv[1..]), with `showCommand`
// handed to the child (SW_HIDE for a hidden start). Returns the process id,
// 0 on failure. The child inherits no descriptor of the layer.
int CreateProcess(const std::string& program, const std::vector<std::string>& args, int showCommand);
// Waits up to timeoutMs (INFINITE_WAIT = for ever) for the child to end.
// TRUE with its exit code (128 + signal when killed) when it ended. A child
// that ended stays behind as a zombie until this collects it; timeout 0
// collects without waiting.
constexpr DWORD INFINITE_WAIT = 0xFFFFFFFF;
BOOL WaitForProcess(int pid, DWORD timeoutMs, int* exitCode);
// Has the window link collect the child as soon as it ends, while the
// program serves the link (PumpMessages, or an event loop watching
// LinkEventFd), so an ended child does not linger as a zombie; its exit code
// waits for WaitForProcess. Only for a child whose process id nothing else
// uses once it ended (no signal is sent to it later). FALSE when the child
// cannot be watched (it is then left for WaitForProcess as before).
BOOL CollectWhenEnded(int pid);
// The show command this process was started with (SW_SHOWNORMAL when none).
int StartupShowCommand();

// Waits until a window of this class and title (either may be null) exists,
// serving this process's windows meanwhile. 0 after timeoutMs.
HWND WaitForWindow(const char* className, const char* title, DWORD timeoutMs);

}  // namespace plat
