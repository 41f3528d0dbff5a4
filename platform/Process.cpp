/*
 * Wraps the dynamic loader, posix_spawn and waitpid so that a failure comes back as 0 or null,
 * with its reason left by Fail. An ended child's exit code can arrive by two routes, waitpid here
 * or the window link's own collection, so WaitForProcess asks both. CreateProcess writes the show
 * command into the child's environment, and StartupShowCommand reads it back in the started
 * process.
 */
#include "platform/Process.h"

#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Clock.h"
#include "platform/PlatformInternal.h"

extern char** environ;

namespace plat {

using detail::Fail;

HMODULE LoadLibrary(const char* fileName) {
  if (!fileName || !*fileName) {
    Fail(ERROR_MOD_NOT_FOUND, "no library name given");
    return nullptr;
  }
  std::string name = fileName;
  // Clears any older loader message, so that the text read after a failure belongs to this call.
  dlerror();
  if (name.find('/') == std::string::npos) {
    std::string local = detail::ProgramDirectory() + "/" + name;
    // Tests only that the file exists: a local library that fails to load ends the search with its
    // own error, and no system library of that name takes its place.
    if (access(local.c_str(), F_OK) == 0) {
      if (void* h = dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
      const char* err = dlerror();
      Fail(ERROR_MOD_NOT_FOUND, err ? err : ("cannot load " + local));
      return nullptr;
    }
  }
  void* h = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* err = dlerror();
    Fail(ERROR_MOD_NOT_FOUND, err ? err : ("cannot load " + name));
  }
  return h;
}

void* GetProcAddress(HMODULE module, const char* name) {
  if (!module || !name) {
    Fail(ERROR_INVALID_HANDLE, "no library or symbol name");
    return nullptr;
  }
  dlerror();
  void* p = dlsym(module, name);
  if (!p) {
    const char* err = dlerror();
    Fail(ERROR_PROC_NOT_FOUND, err ? err : (std::string("symbol ") + name + " not found"));
  }
  return p;
}

BOOL FreeLibrary(HMODULE module) {
  if (!module) return Fail(ERROR_INVALID_HANDLE, "no library");
  return dlclose(module) == 0 ? 1 : Fail(ERROR_INVALID_HANDLE, "cannot unload library");
}

int CreateProcess(const std::string& program, const std::vector<std::string>& args, int showCommand) {
  if (program.empty()) return Fail(ERROR_FILE_NOT_FOUND, "no program given");
  std::vector<std::string> env;
  // Drops an inherited show command, so the child finds just the one added below; 19 is the length
  // of the name with its '='.
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "EMU63_SHOW_COMMAND=", 19) != 0) env.emplace_back(*e);
  env.push_back("EMU63_SHOW_COMMAND=" + std::to_string(showCommand));
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // Taken only once env is complete, as a growing vector would move the strings these pointers
  // refer to.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  // The error number is the return value, not errno.
  int err = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data());
  if (err != 0) return Fail(ERROR_FILE_NOT_FOUND, "cannot start '" + program + "': " + std::strerror(err));
  return static_cast<int>(pid);
}

BOOL CollectWhenEnded(int pid) {
  return detail::WatchChild(pid) ? 1 : Fail(ERROR_INVALID_PARAMETER, "cannot watch the process");
}

BOOL WaitForProcess(int pid, DWORD timeoutMs, int* exitCode) {
  if (pid <= 0) return Fail(ERROR_INVALID_PARAMETER, "no process id");
  // A child the link has already collected is unknown to waitpid, so its kept exit code is asked
  // for first.
  if (detail::TakeEndedChild(pid, exitCode)) return 1;
  std::uint64_t deadline = TickMilliseconds() + (timeoutMs == INFINITE_WAIT ? 0 : timeoutMs);
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, timeoutMs == INFINITE_WAIT ? 0 : WNOHANG);
    if (r == pid) {
      // An exit with 3 gives 3, a death by signal 9 gives 137.
      if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return 1;
    }
    if (r < 0 && errno == ECHILD && detail::TakeEndedChild(pid, exitCode)) return 1;  // collected meanwhile
    if (r < 0 && errno != EINTR) return Fail(ERROR_INVALID_PARAMETER, "not a child process");
    if (timeoutMs != INFINITE_WAIT && TickMilliseconds() >= deadline) return Fail(ERROR_TIMEOUT, "process still runs");
    if (r == 0) usleep(2000);
  }
}

int StartupShowCommand() {
  const char* v = std::getenv("EMU63_SHOW_COMMAND");
  if (!v || !*v) return SW_SHOWNORMAL;
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  // The whole text must be a number from 0 to 11: "5x" stops at the 'x' and counts as none.
  if (*end != '\0' || n < 0 || n > 11) return SW_SHOWNORMAL;
  return static_cast<int>(n);
}

HWND WaitForWindow(const char* className, const char* title, DWORD timeoutMs) {
  std::uint64_t deadline = TickMilliseconds() + timeoutMs;
  for (;;) {
    if (HWND h = FindWindow(className, title)) return h;
    std::uint64_t now = TickMilliseconds();
    if (now >= deadline) return static_cast<HWND>(Fail(ERROR_TIMEOUT, "no such window appeared in time"));
    // The deadline is still ahead here, so the unsigned difference cannot wrap; with 4 ms left it
    // passes 4, otherwise at most 10 before looking again.
    PumpMessages(static_cast<int>(std::min<std::uint64_t>(deadline - now, 10)));
  }
}

}  // namespace plat
