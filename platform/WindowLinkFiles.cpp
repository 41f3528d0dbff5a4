// The files of the window link's directory: the serial counter, the window
// files and the lock and socket paths of the processes, and the clean-up after
// processes that ended without removing theirs.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "interfaces/LeBytes.h"
#include "platform/PlatformInternal.h"
#include "platform/WindowLinkRecords.h"

namespace plat::link {

// Liveness here rests on lock files, not on process ids: a process counts as running while its
// "p<serial>.lock" is held. NextSerial hands out numbers under a file lock, the window files
// record which serial owns which handle, and ScanWindows joins the two, probing each owner and
// deleting what dead ones left. The path helpers put serials and handles in decimal, which the
// scan parses back.
std::string LockPath(const Link& l, std::uint64_t serial) { return l.dir + "/p" + std::to_string(serial) + ".lock"; }
std::string SockPath(const Link& l, std::uint64_t serial) { return l.dir + "/p" + std::to_string(serial) + ".sock"; }
std::string WindowPath(const Link& l, HWND h) { return l.dir + "/w" + std::to_string(h); }

// The exclusive lock spans read, increment and write, so two processes cannot draw the same
// number. Every number returned exceeds kFirstSerial, which leaves 0 free to mean failure.
std::uint64_t NextSerial(const Link& l) {
  std::string path = l.dir + "/serial";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return detail::Fail(ERROR_ACCESS_DENIED, "cannot open the handle counter '" + path + "'");
  if (!detail::LockWithin(fd, LOCK_EX, l.defaultTimeout)) {
    close(fd);
    return detail::Fail(ERROR_TIMEOUT, "the handle counter '" + path + "' stayed locked by another process");
  }
  unsigned char buf[8] = {};
  // A new counter starts at the microseconds since boot, so that even a
  // counter file lost while the machine runs never hands out a number
  // again: no process allocates a handle per microsecond.
  timespec boot{};
  clock_gettime(CLOCK_BOOTTIME, &boot);
  // 100 s and 5000 ns since boot give 100000005; in the first 65 ms the floor of 65536 applies
  // instead.
  std::uint64_t value = std::max<std::uint64_t>(kFirstSerial, static_cast<std::uint64_t>(boot.tv_sec) * 1000000u +
                                                                  static_cast<std::uint64_t>(boot.tv_nsec) / 1000u);
  // A freshly created file yields a short read, which keeps the boot-time value.
  if (pread(fd, buf, 8, 0) == 8) {
    std::uint64_t stored = le::Load<std::uint64_t>(buf, 0);
    if (stored >= kFirstSerial) value = stored;
  }
  // The file keeps the last number handed out, so the increment comes before the store.
  ++value;
  le::Store<std::uint64_t>(buf, 0, value);
  bool ok = pwrite(fd, buf, 8, 0) == 8;
  close(fd);
  return ok ? value : detail::Fail(ERROR_ACCESS_DENIED, "cannot write the handle counter '" + path + "'");
}

// For "E63W\n70000\nA\0B\0", nl is 10, z1 12 and z2 14, giving class "A" and title "B". On false,
// *e may be partly filled.
bool ParseWindowFile(const std::string& data, WindowEntry* e) {
  // "E63W\n<owner>\n<class>\0<title>\0"
  if (data.compare(0, 5, "E63W\n") != 0) return false;
  std::size_t nl = data.find('\n', 5);
  if (nl == std::string::npos) return false;
  char* end = nullptr;
  std::string ownerText = data.substr(5, nl - 5);
  e->owner = std::strtoull(ownerText.c_str(), &end, 10);
  // strtoull on an empty text also stops at the terminator, so emptiness needs its own test.
  if (ownerText.empty() || *end != '\0') return false;
  std::size_t z1 = data.find('\0', nl + 1);
  if (z1 == std::string::npos) return false;
  std::size_t z2 = data.find('\0', z1 + 1);
  if (z2 == std::string::npos) return false;
  e->cls = data.substr(nl + 1, z1 - nl - 1);
  e->title = data.substr(z1 + 1, z2 - z1 - 1);
  return true;
}

bool ReadWindowFile(const Link& l, HWND h, WindowEntry* e) {
  std::string data;
  // The extra 4096 bytes leave room for the marker, owner and class beside a title of kMaxPayload.
  if (!detail::ReadWholeFile(WindowPath(l, h), &data, kMaxPayload + 4096)) return false;
  e->handle = h;
  return ParseWindowFile(data, e);
}

void WriteWindowFile(const Link& l, const Window& w) {
  std::string data = "E63W\n" + std::to_string(l.serial) + "\n";
  data += w.cls;
  data.push_back('\0');
  data += w.title;
  data.push_back('\0');
  detail::WriteFileAtomic(WindowPath(l, w.handle), data, false);
}

bool OwnerAlive(const Link& l, std::uint64_t serial) {
  // Serial 0 means this process has none yet, so it must not match an owner of 0.
  if (serial == l.serial && l.serial != 0) return true;
  int fd = open(LockPath(l, serial).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  // A shared probe fails only against an exclusive holder, so two processes probing at once don't
  // take each other for the owner.
  bool alive = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return alive;
}

// Removes what a process that ended without cleaning up left behind.
void RemoveProcessEntries(const Link& l, std::uint64_t serial, const std::vector<WindowEntry>& windows) {
  for (const WindowEntry& w : windows)
    if (w.owner == serial) unlink(WindowPath(l, w.handle).c_str());
  unlink(SockPath(l, serial).c_str());
  unlink(LockPath(l, serial).c_str());
}

// Lists the windows of live processes, cleaning up after dead ones.
std::vector<WindowEntry> ScanWindows(Link& l) {
  std::vector<WindowEntry> all;
  // Gathered from window, lock and socket files alike, so a dead process without windows is
  // cleaned up too, and each serial is probed once.
  std::set<std::uint64_t> serials;
  DIR* d = opendir(l.dir.c_str());
  if (!d) return all;
  while (dirent* e = readdir(d)) {
    const char* n = e->d_name;
    char* end = nullptr;
    if (n[0] == 'w') {
      std::uint64_t h = std::strtoull(n + 1, &end, 10);
      // Skips a bare "w" and names with anything after the digits.
      if (h == 0 || *end != '\0') continue;
      WindowEntry entry;
      if (ReadWindowFile(l, h, &entry)) {
        all.push_back(entry);
        serials.insert(entry.owner);
      }
    } else if (n[0] == 'p') {
      std::uint64_t s = std::strtoull(n + 1, &end, 10);
      if (s != 0 && (std::strcmp(end, ".lock") == 0 || std::strcmp(end, ".sock") == 0)) serials.insert(s);
    }
  }
  closedir(d);
  std::set<std::uint64_t> dead;
  for (std::uint64_t s : serials)
    if (!OwnerAlive(l, s)) dead.insert(s);
  for (std::uint64_t s : dead) RemoveProcessEntries(l, s, all);
  std::vector<WindowEntry> live;
  for (WindowEntry& w : all)
    if (!dead.count(w.owner)) live.push_back(std::move(w));
  // readdir gives no useful order; ascending handles put the newest window last.
  std::sort(live.begin(), live.end(), [](const WindowEntry& a, const WindowEntry& b) { return a.handle < b.handle; });
  return live;
}

}  // namespace plat::link
