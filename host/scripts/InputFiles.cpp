#include "host/scripts/InputFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <cerrno>
#include <cstring>

#include "host/shell/HostTexts.h"

namespace {

// The text with its "%s" replaced by the file name.
std::string Named(const Tri& text, const std::string& path) {
  return QString::fromUtf8(Lang(text)).replace("%s", QString::fromStdString(path)).toStdString();
}

std::string SystemReason(const std::string& path, int error) { return "'" + path + "': " + std::strerror(error); }

// Why a file of this kind cannot be read as a script or a project.
std::string KindReason(const std::string& path, mode_t mode) {
  return Named(S_ISDIR(mode) ? TXT_FILE_IS_FOLDER : TXT_FILE_NOT_REGULAR, path);
}

}  // namespace

std::FILE* OpenInputFile(const std::string& path, std::string* reason) {
  std::string ignored;
  if (reason == nullptr) reason = &ignored;
  // The kind first, so that a device is never opened at all.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    *reason = SystemReason(path, errno);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    *reason = KindReason(path, st.st_mode);
    return nullptr;
  }
  // Without blocking, and checked again on what was opened: the name may
  // have been given to a FIFO in between.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *reason = SystemReason(path, errno);
    return nullptr;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *reason = KindReason(path, st.st_mode);
    close(fd);
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = fdopen(fd, "r");
  if (file == nullptr) {
    *reason = SystemReason(path, errno);
    close(fd);
  }
  return file;
}

bool RecordingTargetAllowed(const std::string& target, const std::vector<ProtectedFile>& kept, std::string* reason) {
  struct stat st {};
  // A new file replaces nothing.
  if (stat(target.c_str(), &st) != 0) return true;
  for (const ProtectedFile& file : kept) {
    struct stat other {};
    if (file.path.empty() || stat(file.path.c_str(), &other) != 0) continue;
    if (other.st_dev == st.st_dev && other.st_ino == st.st_ino) {
      *reason = Named(file.kind == RECORDING_OVER_PROJECT ? TXT_RECORDING_IS_PROJECT : TXT_RECORDING_IS_SCRIPT, target);
      return false;
    }
  }
  // Read-only for this user, or for everybody (root may write such a file,
  // but a save would refuse it too).
  if (S_ISREG(st.st_mode) && (access(target.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0)) {
    *reason = Named(TXT_RECORDING_READ_ONLY, target);
    return false;
  }
  return true;
}
