/*
 * Plays the far side of the window link against the link in this process and reports the first
 * difference from what is expected. One entry makes a send to a window of a fake peer, whose
 * thread answers with the input's bytes, and compares the outcome with a model of the reply rules.
 * The other writes the input into the link's directory as window, message and counter files, then
 * checks lookups and registrations against its own reading of them. Both share one World, made on
 * first use, which holds the peer's lock and listening socket for the whole run.
 */
#include "LinkPeerFuzzTargets.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "FuzzFiles.h"
#include "interfaces/LeBytes.h"
#include "platform/FileText.h"
#include "platform/PlatformInternal.h"
#include "platform/WindowLink.h"

namespace {

using namespace plat;

// Bytes before a frame's payload. The offsets used below are 4 kind, 5 status, 6 reserved, 8
// sequence number, 32 result, 48 payload length and 52 reserved.
constexpr std::size_t kHeader = 56;
constexpr std::uint8_t kReply = 3;
constexpr std::uint64_t kPeer = 78;  // the fake peer's serial: its lock is held
constexpr std::uint64_t kDead = 79;  // a process that ended: no lock
constexpr HWND kPeerWindow = 90001;
// The literal adds a terminator of its own after the title's zero byte, so users take sizeof less
// one. The 78 in the text has to stay equal to kPeer.
constexpr char kPeerWindowFile[] = "E63W\n78\nClass::FuzzPeer\0peer\0";
// Bounds the send as well as the peer's waits for a connection and for request bytes, so neither
// side hangs when the other fails.
constexpr UINT kTimeoutMs = 3000;
// Message names are new to the link's cache; after this many it is opened
// afresh, so that the cache of a long run stays small.
constexpr unsigned kNamesPerLink = 4096;

// State that outlives an input. OpenLink replaces home and serial, so anything derived from them
// must be worked out after it has run.
struct World {
  std::string dir;
  HWND home = 0;
  std::uint64_t serial = 0;  // this process's
  int peerListen = -1;
  unsigned names = 0;
};

bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && FoldCase(a) == FoldCase(b);
}

// The other fields count only when parsed is true: owner may already be filled in when a later
// part of the file proves malformed.
struct WindowFile {
  bool parsed = false;
  std::uint64_t owner = 0;
  std::string cls, title;
};

// The window file's format: "E63W\n<owner>\n<class>\0<title>\0".
WindowFile ParseWindowFile(const std::string& data) {
  WindowFile w;
  if (data.compare(0, 5, "E63W\n") != 0) return w;
  const std::size_t nl = data.find('\n', 5);
  if (nl == std::string::npos) return w;
  const std::string ownerText = data.substr(5, nl - 5);
  char* end = nullptr;
  // Trailing characters reject the number, so "78x" fails at the x. An empty text needs its own
  // test below, because the conversion then stops at the terminator just as a good number does.
  w.owner = std::strtoull(ownerText.c_str(), &end, 10);
  if (ownerText.empty() || *end != '\0') return w;
  // Class and title each need their closing zero byte. Bytes after the second one are ignored.
  const std::size_t z1 = data.find('\0', nl + 1);
  if (z1 == std::string::npos) return w;
  const std::size_t z2 = data.find('\0', z1 + 1);
  if (z2 == std::string::npos) return w;
  w.cls = data.substr(nl + 1, z1 - nl - 1);
  w.title = data.substr(z1 + 1, z2 - z1 - 1);
  w.parsed = true;
  return w;
}

// Closes the link and starts it again in the same directory. The variable is set before
// RegisterWindow, the first call to use the link again. Names may restart at 0 because the
// reopened link has an empty cache.
void OpenLink(World* w) {
  CloseLink();
  setenv("EMU63_LINK_DIR", w->dir.c_str(), 1);
  w->home = RegisterWindow("Class::FuzzHome", "home", nullptr);
  // The serial is not asked for but read back from the owner line of the home window's file, so
  // registration has to come first.
  w->serial = ParseWindowFile(fuzzfiles::ReadAll(w->dir + "/w" + std::to_string(w->home))).owner;
  SetDefaultSendTimeout(kTimeoutMs);
  w->names = 0;
}

World& TheWorld() {
  // Never freed, so the fixture stays valid for every later input until the process ends.
  static World* world = [] {
    auto* w = new World;
    w->dir = fuzzfiles::MakeWorkDirectory("emu63-linkpeerfuzz", {"/link"}) + "/link";
    // The fake peer: its lock taken (and kept), its socket listening.
    const std::string peer = w->dir + "/p" + std::to_string(kPeer);
    // The descriptor is deliberately left open: the lock lasts as long as it does, and without the
    // lock the peer would look like an ended process.
    const int lock = open((peer + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) std::abort();
    w->peerListen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, (peer + ".sock").c_str(), sizeof addr.sun_path - 1);
    if (bind(w->peerListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(w->peerListen, 8) != 0)
      std::abort();
    OpenLink(w);
    return w;
  }();
  return *world;
}

// The fake peer's window file, written when it is not there as written.
void WritePeerWindow(const World& w) {
  const std::string path = w.dir + "/w" + std::to_string(kPeerWindow);
  const std::string bytes(kPeerWindowFile, sizeof kPeerWindowFile - 1);
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) == bytes.size() &&
      fuzzfiles::ReadAll(path) == bytes)
    return;
  fuzzfiles::WriteAll(path, bytes);
}

// ---- replies ------------------------------------------------------------

struct Outcome {
  bool accepted = false;  // the peer took a connection and read a request
  std::uint32_t seq = 0;
  // Set by Model when a valid frame carries the request's number. Status, result and payload mean
  // nothing while this is false.
  bool answered = false;
  std::uint8_t status = 0;
  std::uint64_t result = 0;
  std::string payload;
};

// The bytes as reply frames: magic, kind and reserved fields set, the status
// byte 5 % 3, the request's sequence number when byte 8 is even, the payload
// length cut to the bytes there.
std::string Repaired(const std::uint8_t* data, std::size_t size, std::uint32_t seq) {
  std::string out;
  std::size_t pos = 0;
  while (pos < size) {
    // A tail shorter than a header is padded with zeros. With 70 bytes, the first 56 make the
    // header and a length field of 500 is cut to the remaining 14.
    std::string h(reinterpret_cast<const char*>(data + pos), std::min(kHeader, size - pos));
    h.resize(kHeader, '\0');
    pos += std::min(kHeader, size - pos);
    std::memcpy(h.data(), "E63L", 4);
    le::StoreU8(h.data(), 4, kReply);
    // Value 2 can still come out, as from 5 % 3, and Model treats it as a broken frame. Repaired
    // input thus still reaches the link's rejection of a bad status.
    le::StoreU8(h.data(), 5, static_cast<std::uint8_t>(le::LoadU8(h.data(), 5) % 3));
    le::StoreU16(h.data(), 6, 0);
    // An odd byte keeps the input's own number, which lets frames that answer some other request
    // come before the real reply.
    if (le::LoadU8(h.data(), 8) % 2 == 0) le::StoreU32(h.data(), 8, seq);
    le::StoreU32(h.data(), 52, 0);
    const std::size_t n = std::min<std::size_t>(le::LoadU32(h.data(), 48), size - pos);
    le::StoreU32(h.data(), 48, static_cast<std::uint32_t>(n));
    out += h;
    out.append(reinterpret_cast<const char*>(data + pos), n);
    pos += n;
  }
  return out;
}

// What the sending side must make of the bytes: the first frame with the
// request's number answers it, unless a frame before it (or it) breaks the
// rules, which closes the connection.
void Model(const std::string& bytes, Outcome* o) {
  std::size_t pos = 0;
  while (bytes.size() - pos >= kHeader) {
    const char* h = bytes.data() + pos;
    const std::uint32_t length = le::LoadU32(h, 48);
    if (std::memcmp(h, "E63L", 4) != 0 || le::LoadU8(h, 4) != kReply || le::LoadU8(h, 5) > 1 ||
        le::LoadU16(h, 6) != 0 || le::LoadU32(h, 52) != 0 || length > kMaxPayload)
      return;
    // The peer closes after its last byte, so a payload cut short can never be completed and the
    // request stays unanswered.
    if (bytes.size() - pos - kHeader < length) return;
    if (le::LoadU32(h, 8) == o->seq) {
      o->answered = true;
      o->status = le::LoadU8(h, 5);
      o->result = le::Load<std::uint64_t>(h, 32);
      o->payload.assign(h + kHeader, length);
      return;
    }
    // A valid frame with another number is passed over, not treated as an error. Since its payload
    // was checked to be there, pos cannot run past the end.
    pos += kHeader + length;
  }
}

// Zero bytes succeed at once without polling, which a request with no payload relies on. The
// timeout applies to each wait, not to the whole read.
bool ReadFull(int fd, char* buf, std::size_t n) {
  while (n > 0) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(kTimeoutMs)) <= 0) return false;
    const ssize_t r = recv(fd, buf, n, 0);
    if (r <= 0) return false;
    buf += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

// The fake peer's side of one send: takes the connection and the request,
// writes the reply bytes, closes.
void Serve(int listenFd, const std::uint8_t* data, std::size_t size, bool repair, Outcome* o) {
  // On a timeout the outcome stays untouched, and accepted being false tells the caller that the
  // send never arrived.
  pollfd p{listenFd, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(kTimeoutMs)) <= 0) return;
  const int fd = accept(listenFd, nullptr, nullptr);
  if (fd < 0) return;
  char h[kHeader];
  std::string payload;
  if (ReadFull(fd, h, kHeader)) {
    // The request's payload is read in full but not inspected; this leaves none of it unread in
    // the socket when the peer closes.
    payload.resize(le::LoadU32(h, 48));
    if (ReadFull(fd, payload.data(), payload.size())) {
      o->accepted = true;
      o->seq = le::LoadU32(h, 8);
      const std::string bytes =
          repair ? Repaired(data, size, o->seq) : std::string(reinterpret_cast<const char*>(data), size);
      Model(bytes, o);
      for (std::size_t at = 0; at < bytes.size();) {
        // The link may close on a bad frame while later bytes are still being written.
        // MSG_NOSIGNAL turns that into a failed send, which ends the loop, where SIGPIPE would end
        // the process.
        const ssize_t w = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (w <= 0) break;
        at += static_cast<std::size_t>(w);
      }
    }
  }
  close(fd);
}

// The fake peer's thread, one for the whole run (a thread made and ended for
// every input cost more than the send): Start hands it one send to serve,
// Wait waits until it has served it.
class PeerThread {
 public:
  static PeerThread& Get() {
    // Never deleted, because the detached thread goes on using the mutex and the condition
    // variable until the process ends.
    static PeerThread* const peer = new PeerThread;
    return *peer;
  }
  // There is one job slot, so Wait must return before the next Start. The input bytes and the
  // outcome are passed by pointer and must live until then.
  void Start(int listenFd, const std::uint8_t* data, std::size_t size, bool repair, Outcome* o) {
    std::lock_guard<std::mutex> hold(mutex_);
    job_ = {listenFd, data, size, repair, o};
    pending_ = true;
    changed_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait(hold, [this] { return !pending_; });
  }

 private:
  struct Job {
    int listenFd = -1;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    bool repair = false;
    Outcome* o = nullptr;
  };
  PeerThread() {
    std::thread([this] { Loop(); }).detach();
  }
  void Loop() {
    for (;;) {
      std::unique_lock<std::mutex> hold(mutex_);
      changed_.wait(hold, [this] { return pending_; });
      const Job job = job_;
      hold.unlock();
      Serve(job.listenFd, job.data, job.size, job.repair, job.o);
      // pending_ is cleared under the mutex after Serve has filled the outcome, so a caller back
      // from Wait can read it without further locking. Serve itself runs unlocked.
      hold.lock();
      pending_ = false;
      changed_.notify_all();
    }
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  Job job_;
  bool pending_ = false;
};

}  // namespace

// The low two bits of the first byte choose the request (0 plain send, 1 text read, 2 text take, 3
// data copy) and bit 2 asks for repaired replies. The bytes after it are the reply. Returns an
// empty string when link and model agree.
std::string FuzzLinkReply(const std::uint8_t* data, std::size_t size) {
  World& w = TheWorld();
  WritePeerWindow(w);
  const std::uint8_t control = size > 0 ? data[0] : 0;
  const int request = control & 3;
  // Gives 1 to 64 bytes, so there is room for the terminator at least: a byte of 70 gives 1 + 70 %
  // 64 = 7. The same byte is also the first of the reply.
  const std::size_t bufferSize = 1 + (size > 1 ? data[1] : 0) % 64;
  const std::uint8_t* rest = size > 1 ? data + 1 : data;
  const std::size_t restSize = size > 1 ? size - 1 : 0;
  Outcome o;
  PeerThread& peer = PeerThread::Get();
  // The peer has to be started before the request, since the sends below block this thread until a
  // reply, a close or the timeout.
  peer.Start(w.peerListen, rest, restSize, (control & 4) != 0, &o);
  LRESULT result = 0;
  BOOL ok = 0;
  std::vector<char> buffer(bufferSize, '#');
  std::string taken = "unset";
  const char copied[3] = {'a', 0, 'b'};
  if (request == 0) {
    ok = SendMessageTimeout(kPeerWindow, 0x8123, 5, 6, SMTO_NORMAL, kTimeoutMs, &result);
  } else if (request == 1) {
    ok = SendMessageTimeout(kPeerWindow, WM_GETTEXT, bufferSize, reinterpret_cast<LPARAM>(buffer.data()), SMTO_NORMAL,
                            kTimeoutMs, &result);
  } else if (request == 2) {
    ok = TakeWindowText(kPeerWindow, &taken);
  } else {
    COPYDATASTRUCT cds{7, sizeof copied, copied};
    ok = SendMessageTimeout(kPeerWindow, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, kTimeoutMs,
                            &result);
  }
  // Fetched right after the request, before the calls below can change the last error.
  const DWORD error = ok ? 0 : GetLastError();
  // Needed on each path before o is read or goes out of scope, because the peer's thread writes to
  // it.
  peer.Wait();
  // The link notices the closed connection (and reads what was left on it)
  // before the next input connects.
  PumpMessages(0);
  if (detail::KeptReplyCount() != 0) return "a reply is kept after its send returned";
  if (!o.accepted) return "the send never reached the peer";
  // A reply with status 1 is well formed but reports failure, so the sender must see the same
  // error as for a broken or missing reply.
  const bool want = o.answered && o.status == 0;
  if (!want) {
    if (ok) return "a send without a good reply succeeded";
    if (error != ERROR_INVALID_WINDOW_HANDLE) return "a send without a good reply failed with " + std::to_string(error);
    return {};
  }
  if (!ok) return "an answered send failed with " + std::to_string(error);
  if (request == 1) {
    // The text is cut to leave room for the terminator, and the result counts the bytes without
    // it: a 10-byte payload and a buffer of 4 give 3.
    const std::size_t n = std::min(o.payload.size(), bufferSize - 1);
    if (static_cast<std::size_t>(result) != n) return "WM_GETTEXT gave " + std::to_string(result);
    if (std::memcmp(buffer.data(), o.payload.data(), n) != 0 || buffer[n] != '\0')
      return "WM_GETTEXT's buffer does not hold the text";
  } else if (request == 2) {
    if (taken != o.payload) return "a take gave another text";
  } else if (static_cast<std::uint64_t>(result) != o.result) {
    return "the send's result is not the reply's";
  }
  return {};
}

// Items are a control byte, a two-byte little-endian length and the bytes. The low two bits choose
// a raw window file (0), the messages file (1), the counter file (2) or a window file with a good
// header (3). Returns an empty string when the link reads the directory as expected.
std::string FuzzLinkDirectory(const std::uint8_t* data, std::size_t size) {
  World& w = TheWorld();
  // Done before the list of kept files is built, because reopening registers a new home window.
  if (w.names >= kNamesPerLink) OpenLink(&w);
  // The directory as the fixture left it: this process's entries and the
  // fake peer's.
  const std::set<std::string> keep = {"w" + std::to_string(w.home), "p" + std::to_string(w.serial) + ".sock",
                                      "p" + std::to_string(w.serial) + ".lock", "p78.sock", "p78.lock"};
  if (DIR* d = opendir(w.dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.' && !keep.count(e->d_name)) unlink((w.dir + "/" + e->d_name).c_str());
    closedir(d);
  }
  WritePeerWindow(w);

  std::vector<std::pair<HWND, WindowFile>> windows = {
      {kPeerWindow, ParseWindowFile(std::string(kPeerWindowFile, sizeof kPeerWindowFile - 1))},
      {w.home, {true, w.serial, "Class::FuzzHome", "home"}}};
  std::string messages, serial;
  bool haveMessages = false, haveSerial = false;
  std::size_t pos = 0;
  for (int n = 0; pos + 3 <= size && n < 16; ++n) {
    const std::uint8_t control = data[pos];
    // A length beyond the input is cut to what is left, so the last item may be short.
    const std::size_t length = std::min<std::size_t>(le::LoadU16(data, pos + 1), size - pos - 3);
    std::string bytes(reinterpret_cast<const char*>(data + pos + 3), length);
    pos += 3 + length;
    if ((control & 3) == 1) {
      messages = bytes;
      haveMessages = true;
      fuzzfiles::WriteAll(w.dir + "/messages", bytes);
    } else if ((control & 3) == 2) {
      serial = bytes;
      haveSerial = true;
      fuzzfiles::WriteAll(w.dir + "/serial", bytes);
    } else {
      if ((control & 3) == 3) {
        // The first byte picks the owner and the rest becomes class and title: 4 % 3 = 1 makes the
        // window the fake peer's.
        const std::uint64_t owners[3] = {w.serial, kPeer, kDead};
        bytes = "E63W\n" + std::to_string(owners[(bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0])) % 3]) +
                "\n" + (bytes.empty() ? bytes : bytes.substr(1));
      }
      // The handle comes from the item's position, so no two items write the same window file.
      const HWND h = static_cast<HWND>(1000 + n);
      fuzzfiles::WriteAll(w.dir + "/w" + std::to_string(h), bytes);
      windows.emplace_back(h, ParseWindowFile(bytes));
    }
  }

  const auto live = [&](const WindowFile& f) { return f.parsed && (f.owner == kPeer || f.owner == w.serial); };
  for (const auto& [h, f] : windows) {
    if (h == w.home || h == kPeerWindow) continue;
    // A file that names this process as owner is not enough: the link knows its own windows, and
    // these handles were never registered.
    const bool alive = f.parsed && f.owner == kPeer;
    if ((IsWindow(h) != 0) != alive) return "IsWindow of window " + std::to_string(h) + " is wrong";
    char cls[8];
    const int n = GetClassName(h, cls, sizeof cls);
    // Seven characters fit beside the terminator, so "Class::FuzzPeer" would come back as
    // "Class::". For a window that is not alive, both the count and the buffer must be empty.
    const std::string want = alive ? f.cls.substr(0, sizeof cls - 1) : std::string();
    if (n != static_cast<int>(want.size()) || std::string(cls) != want)
      return "GetClassName of window " + std::to_string(h) + " is wrong";
  }
  for (const auto& [h, f] : windows) {
    if (!live(f) || f.owner == w.serial) continue;
    // Several windows may share class and title when case is ignored; the highest handle must win.
    // Of this process's windows only home can match, as the others exist merely as files.
    HWND newest = 0;
    for (const auto& [h2, f2] : windows)
      if (live(f2) && (f2.owner != w.serial || h2 == w.home) && EqualNoCase(f2.cls, f.cls) &&
          EqualNoCase(f2.title, f.title))
        newest = std::max(newest, h2);
    if (FindWindow(f.cls.c_str(), f.title.c_str()) != newest)
      return "FindWindow of window " + std::to_string(h) + " found another";
  }
  // A search without class or title goes over all windows, after which the files of ended owners
  // must be gone. The loop below checks that.
  FindWindow(nullptr, nullptr);
  for (const auto& [h, f] : windows)
    if (f.parsed && !live(f) && fuzzfiles::ReadAll(w.dir + "/w" + std::to_string(h)) != "<missing>")
      return "window " + std::to_string(h) + " of an ended process is left";

  // A name new to this process: its line's number, and the file holds it.
  const std::string name = "FuzzMsg." + std::to_string(w.names++);
  // Index counts the complete lines before the name, and end is where the last of them stops. From
  // "a", newline, "b" without a newline, index is 1: the number is 0xC001 and the unfinished "b"
  // is replaced by the new name.
  std::size_t index = 0, end = 0;
  bool found = false;
  for (std::size_t at = 0; haveMessages && at < messages.size();) {
    const std::size_t nl = messages.find('\n', at);
    if (nl == std::string::npos) break;
    if (EqualNoCase(messages.substr(at, nl - at), name)) {
      found = true;
      break;
    }
    ++index;
    at = end = nl + 1;
  }
  const UINT number = RegisterWindowMessage(name.c_str());
  // A new name gets a number while the index is below 0x4000, which keeps it within 0xC000 to
  // 0xFFFF. Beyond that, registration must give 0.
  const UINT want = found || index < 0x4000 ? static_cast<UINT>(0xC000 + index) : 0;
  if (number != want) return "a new message name got " + std::to_string(number);
  if (!found && want != 0 && fuzzfiles::ReadAll(w.dir + "/messages") != messages.substr(0, end) + name + "\n")
    return "the messages file does not end in the new name";

  // A new window's handle follows the counter.
  std::uint64_t stored = 0;
  // The stored counter is used only if eight bytes are there and the value is at least 0x10000;
  // then 0x10000 leads to handle 0x10001. Otherwise any handle above 0x10000 is accepted.
  const bool counted =
      haveSerial && serial.size() >= 8 && (stored = le::Load<std::uint64_t>(serial.data(), 0)) >= 0x10000;
  // The next handle would be 0 after wrapping, or one that home or the peer's window already has,
  // so no expectation is set for these values.
  if (counted && (stored + 1 == w.home || stored + 1 == kPeerWindow || stored + 1 == 0)) return {};
  const HWND h = RegisterWindow("Class::FuzzNew", "new", nullptr);
  if (h == 0) return "a window cannot be registered";
  if (counted ? h != stored + 1 : h <= 0x10000) return "a new window got the handle " + std::to_string(h);
  const std::string counter = fuzzfiles::ReadAll(w.dir + "/serial");
  if (counter.size() < 8 || le::Load<std::uint64_t>(counter.data(), 0) != h)
    return "the counter does not hold the handle";
  // The file is read while the window is still registered, and the window is destroyed before the
  // result is judged.
  const WindowFile f = ParseWindowFile(fuzzfiles::ReadAll(w.dir + "/w" + std::to_string(h)));
  DestroyWindow(h);
  if (!f.parsed || f.owner != w.serial || f.cls != "Class::FuzzNew") return "a new window's file does not name it";
  return {};
}
