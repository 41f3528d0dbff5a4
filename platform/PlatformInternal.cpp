#include "platform/PlatformInternal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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
  return FoldCase(a) == FoldCase(b);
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

bool WriteFileAtomic(const std::string& path, std::string_view data, bool durable) {
  std::size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string tmp = dir + "/." + base + ".tmp" + std::to_string(getpid());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return detail::Fail(ERROR_ACCESS_DENIED, "cannot write '" + tmp + "': " + std::strerror(errno));
  // A replaced file keeps its permission bits; a new one is the user's alone.
  struct stat old {};
  if (stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) fchmod(fd, old.st_mode & 07777);
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = errno;
      close(fd);
      unlink(tmp.c_str());
      return detail::Fail(ERROR_ACCESS_DENIED, "cannot write '" + tmp + "': " + std::strerror(err));
    }
    done += static_cast<std::size_t>(n);
  }
  // A write the disk refuses late shows at fsync or close: the old file stays.
  const bool synced = !durable || fsync(fd) == 0;
  const int syncErr = errno;
  if (close(fd) != 0 || !synced) {
    const int err = synced ? errno : syncErr;
    unlink(tmp.c_str());
    return detail::Fail(ERROR_ACCESS_DENIED, "cannot write '" + tmp + "': " + std::strerror(err));
  }
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    unlink(tmp.c_str());
    return detail::Fail(ERROR_ACCESS_DENIED, "cannot replace '" + path + "': " + std::strerror(err));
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

std::string RegistryDirectory() { return ConfigHome() + "/emu63/registry"; }

bool MakeDirectories(const std::string& path) {
  if (path.empty()) return false;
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
  struct stat st {};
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
