// The window link's own side: the process's link (its descriptors, opened on
// first use and closed at exit or in a forked child), its connections and the
// frame coding on them, and the handling of what comes in: sends, posts and
// takes for this process's windows and the replies to its own sends, read in
// one wait for readiness (ServiceOnce). Reaching other processes is in
// WindowLinkSend.cpp, the calls programs make in WindowLink.cpp.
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
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "interfaces/LeBytes.h"
#include "platform/PlatformInternal.h"
#include "platform/WindowLinkRecords.h"

namespace plat::link {

using detail::Fail;

namespace {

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

void CloseFds(Link* l) {
  for (auto& [id, c] : l->conns)
    if (c->fd >= 0) close(c->fd);
  for (auto& [id, child] : l->children) close(child.second);
  if (l->listenFd >= 0) close(l->listenFd);
  if (l->lockFd >= 0) close(l->lockFd);
  if (l->epfd >= 0) close(l->epfd);
  if (l->evfd >= 0) close(l->evfd);
}

void AtExit() { Teardown(); }

void AddToEpoll(Link* l, int fd, std::uint64_t id, std::uint32_t events) {
  epoll_event ev{};
  ev.events = events;
  ev.data.u64 = id;
  epoll_ctl(l->epfd, EPOLL_CTL_ADD, fd, &ev);
}

}  // namespace

// ---- the process's link -------------------------------------------------------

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

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

std::shared_ptr<Window> LocalWindow(Link* l, HWND h) {
  auto it = l->windows.find(h);
  if (it == l->windows.end() || it->second->destroyed) return nullptr;
  return it->second;
}

LRESULT CallProc(const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  return w->proc(w->handle, msg, wParam, lParam);
}

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

// One wait for readiness and the handling of what became ready. Returns the
// number of ready descriptors; *more (when given) tells whether work may be
// left that was ready already: a full batch of events or a connection that
// was not read to its end.
int ServiceOnce(Link* l, int timeoutMs, bool* more) {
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

}  // namespace plat::link

namespace plat::detail {

using namespace link;

std::size_t KeptReplyCount() {
  Link* l = GetLink();
  return l ? l->replies.size() : 0;
}

bool WatchChild(int pid) {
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

bool TakeEndedChild(int pid, int* exitCode) {
  auto it = g_endedChildren.find(pid);
  if (it == g_endedChildren.end()) return false;
  if (exitCode) *exitCode = it->second;
  g_endedChildren.erase(it);
  return true;
}

UINT PeerWaitMs() { return g_link ? g_link->defaultTimeout : kDefaultSendTimeoutMs; }

}  // namespace plat::detail
