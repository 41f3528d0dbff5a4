// The window link across real processes: the test is one program, the peer
// (tests/platform/peer) the other.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "LinkTestSupport.h"
#include "interfaces/LeBytes.h"
#include "platform/Clock.h"
#include "platform/WindowLink.h"

using namespace plat;
using plattest::Peer;

namespace {

class WindowLinkTest : public plattest::PlatformTest {
 protected:
  std::vector<std::string> DirEntries(const char* suffix) {
    std::vector<std::string> out;
    if (DIR* d = opendir(linkDir_.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() >= std::strlen(suffix) &&
            n.compare(n.size() - std::strlen(suffix), std::string::npos, suffix) == 0)
          out.push_back(n);
      }
      closedir(d);
    }
    return out;
  }
};

struct Received {
  HWND window;
  UINT msg;
  WPARAM w;
  LPARAM l;
  std::string data;
  std::uintptr_t dwData;
};

std::string Hex(const std::string& s) {
  std::string out;
  char b[3];
  for (unsigned char c : s) {
    std::snprintf(b, sizeof b, "%02x", c);
    out += b;
  }
  return out;
}

TEST_F(WindowLinkTest, PeerFindsSendsPostsAndCopiesData) {
  std::vector<Received> got;
  HWND sim = RegisterWindow("Class::Tq63SimWindow", "", [&](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    Received r{h, msg, w, l, {}, 0};
    if (msg == WM_COPYDATA) {
      const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
      r.data.assign(static_cast<const char*>(cds->lpData), cds->cbData);
      r.dwData = cds->dwData;
      r.l = 0;
    }
    got.push_back(r);
    return msg == 2029 ? 4711 : msg == WM_COPYDATA ? 1 : 0;
  });
  ASSERT_NE(sim, 0u);

  Peer peer({"register", "Class::Tq63PeerSim", "peer", "find", "class::TQ63SIMWINDOW", "-", "send", "2029", "0", "0",
             "post", "2030", "7", "-8", "copydata", "0", "202"});
  std::string peerWindow = peer.Expect("hwnd");
  EXPECT_EQ(peer.Expect("found"), std::to_string(sim));
  EXPECT_EQ(peer.Expect("result"), "4711 error 0");
  EXPECT_EQ(peer.Expect("posted"), "1");
  EXPECT_EQ(peer.Expect("result"), "1 error 0");
  EXPECT_EQ(peer.Wait(), 0);
  // The post may still be on its way; it arrives before the peer's socket closes.
  for (int i = 0; i < 100 && got.size() < 3; ++i) PumpMessages(50);

  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].msg, 2029u);
  EXPECT_EQ(got[0].window, sim);
  // The post is handled by the pump, after the send that followed it.
  std::string expected202;
  for (int i = 0; i < 202; ++i) expected202.push_back(static_cast<char>(i * 7 + 3));
  const Received* copy = got[1].msg == WM_COPYDATA ? &got[1] : &got[2];
  const Received* post = got[1].msg == WM_COPYDATA ? &got[2] : &got[1];
  EXPECT_EQ(post->msg, 2030u);
  EXPECT_EQ(post->w, 7u);
  EXPECT_EQ(post->l, -8);
  EXPECT_EQ(copy->msg, WM_COPYDATA);
  EXPECT_EQ(std::to_string(copy->w), peerWindow);
  EXPECT_EQ(copy->data.size(), 202u);
  EXPECT_EQ(Hex(copy->data), Hex(expected202));
}

TEST_F(WindowLinkTest, TestSendsCopyDataAndTextsToPeer) {
  HWND own = RegisterWindow("Class::Own", "own", nullptr);
  ASSERT_NE(own, 0u);
  Peer peer({"register", "VL500-like", "VL500:77", "answer", "2026", "-12345", "serve-until-closed"});
  std::string hwnd = peer.Expect("hwnd");
  HWND vl = FindWindow(nullptr, "vl500:77");
  ASSERT_EQ(std::to_string(vl), hwnd);
  EXPECT_TRUE(IsWindow(vl));
  char cls[16];
  EXPECT_EQ(GetClassName(vl, cls, sizeof cls), 10);
  EXPECT_STREQ(cls, "VL500-like");
  EXPECT_EQ(GetClassName(own, cls, 6), 5);  // own windows too, cut to the buffer
  EXPECT_STREQ(cls, "Class");
  EXPECT_EQ(GetClassName(vl + 1000, cls, sizeof cls), 0);
  EXPECT_STREQ(cls, "");
  EXPECT_EQ(SendMessage(vl, 2026, 0x0201, 0), -12345);

  std::string payload(202, '\0');
  for (int i = 0; i < 202; ++i) payload[static_cast<std::size_t>(i)] = static_cast<char>(255 - i);
  COPYDATASTRUCT cds{0, 202, payload.data()};
  EXPECT_EQ(SendMessage(vl, WM_COPYDATA, own, reinterpret_cast<LPARAM>(&cds)), 1);
  EXPECT_EQ(peer.Expect("copydata"), hwnd + " " + std::to_string(own) + " 0 " + Hex(payload));

  // Retitle as the launcher does; the new title is what FindWindow sees.
  EXPECT_TRUE(SetWindowText(vl, "VL500 - #1"));
  char buf[64];
  EXPECT_EQ(GetWindowText(vl, buf, sizeof buf), 10);
  EXPECT_STREQ(buf, "VL500 - #1");
  EXPECT_EQ(GetWindowText(vl, buf, 5), 4);  // cut to the buffer, zero-terminated
  EXPECT_STREQ(buf, "VL50");
  EXPECT_EQ(FindWindow(nullptr, "VL500:77"), 0u);
  EXPECT_EQ(FindWindow(nullptr, "VL500 - #1"), vl);
  std::string taken;
  EXPECT_TRUE(TakeWindowText(vl, &taken));
  EXPECT_EQ(taken, "VL500 - #1");
  EXPECT_EQ(GetWindowText(vl, buf, sizeof buf), 0);

  // Data messages cannot be posted.
  EXPECT_FALSE(PostMessage(vl, WM_COPYDATA, own, reinterpret_cast<LPARAM>(&cds)));
  EXPECT_EQ(GetLastError(), ERROR_MESSAGE_SYNC_ONLY);

  // SC_CLOSE ends the window through the default handling.
  SendMessage(vl, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(peer.Expect("destroyed"), hwnd);
  EXPECT_FALSE(IsWindow(vl));
  EXPECT_EQ(SendMessage(vl, 2026, 0, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(peer.Wait(), 0);
}

TEST_F(WindowLinkTest, NewestOfSeveralMatchingWindowsWins) {
  HWND a = RegisterWindow("Class::SimComRequest.Com10", "", nullptr);
  Peer peer({"register", "Class::SimComRequest.Com10", "", "serve-until-closed"});
  HWND b = std::stoull(peer.Expect("hwnd"));
  HWND c = RegisterWindow("class::simcomrequest.com10", "", nullptr);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_EQ(FindWindow("Class::SimComRequest.Com10", nullptr), c);
  DestroyWindow(c);
  EXPECT_EQ(FindWindow("Class::SimComRequest.Com10", nullptr), b);
  EXPECT_FALSE(IsWindow(c));
  peer.Kill();
  EXPECT_EQ(FindWindow("Class::SimComRequest.Com10", nullptr), a);
}

TEST_F(WindowLinkTest, MutualSynchronousSendsAllComplete) {
  constexpr int kRounds = 1000;
  int servedHere = 0;
  HWND own = RegisterWindow("Class::InstanceA", "", [&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == 4242) return ++servedHere, 1;
    return 0;
  });
  ASSERT_NE(own, 0u);
  Peer peer({"register", "Class::InstanceB", "", "answer", "4243", "2", "find", "Class::InstanceA", "-", "send-loop",
             "4242", std::to_string(kRounds), "1", "serve-until-closed"});
  HWND other = std::stoull(peer.Expect("hwnd"));
  int ok = 0;
  for (int i = 0; i < kRounds; ++i)
    if (SendMessage(other, 4243, static_cast<WPARAM>(i), 0) == 2) ++ok;
  EXPECT_EQ(ok, kRounds);
  EXPECT_EQ(peer.Expect("loop"), std::to_string(kRounds));
  EXPECT_EQ(servedHere, kRounds);
  SendMessage(other, WM_CLOSE, 0, 0);
  EXPECT_EQ(peer.Wait(), 0);
}

TEST_F(WindowLinkTest, PeerKilledDuringSendAnswersZeroAndIsCleanedUp) {
  HWND own = RegisterWindow("Class::Own", "", nullptr);
  ASSERT_NE(own, 0u);
  Peer peer({"register", "Class::Doomed", "doomed", "die-on", "4300", "serve-until-closed"});
  HWND doomed = std::stoull(peer.Expect("hwnd"));
  ASSERT_TRUE(IsWindow(doomed));
  EXPECT_EQ(DirEntries(".sock").size(), 2u);

  EXPECT_EQ(SendMessage(doomed, 4300, 0, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  peer.Wait();
  EXPECT_EQ(SendMessage(doomed, 4301, 0, 0), 0);
  EXPECT_FALSE(PostMessage(doomed, 4301, 0, 0));
  char cls[32];
  EXPECT_EQ(GetClassName(doomed, cls, sizeof cls), 0) << "the file is there, its owner is not";

  // The dead process's entries are still there until someone meets them.
  EXPECT_EQ(DirEntries(".sock").size(), 2u);
  EXPECT_EQ(FindWindow("Class::Doomed", nullptr), 0u);
  EXPECT_EQ(DirEntries(".sock").size(), 1u);
  EXPECT_EQ(DirEntries(".lock").size(), 1u);
  EXPECT_FALSE(IsWindow(doomed));
}

// A sender without windows of its own waits on the connection alone; a peer
// that dies meanwhile still ends the send at once, not at its time-out.
TEST_F(WindowLinkTest, SenderWithoutWindowsLearnsAtOnceThatThePeerDied) {
  Peer peer({"register", "Class::Doomed", "doomed", "die-on", "4300", "serve-until-closed"});
  HWND doomed = std::stoull(peer.Expect("hwnd"));
  const std::uint64_t start = TickMilliseconds();
  LRESULT r = 5;
  EXPECT_FALSE(SendMessageTimeout(doomed, 4300, 0, 0, SMTO_NORMAL, 20000, &r));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(r, 0);
  EXPECT_LT(TickMilliseconds() - start, 10000u);
  peer.Wait();
}

TEST_F(WindowLinkTest, HungPeerTimesOutAndLaterAnswersStayApart) {
  Peer peer({"register", "Class::Slow", "", "sleep-on", "4310", "1500", "answer", "4310", "9", "answer", "4311", "11",
             "serve-until-closed"});
  HWND slow = std::stoull(peer.Expect("hwnd"));
  LRESULT r = 5;
  EXPECT_FALSE(SendMessageTimeout(slow, 4310, 0, 0, SMTO_NORMAL, 100, &r));
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  EXPECT_EQ(r, 0);
  // The late answer to 4310 arrives first on the connection and must not be
  // taken for this one.
  EXPECT_EQ(SendMessage(slow, 4311, 0, 0), 11);
  EXPECT_TRUE(IsWindow(slow));
  SendMessage(slow, WM_CLOSE, 0, 0);
  EXPECT_EQ(peer.Wait(), 0);
}

TEST_F(WindowLinkTest, RegisteredMessagesMatchAcrossProcessesAndBroadcastReachesAll) {
  UINT newMsg = RegisterWindowMessage("WMR_EMU63_NEW");
  UINT notify = RegisterWindowMessage("WMR_EMU63_NOTIFY");
  EXPECT_GE(newMsg, 0xC000u);
  EXPECT_LE(newMsg, 0xFFFFu);
  EXPECT_NE(newMsg, notify);
  EXPECT_EQ(RegisterWindowMessage("wmr_emu63_new"), newMsg);

  std::vector<std::pair<HWND, WPARAM>> seen;
  HWND own = RegisterWindow("Class::Tq63SimWindow", "", [&](HWND h, UINT msg, WPARAM w, LPARAM) -> LRESULT {
    if (msg == notify) seen.push_back({h, w});
    return 0;
  });
  Peer peer({"regmsg", "WMR_EMU63_NOTIFY", "register", "Class::Tq63SimWindow", "", "register", "Class::Other", "",
             "serve-until-closed"});
  EXPECT_EQ(peer.Expect("msgnum"), std::to_string(notify));
  HWND p1 = std::stoull(peer.Expect("hwnd"));
  HWND p2 = std::stoull(peer.Expect("hwnd"));

  SendMessage(HWND_BROADCAST, notify, own, 0);
  std::string line1 = peer.Expect("got");
  std::string line2 = peer.Expect("got");
  EXPECT_EQ(line1, std::to_string(p1) + " " + std::to_string(notify) + " " + std::to_string(own) + " 0");
  EXPECT_EQ(line2, std::to_string(p2) + " " + std::to_string(notify) + " " + std::to_string(own) + " 0");
  ASSERT_EQ(seen.size(), 1u);  // the sender's own window too
  EXPECT_EQ(seen[0].first, own);
  DestroyWindow(own);
  PostMessage(p1, WM_CLOSE, 0, 0);
  PostMessage(p2, WM_CLOSE, 0, 0);
  EXPECT_EQ(peer.Wait(), 0);
}

// Instances find each other as the simulator's do: a starting one
// broadcasts NEW, everyone answers with a broadcast of NOTIFY naming its
// window. Broadcasts nest inside broadcasts across three processes.
//
// A broadcast reaches the windows that exist when it is sent, so the new
// window may also hear a NOTIFY that an earlier instance's start-up is still
// sending (the second instance answers the first one's NEW and its own). The
// instance table ignores repeats: what counts is that each instance is known
// and nothing else is.
TEST_F(WindowLinkTest, StartingInstancesAllFindEachOther) {
  UINT newMsg = RegisterWindowMessage("WMR_EMU63_NEW");
  UINT notify = RegisterWindowMessage("WMR_EMU63_NOTIFY");
  Peer first({"instance", "serve-until-closed"});
  HWND a = std::stoull(first.Expect("hwnd"));
  Peer second({"instance", "serve-until-closed"});
  HWND b = std::stoull(second.Expect("hwnd"));
  EXPECT_EQ(first.Expect("peer"), std::to_string(b));
  EXPECT_EQ(second.Expect("peer"), std::to_string(a));

  std::set<WPARAM> known;
  HWND own = RegisterWindow("Class::Tq63SimWindow", "", [&](HWND h, UINT msg, WPARAM w, LPARAM) -> LRESULT {
    if (msg == newMsg) SendMessage(HWND_BROADCAST, notify, h, 0);
    if (msg == notify && w != h) known.insert(w);
    return 0;
  });
  SendMessage(HWND_BROADCAST, newMsg, 0, 0);
  EXPECT_EQ(known, (std::set<WPARAM>{a, b}));
  // Running instances answer every NEW, so they hear of each other again
  // (the instance table ignores repeats); the new one must be among them.
  auto hears = [&](Peer& p, HWND w) {
    for (;;) {
      std::string v = p.Expect("peer");
      if (v == std::to_string(w)) return true;
      if (v == "<none>") return false;
    }
  };
  EXPECT_TRUE(hears(first, own));
  EXPECT_TRUE(hears(second, own));
  PostMessage(a, WM_CLOSE, 0, 0);
  PostMessage(b, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_EQ(second.Wait(), 0);
}

// A stopped process with many windows costs a broadcast one time-out, not
// one per window: neither the starting instance nor the running one that
// answers its announcement stalls longer.
TEST_F(WindowLinkTest, AStoppedPeerCostsABroadcastOneTimeOut) {
  constexpr UINT kTimeoutMs = 400;
  SetDefaultSendTimeout(kTimeoutMs);
  UINT newMsg = RegisterWindowMessage("WMR_EMU63_NEW");
  UINT notify = RegisterWindowMessage("WMR_EMU63_NOTIFY");
  std::vector<std::string> args;
  for (int i = 0; i < 7; ++i) args.insert(args.end(), {"register", "Class::Tq63Window" + std::to_string(i), ""});
  args.push_back("serve-until-closed");
  Peer stopped(args);
  for (int i = 0; i < 7; ++i) ASSERT_NE(stopped.Expect("hwnd"), "<none>");
  Peer running({"send-timeout", std::to_string(kTimeoutMs), "instance", "serve-until-closed"});
  HWND a = std::stoull(running.Expect("hwnd"));
  ASSERT_EQ(kill(stopped.pid(), SIGSTOP), 0);

  std::vector<WPARAM> known;
  HWND own = RegisterWindow("Class::Tq63SimWindow", "", [&](HWND h, UINT msg, WPARAM w, LPARAM) -> LRESULT {
    if (msg == newMsg) SendMessage(HWND_BROADCAST, notify, h, 0);
    if (msg == notify && w != h) known.push_back(w);
    return 0;
  });
  const std::uint64_t start = TickMilliseconds();
  SendMessage(HWND_BROADCAST, newMsg, 0, 0);
  const std::uint64_t took = TickMilliseconds() - start;
  EXPECT_LT(took, 2 * kTimeoutMs) << "the new instance stalled " << took << " ms";
  // The running instance may have announced itself to this window already
  // at its own start, which overlaps.
  std::sort(known.begin(), known.end());
  known.erase(std::unique(known.begin(), known.end()), known.end());
  EXPECT_EQ(known, std::vector<WPARAM>{a});
  // Its answers to its own start and to this one both met the stopped
  // process.
  for (int answer = 0; answer < 2; ++answer) {
    const std::string v = running.Expect("notify-took");
    ASSERT_NE(v, "<none>");
    EXPECT_LT(std::stoull(v), 2 * kTimeoutMs) << "the running instance stalled " << v << " ms";
  }
  std::printf("stall with a stopped 7-window peer (time-out %u ms): new instance %llu ms\n", kTimeoutMs,
              static_cast<unsigned long long>(took));
  kill(stopped.pid(), SIGCONT);
  DestroyWindow(own);
  PostMessage(a, WM_CLOSE, 0, 0);
  EXPECT_EQ(running.Wait(), 0);
}

// The link's files are locked only for a moment; a process stopped while it
// holds one costs a run of calls one time-out together, not one each (a
// start-up registers several windows and messages) nor the whole hold; once
// the lock is free the calls work again.
TEST_F(WindowLinkTest, AHeldLinkLockCostsARunOfCallsOneTimeOut) {
  constexpr UINT kTimeoutMs = 300;
  SetDefaultSendTimeout(kTimeoutMs);
  ASSERT_NE(RegisterWindowMessage("WMR_FIRST"), 0u);  // the list exists
  struct Case {
    const char* file;
    std::function<bool(int)> call;  // the i-th call of the run; true when it worked
  };
  const Case cases[] = {
      {"serial", [](int i) { return RegisterWindow(("Class::W" + std::to_string(i)).c_str(), "", nullptr) != 0; }},
      {"messages", [](int i) { return RegisterWindowMessage(("WMR_N" + std::to_string(i)).c_str()) != 0; }},
  };
  for (const Case& c : cases) {
    const int lock = open((linkDir_ + "/" + c.file).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    const std::uint64_t start = TickMilliseconds();
    for (int i = 0; i < 7; ++i) {
      EXPECT_FALSE(c.call(i)) << c.file << " call " << i;
      EXPECT_EQ(GetLastError(), ERROR_TIMEOUT) << c.file << ": " << GetLastErrorText();
    }
    const std::uint64_t took = TickMilliseconds() - start;
    EXPECT_GE(took, kTimeoutMs / 2) << c.file << ": it waited";
    EXPECT_LT(took, 2 * kTimeoutMs) << c.file << ": seven calls took " << took << " ms";
    close(lock);
    EXPECT_TRUE(c.call(7)) << c.file << ": " << GetLastErrorText();
  }
  EXPECT_EQ(RegisterWindowMessage("WMR_N7"), RegisterWindowMessage("WMR_FIRST") + 1);
}

TEST_F(WindowLinkTest, MailboxTextIsTakenExactlyOnce) {
  constexpr int kTexts = 300;
  HWND mailbox = RegisterWindow("Class::SimComRequest.Com10", "", nullptr);
  ASSERT_NE(mailbox, 0u);
  Peer peer({"find", "Class::SimComRequest.Com10", "-", "mailbox-write", std::to_string(kTexts)});
  std::vector<std::string> taken;
  std::uint64_t end = TickMilliseconds() + plattest::kPeerWaitMs;
  while (static_cast<int>(taken.size()) < kTexts && TickMilliseconds() < end) {
    PumpMessages(10);
    std::string text;
    ASSERT_TRUE(TakeWindowText(mailbox, &text));
    if (!text.empty()) taken.push_back(text);
  }
  ASSERT_EQ(taken.size(), static_cast<std::size_t>(kTexts));
  for (int i = 0; i < kTexts; ++i) EXPECT_EQ(taken[static_cast<std::size_t>(i)], "t" + std::to_string(i));
  EXPECT_EQ(peer.Expect("written"), std::to_string(kTexts));
  EXPECT_EQ(peer.Wait(), 0);
}

TEST_F(WindowLinkTest, HeldMessageWaitsUntilReleased) {
  std::vector<UINT> order;
  HWND sim = RegisterWindow("Class::Tq63SimWindow", "", [&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    order.push_back(msg);
    return msg == 2029 ? 1 : 0;
  });
  HoldMessage(sim, 2029);
  Peer peer({"register", "Class::Helper", "", "answer", "5000", "5", "find", "Class::Tq63SimWindow", "-", "send",
             "2029", "0", "0", "serve-until-closed"});
  HWND helper = std::stoull(peer.Expect("hwnd"));
  EXPECT_EQ(peer.Expect("found"), std::to_string(sim));
  // Neither the pump nor a send of ours (which serves incoming messages
  // while it waits) hands out the held one, sent by the peer after "found".
  std::uint64_t end = TickMilliseconds() + 300;
  while (TickMilliseconds() < end) PumpMessages(10);
  EXPECT_EQ(SendMessage(helper, 5000, 0, 0), 5);
  EXPECT_TRUE(order.empty());
  ReleaseMessage(sim, 2029);
  EXPECT_EQ(peer.Expect("result"), "1 error 0");
  EXPECT_EQ(order, std::vector<UINT>{2029});
  SendMessage(helper, WM_CLOSE, 0, 0);
  EXPECT_EQ(peer.Wait(), 0);
}

// Writes raw bytes to this process's own socket, as a broken or hostile peer
// would, and reports whether the link closed the connection.
bool LinkClosesAfter(const std::string& sockPath, const std::string& bytes, bool closeWrite) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, sockPath.c_str(), sockPath.size() + 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return false;
  }
  send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  if (closeWrite) shutdown(fd, SHUT_WR);
  bool closed = false;
  for (int i = 0; i < 200 && !closed; ++i) {
    PumpMessages(20);
    char c;
    ssize_t n = recv(fd, &c, 1, MSG_DONTWAIT);
    closed = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }
  close(fd);
  return closed;
}

TEST_F(WindowLinkTest, MalformedFramesCloseOnlyTheirConnection) {
  int calls = 0;
  HWND own = RegisterWindow("Class::Target", "", [&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == 6000) ++calls;
    return msg == 6000 ? 66 : 0;
  });
  ASSERT_NE(own, 0u);
  std::vector<std::string> socks = DirEntries(".sock");
  ASSERT_EQ(socks.size(), 1u);
  std::string path = linkDir_ + "/" + socks[0];

  auto header = [&](std::uint8_t kind, std::uint32_t msg, std::uint32_t length) {
    std::string h(56, '\0');
    std::memcpy(h.data(), "E63L", 4);
    le::StoreU8(h.data(), 4, kind);
    le::StoreU32(h.data(), 8, 1);
    le::StoreU32(h.data(), 12, msg);
    le::Store<std::uint64_t>(h.data(), 16, own);
    le::StoreU32(h.data(), 48, length);
    return h;
  };
  struct Case {
    const char* what;
    std::string bytes;
    bool closeWrite;
  };
  const Case cases[] = {
      {"garbage", std::string(100, 'x'), false},
      {"oversized payload", header(1, WM_COPYDATA, 100u << 20), false},
      {"unknown kind", header(9, 6000, 0), false},
      {"reply sent as a request", header(3, 6000, 0), false},
      {"payload on a plain message", header(1, 6000, 4) + "abcd", false},
      {"posted text", header(2, WM_SETTEXT, 3) + "abc", false},
      {"truncated frame", header(1, WM_COPYDATA, 202) + "only part", true},
  };
  for (const Case& c : cases) EXPECT_TRUE(LinkClosesAfter(path, c.bytes, c.closeWrite)) << c.what;
  EXPECT_EQ(calls, 0);

  Peer peer({"find", "Class::Target", "-", "send", "6000", "0", "0"});
  EXPECT_EQ(peer.Expect("result"), "66 error 0");
  EXPECT_EQ(peer.Wait(), 0);
  EXPECT_EQ(calls, 1);
}

TEST_F(WindowLinkTest, DirectoryOfWrongModeOrOwnerIsRefused) {
  std::string open = root_ + "/open";
  ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
  chmod(open.c_str(), 0755);
  setenv("EMU63_LINK_DIR", open.c_str(), 1);
  CloseLink();
  EXPECT_EQ(RegisterWindow("Class::X", "", nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_NE(std::string(GetLastErrorText()).find("mode 0755"), std::string::npos) << GetLastErrorText();
  EXPECT_EQ(FindWindow("Class::X", nullptr), 0u);
  EXPECT_EQ(SendMessage(0x12345, 1, 0, 0), 0);

  std::string foreign = root_ + "/foreign";
  ASSERT_EQ(mkdir(foreign.c_str(), 0700), 0);
  if (chown(foreign.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "cannot give a directory away (not root)";
  setenv("EMU63_LINK_DIR", foreign.c_str(), 1);
  CloseLink();
  EXPECT_EQ(RegisterWindow("Class::X", "", nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_NE(std::string(GetLastErrorText()).find("belongs to user 65534"), std::string::npos) << GetLastErrorText();

  setenv("EMU63_LINK_DIR", linkDir_.c_str(), 1);
  CloseLink();
  EXPECT_NE(RegisterWindow("Class::X", "", nullptr), 0u);
}

TEST_F(WindowLinkTest, LocalWindowsTextDestroyAndPosts) {
  std::vector<UINT> msgs;
  HWND w = RegisterWindow("Class::Local", "first", [&](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    msgs.push_back(msg);
    return DefWindowProc(h, msg, wp, lp);
  });
  ASSERT_NE(w, 0u);
  EXPECT_EQ(FindWindow("CLASS::LOCAL", "FIRST"), w);
  EXPECT_TRUE(SetWindowText(w, "second"));
  EXPECT_EQ(FindWindow(nullptr, "second"), w);
  EXPECT_TRUE(PostMessage(w, 7000, 1, 2));
  EXPECT_EQ(std::count(msgs.begin(), msgs.end(), 7000u), 0);
  EXPECT_EQ(PumpMessages(0), 1);
  EXPECT_EQ(std::count(msgs.begin(), msgs.end(), 7000u), 1);
  EXPECT_TRUE(ShowWindow(w, SW_HIDE));
  EXPECT_EQ(msgs.back(), WM_SHOWWINDOW);
  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_EQ(msgs.back(), WM_DESTROY);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(DestroyWindow(w));
  EXPECT_EQ(FindWindow("Class::Local", nullptr), 0u);
  EXPECT_EQ(SendMessage(w, 1, 0, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

}  // namespace

namespace {

TEST_F(WindowLinkTest, ConnectionOfAnotherUserIsRefused) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  int calls = 0;
  HWND own = RegisterWindow("Class::Target", "", [&](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return ++calls; });
  ASSERT_NE(own, 0u);
  std::vector<std::string> socks = DirEntries(".sock");
  ASSERT_EQ(socks.size(), 1u);
  std::string path = linkDir_ + "/" + socks[0];
  // Open the way for the other user, so that only the peer check stands.
  chmod(root_.c_str(), 0711);
  chmod(linkDir_.c_str(), 0711);
  chmod(path.c_str(), 0666);

  std::string frame(56, '\0');
  std::memcpy(frame.data(), "E63L", 4);
  le::StoreU8(frame.data(), 4, 1);
  le::StoreU32(frame.data(), 8, 1);
  le::StoreU32(frame.data(), 12, 6100);
  le::Store<std::uint64_t>(frame.data(), 16, own);
  pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(4);
    if (send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) _exit(0);
    char reply[64];
    _exit(recv(fd, reply, sizeof reply, 0) <= 0 ? 0 : 1);  // closed without an answer
  }
  ASSERT_GT(pid, 0);
  int status = -1;
  for (int i = 0; i < 1500; ++i) {
    PumpMessages(20);
    if (waitpid(pid, &status, WNOHANG) == pid) break;
  }
  chmod(linkDir_.c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(calls, 0);
}

}  // namespace
