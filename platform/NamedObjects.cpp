#include "platform/NamedObjects.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

#include "platform/PlatformInternal.h"

namespace plat {
namespace {

using detail::Fail;

constexpr std::size_t kMaxMapping = 16u << 20;

struct Object {
  bool isEvent = false;
  std::string posixName;
  sem_t* sem = SEM_FAILED;
  int lockFd = -1;  // serialises the test-and-set of SetEvent between processes
  int useFd = -1;   // held shared while the handle is open
  std::string lockPath;
  std::string usePath;
  void* view = nullptr;
  std::size_t size = 0;
};

std::map<HANDLE, Object> g_objects;
HANDLE g_nextHandle = 0x100;
bool g_atexitSet = false;

// "/emu63-<uid>-<prefix><name>", or empty when the name is not acceptable.
std::string PosixName(const char* name) {
  if (!name) return std::string();
  std::string n = name;
  if (!n.empty() && n[0] == '/') n.erase(0, 1);
  if (n.empty()) return std::string();
  n = detail::NamePrefix() + n;
  if (n.empty() || n.size() > 200) return std::string();
  for (char c : n) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ':' || c == '.' ||
              c == '_' || c == '-';
    if (!ok) return std::string();
  }
  return "/emu63-" + std::to_string(getuid()) + "-" + n;
}

// Where the system keeps the object (glibc: /dev/shm, events as "sem.<name>").
std::string SystemPath(const std::string& pname, bool event) {
  return std::string("/dev/shm/") + (event ? "sem." : "") + pname.substr(1);
}

// The use lock of an object: every open handle holds it shared, so the
// last one to close can tell that it is the last.
std::string UsePath(const std::string& dir, const std::string& pname) { return dir + "/u" + pname.substr(1) + ".use"; }

// An object that is there but is not this user's alone is refused by name.
bool Foreign(const struct stat& st, const std::string& path, const char* what) {
  if (st.st_uid != getuid()) {
    Fail(ERROR_ACCESS_DENIED, std::string(what) + " '" + path + "' belongs to user " + std::to_string(st.st_uid) +
                                  ", not to this user (" + std::to_string(getuid()) + ")");
    return true;
  }
  if ((st.st_mode & 077) != 0) {
    Fail(ERROR_ACCESS_DENIED, std::string(what) + " '" + path + "' is open to other users");
    return true;
  }
  return false;
}

bool ForeignPath(const std::string& path, const char* what) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && Foreign(st, path, what);
}

bool SameFile(int fd, const std::string& path) {
  struct stat held {}, named {};
  return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// Opens the use lock and holds it shared. -1 (reason set) when it cannot.
// The last handle removes the file under its exclusive lock (Release); a
// lock that was granted on a file removed meanwhile holds nothing, so the
// file is opened again until the lock is held on the one the name gives:
// all holders of a name always hold the same file.
int HoldUse(const std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      Fail(ERROR_ACCESS_DENIED, "cannot open '" + path + "': " + std::strerror(errno));
      return -1;
    }
    if (!detail::LockWithin(fd, LOCK_SH, detail::PeerWaitMs())) {
      close(fd);
      Fail(ERROR_TIMEOUT, "'" + path + "' stayed locked by another process");
      return -1;
    }
    if (SameFile(fd, path)) return fd;
    close(fd);
  }
  Fail(ERROR_TIMEOUT, "'" + path + "' keeps being removed by other processes");
  return -1;
}

// Lets go of an object; the last handle of all processes removes its name
// and its files in the link directory, as the model's objects vanish with
// their last handle. The exclusive lock on the use file proves that no
// other handle exists; the files go before it is let go, so a process that
// opens the name meanwhile waits and then starts on new files (HoldUse).
void Release(Object& o) {
  if (o.isEvent) {
    sem_close(o.sem);
    if (o.lockFd >= 0) close(o.lockFd);
  } else {
    munmap(o.view, o.size);
  }
  if (o.useFd >= 0) {
    if (flock(o.useFd, LOCK_EX | LOCK_NB) == 0 && SameFile(o.useFd, o.usePath)) {
      if (o.isEvent)
        sem_unlink(o.posixName.c_str());
      else
        shm_unlink(o.posixName.c_str());
      if (!o.lockPath.empty()) unlink(o.lockPath.c_str());
      unlink(o.usePath.c_str());
    }
    close(o.useFd);
  }
}

// At a normal exit every handle still open is closed, so the names go with
// the last program that used them.
void ReleaseAll() {
  for (auto& [h, o] : g_objects) Release(o);
  g_objects.clear();
}

HANDLE Store(Object o) {
  if (!g_atexitSet) {
    g_atexitSet = true;
    std::atexit(ReleaseAll);
  }
  HANDLE h = g_nextHandle++;
  g_objects[h] = std::move(o);
  return h;
}

Object* Find(HANDLE h, bool event) {
  auto it = g_objects.find(h);
  if (it == g_objects.end() || it->second.isEvent != event) return nullptr;
  return &it->second;
}

}  // namespace

HANDLE CreateEvent(const char* name, bool drainStale) {
  std::string pname = PosixName(name);
  if (pname.empty())
    return Fail(ERROR_INVALID_PARAMETER, "event name missing or with characters outside A-Z a-z 0-9 : . _ -");
  std::string dir = detail::LinkDirectory();
  if (!detail::EnsurePrivateDirectory(dir)) return 0;
  const std::string path = SystemPath(pname, true);
  if (ForeignPath(path, "event")) return 0;
  const std::string usePath = UsePath(dir, pname);
  int useFd = HoldUse(usePath);
  if (useFd < 0) return 0;
  mode_t old = umask(077);
  sem_t* sem = sem_open(pname.c_str(), O_CREAT, 0600, 0);
  umask(old);
  if (sem == SEM_FAILED) {
    const int err = errno;
    close(useFd);
    if (ForeignPath(path, "event")) return 0;
    return Fail(ERROR_ACCESS_DENIED, "cannot open event '" + path + "': " + std::strerror(err));
  }
  if (ForeignPath(path, "event")) {
    sem_close(sem);
    close(useFd);
    return 0;
  }
  std::string lockPath = dir + "/e" + pname.substr(1) + ".lock";
  int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd < 0) {
    const int err = errno;
    sem_close(sem);
    close(useFd);
    return Fail(ERROR_ACCESS_DENIED, "cannot open '" + lockPath + "': " + std::strerror(err));
  }
  if (drainStale)
    while (sem_trywait(sem) == 0) {
    }
  Object o;
  o.isEvent = true;
  o.posixName = pname;
  o.sem = sem;
  o.lockFd = lockFd;
  o.useFd = useFd;
  o.lockPath = lockPath;
  o.usePath = usePath;
  return Store(std::move(o));
}

BOOL SetEvent(HANDLE event) {
  Object* o = Find(event, true);
  if (!o) return Fail(ERROR_INVALID_HANDLE, "not an event handle");
  // A process stopped while it holds the lock must not freeze this one.
  if (!detail::LockWithin(o->lockFd, LOCK_EX, detail::PeerWaitMs()))
    return Fail(ERROR_TIMEOUT, "event '" + SystemPath(o->posixName, true) + "' stayed locked by another process");
  int value = 0;
  bool ok = sem_getvalue(o->sem, &value) == 0;
  if (ok && value <= 0) ok = sem_post(o->sem) == 0;
  flock(o->lockFd, LOCK_UN);
  return ok ? 1 : Fail(ERROR_INVALID_HANDLE, std::string("cannot set event: ") + std::strerror(errno));
}

DWORD WaitForSingleObject(HANDLE event, DWORD timeoutMs) {
  Object* o = Find(event, true);
  if (!o) {
    Fail(ERROR_INVALID_HANDLE, "not an event handle");
    return WAIT_FAILED;
  }
  int r;
  if (timeoutMs == 0) {
    r = sem_trywait(o->sem);
  } else if (timeoutMs == INFINITE) {
    while ((r = sem_wait(o->sem)) != 0 && errno == EINTR) {
    }
  } else {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    ts.tv_sec += timeoutMs / 1000;
    ts.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    if (ts.tv_nsec >= 1000000000L) {
      ts.tv_sec += 1;
      ts.tv_nsec -= 1000000000L;
    }
    while ((r = sem_timedwait(o->sem, &ts)) != 0 && errno == EINTR) {
    }
  }
  if (r == 0) return WAIT_OBJECT_0;
  if (errno == EAGAIN || errno == ETIMEDOUT) return WAIT_TIMEOUT;
  Fail(ERROR_INVALID_HANDLE, std::string("cannot wait: ") + std::strerror(errno));
  return WAIT_FAILED;
}

HANDLE CreateFileMapping(const char* name, std::size_t size, bool zero) {
  std::string pname = PosixName(name);
  if (pname.empty())
    return Fail(ERROR_INVALID_PARAMETER, "mapping name missing or with characters outside A-Z a-z 0-9 : . _ -");
  if (size == 0 || size > kMaxMapping) return Fail(ERROR_INVALID_PARAMETER, "mapping size out of range");
  std::string dir = detail::LinkDirectory();
  if (!detail::EnsurePrivateDirectory(dir)) return 0;
  const std::string path = SystemPath(pname, false);
  if (ForeignPath(path, "shared memory")) return 0;
  const std::string usePath = UsePath(dir, pname);
  int useFd = HoldUse(usePath);
  if (useFd < 0) return 0;
  int fd = shm_open(pname.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int err = errno;
    close(useFd);
    if (ForeignPath(path, "shared memory")) return 0;
    return Fail(ERROR_ACCESS_DENIED, "cannot open shared memory '" + path + "': " + std::strerror(err));
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || Foreign(st, path, "shared memory")) {
    close(fd);
    close(useFd);
    return 0;
  }
  if (static_cast<std::size_t>(st.st_size) < size && ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
    close(useFd);
    return Fail(ERROR_NOT_ENOUGH_MEMORY, "cannot size shared memory '" + path + "'");
  }
  void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (view == MAP_FAILED) {
    close(useFd);
    return Fail(ERROR_NOT_ENOUGH_MEMORY, "cannot map shared memory '" + path + "'");
  }
  if (zero) std::memset(view, 0, size);
  Object o;
  o.posixName = pname;
  o.view = view;
  o.size = size;
  o.useFd = useFd;
  o.usePath = usePath;
  return Store(std::move(o));
}

void* MapViewOfFile(HANDLE mapping) {
  Object* o = Find(mapping, false);
  if (!o) {
    Fail(ERROR_INVALID_HANDLE, "not a mapping handle");
    return nullptr;
  }
  return o->view;
}

BOOL CloseHandle(HANDLE object) {
  auto it = g_objects.find(object);
  if (it == g_objects.end()) return Fail(ERROR_INVALID_HANDLE, "handle not open");
  Release(it->second);
  g_objects.erase(it);
  return 1;
}

void DeleteNamedEvent(const char* name) {
  std::string pname = PosixName(name);
  if (pname.empty()) return;
  sem_unlink(pname.c_str());
  unlink((detail::LinkDirectory() + "/e" + pname.substr(1) + ".lock").c_str());
  unlink(UsePath(detail::LinkDirectory(), pname).c_str());
}

void DeleteNamedMapping(const char* name) {
  std::string pname = PosixName(name);
  if (pname.empty()) return;
  shm_unlink(pname.c_str());
  unlink(UsePath(detail::LinkDirectory(), pname).c_str());
}

}  // namespace plat
