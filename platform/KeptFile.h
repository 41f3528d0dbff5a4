// A file this process read and keeps parsed (a profile, a registry root),
// and the one question a reader asks before every use: is the file at its
// path still the one read? Not part of the public interface.
//
// How a change shows:
//   change                               seen by
//   replaced (a save: temporary, rename) its stamp: device and inode
//   written in place, truncated,         an inotify watch on the inode read
//   its mode or links changed            (the kernel queues the event before
//                                        the writer's call returns)
//   deleted                              the stamp (the path is gone) and
//                                        the watch (the inode goes)
// The watch keeps the inode it watches from being freed and its number from
// going to a new file until an event says it went, so equal stamps name the
// same file. So an unchanged file costs one stat and one read of the event
// queue, never a read of the file.
//
// Without a watch (the user's inotify limits reached, no /proc) the stamp
// has to do: device, inode, size and modification and change times to the
// nanosecond. Times are only as fine as the clock the file system takes
// them from, so a file rewritten in place with the same size within one
// tick could keep its stamp: a file that changed less than two seconds
// before it was read keeps its text, compared at every use until the file
// is old enough for its stamp to vouch for it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace plat::detail {

class KeptFile {
 public:
  enum class ReadResult {
    kRead,
    kMissing,     // no file at the path
    kUnreadable,  // there, but not a regular file, larger than the limit or not readable
  };

  KeptFile() = default;
  ~KeptFile();
  KeptFile(const KeptFile&) = delete;
  KeptFile& operator=(const KeptFile&) = delete;

  // Reads the whole file (at most `limit` bytes) into `data` and keeps it as
  // the file read; anything but kRead forgets what was kept.
  ReadResult Read(const std::string& path, std::size_t limit, std::string* data);
  // This process has just replaced the file at `path` with `text`, under a
  // lock its writers share, so the file is still that text: it is kept as
  // the file read.
  void Written(const std::string& path, std::string_view text);
  // True when the file at `path` is the one last read or written and has
  // not changed since.
  bool Unchanged(const std::string& path);
  void Forget();

  // For tests: whether new reads set up a watch (on by default), so that
  // the stamp-and-text rule can be tried as well; and how many times this
  // process has read a kept file whole, a comparison's read included.
  static void UseWatches(bool on);
  static long ReadCount();

 private:
  struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    long long ctimeNs = 0;
    bool operator==(const Stamp&) const = default;
  };
  static Stamp StampOf(const struct stat& st);
  // Watches the file `fd` has open; false when no watch can be had.
  bool Watch(int fd);
  void Unwatch();
  void Keep(const struct stat& st, std::string_view text);
  bool Settled() const;

  bool known_ = false;
  Stamp stamp_;
  int watch_ = -1;           // inotify watch descriptor, -1 for none
  bool compare_ = false;     // no watch, and too young for the stamp to vouch
  std::string text_;         // the text read, while compare_

  friend struct KeptFileWatches;
};

}  // namespace plat::detail
