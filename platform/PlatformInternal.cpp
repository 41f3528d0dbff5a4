#include "platform/PlatformInternal.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <tuple>

#include "platform/Clock.h"

namespace plat {
namespace {
DWORD g_lastError = ERROR_SUCCESS;
std::string g_lastErrorText;
}  // namespace

DWORD GetLastError() { return g_lastError; }
void SetLastError(DWORD code) {
  g_lastError = code;
  g_lastErrorText.clear();
}
const char* GetLastErrorText() { return g_lastErrorText.c_str(); }

namespace {
// Decodes one UTF-8 sequence of a Latin-1 letter (0xC3 xx) into its code.
void AppendFolded(std::string* out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 'A' && c <= 'Z') {
      out->push_back(static_cast<char>(c + 32));
    } else if (c == 0xC3 && i + 1 < text.size()) {
      unsigned char d = static_cast<unsigned char>(text[i + 1]);
      // U+00C0..U+00DE (except U+00D7) fold to U+00E0..U+00FE.
      if (d >= 0x80 && d <= 0x9E && d != 0x97) d = static_cast<unsigned char>(d + 0x20);
      out->push_back(static_cast<char>(c));
      out->push_back(static_cast<char>(d));
      ++i;
    } else {
      out->push_back(static_cast<char>(c));
    }
  }
}
}  // namespace

std::string FoldCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendFolded(&out, text);
  return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // As FoldCase on both, without building the folded texts: the fold keeps
  // every length, and a Latin-1 pair (0xC3 xx) lies at the same place in
  // both texts or they differ there.
  const auto ascii = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
  const auto latin = [](unsigned char d) {
    return d >= 0x80 && d <= 0x9E && d != 0x97 ? static_cast<unsigned char>(d + 0x20) : d;
  };
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x == 0xC3 || y == 0xC3) {
      if (x != y) return false;
      if (i + 1 < a.size()) {
        ++i;
        if (latin(static_cast<unsigned char>(a[i])) != latin(static_cast<unsigned char>(b[i]))) return false;
      }
    } else if (ascii(x) != ascii(y)) {
      return false;
    }
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::string* out, std::size_t limit) {
  out->clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > limit) {
    close(fd);
    return false;
  }
  out->reserve(static_cast<std::size_t>(st.st_size));
  char buf[8192];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    out->append(buf, static_cast<std::size_t>(n));
    if (out->size() > limit) {
      close(fd);
      return false;
    }
  }
  close(fd);
  return true;
}

namespace {

// The file a save of `path` replaces: a symbolic link is followed to its
// target (also one that does not exist yet), so the link stays a link.
std::string SaveTarget(const std::string& path) {
  std::string target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = readlink(target.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return target;
    link.resize(static_cast<std::size_t>(n));
    if (link[0] == '/') {
      target = link;
    } else {
      const std::size_t slash = target.rfind('/');
      target = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + link;
    }
  }
  return target;
}

// Removes the temporary files that saves of `base` in `dir` by processes
// that no longer run left behind (a save killed between its write and its
// rename).
void RemoveStaleTemporaries(const std::string& dir, const std::string& base) {
  const std::string stem = "." + base + ".tmp";
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    if (std::strncmp(e->d_name, stem.c_str(), stem.size()) != 0) continue;
    const char* digits = e->d_name + stem.size();
    char* end = nullptr;
    const long pid = std::strtol(digits, &end, 10);
    if (end == digits || *end != '\0' || pid <= 0 || pid == getpid()) continue;
    // A process of another user answers EPERM: it lives, its file stays.
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) unlinkat(dirfd(d), e->d_name, 0);
  }
  closedir(d);
}

// The reason a save failed, as the system words it, with the file it is about.
int SaveFailure(const std::string& path, int err) {
  return detail::Fail(ERROR_ACCESS_DENIED, "'" + path + "': " + std::strerror(err));
}

}  // namespace

bool WriteFileAtomic(const std::string& path, std::string_view data, bool durable) {
  const std::string target = SaveTarget(path);
  std::size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  struct stat old {};
  const bool replaces = stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  // A file the user made read-only stays as it is, for the owner as for root.
  if (replaces && (access(target.c_str(), W_OK) != 0 || (old.st_mode & 0222) == 0))
    return detail::Fail(ERROR_ACCESS_DENIED, "'" + target + "' is read-only");
  if (durable) RemoveStaleTemporaries(dir, base);
  std::string tmp = dir + "/." + base + ".tmp" + std::to_string(getpid());
  // A new file gets what the umask leaves of 0666, as any new file does.
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return SaveFailure(target, errno);
  // A replaced file keeps its permission bits.
  if (replaces) fchmod(fd, old.st_mode & 07777);
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = n < 0 ? errno : ENOSPC;
      close(fd);
      unlink(tmp.c_str());
      return SaveFailure(target, err);
    }
    done += static_cast<std::size_t>(n);
  }
  // A write the disk refuses late shows at fsync or close: the old file stays.
  const bool synced = !durable || fsync(fd) == 0;
  const int syncErr = errno;
  if (close(fd) != 0 || !synced) {
    const int err = synced ? errno : syncErr;
    unlink(tmp.c_str());
    return SaveFailure(target, err);
  }
  if (rename(tmp.c_str(), target.c_str()) != 0) {
    int err = errno;
    unlink(tmp.c_str());
    return SaveFailure(target, err);
  }
  return true;
}

namespace detail {

int Fail(DWORD code, std::string text) {
  g_lastError = code;
  g_lastErrorText = std::move(text);
  return 0;
}

namespace {
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string ConfigHome() {
  std::string xdg = Env("XDG_CONFIG_HOME");
  if (!xdg.empty() && xdg[0] == '/') return xdg;
  std::string home = Env("HOME");
  if (home.empty()) home = "/tmp";
  return home + "/.config";
}
}  // namespace

std::string LinkDirectory() {
  std::string over = Env("EMU63_LINK_DIR");
  if (!over.empty()) return over;
  std::string run = Env("XDG_RUNTIME_DIR");
  if (!run.empty() && run[0] == '/') return run + "/emu63";
  return "/tmp/emu63-" + std::to_string(getuid());
}

std::string NamePrefix() { return Env("EMU63_NAME_PREFIX"); }

std::string ConfigDirectory() {
  std::string over = Env("EMU63_CONFIG_DIR");
  if (!over.empty()) return over;
  std::string prog = ProgramDirectory();
  if (!prog.empty() && access(prog.c_str(), W_OK) == 0) return prog;
  return ConfigHome() + "/emu63";
}

const std::string& RegistryDirectory() {
  // Worked out again only when a variable it comes from changed: the
  // registry store names it at every call.
  static std::string xdg, home, dir;
  const char* x = std::getenv("XDG_CONFIG_HOME");
  const char* h = std::getenv("HOME");
  if (dir.empty() || xdg != (x ? x : "") || home != (h ? h : "")) {
    xdg = x ? x : "";
    home = h ? h : "";
    dir = ConfigHome() + "/emu63/registry";
  }
  return dir;
}

bool MakeDirectories(const std::string& path) {
  if (path.empty()) return false;
  // Most often it is there already: one look instead of one mkdir a level.
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  std::string part;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    std::size_t next = path.find('/', pos + 1);
    part = path.substr(0, next);
    if (!part.empty() && part != "/") {
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    pos = next;
  }
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EnsurePrivateDirectory(const std::string& path) {
  if (path.empty() || path[0] != '/')
    return Fail(ERROR_ACCESS_DENIED, "link directory '" + path + "' is not an absolute path");
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    return Fail(ERROR_ACCESS_DENIED, "cannot create link directory '" + path + "': " + std::strerror(errno));
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0)
    return Fail(ERROR_ACCESS_DENIED, "cannot examine link directory '" + path + "': " + std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED, "link directory '" + path + "' is not a directory");
  if (st.st_uid != getuid())
    return Fail(ERROR_ACCESS_DENIED, "link directory '" + path + "' belongs to user " + std::to_string(st.st_uid) +
                                         ", not to this user (" + std::to_string(getuid()) + ")");
  if ((st.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return Fail(ERROR_ACCESS_DENIED,
                "link directory '" + path + "' has mode " + mode + "; it must be closed to other users (0700)");
  }
  return true;
}

std::string FindFileNoCase(const std::string& dir, const std::string& name) {
  std::string exact = dir + "/" + name;
  struct stat st {};
  if (stat(exact.c_str(), &st) == 0) return exact;
  DIR* d = opendir(dir.c_str());
  if (!d) return exact;
  std::string found;
  std::string folded = FoldCase(name);
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    // The first match in name order keeps the choice stable when a
    // directory holds several spellings.
    if (FoldCase(e->d_name) == folded && (found.empty() || std::strcmp(e->d_name, found.c_str()) < 0))
      found = e->d_name;
  }
  closedir(d);
  return found.empty() ? exact : dir + "/" + found;
}

namespace {

// A lock file by identity: device, inode and change time (so that a new file
// that happens to get the inode of a removed one is not taken for it).
using LockIdentity = std::tuple<dev_t, ino_t, time_t, long>;

bool IdentityOf(int fd, LockIdentity* id) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  *id = {st.st_dev, st.st_ino, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
  return true;
}

// Locks that stayed held for a whole wait. A later wait for one of them
// tries once and does not wait again until the lock was taken: a lock that
// another process keeps (stopped while it holds it) costs a run of waits,
// such as a start-up's, one time-out and not one each.
std::set<LockIdentity> g_heldLocks;

}  // namespace

bool LockWithin(int fd, int operation, UINT timeoutMs) {
  LockIdentity id{};
  const bool known = IdentityOf(fd, &id);
  const bool heldBefore = known && g_heldLocks.count(id) != 0;
  const std::uint64_t deadline = TickMilliseconds() + (heldBefore ? 0 : timeoutMs);
  useconds_t pause = 500;
  for (;;) {
    if (flock(fd, operation | LOCK_NB) == 0) {
      if (heldBefore) g_heldLocks.erase(id);
      return true;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (TickMilliseconds() >= deadline) {
      if (known) g_heldLocks.insert(id);
      return false;
    }
    usleep(pause);
    pause = std::min<useconds_t>(pause * 2, 20000);
  }
}

DirLock::DirLock(const std::string& dir) {
  fd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  while (flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      close(fd_);
      fd_ = -1;
      return;
    }
  }
}

DirLock::~DirLock() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace detail
}  // namespace plat
