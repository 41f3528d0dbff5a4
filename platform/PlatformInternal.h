// Helpers the services of the platform layer share: error reporting, the
// per-user directories and directory locks. Not part of the public interface.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/FileText.h"
#include "platform/ModulePath.h"
#include "platform/PlatformTypes.h"

namespace plat::detail {

// Sets the last error and its text; returns 0 so that callers can write
// `return Fail(...)`.
int Fail(DWORD code, std::string text);

// Environment overrides, read on every call so that tests can change them.
//   EMU63_LINK_DIR     directory of the window link (sockets, window entries)
//   EMU63_NAME_PREFIX  prefix of named events and shared memory
//   EMU63_CONFIG_DIR   directory of the ini files
std::string LinkDirectory();
std::string NamePrefix();
std::string ConfigDirectory();
// $XDG_CONFIG_HOME/emu63/registry (the home's .config when the variable is
// not an absolute path); valid until the next call.
const std::string& RegistryDirectory();

// Creates `path` (mode 0700) when missing and checks that it is a real
// directory owned by this user and closed to everybody else. On refusal sets
// the last error (ERROR_ACCESS_DENIED) with a text that names the directory.
bool EnsurePrivateDirectory(const std::string& path);
// Creates every missing component of `path` with mode 0700.
bool MakeDirectories(const std::string& path);

// Case folding, whole-file reads and atomic replacement (platform/FileText.h)
// and the program's directory (platform/ModulePath.h) are public; the
// services here call them by their short names.
using ::plat::EqualNoCase;
using ::plat::FoldCase;
using ::plat::ProgramDirectory;
using ::plat::ReadWholeFile;
using ::plat::WriteFileAtomic;

// The entry of `dir` whose name equals `name` without case, else `name`
// itself; returns the full path either way.
std::string FindFileNoCase(const std::string& dir, const std::string& name);

// Takes a flock (LOCK_EX or LOCK_SH) on `fd`, waiting at most timeoutMs for
// another process to let go of it (a stopped peer must not freeze this one).
// False when the time ran out (or the lock failed). A lock whose wait ran out
// once is only tried, without waiting, until it is taken again: one held
// lock costs a process one time-out, not one per call.
bool LockWithin(int fd, int operation, UINT timeoutMs);
// How long a wait on another process may take: the window link's default
// send time-out (SetDefaultSendTimeout).
UINT PeerWaitMs();

// Child processes the window link collects as soon as they end (it watches
// a process descriptor in its event loop); their exit codes wait for
// TakeEndedChild. WatchChild is false when the child cannot be watched.
bool WatchChild(int pid);
bool TakeEndedChild(int pid, int* exitCode);

// How many replies the window link holds for sends still to take them: none
// once every send has returned (a check for tests and fuzz entries).
std::size_t KeptReplyCount();

// An exclusive flock on a directory, released when the object goes.
class DirLock {
 public:
  explicit DirLock(const std::string& dir);
  ~DirLock();
  DirLock(const DirLock&) = delete;
  DirLock& operator=(const DirLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace plat::detail
