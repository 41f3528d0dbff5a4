#include "platform/NamedObjects.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
  sem_t* sem = SEM_FAILED;
  int lockFd = -1;  // serialises the test-and-set of SetEvent between processes
  void* view = nullptr;
  std::size_t size = 0;
};

std::map<HANDLE, Object> g_objects;
HANDLE g_nextHandle = 0x100;

// "/<prefix><name>", or empty when the name is not acceptable.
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
  return "/" + n;
}

bool OwnedByUs(const struct stat& st) { return st.st_uid == getuid() && (st.st_mode & 077) == 0; }

HANDLE Store(Object o) {
  HANDLE h = g_nextHandle++;
  g_objects[h] = o;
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
  mode_t old = umask(077);
  sem_t* sem = sem_open(pname.c_str(), O_CREAT, 0600, 0);
  umask(old);
  if (sem == SEM_FAILED) return Fail(ERROR_ACCESS_DENIED, "cannot open event '" + pname + "': " + std::strerror(errno));
  struct stat st {};
  if (stat(("/dev/shm/sem." + pname.substr(1)).c_str(), &st) == 0 && !OwnedByUs(st)) {
    sem_close(sem);
    return Fail(ERROR_ACCESS_DENIED, "event '" + pname + "' belongs to another user or is open to others");
  }
  std::string lockPath = dir + "/e" + pname.substr(1) + ".lock";
  int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd < 0) {
    sem_close(sem);
    return Fail(ERROR_ACCESS_DENIED, "cannot open '" + lockPath + "': " + std::strerror(errno));
  }
  if (drainStale)
    while (sem_trywait(sem) == 0) {
    }
  Object o;
  o.isEvent = true;
  o.sem = sem;
  o.lockFd = lockFd;
  return Store(o);
}

BOOL SetEvent(HANDLE event) {
  Object* o = Find(event, true);
  if (!o) return Fail(ERROR_INVALID_HANDLE, "not an event handle");
  while (flock(o->lockFd, LOCK_EX) != 0 && errno == EINTR) {
  }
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
  int fd = shm_open(pname.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return Fail(ERROR_ACCESS_DENIED, "cannot open shared memory '" + pname + "': " + std::strerror(errno));
  struct stat st {};
  if (fstat(fd, &st) != 0 || !OwnedByUs(st)) {
    close(fd);
    return Fail(ERROR_ACCESS_DENIED, "shared memory '" + pname + "' belongs to another user or is open to others");
  }
  if (static_cast<std::size_t>(st.st_size) < size && ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
    return Fail(ERROR_NOT_ENOUGH_MEMORY, "cannot size shared memory '" + pname + "'");
  }
  void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (view == MAP_FAILED) return Fail(ERROR_NOT_ENOUGH_MEMORY, "cannot map shared memory '" + pname + "'");
  if (zero) std::memset(view, 0, size);
  Object o;
  o.view = view;
  o.size = size;
  return Store(o);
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
  Object& o = it->second;
  if (o.isEvent) {
    sem_close(o.sem);
    close(o.lockFd);
  } else {
    munmap(o.view, o.size);
  }
  g_objects.erase(it);
  return 1;
}

void DeleteNamedEvent(const char* name) {
  std::string pname = PosixName(name);
  if (pname.empty()) return;
  sem_unlink(pname.c_str());
  unlink((detail::LinkDirectory() + "/e" + pname.substr(1) + ".lock").c_str());
}

void DeleteNamedMapping(const char* name) {
  std::string pname = PosixName(name);
  if (!pname.empty()) shm_unlink(pname.c_str());
}

}  // namespace plat
