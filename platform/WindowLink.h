// Window link: windows that other processes of the same user can find by
// class name and title and send messages to, in place of window classes,
// window messages and FindWindow between programs.
//
// A window is a handle, a class name, a title (its text) and a procedure.
// Handles are machine-wide, pointer-sized, unique across processes and never
// reused while the machine runs: they come from one counter in the link
// directory, which starts at the microseconds since boot.
// A message to a window of this process calls its procedure directly; one to
// another process's window travels over a Unix-domain stream socket.
//
// Where things live: one private directory per user,
//   $EMU63_LINK_DIR, else $XDG_RUNTIME_DIR/emu63, else /tmp/emu63-<uid>,
// created with mode 0700 and refused when it belongs to another user or is
// open to others. In it: "serial" (the handle counter), "messages" (registered
// message names, one a line, line n = number 0xC000 + n), per process
// "p<serial>.sock" (its socket) and "p<serial>.lock" (held locked while the
// process lives), and per window "w<handle>" (owner, class, title). Entries of
// a process that ended without cleaning up are removed by the next FindWindow
// or IsWindow that meets them. Every connection's peer user id is checked; a
// peer of another user is refused.
//
// Frame on the socket (little-endian, 56-byte header, then the payload):
//
//   offset size  field
//   0      4     magic "E63L"
//   4      1     kind: 1 send, 2 post, 3 reply, 4 take text
//   5      1     status (reply): 0 done, 1 no such window
//   6      2     0
//   8      4     sequence number (a reply repeats its request's)
//   12     4     message number
//   16     8     target window
//   24     8     wParam
//   32     8     lParam (send, post) or result (reply)
//   40     8     dwData of WM_COPYDATA
//   48     4     payload length, at most kMaxPayload
//   52     4     0
//   56     n     payload: WM_COPYDATA bytes, WM_SETTEXT text, or in a reply
//                the text of WM_GETTEXT or of a take
//
// A frame with a wrong magic, kind or reserved field, or a payload beyond
// kMaxPayload, closes that connection and changes nothing else.
//
// Messages that carry data are marshalled as their model does it:
//   WM_COPYDATA  lParam points to a COPYDATASTRUCT; the receiver gets a
//                COPYDATASTRUCT whose bytes live until its procedure returns.
//   WM_SETTEXT   lParam is a zero-terminated text.
//   WM_GETTEXT   wParam is the buffer size, lParam the buffer; the result is
//                the number of characters copied (without the zero).
// Such messages can only be sent, not posted (ERROR_MESSAGE_SYNC_ONLY).
//
// Synchronous sends: while a send waits for its answer, the layer keeps
// serving messages sent to this process's windows (as the model does), so
// two programs that send to each other at the same moment both finish.
// Posted messages wait for PumpMessages, which hands out sent messages
// before posted ones; at most 10000 posts wait, further ones are dropped. A window can ask that one message
// number be held (HoldMessage): such a message arriving from another process
// is kept, its sender waiting, until ReleaseMessage and the next pump.
//
// Event loop: PumpMessages(ms) serves a plain poll loop; LinkEventFd() is
// one descriptor that turns readable whenever PumpMessages has work, for an
// event loop to watch (platform/qt/QtLinkNotifier.h does that for Qt).
// Nothing here starts a thread.
//
// Typical use:
//   HWND sim = RegisterWindow("Class::Tq63SimWindow", "", SimWindowProc);
//   HWND vl = WaitForWindow(nullptr, "VL500:1234", 5000);   // Process.h
//   LRESULT v = SendMessage(vl, VLM_READ_INPUT, 2 * 256 + 3, 0);
//   COPYDATASTRUCT cds{0, 202, &record};
//   SendMessage(peer, WM_COPYDATA, sim, reinterpret_cast<LPARAM>(&cds));
//   while (running) PumpMessages(50);                        // or QtLinkNotifier
//
// Results: HWND 0, FALSE or a 0 result on failure, reason in GetLastError():
// ERROR_INVALID_WINDOW_HANDLE (no such window, or its owner ended, also in
// the middle of a send), ERROR_TIMEOUT, ERROR_ACCESS_DENIED (directory
// refused; GetLastErrorText says why).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/PlatformTypes.h"

namespace plat {

// Standard message numbers (documented values of the model).
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_ACTIVATE = 0x0006;  // sent by SetForegroundWindow, wParam WA_ACTIVE
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_SHOWWINDOW = 0x0018;  // sent by ShowWindow, wParam = show command
constexpr UINT WM_COPYDATA = 0x004A;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_USER = 0x0400;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM WA_ACTIVE = 1;
constexpr HWND HWND_BROADCAST = 0xFFFF;

// Show commands (ShowWindow, and the start-up show command of a process).
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;

// Flags of SendMessageTimeout.
constexpr UINT SMTO_NORMAL = 0x0000;
constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

constexpr std::size_t kMaxPayload = 1u << 20;  // WM_COPYDATA and texts: up to 1 MiB
constexpr UINT kDefaultSendTimeoutMs = 5000;

struct COPYDATASTRUCT {
  std::uintptr_t dwData;
  DWORD cbData;
  const void* lpData;
};

// A window's procedure: (window, message, wParam, lParam) -> result. Pass
// what it does not handle to DefWindowProc.
using WindowProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// Creates a window visible to every process of the user. A null procedure
// means DefWindowProc for everything. 0 on failure.
HWND RegisterWindow(const char* className, const char* title, WindowProc proc);
// Sends WM_DESTROY to the window's procedure, then removes the window. Only
// for windows of this process. FALSE when there is no such window.
BOOL DestroyWindow(HWND window);
// The default handling: WM_SETTEXT stores the text (the title other
// processes see), WM_GETTEXT / WM_GETTEXTLENGTH read it, WM_SYSCOMMAND
// SC_CLOSE sends WM_CLOSE, WM_CLOSE destroys the window; anything else 0.
LRESULT DefWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// The window with this class and title (either may be null = any), compared
// without case; where several match, the newest. 0 when none.
HWND FindWindow(const char* className, const char* title);
// TRUE while the window exists and its owner process runs.
BOOL IsWindow(HWND window);
// The class name of a live window into buffer (cut to size - 1 characters,
// zero-terminated); the number of characters copied, 0 when the window does
// not exist.
int GetClassName(HWND window, char* buffer, int size);

// Synchronous send with the default time-out (SetDefaultSendTimeout). A dead
// window answers 0 at once; a time-out answers 0; GetLastError tells which.
// HWND_BROADCAST sends to every window of the user, this process's included,
// and returns 1: the sends to other processes all go out at once and are
// awaited together, under one deadline with the connecting, so processes
// that do not answer (stopped, hung, with a full accept queue) cost the
// broadcast one time-out together, however many windows they have.
//
// A process whose accept queue stays full for a whole time-out (stopped or
// hung with connections piling up) is marked stalled: further sends and
// posts to it, single or broadcast, try to connect once and fail at once
// with ERROR_TIMEOUT instead of waiting again, until it takes a connection.
LRESULT SendMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// As SendMessage with an explicit time-out in milliseconds; TRUE when the
// window answered, its result in *result (when not null).
BOOL SendMessageTimeout(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                        LRESULT* result);
// The default time-out of sends; it also bounds every other wait on another
// process (the link's locks, SetEvent, the locks of named objects).
void SetDefaultSendTimeout(UINT timeoutMs);
// Queues the message and returns; a dead window drops it silently (FALSE,
// ERROR_INVALID_WINDOW_HANDLE), one whose owner takes no connection within
// the default time-out too (FALSE, ERROR_TIMEOUT). HWND_BROADCAST posts to
// every window of the user and returns 1; it connects to each other process
// once, all under one deadline, so it costs at most one time-out.
BOOL PostMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// Window texts across processes (WM_SETTEXT / WM_GETTEXT underneath).
BOOL SetWindowText(HWND window, const char* text);
int GetWindowText(HWND window, char* buffer, int size);
// Reads the window's text and empties it in one step in the owner process,
// so a text written by another process is either taken whole or left for
// the next take, never lost between the read and the emptying.
BOOL TakeWindowText(HWND window, std::string* text);

// Requests a window to show itself (WM_SHOWWINDOW, wParam = show command) or
// to come to the front (WM_ACTIVATE, WA_ACTIVE). What happens is up to the
// owner's procedure. FALSE when the window is gone.
BOOL ShowWindow(HWND window, int showCommand);
BOOL SetForegroundWindow(HWND window);

// The same number (0xC000..0xFFFF) in every process of the user for the
// same name, compared without case. 0 on failure (ERROR_TIMEOUT when another
// process holds the list locked longer than the default send time-out).
UINT RegisterWindowMessage(const char* name);

// Holds `msg` sent to `window` from another process until ReleaseMessage.
void HoldMessage(HWND window, UINT msg);
void ReleaseMessage(HWND window, UINT msg);

// Waits up to timeoutMs (0 = only what is ready, negative = until something
// came) and handles everything that arrived. Returns the number of messages
// handed to procedures.
int PumpMessages(int timeoutMs);
// A descriptor that is readable whenever PumpMessages(0) has work. -1 when
// the link cannot be opened.
int LinkEventFd();

// Closes this process's link: removes its windows (without WM_DESTROY) and
// its entries and closes every connection. The next call of the layer opens
// it afresh, in the directory the environment then names. Not to be called
// from inside a window procedure. Runs by itself at exit.
void CloseLink();

}  // namespace plat
