// The instance link: discovery, the peer table, sending and receiving
// records; in this process with windows of its own, and across processes
// with the instance stand-in.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "LinkTestSupport.h"
#include "host/links/HostMessages.h"
#include "host/links/InstanceLink.h"
#include "platform/FileText.h"
#include "platform/WindowLink.h"
#include "runtime/can/CrossComm.h"

namespace {

using plat::HWND;

class InstanceLinkTest : public plattest::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    own_ = plat::RegisterWindow(SIM_WINDOW_CLASS, "", [](HWND w, plat::UINT m, plat::WPARAM wp, plat::LPARAM lp) {
      if (plat::LRESULT r = 0; InstanceLinkMessage(m, wp, lp, &r)) return r;
      return plat::DefWindowProc(w, m, wp, lp);
    });
    ASSERT_NE(own_, 0u);
  }
  void TearDown() override {
    CloseInstanceLink();
    SetPeerSendTimeout(0);
    PlatformTest::TearDown();
  }
  // Another instance's window in this process; its records land in sent_.
  HWND Sim(const char* cls = SIM_WINDOW_CLASS) {
    return plat::RegisterWindow(cls, "", [this](HWND w, plat::UINT m, plat::WPARAM wp, plat::LPARAM lp) {
      if (m == plat::WM_COPYDATA) {
        const auto* cds = reinterpret_cast<const plat::COPYDATASTRUCT*>(lp);
        sent_.push_back({w, static_cast<HWND>(wp), cds->cbData});
        return plat::LRESULT{1};
      }
      return plat::DefWindowProc(w, m, wp, lp);
    });
  }
  std::vector<HWND> Table() const { return std::vector<HWND>(PeerTable, PeerTable + PEER_SLOTS); }

  struct Sent {
    HWND to, from;
    plat::DWORD size;
    bool operator==(const Sent&) const = default;
  };
  HWND own_ = 0;
  std::vector<Sent> sent_;
};

TEST_F(InstanceLinkTest, TheAnnouncementIsAnsweredAndTheOwnWindowNeverListed) {
  plattest::Peer earlier({"instance", "serve-until-closed"});
  const HWND other = std::stoull(earlier.Expect("hwnd"));
  ASSERT_TRUE(OpenInstanceLink(own_, StorePeerRecord));
  // The other instance heard this one's NEW and NOTIFY (naming this window,
  // as it was recorded before the broadcast) and this one hears its NOTIFY.
  EXPECT_EQ(earlier.Expect("peer"), std::to_string(own_));
  for (int i = 0; i < 1000 && PeerTable[0] == 0; ++i) plat::PumpMessages(10);
  EXPECT_EQ(Table(), (std::vector<HWND>{other, 0, 0, 0, 0, 0}));

  // A later instance's NEW is answered with a NOTIFY of this window.
  plattest::Peer later({"instance", "serve-until-closed"});
  const HWND third = std::stoull(later.Expect("hwnd"));
  const std::set<std::string> heard = {later.Expect("peer"), later.Expect("peer")};
  EXPECT_EQ(heard, (std::set<std::string>{std::to_string(own_), std::to_string(other)}));
  // Its own NOTIFY reaches this process when it serves its windows.
  for (int i = 0; i < 1000 && PeerTable[1] == 0; ++i) plat::PumpMessages(10);
  EXPECT_EQ(Table(), (std::vector<HWND>{other, third, 0, 0, 0, 0}));
}

// A foreign window that hangs on the announcement holds up neither this
// instance nor the announcement to the other windows: both broadcasts are
// posted.
TEST_F(InstanceLinkTest, AHungWindowHoldsUpNeitherTheAnnouncementNorTheAnswer) {
  const std::string newMessage = std::to_string(plat::RegisterWindowMessage(WMR_EMU63_NEW));
  const std::string notifyMessage = std::to_string(plat::RegisterWindowMessage(WMR_EMU63_NOTIFY));
  plattest::Peer hung({"register", "Class::Foreign", "", "sleep-on", newMessage, "60000", "sleep-on", notifyMessage,
                       "60000", "print", "ready", "serve-until-closed"});
  ASSERT_EQ(hung.Expect("ready"), "");
  plattest::Peer other({"register", "Class::Other", "", "serve-until-closed"});
  const std::string window = other.Expect("hwnd");
  plat::SetDefaultSendTimeout(20000);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(OpenInstanceLink(own_, StorePeerRecord));
  // This instance's own NOTIFY answer, then the other window gets both while
  // the hung one still sleeps.
  for (int i = 0; i < 50; ++i) plat::PumpMessages(10);
  EXPECT_EQ(other.Expect("got"), window + " " + newMessage + " 0 0");
  EXPECT_EQ(other.Expect("got"), window + " " + notifyMessage + " " + std::to_string(own_) + " 0");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "held up by the hung window";
  plat::SetDefaultSendTimeout(plat::kDefaultSendTimeoutMs);
  hung.Kill();
}

TEST_F(InstanceLinkTest, AddPeerFillsTheFirstFreeOrDeadSlotWithLiveSimulationWindowsOnly) {
  ASSERT_TRUE(OpenInstanceLink(own_, StorePeerRecord));
  std::vector<HWND> w;
  for (int i = 0; i < 8; ++i) w.push_back(Sim());
  AddPeer(w[0]);
  AddPeer(w[1]);
  AddPeer(w[2]);
  plat::DestroyWindow(w[0]);
  AddPeer(w[3]);
  EXPECT_EQ(Table(), (std::vector<HWND>{w[3], w[1], w[2], 0, 0, 0})) << "the dead slot 0 is taken";
  AddPeer(w[2]);
  EXPECT_EQ(Table(), (std::vector<HWND>{w[3], w[1], w[2], 0, 0, 0})) << "listed: not twice";
  AddPeer(own_);
  AddPeer(Sim("Class::Tq63MainWindow"));
  AddPeer(w[0]);  // gone
  AddPeer(0);
  EXPECT_EQ(Table(), (std::vector<HWND>{w[3], w[1], w[2], 0, 0, 0})) << "own, other class, dead, none";
  for (int i = 4; i < 8; ++i) AddPeer(w[i]);
  EXPECT_EQ(Table(), (std::vector<HWND>{w[3], w[1], w[2], w[4], w[5], w[6]})) << "six live: the seventh stays out";
  plat::DestroyWindow(w[1]);
  plat::DestroyWindow(w[5]);
  AddPeer(w[2]);
  EXPECT_EQ(Table(), (std::vector<HWND>{w[3], 0, w[2], w[4], 0, w[6]})) << "a walk clears the dead slots it meets";
}

TEST_F(InstanceLinkTest, SendToPeersGoesToLiveSlotsInOrder) {
  ASSERT_TRUE(OpenInstanceLink(own_, StorePeerRecord));
  const unsigned char record[PEER_RECORD_SIZE] = {1, 2, 3};
  SendPeerRecord(record, sizeof record);
  EXPECT_TRUE(sent_.empty()) << "no peer, nothing sent";

  std::vector<HWND> w;
  for (int i = 0; i < 4; ++i) w.push_back(Sim());
  for (HWND h : {w[2], w[0], w[3], w[1]}) AddPeer(h);
  plat::DestroyWindow(w[3]);
  SendPeerRecord(record, sizeof record);
  EXPECT_EQ(sent_, (std::vector<Sent>{{w[2], own_, 202}, {w[0], own_, 202}, {w[1], own_, 202}}));
}

TEST_F(InstanceLinkTest, ARecordIsKeptOnlyFromAListedSender) {
  ASSERT_TRUE(OpenInstanceLink(own_, StorePeerRecord));
  const HWND listed = Sim();
  const HWND unlisted = Sim();
  AddPeer(listed);
  std::vector<unsigned char> bytes(202);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i + 1);
  struct Case {
    HWND sender;
    plat::DWORD size;
    unsigned char expected;  // every byte of the received record: 0, 0xEE unchanged, 1 = the sent bytes
  };
  const Case cases[] = {{listed, 202, 1}, {listed, 201, 0}, {listed, 0, 0}, {unlisted, 202, 0xEE}, {0, 202, 0xEE}};
  for (const Case& c : cases) {
    std::memset(ReceivedPeerRecord, 0xEE, PEER_RECORD_BYTES);
    plat::COPYDATASTRUCT cds{0, c.size, bytes.data()};
    EXPECT_EQ(plat::SendMessage(own_, plat::WM_COPYDATA, c.sender, reinterpret_cast<plat::LPARAM>(&cds)), 1);
    for (std::size_t i = 0; i < PEER_RECORD_BYTES; ++i) {
      const unsigned char want = c.expected == 1 ? bytes[i] : c.expected;
      ASSERT_EQ(ReceivedPeerRecord[i], want) << "sender " << (c.sender == listed) << " size " << c.size << " at " << i;
    }
  }
  EXPECT_EQ(Table()[1], unlisted) << "an unlisted instance's record lists it for the next one";
}

// ---- Across processes: the stand-in ------------------------------------------

constexpr plat::UINT kPeerSlot = 2090;
constexpr plat::UINT kInOrder = 2091;
constexpr plat::UINT kArrived = 2092;

class StandIns : public plattest::PlatformTest {
 protected:
  HWND Start(std::vector<std::string> args = {}) {
    peers_.push_back(std::make_unique<plattest::Peer>(INSTANCE_STANDIN, args));
    const std::string h = peers_.back()->Expect("hwnd");
    return h == "<none>" ? 0 : std::stoull(h);
  }
  static plat::LRESULT Ask(HWND w, plat::UINT msg, plat::WPARAM wParam = 0) {
    return plat::SendMessage(w, msg, wParam, 0);
  }
  // The window in w's peer slot once it holds `expected` (the announcements
  // are posted: a new instance is known a moment after it started).
  static HWND SlotOnce(HWND w, int slot, HWND expected) {
    HWND h = 0;
    for (int i = 0; i < 500 && (h = static_cast<HWND>(Ask(w, kPeerSlot, slot))) != expected; ++i)
      plat::PumpMessages(10);
    return h;
  }
  std::vector<std::unique_ptr<plattest::Peer>> peers_;
};

TEST_F(StandIns, TwoInstancesHoldEachOtherAndStepThousandsOfCyclesWithoutLoss) {
  const HWND a = Start();
  const HWND b = Start();
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(SlotOnce(a, 0, b), b);
  EXPECT_EQ(SlotOnce(b, 0, a), a);
  EXPECT_EQ(Ask(a, kPeerSlot, 1), 0);
  EXPECT_EQ(Ask(b, kPeerSlot, 1), 0);

  for (int i = 0; i < 1000; ++i) {
    Ask(a, HM_RUN_CYCLE);
    Ask(b, HM_RUN_CYCLE);
  }
  EXPECT_EQ(Ask(a, kInOrder), 1000);
  EXPECT_EQ(Ask(b, kInOrder), 1000);

  // At once: both are asked before either answers, so their sends to each
  // other cross.
  for (int i = 0; i < 1000; ++i) {
    plat::PostMessage(a, HM_RUN_CYCLE, 0, 0);
    plat::PostMessage(b, HM_RUN_CYCLE, 0, 0);
  }
  for (int i = 0; i < 3000 && (Ask(a, kArrived) < 2000 || Ask(b, kArrived) < 2000); ++i) plat::PumpMessages(10);
  EXPECT_EQ(Ask(a, kInOrder), 2000);
  EXPECT_EQ(Ask(b, kInOrder), 2000);
  EXPECT_EQ(Ask(a, kArrived), 2000);
}

TEST_F(StandIns, AKilledPeerIsSkippedAtOnceAStoppedOneCostsOneTimeOutAndRejoins) {
  const HWND a = Start({"send-timeout", "1000"});
  const HWND b = Start({"send-timeout", "1000"});
  ASSERT_EQ(SlotOnce(a, 0, b), b);
  const HWND c = Start({"send-timeout", "1000"});
  ASSERT_EQ(SlotOnce(a, 1, c), c);

  peers_[2]->Kill();
  peers_[2]->Wait();
  auto start = std::chrono::steady_clock::now();
  Ask(a, HM_RUN_CYCLE);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_EQ(Ask(b, kArrived), 1);

  kill(peers_[1]->pid(), SIGSTOP);
  start = std::chrono::steady_clock::now();
  Ask(a, HM_RUN_CYCLE);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_EQ(Ask(a, kPeerSlot, 0), 0) << "dropped after its time-out";
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) Ask(a, HM_RUN_CYCLE);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000)) << "one time-out only";

  kill(peers_[1]->pid(), SIGCONT);
  for (int i = 0; i < 500 && Ask(b, kArrived) < 2; ++i) plat::PumpMessages(10);
  EXPECT_EQ(Ask(b, kArrived), 2) << "the late record still arrived";
  Ask(b, HM_RUN_CYCLE);  // its record lists it again at a, and is ignored
  EXPECT_EQ(static_cast<HWND>(Ask(a, kPeerSlot, 0)), b);
  EXPECT_EQ(Ask(a, kArrived), 0);
  Ask(b, HM_RUN_CYCLE);
  EXPECT_EQ(Ask(a, kArrived), 1);
  Ask(a, HM_RUN_CYCLE);
  EXPECT_EQ(Ask(b, kArrived), 3);
}

// Fills the accept queue of the process that owns `window` (stopped, so it
// takes nothing): the connections are made until the queue refuses more.
// Returns them, to be closed by the caller.
std::vector<int> FillAcceptQueue(const std::string& linkDir, HWND window) {
  std::vector<int> fds;
  std::string entry;
  if (!plat::ReadWholeFile(linkDir + "/w" + std::to_string(window), &entry, 4096)) return fds;
  const std::size_t nl = entry.find('\n', 5);  // "E63W\n<owner>\n..."
  if (nl == std::string::npos) return fds;
  const std::string sock = linkDir + "/p" + entry.substr(5, nl - 5) + ".sock";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, sock.c_str(), std::min(sock.size() + 1, sizeof addr.sun_path - 1));
  for (int i = 0; i < 1000; ++i) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      const bool full = errno == EAGAIN;
      close(fd);
      if (!full) fds.clear();
      break;
    }
    fds.push_back(fd);
  }
  return fds;
}

// A stopped process whose accept queue is full takes no connection at all.
// However many windows it has, every operation that reaches all windows
// costs at most one time-out (under two is the bound: a time-out per window
// or per broadcast would be far more) and still reaches the other windows;
// a send broadcast says the stopped owner did not answer in time, not that
// it ended. Each operation runs in a process of its own, so that none
// profits from what an earlier one learnt.
TEST_F(StandIns, AStoppedPeerWithAFullQueueCostsEachBroadcastOneTimeOutAtMost) {
  constexpr plat::UINT kTimeoutMs = 400;
  const std::string timeout = std::to_string(kTimeoutMs);
  std::vector<std::string> args;
  for (int i = 0; i < 7; ++i) args.insert(args.end(), {"register", "Class::Tq63Window" + std::to_string(i), ""});
  args.push_back("serve-until-closed");
  plattest::Peer stopped(args);
  const std::string first = stopped.Expect("hwnd");
  ASSERT_NE(first, "<none>");
  for (int i = 1; i < 7; ++i) ASSERT_NE(stopped.Expect("hwnd"), "<none>");
  plattest::Peer other({"register", "Class::Other", "", "serve-until-closed"});
  const std::string otherWindow = other.Expect("hwnd");
  ASSERT_EQ(kill(stopped.pid(), SIGSTOP), 0);
  const std::vector<int> queue = FillAcceptQueue(linkDir_, std::stoull(first));
  ASSERT_FALSE(queue.empty()) << "the accept queue could not be filled";
  const std::string newMessage = std::to_string(plat::RegisterWindowMessage(WMR_EMU63_NEW));

  struct Case {
    const char* what;
    std::string program;
    std::vector<std::string> args;
    const char* result;       // the line that tells how long it took
    std::string otherGot;     // what the other window then received
    bool saysTimeOut;         // the error left is the stopped owner's time-out
  };
  const Case cases[] = {
      {"post broadcast", plattest::PeerPath(), {"send-timeout", timeout, "timed-broadcast", "post", "4321", "1"},
       "took", otherWindow + " 4321 1 0", true},
      {"send broadcast", plattest::PeerPath(), {"send-timeout", timeout, "timed-broadcast", "send", "4321", "2"},
       "took", otherWindow + " 4321 2 0", true},
      {"instance start", INSTANCE_STANDIN, {"link-timeout", timeout, "announce-only", "1"}, "announced",
       otherWindow + " " + newMessage + " 0 0", false},
  };
  for (const Case& c : cases) {
    plattest::Peer run(c.program, c.args);
    const std::string line = run.Expect(c.result);
    ASSERT_NE(line, "<none>") << c.what;
    const unsigned long took = std::stoul(line);
    EXPECT_LT(took, 2 * kTimeoutMs) << c.what << " took " << took << " ms";
    if (c.saysTimeOut) {
      EXPECT_NE(line.find(" error 1460 "), std::string::npos) << c.what << ": " << line;
      EXPECT_EQ(line.find("owner ended"), std::string::npos) << c.what << ": " << line;
    }
    EXPECT_EQ(other.Expect("got"), c.otherGot) << c.what;
    EXPECT_EQ(run.Wait(), 0) << c.what;
    std::printf("%s with a stopped 7-window peer, full queue (time-out %u ms): %lu ms\n", c.what, kTimeoutMs, took);
  }
  for (int fd : queue) close(fd);
  kill(stopped.pid(), SIGCONT);
}

}  // namespace
