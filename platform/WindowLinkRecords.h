// The window link's records, shared by its parts: WindowLink.cpp (the calls
// programs make: windows and messages), WindowLinkServe.cpp (the process's
// link, its connections and frames, and what comes in), WindowLinkSend.cpp
// (reaching other processes) and WindowLinkFiles.cpp (the files of the link
// directory). Internal to the platform library.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/WindowLink.h"

namespace plat::link {

constexpr std::size_t kHeader = 56;
constexpr char kMagic[4] = {'E', '6', '3', 'L'};
constexpr std::size_t kMaxQueuedOutput = 16u << 20;
// As in the model, a message queue holds at most 10000 posted messages;
// beyond that a post is dropped. Held sends are bounded the same way (their
// senders then run into their time-out).
constexpr std::size_t kMaxQueuedMessages = 10000;
constexpr std::uint64_t kFirstSerial = 0x10000;  // above HWND_BROADCAST and small numbers
constexpr UINT kFirstMessage = 0xC000;
constexpr UINT kMessageCount = 0x4000;

enum Kind : std::uint8_t { kSend = 1, kPost = 2, kReply = 3, kTake = 4 };
enum Status : std::uint8_t { kDone = 0, kNoWindow = 1 };

struct Frame {
  std::uint8_t kind = 0;
  std::uint8_t status = kDone;
  std::uint32_t seq = 0;
  std::uint32_t msg = 0;
  std::uint64_t target = 0;
  std::uint64_t wParam = 0;
  std::uint64_t lParam = 0;
  std::uint64_t dwData = 0;
  std::string payload;
};

struct Conn {
  std::uint64_t id = 0;
  int fd = -1;
  bool outgoing = false;   // we send requests on it and read replies
  std::uint64_t peer = 0;  // serial of the peer process (outgoing only)
  std::string in;
  std::string out;
  bool broken = false;
  bool wantOut = false;
  // Outgoing only: the descriptor blocks in recv (sends never wait), with
  // this receive time-out; see WaitOnConnection.
  bool blocking = false;
  UINT receiveTimeoutMs = 0;
  bool peerDone = false;  // the peer sends no more: closed once its replies are out
  bool used = false;      // a frame was queued on it (a kept connection may have gone stale)
};

struct Window {
  HWND handle = 0;
  std::string cls;
  std::string title;
  WindowProc proc;  // never empty: DefWindowProc where the program gave none
  bool destroyed = false;
};

struct Deferred {
  std::weak_ptr<Conn> conn;
  Frame frame;
};

struct Link {
  pid_t pid = 0;
  std::string dir;
  int epfd = -1;
  int evfd = -1;
  int listenFd = -1;
  int lockFd = -1;
  std::uint64_t serial = 0;  // this process, 0 until its first window
  std::map<HWND, std::shared_ptr<Window>> windows;
  std::map<std::uint64_t, std::shared_ptr<Conn>> conns;     // by id
  std::map<std::uint64_t, std::shared_ptr<Conn>> outgoing;  // by peer serial
  std::map<HWND, std::uint64_t> ownerCache;
  // Processes whose accept queue stayed full for a whole time-out (stopped
  // or hung): connects to them try once and do not wait, until one succeeds.
  std::set<std::uint64_t> stalled;
  std::uint64_t nextConnId = 16;
  std::uint32_t nextSeq = 1;
  // Sequence numbers of the sends waiting for a reply (nested sends stack
  // up here) and the replies that came for them: a few at most, kept in
  // vectors that keep their capacity.
  std::vector<std::uint32_t> awaiting;
  std::vector<std::pair<std::uint32_t, Frame>> replies;
  std::deque<Frame> posts;
  std::deque<Deferred> deferred;
  std::set<std::pair<HWND, UINT>> holds;
  std::map<std::string, UINT> messageCache;
  UINT defaultTimeout = kDefaultSendTimeoutMs;
  long dispatched = 0;
  // Children collected as soon as they end: process descriptor by epoll id.
  std::map<std::uint64_t, std::pair<int, int>> children;  // id -> (pid, pidfd)
};

// ---- files of the link directory (WindowLinkFiles.cpp) ----------------------

std::string LockPath(const Link& l, std::uint64_t serial);
std::string SockPath(const Link& l, std::uint64_t serial);
std::string WindowPath(const Link& l, HWND h);
// The next process serial from the directory's counter file; 0 on failure
// (reason set: ERROR_TIMEOUT when another process holds the counter locked).
std::uint64_t NextSerial(const Link& l);

struct WindowEntry {
  HWND handle = 0;
  std::uint64_t owner = 0;
  std::string cls;
  std::string title;
};

bool ParseWindowFile(const std::string& data, WindowEntry* e);
bool ReadWindowFile(const Link& l, HWND h, WindowEntry* e);
void WriteWindowFile(const Link& l, const Window& w);
bool OwnerAlive(const Link& l, std::uint64_t serial);
// Removes what a process that ended without cleaning up left behind.
void RemoveProcessEntries(const Link& l, std::uint64_t serial, const std::vector<WindowEntry>& windows);
// Lists the windows of live processes, cleaning up after dead ones.
std::vector<WindowEntry> ScanWindows(Link& l);

// ---- the process's link and what comes in (WindowLinkServe.cpp) --------------

// The process's link, opened on first use (null, reason set, when the link
// directory cannot be had); let go of in a forked child.
Link* GetLink();
// Closes the link, removing this process's window files, socket and lock.
void Teardown();
// Wakes the event loop that waits on the link.
void Signal(Link* l);
bool EnsureServing(Link* l);
bool PeerIsSameUser(int fd);
std::shared_ptr<Conn> AddConn(Link* l, int fd, bool outgoing, std::uint64_t peer);
// Writes frame f onto connection c (closed when its peer stopped reading).
void Queue(Link* l, const std::shared_ptr<Conn>& c, const Frame& f);
// This process's window h, null when it has none such (or it is being destroyed).
std::shared_ptr<Window> LocalWindow(Link* l, HWND h);
LRESULT CallProc(const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam);
// Calls the window a send from another process is for and replies on c.
void DispatchRemoteSend(Link* l, const std::shared_ptr<Conn>& c, const Frame& f);
bool Held(Link* l, HWND h, UINT msg);
void TakeLocalText(Link* l, const std::shared_ptr<Window>& w, std::string* text);
int ServiceOnce(Link* l, int timeoutMs, bool* more = nullptr);
void WaitOnConnection(Link* l, const std::shared_ptr<Conn>& c, UINT timeoutMs);

// ---- reaching other processes (WindowLinkSend.cpp) ---------------------------

std::shared_ptr<Conn> Connect(Link* l, std::uint64_t serial, std::uint64_t deadline);
int FailUnreached(HWND h);
// The process that owns window h (0 when it has no window file).
std::uint64_t OwnerOf(Link* l, HWND h);
std::shared_ptr<Conn> QueueTo(Link* l, std::uint64_t owner, std::shared_ptr<Conn> c, const Frame& f,
                              std::uint64_t deadline);
bool Transact(Link* l, Frame f, UINT timeoutMs, Frame* reply);
void Broadcast(Link* l, const Frame& request, UINT msg, WPARAM wParam, LPARAM lParam, UINT timeoutMs);
bool PostLocal(Link* l, const Frame& f);
void PostBroadcast(Link* l, const Frame& post);
bool SendFrame(UINT msg, WPARAM wParam, LPARAM lParam, Frame* f);

}  // namespace plat::link
