#include "host/project/InputFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <cerrno>
#include <cstring>

#include "host/project/HostTexts.h"

namespace {

// The text with its "%s" replaced by the file name.
std::string Named(const Tri& text, const std::string& path) {
  return QString::fromUtf8(Lang(text)).replace("%s", QString::fromStdString(path)).toStdString();
}

std::string SystemReason(const std::string& path, int error) { return "'" + path + "': " + std::strerror(error); }

// Why a file of this kind cannot be read as a script or a project, or
// written as a recording.
std::string KindReason(const std::string& path, mode_t mode) {
  return Named(S_ISDIR(mode) ? TXT_FILE_IS_FOLDER : TXT_FILE_NOT_REGULAR, path);
}

// The one rule for every file named to be read or recorded: it is opened
// without blocking and taken only when it is a regular file, checked by its
// name before the open (so that a device is never opened at all) and again
// on what was opened (the name may have been given to a FIFO in between).
// A recording may name a file that does not exist yet. The descriptor
// blocks again from here on; -1 with *reason when refused.
int OpenRegularFile(const std::string& path, int flags, std::string* reason) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT || (flags & O_CREAT) == 0) {
      *reason = SystemReason(path, errno);
      return -1;
    }
  } else if (!S_ISREG(st.st_mode)) {
    *reason = KindReason(path, st.st_mode);
    return -1;
  }
  const int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    *reason = SystemReason(path, errno);
    return -1;
  }
  const bool known = fstat(fd, &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    *reason = known ? KindReason(path, st.st_mode) : SystemReason(path, errno);
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::FILE* StreamOf(int fd, const char* mode, const std::string& path, std::string* reason) {
  std::FILE* file = fdopen(fd, mode);
  if (file == nullptr) {
    *reason = SystemReason(path, errno);
    close(fd);
  }
  return file;
}

}  // namespace

std::FILE* OpenInputFile(const std::string& path, std::string* reason) {
  std::string ignored;
  if (reason == nullptr) reason = &ignored;
  const int fd = OpenRegularFile(path, O_RDONLY, reason);
  return fd < 0 ? nullptr : StreamOf(fd, "r", path, reason);
}

std::FILE* OpenRecordingFile(const std::string& path, std::string* reason) {
  std::string ignored;
  if (reason == nullptr) reason = &ignored;
  // Emptied only once it is known to be a regular file.
  const int fd = OpenRegularFile(path, O_WRONLY | O_CREAT, reason);
  if (fd < 0) return nullptr;
  if (ftruncate(fd, 0) != 0) {
    *reason = SystemReason(path, errno);
    close(fd);
    return nullptr;
  }
  return StreamOf(fd, "w", path, reason);
}

bool RecordingTargetAllowed(const std::string& target, const std::vector<ProtectedFile>& kept, std::string* reason) {
  struct stat st {};
  // A new file replaces nothing.
  if (stat(target.c_str(), &st) != 0) return true;
  for (const ProtectedFile& file : kept) {
    struct stat other {};
    if (file.open != nullptr) {
      // A stream of a memory buffer has no descriptor.
      const int fd = fileno(file.open);
      if (fd < 0 || fstat(fd, &other) != 0) continue;
    } else if (file.path.empty() || stat(file.path.c_str(), &other) != 0) {
      continue;
    }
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
