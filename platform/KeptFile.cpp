#include "platform/KeptFile.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <cstdio>
#include <map>

namespace plat::detail {

// The process's one inotify queue and which kept file each watch belongs
// to. Several kept files may watch one inode (the same file under two
// names): the kernel gives them one watch descriptor, removed with the last.
struct KeptFileWatches {
  int fd = -1;
  bool failed = false;
  bool off = false;  // UseWatches(false)
  long reads = 0;
  std::multimap<int, KeptFile*> owners;

  // Destroyed with the program, or with the plug-in that holds this code
  // when it is unloaded (a watch list left behind would then be memory no
  // one can reach). Kept files that outlive it read their file again at
  // their next use and go on without a watch.
  ~KeptFileWatches() {
    for (auto& [wd, owner] : owners) {
      owner->known_ = false;
      owner->watch_ = -1;
    }
    if (fd >= 0) close(fd);
    gone = true;
  }

  // Null once the watches are gone.
  static KeptFileWatches* Live() {
    if (gone) return nullptr;
    static KeptFileWatches w;
    return &w;
  }
  static inline bool gone = false;

  bool Open() {
    if (fd < 0 && !failed) {
      fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      failed = fd < 0;
    }
    return fd >= 0;
  }

  // Every queued event marks its watch's files changed: they read the file
  // again at their next use. A full queue marks all of them.
  void Drain() {
    if (fd < 0) return;
    // Kept off the stack: this runs before every use of a kept file.
    alignas(inotify_event) static char buf[4096];
    for (;;) {
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
        inotify_event event;
        std::memcpy(&event, buf + at, sizeof event);
        at += static_cast<ssize_t>(sizeof event + event.len);
        if (event.mask & IN_Q_OVERFLOW) {
          for (auto& [wd, owner] : owners) owner->known_ = false;
          continue;
        }
        auto [first, last] = owners.equal_range(event.wd);
        for (auto it = first; it != last; ++it) it->second->known_ = false;
        // The kernel dropped the watch (the inode went): nothing to remove.
        if (event.mask & IN_IGNORED) {
          for (auto it = first; it != last; ++it) it->second->watch_ = -1;
          owners.erase(first, last);
        }
      }
    }
  }
};

KeptFile::~KeptFile() { Unwatch(); }

void KeptFile::UseWatches(bool on) {
  if (KeptFileWatches* w = KeptFileWatches::Live()) w->off = !on;
}
long KeptFile::ReadCount() {
  const KeptFileWatches* w = KeptFileWatches::Live();
  return w != nullptr ? w->reads : 0;
}

KeptFile::Stamp KeptFile::StampOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec,
          st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec};
}

bool KeptFile::Watch(int fd) {
  KeptFileWatches* live = KeptFileWatches::Live();
  if (live == nullptr || live->off || !live->Open()) return false;
  KeptFileWatches& w = *live;
  // Through the descriptor's link in /proc the watch lands on the inode this
  // process has open, whatever the path names by now.
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const int wd = inotify_add_watch(w.fd, link, IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF);
  if (wd < 0) return false;
  watch_ = wd;
  w.owners.emplace(wd, this);
  return true;
}

void KeptFile::Unwatch() {
  if (watch_ < 0) return;
  KeptFileWatches* live = KeptFileWatches::Live();
  if (live == nullptr) {
    watch_ = -1;
    return;
  }
  KeptFileWatches& w = *live;
  auto [first, last] = w.owners.equal_range(watch_);
  bool shared = false;
  for (auto it = first; it != last;) {
    if (it->second == this) {
      it = w.owners.erase(it);
    } else {
      shared = true;
      ++it;
    }
  }
  if (!shared) inotify_rm_watch(w.fd, watch_);
  watch_ = -1;
}

void KeptFile::Forget() {
  Unwatch();
  known_ = false;
  compare_ = false;
  std::string().swap(text_);
}

// Without a watch the stamp alone vouches only for a file that has not
// changed for a while.
bool KeptFile::Settled() const {
  constexpr long long kSettleNs = 2'000'000'000;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const long long nowNs = now.tv_sec * 1'000'000'000LL + now.tv_nsec;
  return nowNs - std::max(stamp_.mtimeNs, stamp_.ctimeNs) >= kSettleNs;
}

void KeptFile::Keep(const struct stat& st, std::string_view text) {
  stamp_ = StampOf(st);
  known_ = true;
  compare_ = watch_ < 0 && !Settled();
  if (compare_)
    text_.assign(text);
  else
    std::string().swap(text_);
}

KeptFile::ReadResult KeptFile::Read(const std::string& path, std::size_t limit, std::string* data) {
  Forget();
  data->clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0) return lstat(path.c_str(), &st) != 0 && errno == ENOENT ? ReadResult::kMissing : ReadResult::kUnreadable;
  // Watched before it is read: a change while it is read shows at the next use.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= limit;
  if (ok) Watch(fd);
  if (ok) ok = fstat(fd, &st) == 0 && static_cast<std::size_t>(st.st_size) <= limit;
  if (ok) {
    if (KeptFileWatches* w = KeptFileWatches::Live()) ++w->reads;
    // Read straight into the text, grown only when the file grew meanwhile.
    data->resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    for (;;) {
      if (done == data->size()) {
        if (data->size() >= limit + 1) {
          ok = false;
          break;
        }
        data->resize(std::min(limit + 1, data->size() + 65536));
      }
      const ssize_t n = read(fd, data->data() + done, data->size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = n == 0;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    data->resize(done);
    ok = ok && done <= limit;
  }
  if (ok) Keep(st, *data);
  close(fd);
  if (!ok) {
    Forget();
    data->clear();
    return ReadResult::kUnreadable;
  }
  return ReadResult::kRead;
}

void KeptFile::Written(const std::string& path, std::string_view text) {
  Forget();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  Watch(fd);
  if (fstat(fd, &st) == 0 && static_cast<std::size_t>(st.st_size) == text.size())
    Keep(st, text);
  else
    Forget();
  close(fd);
}

bool KeptFile::Unchanged(const std::string& path) {
  if (KeptFileWatches* w = KeptFileWatches::Live()) w->Drain();
  if (!known_) return false;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !(StampOf(st) == stamp_)) return false;
  if (!compare_) return true;
  // No watch and a young file: compare the text.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool same = fstat(fd, &st) == 0 && StampOf(st) == stamp_;
  if (same) {
    if (KeptFileWatches* w = KeptFileWatches::Live()) ++w->reads;
    std::string now(text_.size() + 1, '\0');
    std::size_t done = 0;
    for (;;) {
      const ssize_t n = read(fd, now.data() + done, now.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || (done += static_cast<std::size_t>(n)) == now.size()) break;
    }
    same = done == text_.size() && std::memcmp(now.data(), text_.data(), done) == 0;
  }
  close(fd);
  if (same && Settled()) {
    compare_ = false;
    std::string().swap(text_);
  }
  return same;
}

}  // namespace plat::detail
