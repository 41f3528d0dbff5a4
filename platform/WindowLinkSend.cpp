// Reaching the windows of other processes: connecting to their owners (a
// process that takes no connection costs one time-out, not one per window),
// sending requests and awaiting their replies, broadcasts and posts. The
// process's own link and what comes in over it are in WindowLinkServe.cpp.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/PlatformInternal.h"
#include "platform/WindowLinkRecords.h"

namespace plat::link {

using detail::Fail;

namespace {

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
        Fail(ERROR_TIMEOUT,
             "process " + std::to_string(owner) + " did not take a connection within the time-out (stopped or hung)");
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

}  // namespace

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
  if (code == ERROR_INVALID_WINDOW_HANDLE) return Fail(code, "window " + std::to_string(h) + " is gone (owner ended)");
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

namespace {

// A request sent to another process whose reply is still to come.
struct Pending {
  HWND target = 0;
  std::uint32_t seq = 0;
  std::shared_ptr<Conn> conn;
  bool answered = false;
  Frame reply;
};

}  // namespace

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

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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

}  // namespace plat::link
