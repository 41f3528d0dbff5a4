// A small program on the platform layer that stands in for another program
// of the system (VL500, a second simulator instance, a serial-link client).
// It runs the commands given as arguments in order and prints one line per
// result and per message its windows receive, so a test reads what happened
// from its standard output.
//
//   register CLASS TITLE      new window; prints "hwnd <h>"
//   answer MSG RESULT         its windows answer MSG with RESULT
//   answer-for MSG W RESULT   ... and MSG with wParam W with RESULT
//   die-on MSG                the process kills itself when MSG arrives
//   sleep-on MSG MS           handling MSG takes MS milliseconds
//   find CLASS TITLE          target = FindWindow ("-" = any); "found <h>"
//   wait-window CLASS TITLE MS   target = WaitForWindow; "found <h>"
//   send MSG W L              "result <r> error <e>"
//   post MSG W L              "posted <ok>"
//   copydata DWDATA N         N pattern bytes, own window as wParam; "result <r> error <e>"
//   settext TEXT | gettext | taketext   "settext <ok>" | "text <t>" | "taken <t>"
//   mailbox-write N           writes "t0".."t<N-1>", each once the text is empty
//   send-loop MSG N EXPECT    N sends; "loop <answers equal to EXPECT>"
//   regmsg NAME               "msgnum <n>"
//   broadcast MSG W           SendMessage(HWND_BROADCAST); "broadcast done"
//   timed-broadcast send|post MSG W   SendMessage or PostMessage to
//                             HWND_BROADCAST; "took <ms> error <code> <text>"
//   serve-until-closed        serves until its windows are gone (60 s at most)
//   print TEXT                echoes TEXT
//   show-command              "show <StartupShowCommand()>"
//   title-show                the last window's title becomes "show <n>"
//   event-set NAME            opens the event without draining and sets it
//   event-churn NAME N        opens and closes the event N times; "churned <n>"
//                             with the number of opens that succeeded
//   shm-write NAME TEXT       writes TEXT into 1024 bytes of shared memory
//   reg-write PATH PREFIX N   N string values PREFIX<i> = "v<i>", one write each
//   ini-write FILE SECTION PREFIX N   N profile keys PREFIX<i> = "v<i>"
//   send-timeout MS           the default time-out of sends (and other waits)
//   instance                  behaves as a starting simulator instance: a
//                             "Class::Tq63SimWindow" window that answers
//                             "WMR_EMU63_NEW" by broadcasting "WMR_EMU63_NOTIFY"
//                             with itself ("notify-took <ms>" after it);
//                             prints "hwnd <h>", then "peer <w>" for every
//                             other instance announced to it
//   log-dir DIR               further lines go to DIR/peer-<pid>.log instead
//   vl500 TITLE               stands in for the remote-I/O simulator started
//                             by the launcher (which appends the start title):
//                             a "Class::VL500Frame" window titled TITLE, served
//                             until it is closed (60 s at most)
//   exit CODE
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/NamedObjects.h"
#include "platform/Process.h"
#include "platform/Profile.h"
#include "platform/RegistryStore.h"
#include "platform/WindowLink.h"

using namespace plat;

namespace {

std::map<UINT, LRESULT> g_answers;
std::map<std::pair<UINT, WPARAM>, LRESULT> g_answersFor;
std::map<UINT, int> g_sleeps;
std::map<UINT, bool> g_dieOn;
std::vector<HWND> g_own;
UINT g_newMsg = 0;
UINT g_notifyMsg = 0;

void Out(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string Hex(const void* data, std::size_t n) {
  std::string s;
  char b[3];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", static_cast<const unsigned char*>(data)[i]);
    s += b;
  }
  return s;
}

LRESULT Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (g_dieOn.count(msg)) {
    Out("dying");
    raise(SIGKILL);
  }
  if (g_newMsg && msg == g_newMsg) {
    const std::uint64_t start = TickMilliseconds();
    SendMessage(HWND_BROADCAST, g_notifyMsg, h, 0);
    Out("notify-took " + std::to_string(TickMilliseconds() - start));
    return 0;
  }
  if (g_notifyMsg && msg == g_notifyMsg) {
    if (w != h) Out("peer " + std::to_string(w));
    return 0;
  }
  if (msg == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
    Out("copydata " + std::to_string(h) + " " + std::to_string(w) + " " + std::to_string(cds->dwData) + " " +
        Hex(cds->lpData, cds->cbData));
    return g_answers.count(msg) ? g_answers[msg] : 1;
  }
  if (msg == WM_SETTEXT) Out("settext-received " + std::string(reinterpret_cast<const char*>(l)));
  if (msg == WM_DESTROY) {
    Out("destroyed " + std::to_string(h));
    for (auto it = g_own.begin(); it != g_own.end(); ++it)
      if (*it == h) {
        g_own.erase(it);
        break;
      }
    return 0;
  }
  if (msg != WM_SETTEXT && msg != WM_GETTEXT && msg != WM_GETTEXTLENGTH)
    Out("got " + std::to_string(h) + " " + std::to_string(msg) + " " + std::to_string(w) + " " + std::to_string(l));
  if (g_sleeps.count(msg)) usleep(static_cast<useconds_t>(g_sleeps[msg]) * 1000);
  if (auto it = g_answersFor.find({msg, w}); it != g_answersFor.end()) return it->second;
  if (g_answers.count(msg)) return g_answers[msg];
  return DefWindowProc(h, msg, w, l);
}

const char* Opt(const char* s) { return std::strcmp(s, "-") == 0 ? nullptr : s; }
long long Num(const char* s) { return std::strtoll(s, nullptr, 0); }

}  // namespace

int main(int argc, char** argv) {
  HWND target = 0;
  for (int i = 1; i < argc; ++i) {
    std::string cmd = argv[i];
    auto need = [&](int n) {
      if (i + n >= argc) {
        Out("error missing arguments for " + cmd);
        std::exit(2);
      }
    };
    if (cmd == "register") {
      need(2);
      HWND h = RegisterWindow(argv[i + 1], argv[i + 2], Proc);
      i += 2;
      if (!h) {
        Out(std::string("error register ") + GetLastErrorText());
        return 3;
      }
      g_own.push_back(h);
      Out("hwnd " + std::to_string(h));
    } else if (cmd == "instance") {
      g_newMsg = RegisterWindowMessage("WMR_EMU63_NEW");
      g_notifyMsg = RegisterWindowMessage("WMR_EMU63_NOTIFY");
      HWND h = RegisterWindow("Class::Tq63SimWindow", "", Proc);
      if (!h) return 3;
      g_own.push_back(h);
      Out("hwnd " + std::to_string(h));
      SendMessage(HWND_BROADCAST, g_newMsg, 0, 0);
    } else if (cmd == "send-timeout") {
      need(1);
      SetDefaultSendTimeout(static_cast<UINT>(Num(argv[++i])));
    } else if (cmd == "answer") {
      need(2);
      g_answers[static_cast<UINT>(Num(argv[i + 1]))] = static_cast<LRESULT>(Num(argv[i + 2]));
      i += 2;
    } else if (cmd == "answer-for") {
      need(3);
      g_answersFor[{static_cast<UINT>(Num(argv[i + 1])), static_cast<WPARAM>(Num(argv[i + 2]))}] =
          static_cast<LRESULT>(Num(argv[i + 3]));
      i += 3;
    } else if (cmd == "log-dir") {
      need(1);
      const std::string file = std::string(argv[++i]) + "/peer-" + std::to_string(getpid()) + ".log";
      if (!std::freopen(file.c_str(), "a", stdout)) return 3;
    } else if (cmd == "vl500") {
      need(1);
      HWND h = RegisterWindow("Class::VL500Frame", argv[++i], Proc);
      if (!h) return 3;
      g_own.push_back(h);
      Out("hwnd " + std::to_string(h));
      std::uint64_t end = TickMilliseconds() + 60000;
      while (!g_own.empty() && TickMilliseconds() < end) PumpMessages(100);
      Out("served");
    } else if (cmd == "die-on") {
      need(1);
      g_dieOn[static_cast<UINT>(Num(argv[++i]))] = true;
    } else if (cmd == "sleep-on") {
      need(2);
      g_sleeps[static_cast<UINT>(Num(argv[i + 1]))] = static_cast<int>(Num(argv[i + 2]));
      i += 2;
    } else if (cmd == "find") {
      need(2);
      target = FindWindow(Opt(argv[i + 1]), Opt(argv[i + 2]));
      i += 2;
      Out("found " + std::to_string(target));
    } else if (cmd == "wait-window") {
      need(3);
      target = WaitForWindow(Opt(argv[i + 1]), Opt(argv[i + 2]), static_cast<DWORD>(Num(argv[i + 3])));
      i += 3;
      Out("found " + std::to_string(target));
    } else if (cmd == "send") {
      need(3);
      LRESULT r = SendMessage(target, static_cast<UINT>(Num(argv[i + 1])), static_cast<WPARAM>(Num(argv[i + 2])),
                              static_cast<LPARAM>(Num(argv[i + 3])));
      i += 3;
      Out("result " + std::to_string(r) + " error " + std::to_string(r ? 0 : GetLastError()));
    } else if (cmd == "post") {
      need(3);
      BOOL ok = PostMessage(target, static_cast<UINT>(Num(argv[i + 1])), static_cast<WPARAM>(Num(argv[i + 2])),
                            static_cast<LPARAM>(Num(argv[i + 3])));
      i += 3;
      PumpMessages(0);
      Out("posted " + std::to_string(ok));
    } else if (cmd == "copydata") {
      need(2);
      std::vector<unsigned char> bytes(static_cast<std::size_t>(Num(argv[i + 2])));
      for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<unsigned char>(k * 7 + 3);
      COPYDATASTRUCT cds{static_cast<std::uintptr_t>(Num(argv[i + 1])), static_cast<DWORD>(bytes.size()), bytes.data()};
      i += 2;
      LRESULT r = SendMessage(target, WM_COPYDATA, g_own.empty() ? 0 : g_own.front(), reinterpret_cast<LPARAM>(&cds));
      Out("result " + std::to_string(r) + " error " + std::to_string(r ? 0 : GetLastError()));
    } else if (cmd == "settext") {
      need(1);
      Out("settext " + std::to_string(SetWindowText(target, argv[++i])));
    } else if (cmd == "gettext") {
      char buf[1024];
      GetWindowText(target, buf, sizeof buf);
      Out(std::string("text ") + buf);
    } else if (cmd == "taketext") {
      std::string t;
      TakeWindowText(target, &t);
      Out("taken " + t);
    } else if (cmd == "mailbox-write") {
      need(1);
      long n = static_cast<long>(Num(argv[++i]));
      long written = 0;
      for (long k = 0; k < n; ++k) {
        char buf[64];
        std::uint64_t end = TickMilliseconds() + 60000;
        for (;;) {
          if (GetWindowText(target, buf, sizeof buf) == 0) break;
          if (TickMilliseconds() > end || !IsWindow(target)) {
            Out("error mailbox not emptied");
            return 4;
          }
          PumpMessages(0);
        }
        if (SetWindowText(target, ("t" + std::to_string(k)).c_str())) ++written;
      }
      Out("written " + std::to_string(written));
    } else if (cmd == "send-loop") {
      need(3);
      UINT msg = static_cast<UINT>(Num(argv[i + 1]));
      long n = static_cast<long>(Num(argv[i + 2]));
      LRESULT expect = static_cast<LRESULT>(Num(argv[i + 3]));
      i += 3;
      long ok = 0;
      for (long k = 0; k < n; ++k)
        if (SendMessage(target, msg, static_cast<WPARAM>(k), 0) == expect) ++ok;
      Out("loop " + std::to_string(ok));
    } else if (cmd == "regmsg") {
      need(1);
      Out("msgnum " + std::to_string(RegisterWindowMessage(argv[++i])));
    } else if (cmd == "broadcast") {
      need(2);
      SendMessage(HWND_BROADCAST, static_cast<UINT>(Num(argv[i + 1])), static_cast<WPARAM>(Num(argv[i + 2])), 0);
      i += 2;
      Out("broadcast done");
    } else if (cmd == "timed-broadcast") {
      need(3);
      const bool post = std::strcmp(argv[i + 1], "post") == 0;
      const UINT msg = static_cast<UINT>(Num(argv[i + 2]));
      const WPARAM w = static_cast<WPARAM>(Num(argv[i + 3]));
      i += 3;
      SetLastError(ERROR_SUCCESS);
      const std::uint64_t start = TickMilliseconds();
      if (post)
        PostMessage(HWND_BROADCAST, msg, w, 0);
      else
        SendMessage(HWND_BROADCAST, msg, w, 0);
      Out("took " + std::to_string(TickMilliseconds() - start) + " error " + std::to_string(GetLastError()) + " " +
          GetLastErrorText());
    } else if (cmd == "serve-until-closed") {
      std::uint64_t end = TickMilliseconds() + 60000;
      while (!g_own.empty() && TickMilliseconds() < end) PumpMessages(100);
      Out("served");
    } else if (cmd == "print") {
      need(1);
      Out(argv[++i]);
    } else if (cmd == "title-show") {
      if (!g_own.empty()) SetWindowText(g_own.back(), ("show " + std::to_string(StartupShowCommand())).c_str());
    } else if (cmd == "show-command") {
      Out("show " + std::to_string(StartupShowCommand()));
    } else if (cmd == "event-set") {
      need(1);
      HANDLE e = CreateEvent(argv[++i], false);
      Out("event-set " + std::to_string(e && SetEvent(e)));
    } else if (cmd == "event-churn") {
      need(2);
      long opened = 0;
      for (long k = 0, n = Num(argv[i + 2]); k < n; ++k)
        if (HANDLE e = CreateEvent(argv[i + 1], false)) {
          ++opened;
          CloseHandle(e);
        }
      i += 2;
      Out("churned " + std::to_string(opened));
    } else if (cmd == "shm-write") {
      need(2);
      HANDLE m = CreateFileMapping(argv[i + 1], 1024, false);
      char* view = static_cast<char*>(MapViewOfFile(m));
      if (view) std::snprintf(view, 1024, "%s", argv[i + 2]);
      i += 2;
      Out("shm-written " + std::to_string(view != nullptr));
    } else if (cmd == "reg-write") {
      need(3);
      const char* path = argv[i + 1];
      std::string prefix = argv[i + 2];
      long n = static_cast<long>(Num(argv[i + 3]));
      i += 3;
      long ok = 0;
      for (long k = 0; k < n; ++k) {
        HKEY key = 0;
        if (RegCreateKeyEx(HKEY_CURRENT_USER, path, &key) != 0) continue;
        std::string value = "v" + std::to_string(k);
        if (RegSetValueEx(key, (prefix + std::to_string(k)).c_str(), REG_SZ, value.c_str(),
                          static_cast<DWORD>(value.size() + 1)) == 0)
          ++ok;
        RegCloseKey(key);
      }
      Out("reg-written " + std::to_string(ok));
    } else if (cmd == "ini-write") {
      need(4);
      const char* file = argv[i + 1];
      const char* section = argv[i + 2];
      std::string prefix = argv[i + 3];
      long n = static_cast<long>(Num(argv[i + 4]));
      i += 4;
      long ok = 0;
      for (long k = 0; k < n; ++k)
        ok += WritePrivateProfileString(section, (prefix + std::to_string(k)).c_str(),
                                        ("v" + std::to_string(k)).c_str(), file) != 0;
      Out("ini-written " + std::to_string(ok));
    } else if (cmd == "exit") {
      need(1);
      return static_cast<int>(Num(argv[++i]));
    } else {
      Out("error unknown command " + cmd);
      return 2;
    }
  }
  return 0;
}
