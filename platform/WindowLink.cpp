#include "platform/WindowLink.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "interfaces/LeBytes.h"
#include "platform/Clock.h"
#include "platform/PlatformInternal.h"
#include "platform/WindowLinkRecords.h"

namespace plat {
namespace {

using detail::Fail;
using namespace link;

// Exit codes of children the link collected, until WaitForProcess asks;
// kept apart from the link, which may close and open again meanwhile.
std::map<int, int> g_endedChildren;

constexpr std::uint64_t kEventId = 1;
constexpr std::uint64_t kListenId = 2;

Link* g_link = nullptr;
bool g_atexitSet = false;
// Raised in a child made by fork: the link is the parent's. Noticed without a
// system call on every use of the layer.
bool g_forkedChild = false;

void MarkForkedChild() { g_forkedChild = true; }

// ---- the process's link -------------------------------------------------------

void CloseFds(Link* l) {
  for (auto& [id, c] : l->conns)
    if (c->fd >= 0) close(c->fd);
  for (auto& [id, child] : l->children) close(child.second);
  if (l->listenFd >= 0) close(l->listenFd);
  if (l->lockFd >= 0) close(l->lockFd);
  if (l->epfd >= 0) close(l->epfd);
  if (l->evfd >= 0) close(l->evfd);
}

void Teardown() {
  if (!g_link) return;
  Link* l = g_link;
  g_link = nullptr;
  if (l->pid == getpid()) {
    for (auto& [h, w] : l->windows) unlink(WindowPath(*l, h).c_str());
    if (l->serial != 0) {
      unlink(SockPath(*l, l->serial).c_str());
      unlink(LockPath(*l, l->serial).c_str());
    }
  }
  CloseFds(l);
  delete l;
}

void AtExit() { Teardown(); }

void AddToEpoll(Link* l, int fd, std::uint64_t id, std::uint32_t events) {
  epoll_event ev{};
  ev.events = events;
  ev.data.u64 = id;
  epoll_ctl(l->epfd, EPOLL_CTL_ADD, fd, &ev);
}

void Signal(Link* l) {
  std::uint64_t one = 1;
  ssize_t n = write(l->evfd, &one, sizeof one);
  (void)n;
}

Link* GetLink() {
  if (g_link && g_forkedChild) {
    // A forked child: the descriptors are the parent's; let go of them.
    CloseFds(g_link);
    delete g_link;
    g_link = nullptr;
  }
  g_forkedChild = false;
  if (g_link) return g_link;
  std::string dir = detail::LinkDirectory();
  if (!detail::EnsurePrivateDirectory(dir)) return nullptr;
  auto* l = new Link;
  l->pid = getpid();
  l->dir = dir;
  l->epfd = epoll_create1(EPOLL_CLOEXEC);
  l->evfd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (l->epfd < 0 || l->evfd < 0) {
    CloseFds(l);
    delete l;
    Fail(ERROR_NOT_ENOUGH_MEMORY, "cannot create the link's event descriptors");
    return nullptr;
  }
  AddToEpoll(l, l->evfd, kEventId, EPOLLIN);
  g_link = l;
  if (!g_atexitSet) {
    g_atexitSet = true;
    std::atexit(AtExit);
    pthread_atfork(nullptr, nullptr, MarkForkedChild);
  }
  return l;
}

// Gives the process its serial, its lock and its socket (first window).
bool EnsureServing(Link* l) {
  if (l->serial != 0) return true;
  std::uint64_t serial = NextSerial(*l);
  if (serial == 0) return false;
  // The lock is taken under a hidden name and then renamed into place, so no
  // other process ever sees the entry unlocked while this one lives.
  std::string tmp = l->dir + "/.p" + std::to_string(serial) + ".lock";
  int lockFd = open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (lockFd < 0 || flock(lockFd, LOCK_EX | LOCK_NB) != 0 || rename(tmp.c_str(), LockPath(*l, serial).c_str()) != 0) {
    if (lockFd >= 0) close(lockFd);
    unlink(tmp.c_str());
    return Fail(ERROR_ACCESS_DENIED, "cannot create the process entry in '" + l->dir + "'");
  }
  std::string sock = SockPath(*l, serial);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (sock.size() >= sizeof addr.sun_path) {
    close(lockFd);
    unlink(LockPath(*l, serial).c_str());
    return Fail(ERROR_ACCESS_DENIED, "link directory path '" + l->dir + "' is too long for a socket");
  }
  std::memcpy(addr.sun_path, sock.c_str(), sock.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  unlink(sock.c_str());
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || chmod(sock.c_str(), 0600) != 0 ||
      listen(fd, 128) != 0) {
    int err = errno;
    if (fd >= 0) close(fd);
    close(lockFd);
    unlink(sock.c_str());
    unlink(LockPath(*l, serial).c_str());
    return Fail(ERROR_ACCESS_DENIED, "cannot listen on '" + sock + "': " + std::strerror(err));
  }
  l->serial = serial;
  l->lockFd = lockFd;
  l->listenFd = fd;
  AddToEpoll(l, fd, kListenId, EPOLLIN);
  return true;
}

bool PeerIsSameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == getuid();
}

void CloseConn(Link* l, const std::shared_ptr<Conn>& c) {
  if (c->fd < 0) return;
  epoll_ctl(l->epfd, EPOLL_CTL_DEL, c->fd, nullptr);
  close(c->fd);
  c->fd = -1;
  c->broken = true;
  l->conns.erase(c->id);
  if (c->outgoing) {
    auto it = l->outgoing.find(c->peer);
    if (it != l->outgoing.end() && it->second == c) l->outgoing.erase(it);
  }
}

std::shared_ptr<Conn> AddConn(Link* l, int fd, bool outgoing, std::uint64_t peer) {
  auto c = std::make_shared<Conn>();
  c->id = l->nextConnId++;
  c->fd = fd;
  c->outgoing = outgoing;
  c->peer = peer;
  l->conns[c->id] = c;
  if (outgoing) l->outgoing[peer] = c;
  AddToEpoll(l, fd, c->id, EPOLLIN);
  return c;
}

void Flush(Link* l, const std::shared_ptr<Conn>& c) {
  while (!c->out.empty() && c->fd >= 0) {
    ssize_t n = send(c->fd, c->out.data(), c->out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      c->out.erase(0, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    CloseConn(l, c);
    return;
  }
  if (c->fd < 0) return;
  if (c->peerDone && c->out.empty()) {
    CloseConn(l, c);
    return;
  }
  bool want = !c->out.empty();
  if (want != c->wantOut) {
    epoll_event ev{};
    ev.events = want ? (EPOLLIN | EPOLLOUT) : static_cast<std::uint32_t>(EPOLLIN);
    ev.data.u64 = c->id;
    epoll_ctl(l->epfd, EPOLL_CTL_MOD, c->fd, &ev);
    c->wantOut = want;
  }
}

void Queue(Link* l, const std::shared_ptr<Conn>& c, const Frame& f) {
  if (c->fd < 0) return;
  unsigned char h[kHeader] = {};
  std::memcpy(h, kMagic, 4);
  le::StoreU8(h, 4, f.kind);
  le::StoreU8(h, 5, f.status);
  le::StoreU32(h, 8, f.seq);
  le::StoreU32(h, 12, f.msg);
  le::Store<std::uint64_t>(h, 16, f.target);
  le::Store<std::uint64_t>(h, 24, f.wParam);
  le::Store<std::uint64_t>(h, 32, f.lParam);
  le::Store<std::uint64_t>(h, 40, f.dwData);
  le::StoreU32(h, 48, static_cast<std::uint32_t>(f.payload.size()));
  if (c->out.size() + kHeader + f.payload.size() > kMaxQueuedOutput) {
    CloseConn(l, c);  // the peer stopped reading long ago
    return;
  }
  c->out.append(reinterpret_cast<const char*>(h), kHeader);
  c->out += f.payload;
  c->used = true;
  Flush(l, c);
}

// Checks a header; false for anything a well-behaved peer never sends.
bool HeaderValid(const unsigned char* h, bool outgoing) {
  if (std::memcmp(h, kMagic, 4) != 0) return false;
  std::uint8_t kind = le::LoadU8(h, 4);
  if (le::LoadU16(h, 6) != 0 || le::LoadU32(h, 52) != 0) return false;
  if (le::LoadU32(h, 48) > kMaxPayload) return false;
  if (outgoing) return kind == kReply && le::LoadU8(h, 5) <= kNoWindow;
  if (kind != kSend && kind != kPost && kind != kTake) return false;
  if (le::LoadU8(h, 5) != 0) return false;
  std::uint32_t msg = le::LoadU32(h, 12);
  bool carriesData = kind == kSend && (msg == WM_COPYDATA || msg == WM_SETTEXT);
  if (!carriesData && le::LoadU32(h, 48) != 0) return false;
  if (kind == kPost && (msg == WM_COPYDATA || msg == WM_SETTEXT || msg == WM_GETTEXT)) return false;
  return true;
}

Frame ParseFrame(const std::string& in) {
  const auto* h = reinterpret_cast<const unsigned char*>(in.data());
  Frame f;
  f.kind = le::LoadU8(h, 4);
  f.status = le::LoadU8(h, 5);
  f.seq = le::LoadU32(h, 8);
  f.msg = le::LoadU32(h, 12);
  f.target = le::Load<std::uint64_t>(h, 16);
  f.wParam = le::Load<std::uint64_t>(h, 24);
  f.lParam = le::Load<std::uint64_t>(h, 32);
  f.dwData = le::Load<std::uint64_t>(h, 40);
  f.payload = in.substr(kHeader, le::LoadU32(h, 48));
  return f;
}

std::shared_ptr<Window> LocalWindow(Link* l, HWND h) {
  auto it = l->windows.find(h);
  if (it == l->windows.end() || it->second->destroyed) return nullptr;
  return it->second;
}

LRESULT CallProc(const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (w->proc) return w->proc(w->handle, msg, wParam, lParam);
  return DefWindowProc(w->handle, msg, wParam, lParam);
}

void Reply(Link* l, const std::shared_ptr<Conn>& c, const Frame& request, std::uint8_t status, LRESULT result,
           std::string payload) {
  if (!c || c->fd < 0) return;
  Frame r;
  r.kind = kReply;
  r.status = status;
  r.seq = request.seq;
  r.msg = request.msg;
  r.target = request.target;
  r.lParam = static_cast<std::uint64_t>(result);
  r.payload = std::move(payload);
  Queue(l, c, r);
}

void DispatchRemoteSend(Link* l, const std::shared_ptr<Conn>& c, const Frame& f) {
  std::shared_ptr<Window> w = LocalWindow(l, static_cast<HWND>(f.target));
  if (!w) {
    Reply(l, c, f, kNoWindow, 0, std::string());
    return;
  }
  ++l->dispatched;
  LRESULT result = 0;
  std::string payload;
  if (f.msg == WM_COPYDATA) {
    COPYDATASTRUCT cds{static_cast<std::uintptr_t>(f.dwData), static_cast<DWORD>(f.payload.size()), f.payload.data()};
    result = CallProc(w, f.msg, static_cast<WPARAM>(f.wParam), reinterpret_cast<LPARAM>(&cds));
  } else if (f.msg == WM_SETTEXT) {
    std::string text = f.payload.substr(0, f.payload.find('\0'));
    result = CallProc(w, f.msg, static_cast<WPARAM>(f.wParam), reinterpret_cast<LPARAM>(text.c_str()));
  } else if (f.msg == WM_GETTEXT) {
    std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(f.wParam, kMaxPayload + 1));
    std::vector<char> buf(size + 1, '\0');
    result = CallProc(w, f.msg, size, reinterpret_cast<LPARAM>(buf.data()));
    if (result < 0 || size == 0) result = 0;
    if (static_cast<std::size_t>(result) >= size && size > 0) result = static_cast<LRESULT>(size - 1);
    payload.assign(buf.data(), static_cast<std::size_t>(result));
  } else {
    result = CallProc(w, f.msg, static_cast<WPARAM>(f.wParam), static_cast<LPARAM>(f.lParam));
  }
  Reply(l, c, f, kDone, result, std::move(payload));
}

bool Held(Link* l, HWND h, UINT msg) { return l->holds.count({h, msg}) != 0; }

void TakeLocalText(Link* l, const std::shared_ptr<Window>& w, std::string* text) {
  text->swap(w->title);
  w->title.clear();
  // Mailboxes are polled every step; an empty one costs no file write.
  if (!text->empty()) WriteWindowFile(*l, *w);
}

void HandleFrame(Link* l, const std::shared_ptr<Conn>& c, Frame f) {
  if (c->outgoing) {
    // The first reply to an awaited send is kept until its sender takes it;
    // a second one to the same send is dropped like one that came after its
    // sender gave up, so a peer that answers twice leaves nothing behind.
    auto awaited = std::find(l->awaiting.begin(), l->awaiting.end(), f.seq);
    if (awaited != l->awaiting.end()) {
      l->awaiting.erase(awaited);
      const std::uint32_t seq = f.seq;
      l->replies.emplace_back(seq, std::move(f));
    }
    return;
  }
  switch (f.kind) {
    case kSend:
      if (Held(l, static_cast<HWND>(f.target), f.msg)) {
        if (l->deferred.size() < kMaxQueuedMessages) l->deferred.push_back({c, std::move(f)});
      } else {
        DispatchRemoteSend(l, c, f);
      }
      break;
    case kPost:
      if (l->posts.size() >= kMaxQueuedMessages) break;
      l->posts.push_back(std::move(f));
      Signal(l);
      break;
    case kTake: {
      std::shared_ptr<Window> w = LocalWindow(l, static_cast<HWND>(f.target));
      std::string text;
      if (w) TakeLocalText(l, w, &text);
      Reply(l, c, f, w ? kDone : kNoWindow, w ? 1 : 0, std::move(text));
      break;
    }
    default: break;
  }
}

// Handles the whole frames received so far. Frames are taken out one by one
// before they are handled, so a nested pump inside a handler can read on from
// the same connection.
void TakeFrames(Link* l, const std::shared_ptr<Conn>& c) {
  while (c->fd >= 0 && c->in.size() >= kHeader) {
    const auto* h = reinterpret_cast<const unsigned char*>(c->in.data());
    if (!HeaderValid(h, c->outgoing)) {
      CloseConn(l, c);
      return;
    }
    std::size_t total = kHeader + le::LoadU32(h, 48);
    if (c->in.size() < total) break;
    Frame f = ParseFrame(c->in);
    c->in.erase(0, total);
    HandleFrame(l, c, std::move(f));
  }
}

constexpr std::size_t kReadChunk = 65536;

// Reads what the connection holds. True when it may hold more: the bounded
// number of reads ran out before a short read.
bool ReadConn(Link* l, const std::shared_ptr<Conn>& c) {
  char buf[kReadChunk];
  // A bounded number of reads per call: a peer that floods the connection
  // cannot keep the process from its own work (epoll reports it again).
  for (int chunk = 0; chunk < 16 && c->fd >= 0; ++chunk) {
    ssize_t n = recv(c->fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    if (n == 0 && !c->out.empty()) {
      // The peer half-closed behind its requests: it still gets every
      // reply, then the connection closes (Flush).
      c->peerDone = true;
      epoll_event ev{};
      ev.events = EPOLLOUT;
      ev.data.u64 = c->id;
      epoll_ctl(l->epfd, EPOLL_CTL_MOD, c->fd, &ev);
      c->wantOut = true;
      return false;
    }
    if (n <= 0) {
      CloseConn(l, c);
      return false;
    }
    c->in.append(buf, static_cast<std::size_t>(n));
    TakeFrames(l, c);
    // A short read took all there was; epoll reports what comes later.
    if (static_cast<std::size_t>(n) < sizeof buf) return false;
  }
  return c->fd >= 0;
}

void AcceptAll(Link* l) {
  for (;;) {
    int fd = accept4(l->listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (!PeerIsSameUser(fd)) {
      close(fd);  // another user's process: refused
      continue;
    }
    AddConn(l, fd, false, 0);
  }
}

// A watched child's descriptor turned readable: it ended; collect it.
void CollectChild(Link* l, std::map<std::uint64_t, std::pair<int, int>>::iterator child) {
  const auto [pid, fd] = child->second;
  int status = 0;
  const pid_t r = waitpid(pid, &status, WNOHANG);
  if (r == 0) return;  // not yet
  if (r == pid) g_endedChildren[pid] = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  epoll_ctl(l->epfd, EPOLL_CTL_DEL, fd, nullptr);
  close(fd);
  l->children.erase(child);
}

constexpr int kEventBatch = 32;

// One wait for readiness and the handling of what became ready. Returns the
// number of ready descriptors; *more (when given) tells whether work may be
// left that was ready already: a full batch of events or a connection that
// was not read to its end.
int ServiceOnce(Link* l, int timeoutMs, bool* more = nullptr) {
  epoll_event events[kEventBatch];
  int n = epoll_wait(l->epfd, events, kEventBatch, timeoutMs);
  if (more) *more = n == kEventBatch;
  if (n <= 0) return 0;
  for (int i = 0; i < n; ++i) {
    std::uint64_t id = events[i].data.u64;
    if (id == kEventId) {
      std::uint64_t count;
      ssize_t r = read(l->evfd, &count, sizeof count);
      (void)r;
      continue;
    }
    if (id == kListenId) {
      if (l->listenFd >= 0) AcceptAll(l);
      continue;
    }
    if (auto child = l->children.find(id); child != l->children.end()) {
      CollectChild(l, child);
      continue;
    }
    auto it = l->conns.find(id);
    if (it == l->conns.end()) continue;  // closed by an earlier handler
    std::shared_ptr<Conn> c = it->second;
    if (events[i].events & EPOLLOUT) Flush(l, c);
    if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) {
      if (ReadConn(l, c) && more) *more = true;
    }
  }
  return n;
}

// Waits up to about timeoutMs (more than 0) for data on one outgoing
// connection and handles the frames that came. Only for a process without
// windows: nothing can be sent to it, so the reply it waits for is all that
// can need it, and one blocking recv replaces a wait for readiness and a
// read. The receive time-out is set again only when it would wait more than
// 10 ms too long or less than half the time (normally once per connection).
void WaitOnConnection(Link* l, const std::shared_ptr<Conn>& c, UINT timeoutMs) {
  if (!c->blocking) {
    const int flags = fcntl(c->fd, F_GETFL);
    if (flags < 0 || fcntl(c->fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      ServiceOnce(l, static_cast<int>(std::min<UINT>(timeoutMs, 1000)));
      return;
    }
    c->blocking = true;
    c->receiveTimeoutMs = 0;
  }
  if (c->receiveTimeoutMs == 0 || c->receiveTimeoutMs > timeoutMs + 10 || c->receiveTimeoutMs < timeoutMs / 2) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeoutMs / 1000);
    tv.tv_usec = static_cast<suseconds_t>((timeoutMs % 1000) * 1000);
    if (setsockopt(c->fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) {
      ServiceOnce(l, static_cast<int>(std::min<UINT>(timeoutMs, 1000)));
      return;
    }
    c->receiveTimeoutMs = timeoutMs;
  }
  char buf[kReadChunk];
  ssize_t n = recv(c->fd, buf, sizeof buf, 0);
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;  // the caller looks at the time
  if (n <= 0) {
    CloseConn(l, c);
    return;
  }
  c->in.append(buf, static_cast<std::size_t>(n));
  TakeFrames(l, c);
}

// The outcome of one attempt to connect to another process.
enum class Attempt {
  kConnected,
  kBusy,  // its accept queue is full: the owner is busy, stopped or hung
  kGone,  // no such process (or refused; the reason is set)
};

// One attempt to connect to the process `serial`, without waiting; a kept
// connection is used as it is.
Attempt TryConnect(Link* l, std::uint64_t serial, std::shared_ptr<Conn>* conn) {
  auto it = l->outgoing.find(serial);
  if (it != l->outgoing.end() && it->second->fd >= 0) {
    *conn = it->second;
    return Attempt::kConnected;
  }
  std::string path = SockPath(*l, serial);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    Fail(ERROR_INVALID_WINDOW_HANDLE, "socket path '" + path + "' is too long");
    return Attempt::kGone;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  for (;;) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      Fail(ERROR_NOT_ENOUGH_MEMORY, std::string("cannot create a socket: ") + std::strerror(errno));
      return Attempt::kGone;
    }
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      if (!PeerIsSameUser(fd)) {
        close(fd);
        Fail(ERROR_ACCESS_DENIED, "socket '" + path + "' belongs to another user");
        return Attempt::kGone;
      }
      *conn = AddConn(l, fd, true, serial);
      return Attempt::kConnected;
    }
    const int err = errno;
    close(fd);
    if (err == EINTR) continue;
    if (err == EAGAIN) return Attempt::kBusy;
    Fail(ERROR_INVALID_WINDOW_HANDLE, "process " + std::to_string(serial) + " ended");
    return Attempt::kGone;
  }
}

using Reached = std::function<void(std::uint64_t owner, const std::shared_ptr<Conn>& conn)>;

// The first pass of reaching several processes: one attempt each, no
// waiting. `reached` is called for every process connected; the ones whose
// accept queue is full are returned, to be tried again (RetryBusyOwners).
// A process marked stalled (below) is not returned: it has had its time-out.
std::vector<std::uint64_t> FirstConnects(Link* l, const std::vector<std::uint64_t>& owners, const Reached& reached) {
  std::vector<std::uint64_t> busy;
  for (std::uint64_t owner : owners) {
    std::shared_ptr<Conn> c;
    switch (TryConnect(l, owner, &c)) {
      case Attempt::kConnected:
        l->stalled.erase(owner);
        reached(owner, c);
        break;
      case Attempt::kBusy:
        if (l->stalled.count(owner))
          Fail(ERROR_TIMEOUT, "process " + std::to_string(owner) +
                                  " has not taken connections for a whole time-out (stopped or hung)");
        else
          busy.push_back(owner);
        break;
      case Attempt::kGone: l->stalled.erase(owner); break;
    }
  }
  return busy;
}

// Tries the busy processes again, all under the one deadline, serving this
// process's windows meanwhile. A process whose queue stayed full until the
// deadline is marked stalled: later connects to it try once and wait no
// more until it takes a connection again, so a stopped process costs one
// time-out, not one per window, broadcast or start-up step (as the model
// gives up at once on a window it found hung).
void RetryBusyOwners(Link* l, std::vector<std::uint64_t> busy, std::uint64_t deadline, const Reached& reached) {
  while (!busy.empty()) {
    if (TickMilliseconds() >= deadline) {
      for (std::uint64_t owner : busy) {
        l->stalled.insert(owner);
        Fail(ERROR_TIMEOUT, "process " + std::to_string(owner) +
                                " did not take a connection within the time-out (stopped or hung)");
      }
      return;
    }
    ServiceOnce(l, 1);
    std::erase_if(busy, [&](std::uint64_t owner) {
      std::shared_ptr<Conn> c;
      const Attempt a = TryConnect(l, owner, &c);
      if (a == Attempt::kConnected) reached(owner, c);
      return a != Attempt::kBusy;
    });
  }
}

// Connects to one process under `deadline`. Null with the reason set
// (ERROR_TIMEOUT when it is there but takes no connection).
std::shared_ptr<Conn> Connect(Link* l, std::uint64_t serial, std::uint64_t deadline) {
  std::shared_ptr<Conn> conn;
  const Reached keep = [&](std::uint64_t, const std::shared_ptr<Conn>& c) { conn = c; };
  RetryBusyOwners(l, FirstConnects(l, {serial}, keep), deadline, keep);
  return conn;
}

// The reason a process could not be reached, said of one of its windows.
int FailUnreached(HWND h) {
  const DWORD code = GetLastError();
  if (code == ERROR_INVALID_WINDOW_HANDLE)
    return Fail(code, "window " + std::to_string(h) + " is gone (owner ended)");
  return Fail(code, "window " + std::to_string(h) + ": " + GetLastErrorText());
}

std::uint64_t OwnerOf(Link* l, HWND h) {
  auto it = l->ownerCache.find(h);
  if (it != l->ownerCache.end()) return it->second;
  WindowEntry e;
  if (!ReadWindowFile(*l, h, &e)) return 0;
  l->ownerCache[h] = e.owner;
  return e.owner;
}

// A request sent to another process whose reply is still to come.
struct Pending {
  HWND target = 0;
  std::uint32_t seq = 0;
  std::shared_ptr<Conn> conn;
  bool answered = false;
  Frame reply;
};

// Queues f on c, a connection to the process `owner`. A kept connection that
// turns out to have gone stale (the peer closed it meanwhile) gets one fresh
// try. Returns the connection the frame went on (null or broken when none).
std::shared_ptr<Conn> QueueTo(Link* l, std::uint64_t owner, std::shared_ptr<Conn> c, const Frame& f,
                              std::uint64_t deadline) {
  const bool kept = c->used;
  Queue(l, c, f);
  if (c->broken && kept) {
    c = Connect(l, owner, deadline);
    if (c) Queue(l, c, f);
  }
  return c;
}

// Sends the request frame f on c, a connection to its target's owner,
// without waiting for the reply.
void StartOn(Link* l, std::uint64_t owner, const std::shared_ptr<Conn>& c, Frame f, std::uint64_t deadline,
             Pending* p) {
  p->target = static_cast<HWND>(f.target);
  f.seq = l->nextSeq++;
  if (f.seq == 0) f.seq = l->nextSeq++;
  l->awaiting.push_back(f.seq);
  p->seq = f.seq;
  p->conn = QueueTo(l, owner, c, f, deadline);
}

// Sends a request frame to the owner of f.target without waiting for the
// reply. False (with the reason) when the owner cannot be reached.
bool StartRequest(Link* l, Frame f, std::uint64_t deadline, Pending* p) {
  HWND h = static_cast<HWND>(f.target);
  p->target = h;
  std::uint64_t owner = OwnerOf(l, h);
  if (owner == 0 || owner == l->serial)
    return Fail(ERROR_INVALID_WINDOW_HANDLE, "window " + std::to_string(h) + " does not exist");
  std::shared_ptr<Conn> c = Connect(l, owner, deadline);
  if (!c) return FailUnreached(h);
  StartOn(l, owner, c, std::move(f), deadline, p);
  return true;
}

// Takes the replies that came for the pending requests. True when none is
// left waiting: each was answered or its owner's connection broke.
bool CollectReplies(Link* l, std::vector<Pending>& pending) {
  bool done = true;
  for (Pending& p : pending) {
    if (p.answered) continue;
    auto r = std::find_if(l->replies.begin(), l->replies.end(),
                          [&](const std::pair<std::uint32_t, Frame>& e) { return e.first == p.seq; });
    if (r != l->replies.end()) {
      p.reply = std::move(r->second);
      l->replies.erase(r);
      p.answered = true;
    } else if (p.conn && !p.conn->broken) {
      done = false;
    }
  }
  return done;
}

// Waits for the replies of all pending requests at once, serving this
// process's windows meanwhile, until each is answered, its owner ended or
// the deadline passed. So requests to several processes cost one time-out
// together, however many of them do not answer.
void AwaitReplies(Link* l, std::vector<Pending>& pending, std::uint64_t deadline, UINT timeoutMs) {
  while (!CollectReplies(l, pending)) {
    std::uint64_t now = TickMilliseconds();
    if (now >= deadline) break;
    const UINT left = static_cast<UINT>(std::min<std::uint64_t>(deadline - now, timeoutMs));
    if (l->listenFd < 0 && pending.size() == 1)
      WaitOnConnection(l, pending.front().conn, left);
    else
      ServiceOnce(l, static_cast<int>(std::min<UINT>(left, 1000)));
  }
  for (const Pending& p : pending) {
    auto a = std::find(l->awaiting.begin(), l->awaiting.end(), p.seq);
    if (a != l->awaiting.end()) l->awaiting.erase(a);
  }
}

// Sends a request frame to the owner of f.target and waits for its reply.
// True with *reply filled when the owner answered.
bool Transact(Link* l, Frame f, UINT timeoutMs, Frame* reply) {
  const HWND h = static_cast<HWND>(f.target);
  std::vector<Pending> pending(1);
  if (!StartRequest(l, std::move(f), TickMilliseconds() + timeoutMs, &pending[0])) return false;
  AwaitReplies(l, pending, TickMilliseconds() + timeoutMs, timeoutMs);
  Pending& p = pending[0];
  if (p.answered) {
    *reply = std::move(p.reply);
    if (reply->status == kNoWindow)
      return Fail(ERROR_INVALID_WINDOW_HANDLE, "window " + std::to_string(h) + " does not exist");
    return true;
  }
  if (!p.conn || p.conn->broken)
    return Fail(ERROR_INVALID_WINDOW_HANDLE, "window " + std::to_string(h) + ": owner ended during the send");
  return Fail(ERROR_TIMEOUT,
              "window " + std::to_string(h) + " did not answer within " + std::to_string(timeoutMs) + " ms");
}

// The windows a broadcast goes to: this process's own, and those of every
// other process grouped by their owner (owners and windows in handle order).
struct BroadcastTargets {
  std::vector<HWND> local;
  std::vector<std::uint64_t> owners;
  std::map<std::uint64_t, std::vector<HWND>> windows;
};

BroadcastTargets TargetsOf(Link* l) {
  BroadcastTargets t;
  for (const WindowEntry& e : ScanWindows(*l)) {
    if (e.owner == l->serial) {
      t.local.push_back(e.handle);
      continue;
    }
    std::vector<HWND>& list = t.windows[e.owner];
    if (list.empty()) t.owners.push_back(e.owner);
    list.push_back(e.handle);
  }
  return t;
}

// Sends one message to every window of the user. Every other process is
// connected to once and its windows' requests go out together; a process
// that cannot take the connection at once is tried again while this
// process's windows are called and the replies awaited, all under one
// deadline. So processes that do not answer (stopped, hung, with a full
// accept queue) cost the broadcast one time-out together, however many
// windows they have, and one that failed is not tried again for each of its
// windows.
void Broadcast(Link* l, const Frame& request, UINT msg, WPARAM wParam, LPARAM lParam, UINT timeoutMs) {
  const BroadcastTargets t = TargetsOf(l);
  const std::uint64_t deadline = TickMilliseconds() + timeoutMs;
  std::vector<Pending> pending;
  const Reached send = [&](std::uint64_t owner, const std::shared_ptr<Conn>& c) {
    for (HWND h : t.windows.at(owner)) {
      Frame f = request;
      f.target = h;
      pending.emplace_back();
      StartOn(l, owner, c, std::move(f), deadline, &pending.back());
    }
  };
  std::vector<std::uint64_t> busy = FirstConnects(l, t.owners, send);
  for (HWND h : t.local)
    if (std::shared_ptr<Window> w = LocalWindow(l, h)) CallProc(w, msg, wParam, lParam);
  RetryBusyOwners(l, std::move(busy), deadline, send);
  AwaitReplies(l, pending, deadline, timeoutMs);
}

// Queues a posted message for a window of this process. False (reason set)
// when the queue is full.
bool PostLocal(Link* l, const Frame& f) {
  if (l->posts.size() >= kMaxQueuedMessages) return Fail(ERROR_NOT_ENOUGH_MEMORY, "message queue full");
  l->posts.push_back(f);
  Signal(l);
  return true;
}

// Posts to every window of the user: each other process is connected to
// once, all under one deadline (as Broadcast does), so processes that take
// no connection cost the post one time-out together.
void PostBroadcast(Link* l, const Frame& post) {
  const BroadcastTargets t = TargetsOf(l);
  const std::uint64_t deadline = TickMilliseconds() + l->defaultTimeout;
  for (HWND h : t.local) {
    Frame f = post;
    f.target = h;
    if (LocalWindow(l, h)) PostLocal(l, f);
  }
  const Reached queue = [&](std::uint64_t owner, const std::shared_ptr<Conn>& c) {
    std::shared_ptr<Conn> on = c;
    for (HWND h : t.windows.at(owner)) {
      Frame f = post;
      f.target = h;
      if (on) on = QueueTo(l, owner, on, f, deadline);
    }
  };
  RetryBusyOwners(l, FirstConnects(l, t.owners, queue), deadline, queue);
}

// The request frame of a send (without its target), with the data the
// message carries. False (reason set) when the data cannot go.
bool SendFrame(UINT msg, WPARAM wParam, LPARAM lParam, Frame* f) {
  f->kind = kSend;
  f->msg = msg;
  f->wParam = wParam;
  f->lParam = static_cast<std::uint64_t>(lParam);
  if (msg == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!cds || (cds->cbData && !cds->lpData)) return Fail(ERROR_INVALID_PARAMETER, "WM_COPYDATA without data");
    if (cds->cbData > kMaxPayload) return Fail(ERROR_NOT_ENOUGH_MEMORY, "WM_COPYDATA payload too large");
    f->dwData = cds->dwData;
    f->payload.assign(static_cast<const char*>(cds->lpData), cds->cbData);
    f->lParam = 0;
  } else if (msg == WM_SETTEXT) {
    const char* text = reinterpret_cast<const char*>(lParam);
    std::size_t n = text ? strnlen(text, kMaxPayload + 1) : 0;
    if (n > kMaxPayload) return Fail(ERROR_NOT_ENOUGH_MEMORY, "window text too long");
    f->payload.assign(text ? text : "", n);
    f->lParam = 0;
  } else if (msg == WM_GETTEXT) {
    f->lParam = 0;
  }
  return true;
}

void DispatchPost(Link* l, const Frame& f) {
  std::shared_ptr<Window> w = LocalWindow(l, static_cast<HWND>(f.target));
  if (!w) return;
  ++l->dispatched;
  CallProc(w, f.msg, static_cast<WPARAM>(f.wParam), static_cast<LPARAM>(f.lParam));
}

bool ValidName(const char* s, std::size_t limit) { return s && std::strlen(s) <= limit; }

}  // namespace

HWND RegisterWindow(const char* className, const char* title, WindowProc proc) {
  Link* l = GetLink();
  if (!l) return 0;
  if (!ValidName(className, 255) || (title && std::strlen(title) > kMaxPayload))
    return static_cast<HWND>(Fail(ERROR_INVALID_PARAMETER, "window class name missing or too long"));
  if (!EnsureServing(l)) return 0;
  std::uint64_t h = NextSerial(*l);
  if (h == 0) return 0;
  auto w = std::make_shared<Window>();
  w->handle = static_cast<HWND>(h);
  w->cls = className;
  w->title = title ? title : "";
  w->proc = std::move(proc);
  l->windows[w->handle] = w;
  WriteWindowFile(*l, *w);
  return w->handle;
}

BOOL DestroyWindow(HWND window) {
  Link* l = GetLink();
  if (!l) return 0;
  std::shared_ptr<Window> w = LocalWindow(l, window);
  if (!w)
    return Fail(ERROR_INVALID_WINDOW_HANDLE, "window " + std::to_string(window) + " is not a window of this process");
  w->destroyed = true;
  CallProc(w, WM_DESTROY, 0, 0);
  l->windows.erase(window);
  unlink(WindowPath(*l, window).c_str());
  for (auto it = l->holds.begin(); it != l->holds.end();) it = it->first == window ? l->holds.erase(it) : std::next(it);
  Signal(l);  // deferred messages for it are answered "no window" by the next pump
  return 1;
}

LRESULT DefWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  Link* l = GetLink();
  if (!l) return 0;
  auto it = l->windows.find(window);
  if (it == l->windows.end()) return 0;
  std::shared_ptr<Window> w = it->second;
  switch (msg) {
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      std::string title = text ? std::string(text, strnlen(text, kMaxPayload)) : std::string();
      if (title == w->title) return 1;
      w->title = std::move(title);
      if (!w->destroyed) WriteWindowFile(*l, *w);
      return 1;
    }
    case WM_GETTEXT: {
      char* buf = reinterpret_cast<char*>(lParam);
      if (!buf || wParam == 0) return 0;
      std::size_t n = std::min<std::size_t>(w->title.size(), wParam - 1);
      std::memcpy(buf, w->title.data(), n);
      buf[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->title.size());
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(window, WM_CLOSE, 0, 0);
      return 0;
    case WM_CLOSE: DestroyWindow(window); return 0;
    default: return 0;
  }
}

HWND FindWindow(const char* className, const char* title) {
  Link* l = GetLink();
  if (!l) return 0;
  std::vector<WindowEntry> live = ScanWindows(*l);
  for (auto it = live.rbegin(); it != live.rend(); ++it) {
    if (className && !detail::EqualNoCase(it->cls, className)) continue;
    if (title && !detail::EqualNoCase(it->title, title)) continue;
    if (it->owner == l->serial && !LocalWindow(l, it->handle)) continue;
    return it->handle;
  }
  return static_cast<HWND>(Fail(ERROR_FILE_NOT_FOUND, "no window of that class and title"));
}

BOOL IsWindow(HWND window) {
  Link* l = GetLink();
  if (!l || window == 0) return 0;
  if (l->windows.count(window)) return LocalWindow(l, window) ? 1 : 0;
  WindowEntry e;
  if (!ReadWindowFile(*l, window, &e)) return 0;
  if (e.owner == l->serial) return 0;
  if (OwnerAlive(*l, e.owner)) return 1;
  ScanWindows(*l);  // clears the dead owner's entries
  return 0;
}

int GetClassName(HWND window, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  Link* l = GetLink();
  if (!l || window == 0) return 0;
  std::string cls;
  if (std::shared_ptr<Window> w = LocalWindow(l, window)) {
    cls = w->cls;
  } else {
    WindowEntry e;
    if (!ReadWindowFile(*l, window, &e) || e.owner == l->serial || !OwnerAlive(*l, e.owner))
      return static_cast<int>(
          Fail(ERROR_INVALID_WINDOW_HANDLE, "window " + std::to_string(window) + " does not exist"));
    cls = std::move(e.cls);
  }
  const std::size_t n = std::min<std::size_t>(cls.size(), static_cast<std::size_t>(size) - 1);
  std::memcpy(buffer, cls.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

BOOL SendMessageTimeout(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, UINT /*flags*/, UINT timeoutMs,
                        LRESULT* result) {
  if (result) *result = 0;
  Link* l = GetLink();
  if (!l) return 0;
  if (window == HWND_BROADCAST) {
    Frame f;
    if (!SendFrame(msg, wParam, lParam, &f)) return 0;
    Broadcast(l, f, msg, wParam, lParam, timeoutMs);
    if (result) *result = 1;
    return 1;
  }
  if (std::shared_ptr<Window> w = LocalWindow(l, window)) {
    LRESULT r = CallProc(w, msg, wParam, lParam);
    if (result) *result = r;
    return 1;
  }
  if (window == 0) return Fail(ERROR_INVALID_WINDOW_HANDLE, "no window given");
  Frame f;
  if (!SendFrame(msg, wParam, lParam, &f)) return 0;
  f.target = window;
  Frame reply;
  if (!Transact(l, f, timeoutMs, &reply)) return 0;
  LRESULT r = static_cast<LRESULT>(reply.lParam);
  if (msg == WM_GETTEXT) {
    char* buf = reinterpret_cast<char*>(lParam);
    r = 0;
    if (buf && wParam > 0) {
      std::size_t n = std::min<std::size_t>(reply.payload.size(), wParam - 1);
      std::memcpy(buf, reply.payload.data(), n);
      buf[n] = '\0';
      r = static_cast<LRESULT>(n);
    }
  }
  if (result) *result = r;
  return 1;
}

LRESULT SendMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  Link* l = GetLink();
  if (!l) return 0;
  LRESULT r = 0;
  SendMessageTimeout(window, msg, wParam, lParam, SMTO_NORMAL, l->defaultTimeout, &r);
  return r;
}

void SetDefaultSendTimeout(UINT timeoutMs) {
  if (Link* l = GetLink()) l->defaultTimeout = timeoutMs;
}

BOOL PostMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA || msg == WM_SETTEXT || msg == WM_GETTEXT)
    return Fail(ERROR_MESSAGE_SYNC_ONLY, "a message that carries data must be sent, not posted");
  Link* l = GetLink();
  if (!l) return 0;
  Frame f;
  f.kind = kPost;
  f.msg = msg;
  f.target = window;
  f.wParam = wParam;
  f.lParam = static_cast<std::uint64_t>(lParam);
  if (window == HWND_BROADCAST) {
    PostBroadcast(l, f);
    return 1;
  }
  if (LocalWindow(l, window)) return PostLocal(l, f) ? 1 : 0;
  std::uint64_t owner = window ? OwnerOf(l, window) : 0;
  if (owner == 0 || owner == l->serial)
    return Fail(ERROR_INVALID_WINDOW_HANDLE, "window " + std::to_string(window) + " does not exist");
  const std::uint64_t deadline = TickMilliseconds() + l->defaultTimeout;
  std::shared_ptr<Conn> c = Connect(l, owner, deadline);
  if (!c) return FailUnreached(window);
  c = QueueTo(l, owner, c, f, deadline);
  return !c || c->broken ? Fail(ERROR_INVALID_WINDOW_HANDLE, "window " + std::to_string(window) + " is gone") : 1;
}

BOOL SetWindowText(HWND window, const char* text) {
  LRESULT r = 0;
  Link* l = GetLink();
  if (!l) return 0;
  if (!SendMessageTimeout(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, l->defaultTimeout, &r))
    return 0;
  return r != 0;
}

int GetWindowText(HWND window, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  return static_cast<int>(SendMessage(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

BOOL TakeWindowText(HWND window, std::string* text) {
  if (text) text->clear();
  Link* l = GetLink();
  if (!l || !text) return 0;
  if (std::shared_ptr<Window> w = LocalWindow(l, window)) {
    TakeLocalText(l, w, text);
    return 1;
  }
  if (window == 0) return Fail(ERROR_INVALID_WINDOW_HANDLE, "no window given");
  Frame f;
  f.kind = kTake;
  f.target = window;
  Frame reply;
  if (!Transact(l, f, l->defaultTimeout, &reply)) return 0;
  *text = std::move(reply.payload);
  return 1;
}

BOOL ShowWindow(HWND window, int showCommand) {
  Link* l = GetLink();
  if (!l) return 0;
  return SendMessageTimeout(window, WM_SHOWWINDOW, static_cast<WPARAM>(showCommand), 0, SMTO_NORMAL, l->defaultTimeout,
                            nullptr);
}

BOOL SetForegroundWindow(HWND window) {
  Link* l = GetLink();
  if (!l) return 0;
  return SendMessageTimeout(window, WM_ACTIVATE, WA_ACTIVE, 0, SMTO_NORMAL, l->defaultTimeout, nullptr);
}

UINT RegisterWindowMessage(const char* name) {
  Link* l = GetLink();
  if (!l) return 0;
  if (!name || !*name || std::strlen(name) > 255 || std::strchr(name, '\n') || std::strchr(name, '\r'))
    return static_cast<UINT>(Fail(ERROR_INVALID_PARAMETER, "message name empty, too long or with a line break"));
  std::string key = detail::FoldCase(name);
  auto cached = l->messageCache.find(key);
  if (cached != l->messageCache.end()) return cached->second;
  std::string path = l->dir + "/messages";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return static_cast<UINT>(Fail(ERROR_ACCESS_DENIED, "cannot open '" + path + "'"));
  if (!detail::LockWithin(fd, LOCK_EX, l->defaultTimeout)) {
    close(fd);
    return static_cast<UINT>(Fail(ERROR_TIMEOUT, "'" + path + "' stayed locked by another process for " +
                                                     std::to_string(l->defaultTimeout) + " ms"));
  }
  std::string data;
  char buf[8192];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0 && data.size() < (1u << 23)) data.append(buf, static_cast<std::size_t>(n));
  UINT index = 0;
  UINT found = 0;
  std::size_t pos = 0;
  while (pos < data.size()) {
    std::size_t nl = data.find('\n', pos);
    if (nl == std::string::npos) break;  // a torn last line is ignored and overwritten
    if (detail::FoldCase(std::string_view(data).substr(pos, nl - pos)) == key) {
      found = kFirstMessage + index;
      break;
    }
    ++index;
    pos = nl + 1;
  }
  if (!found && index < kMessageCount) {
    std::string line = std::string(name) + "\n";
    if (ftruncate(fd, static_cast<off_t>(pos)) == 0 &&
        pwrite(fd, line.data(), line.size(), static_cast<off_t>(pos)) == static_cast<ssize_t>(line.size()))
      found = kFirstMessage + index;
  }
  close(fd);
  if (!found) return static_cast<UINT>(Fail(ERROR_NOT_ENOUGH_MEMORY, "no message number left"));
  l->messageCache[key] = found;
  return found;
}

void HoldMessage(HWND window, UINT msg) {
  if (Link* l = GetLink()) l->holds.insert({window, msg});
}

void ReleaseMessage(HWND window, UINT msg) {
  Link* l = GetLink();
  if (!l) return;
  l->holds.erase({window, msg});
  if (!l->deferred.empty() || !l->posts.empty()) Signal(l);
}

int PumpMessages(int timeoutMs) {
  Link* l = GetLink();
  if (!l) return 0;
  long before = l->dispatched;
  bool ready = !l->posts.empty();
  for (const Deferred& d : l->deferred)
    if (!Held(l, static_cast<HWND>(d.frame.target), d.frame.msg)) ready = true;
  int wait = ready ? 0 : (timeoutMs < 0 ? -1 : timeoutMs);
  // Handle what is ready; a bounded number of rounds keeps a flood from one
  // peer from starving the caller's own work.
  // A round that left nothing behind ends it: what arrives later is the next
  // pump's (the descriptor turns readable again).
  for (int round = 0; round < 64; ++round) {
    bool more = false;
    if (ServiceOnce(l, round == 0 ? wait : 0, &more) == 0 || !more) break;
  }
  // Sends that were held and are free now.
  std::size_t count = l->deferred.size();
  for (std::size_t i = 0; i < count && !l->deferred.empty(); ++i) {
    Deferred d = std::move(l->deferred.front());
    l->deferred.pop_front();
    if (Held(l, static_cast<HWND>(d.frame.target), d.frame.msg)) {
      l->deferred.push_back(std::move(d));
      continue;
    }
    if (std::shared_ptr<Conn> c = d.conn.lock()) DispatchRemoteSend(l, c, d.frame);
  }
  count = l->posts.size();
  for (std::size_t i = 0; i < count && !l->posts.empty(); ++i) {
    Frame f = std::move(l->posts.front());
    l->posts.pop_front();
    if (Held(l, static_cast<HWND>(f.target), f.msg)) {
      l->posts.push_back(std::move(f));
      continue;
    }
    DispatchPost(l, f);
  }
  // Posts queued by the handlers just run are left for the next pump; make
  // sure an event loop comes back for them.
  if (!l->posts.empty()) {
    bool anyFree = false;
    for (const Frame& f : l->posts)
      if (!Held(l, static_cast<HWND>(f.target), f.msg)) anyFree = true;
    if (anyFree) Signal(l);
  }
  return static_cast<int>(l->dispatched - before);
}

int LinkEventFd() {
  Link* l = GetLink();
  return l ? l->epfd : -1;
}

void CloseLink() { Teardown(); }

namespace detail {
std::size_t KeptReplyCount() {
  Link* l = GetLink();
  return l ? l->replies.size() : 0;
}
}  // namespace detail

bool detail::WatchChild(int pid) {
  Link* l = GetLink();
  if (!l || pid <= 0) return false;
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return false;
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  const std::uint64_t id = l->nextConnId++;
  l->children[id] = {pid, fd};
  AddToEpoll(l, fd, id, EPOLLIN);
  return true;
}

bool detail::TakeEndedChild(int pid, int* exitCode) {
  auto it = g_endedChildren.find(pid);
  if (it == g_endedChildren.end()) return false;
  if (exitCode) *exitCode = it->second;
  g_endedChildren.erase(it);
  return true;
}

UINT detail::PeerWaitMs() { return g_link ? g_link->defaultTimeout : kDefaultSendTimeoutMs; }

}  // namespace plat
