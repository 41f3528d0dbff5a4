/*
 * Window calls take one of two paths: a window of this process has its procedure called directly,
 * while a window of another process gets a frame over a connection to its owner. Window files in a
 * shared directory carry handle, owner, class and title, which is how processes find each other's
 * windows. Posts and held-back sends wait in queues of the link that PumpMessages works through,
 * so a process with windows has to pump regularly.
 */
#include "platform/WindowLink.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/PlatformInternal.h"
#include "platform/WindowLinkRecords.h"

namespace plat {
namespace {

using detail::Fail;
using namespace link;

// The window is looked up when the post runs, not when it was queued, so a post whose window is
// gone by then is dropped and not counted. PumpMessages takes its return value from this counter.
void DispatchPost(Link* l, const Frame& f) {
  std::shared_ptr<Window> w = LocalWindow(l, static_cast<HWND>(f.target));
  if (!w) return;
  ++l->dispatched;
  CallProc(w, f.msg, static_cast<WPARAM>(f.wParam), static_cast<LPARAM>(f.lParam));
}

// Null fails, an empty name passes; the limit counts bytes without the zero.
bool ValidName(const char* s, std::size_t limit) { return s && std::strlen(s) <= limit; }

}  // namespace

// Serving has to work before the window file is written, since a process that finds the file may
// connect at once. The window also enters the map first, so a handle read from a file is already
// known here.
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
  // A window without a procedure of its own gets the default handling here,
  // so the link below calls every window's procedure alike.
  w->proc = proc ? std::move(proc) : WindowProc(DefWindowProc);
  l->windows[w->handle] = w;
  WriteWindowFile(*l, *w);
  return w->handle;
}

// The local shared pointer keeps the window alive through the WM_DESTROY call and the erase that
// follows.
BOOL DestroyWindow(HWND window) {
  Link* l = GetLink();
  if (!l) return 0;
  std::shared_ptr<Window> w = LocalWindow(l, window);
  if (!w)
    return Fail(ERROR_INVALID_WINDOW_HANDLE, "window " + std::to_string(window) + " is not a window of this process");
  // Set before WM_DESTROY runs: a title change made by that handler then leaves the window file
  // alone (see WM_SETTEXT below).
  w->destroyed = true;
  CallProc(w, WM_DESTROY, 0, 0);
  l->windows.erase(window);
  unlink(WindowPath(*l, window).c_str());
  // Holds left behind would keep deferred messages for this handle waiting, and their senders
  // without an answer.
  for (auto it = l->holds.begin(); it != l->holds.end();) it = it->first == window ? l->holds.erase(it) : std::next(it);
  Signal(l);  // deferred messages for it are answered "no window" by the next pump
  return 1;
}

// Looks in the map itself, where a window stays until its WM_DESTROY call has returned, so default
// handling still works during that call.
LRESULT DefWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  Link* l = GetLink();
  if (!l) return 0;
  auto it = l->windows.find(window);
  if (it == l->windows.end()) return 0;
  std::shared_ptr<Window> w = it->second;
  switch (msg) {
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      // A null text gives an empty title; a longer one is cut at kMaxPayload bytes, and the scan
      // stops there too.
      std::string title = text ? std::string(text, strnlen(text, kMaxPayload)) : std::string();
      if (title == w->title) return 1;
      w->title = std::move(title);
      if (!w->destroyed) WriteWindowFile(*l, *w);
      return 1;
    }
    case WM_GETTEXT: {
      char* buf = reinterpret_cast<char*>(lParam);
      if (!buf || wParam == 0) return 0;
      // wParam is the buffer size with room for the zero: a title of 10 bytes and wParam 5 copy 4
      // bytes plus the zero and return 4.
      std::size_t n = std::min<std::size_t>(w->title.size(), wParam - 1);
      std::memcpy(buf, w->title.data(), n);
      buf[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->title.size());
    case WM_SYSCOMMAND:
      // The low four bits do not count, so 0x1233 compares as 0x1230. WM_CLOSE is sent rather than
      // handled here, which lets the window's own procedure refuse to close.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(window, WM_CLOSE, 0, 0);
      return 0;
    case WM_CLOSE: DestroyWindow(window); return 0;
    default: return 0;
  }
}

// A null class or title matches everything; comparison ignores case. The scan result is walked
// from its end, so the last matching entry wins.
HWND FindWindow(const char* className, const char* title) {
  Link* l = GetLink();
  if (!l) return 0;
  std::vector<WindowEntry> live = ScanWindows(*l);
  for (auto it = live.rbegin(); it != live.rend(); ++it) {
    if (className && !detail::EqualNoCase(it->cls, className)) continue;
    if (title && !detail::EqualNoCase(it->title, title)) continue;
    // An entry under this process's own serial without a local window behind it is stale and must
    // not be returned.
    if (it->owner == l->serial && !LocalWindow(l, it->handle)) continue;
    return it->handle;
  }
  return static_cast<HWND>(Fail(ERROR_FILE_NOT_FOUND, "no window of that class and title"));
}

// The map decides for handles it holds. For others the window file alone is not enough, as it can
// outlive its process, so the owner must be alive too.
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

// The buffer is emptied before anything can fail, so a caller with a usable buffer gets a
// terminated string in every case. Size 4 and class "Button" give "But" and return 3.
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

// The return value says whether the message was delivered, *result what the procedure answered;
// *result is 0 on failure.
BOOL SendMessageTimeout(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, UINT /*flags*/, UINT timeoutMs,
                        LRESULT* result) {
  if (result) *result = 0;
  Link* l = GetLink();
  if (!l) return 0;
  if (window == HWND_BROADCAST) {
    Frame f;
    if (!SendFrame(msg, wParam, lParam, &f)) return 0;
    Broadcast(l, f, msg, wParam, lParam, timeoutMs);
    // The answers of the single windows are not passed on; a broadcast reports 1 once its frame
    // could be built.
    if (result) *result = 1;
    return 1;
  }
  if (std::shared_ptr<Window> w = LocalWindow(l, window)) {
    // Runs on the caller's stack before this function returns, so timeoutMs does not limit it.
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
  // The caller's buffer address means nothing in the owner's process, so the text arrives as
  // payload and is copied here. The result is recounted to match what fits: 10 bytes of payload
  // and wParam 5 give 4.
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

// A failed send and an answer of 0 look the same here; SendMessageTimeout tells them apart.
LRESULT SendMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  Link* l = GetLink();
  if (!l) return 0;
  LRESULT r = 0;
  SendMessageTimeout(window, msg, wParam, lParam, SMTO_NORMAL, l->defaultTimeout, &r);
  return r;
}

// Also limits connecting and queueing in PostMessage and the wait for the file lock in
// RegisterWindowMessage.
void SetDefaultSendTimeout(UINT timeoutMs) {
  if (Link* l = GetLink()) l->defaultTimeout = timeoutMs;
}

// Returns before the procedure has run, even for a window of this process. That is why messages
// whose lParam points to data are refused: the pointer could be dead by then.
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
  // LocalWindow has already failed, so an owner equal to this process means the window no longer
  // exists.
  std::uint64_t owner = window ? OwnerOf(l, window) : 0;
  if (owner == 0 || owner == l->serial)
    return Fail(ERROR_INVALID_WINDOW_HANDLE, "window " + std::to_string(window) + " does not exist");
  // One deadline covers both steps: with a timeout of 5000 ms, a connect that takes 3000 leaves
  // 2000 for queueing.
  const std::uint64_t deadline = TickMilliseconds() + l->defaultTimeout;
  std::shared_ptr<Conn> c = Connect(l, owner, deadline);
  if (!c) return FailUnreached(window);
  c = QueueTo(l, owner, c, f, deadline);
  return !c || c->broken ? Fail(ERROR_INVALID_WINDOW_HANDLE, "window " + std::to_string(window) + " is gone") : 1;
}

// Returns 0 when the message was not delivered and also when the procedure answered 0.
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

// Needs no buffer size, unlike GetWindowText. The text is cleared first, so it is empty after a
// failure.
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

// Reports delivery of the message, not the window's earlier visibility; the procedure's answer is
// dropped.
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

// The file holds one name a line, and a name's number is kFirstMessage plus its line index, so
// processes sharing the directory agree on it. The third name gets kFirstMessage + 2. Removing or
// reordering lines would change numbers already handed out.
UINT RegisterWindowMessage(const char* name) {
  Link* l = GetLink();
  if (!l) return 0;
  // A line break inside a name would make two lines of it and shift every later number.
  if (!name || !*name || std::strlen(name) > 255 || std::strchr(name, '\n') || std::strchr(name, '\r'))
    return static_cast<UINT>(Fail(ERROR_INVALID_PARAMETER, "message name empty, too long or with a line break"));
  std::string key = detail::FoldCase(name);
  auto cached = l->messageCache.find(key);
  if (cached != l->messageCache.end()) return cached->second;
  std::string path = l->dir + "/messages";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return static_cast<UINT>(Fail(ERROR_ACCESS_DENIED, "cannot open '" + path + "'"));
  // Held from the read to the append, or two processes could give the same index to different
  // names. Closing the descriptor releases it.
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
  // pos ends just behind the last complete line and index at the number of such lines.
  // "Foo\nBar\nBa" without a match ends with pos 8 and index 2, so the new name replaces "Ba".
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
    // Cutting first removes torn bytes that a shorter name would not cover. A write that stops
    // early leaves a line without its break, which the next call overwrites in turn.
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

// One release undoes any number of holds on the same pair. The signal brings an event loop back
// for messages that arrived during the hold and may have no new traffic to announce them.
void ReleaseMessage(HWND window, UINT msg) {
  Link* l = GetLink();
  if (!l) return;
  l->holds.erase({window, msg});
  if (!l->deferred.empty() || !l->posts.empty()) Signal(l);
}

// The result is how far the dispatched counter moved, so it includes calls made by a nested pump
// inside a handler. A negative timeout waits without limit.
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
    // Just the first round may wait; the later ones collect what is already there.
    if (ServiceOnce(l, round == 0 ? wait : 0, &more) == 0 || !more) break;
  }
  // Sends that were held and are free now.
  std::size_t count = l->deferred.size();
  // The count is fixed beforehand because held entries go to the back: with A held and B and C
  // free, three steps run B and C and leave A, where a loop until empty would not end. The queue
  // is tested again because a handler may pump and drain it.
  for (std::size_t i = 0; i < count && !l->deferred.empty(); ++i) {
    Deferred d = std::move(l->deferred.front());
    // Taken off before its handler runs, so a nested pump cannot run it a second time.
    l->deferred.pop_front();
    if (Held(l, static_cast<HWND>(d.frame.target), d.frame.msg)) {
      l->deferred.push_back(std::move(d));
      continue;
    }
    // If the sender's connection is gone, nobody waits for the answer and the message is dropped
    // unhandled.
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
    // Held posts raise no signal, as an event loop would then spin on work it cannot do;
    // ReleaseMessage signals for them.
    bool anyFree = false;
    for (const Frame& f : l->posts)
      if (!Held(l, static_cast<HWND>(f.target), f.msg)) anyFree = true;
    if (anyFree) Signal(l);
  }
  return static_cast<int>(l->dispatched - before);
}

// Watch it for reading and call PumpMessages when it is ready; it stays the link's, so the caller
// must not close it. Without a link it is -1.
int LinkEventFd() {
  Link* l = GetLink();
  return l ? l->epfd : -1;
}

void CloseLink() { Teardown(); }

}  // namespace plat
