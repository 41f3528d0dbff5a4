// The remote-I/O simulator launcher against the test peer standing in for
// vl500 (every message it gets is logged to a file per process), and the
// main paths against the real vl500.
#include <dirent.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "LinkTestSupport.h"
#include "host/links/RemoteIoControl.h"
#include "interfaces/Vl500Protocol.h"
#include "platform/Clock.h"
#include "platform/WindowLink.h"
#include "runtime/io/RemoteIoRecords.h"

namespace {

using Module = std::pair<long, long>;  // (code, block) of VLM_ADD_MODULE
constexpr HostInstanceHandle kInstance = 4711;

// What one stand-in process received, from its log file.
struct PeerLog {
  int pid = 0;
  std::vector<std::string> lines;
  std::vector<Module> modules;
  std::vector<std::string> titles;
  int shows = 0;
  int closes = 0;
  std::vector<std::string> others;  // "msg w l" of every other message
};

class Launcher : public plattest::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    logDir_ = root_ + "/vl";
    ASSERT_EQ(std::system(("mkdir -p '" + logDir_ + "'").c_str()), 0);
    std::memset(&OptionCConfigRecord, 0, sizeof OptionCConfigRecord);
    std::memset(VlRackNodes, 0, sizeof VlRackNodes);
    // A count of -1 marks a node as unused. The 0 left by memset would not do, because a rack with
    // no modules still gets a window.
    for (VlRackNode& n : VlRackNodes) n.moduleCount = -1;
    for (int s = 0; s < OPTION_C_SLOTS; ++s)
      OptionCConfigRecord.cardBlock[s] = static_cast<std::int16_t>(OPTION_C_FIRST_BLOCK + s);
    UsePeer({});
    SetVl500Timeouts(0, 0);
  }
  void TearDown() override {
    // Windows go first, while the link set up by the base class still stands; the base class is
    // torn down last.
    CloseRackWindows();
    CloseOptionCWindow();
    SetVl500Program("");
    SetVl500Timeouts(0, 0);
    PlatformTest::TearDown();
  }
  // The stand-in with these extra answers ("answer-for 2026 515 77" ...).
  void UsePeer(std::vector<std::string> answers) {
    // The argument list is built anew on each call, so answers from an earlier call are dropped.
    // Arguments reach a process as it starts, so call this before the window is launched.
    std::vector<std::string> args = {"log-dir", logDir_};
    args.insert(args.end(), answers.begin(), answers.end());
    args.push_back("vl500");
    SetVl500Program(plattest::PeerPath(), args);
  }
  // Here count is the number of occupied slots to show, not the length of slots: {4,101}, {0,0},
  // {2,103} has three entries but a count of 2. The window handle and the previous configuration
  // stay untouched, so a second start can still compare against them.
  void Node(int i, const char* title, std::vector<std::pair<int, int>> slots, int count) {
    VlRackNode& n = VlRackNodes[i];
    std::snprintf(n.title, sizeof n.title, "%s", title);
    n.couplerBlock = static_cast<std::int16_t>(VL_FIRST_COUPLER_BLOCK + i);
    n.moduleCount = static_cast<std::int16_t>(count);
    // Slots past the end of the given list must read as empty, also when a node is filled a second
    // time.
    std::memset(n.moduleCode, 0, sizeof n.moduleCode);
    std::memset(n.moduleBlock, 0, sizeof n.moduleBlock);
    for (std::size_t s = 0; s < slots.size(); ++s) {
      n.moduleCode[s] = static_cast<std::int16_t>(slots[s].first);
      n.moduleBlock[s] = static_cast<std::int16_t>(slots[s].second);
    }
  }
  // Every stand-in started so far, by process id.
  std::map<int, PeerLog> Logs() const {
    // The files are read afresh on each call, so the result is a snapshot; messages that arrive
    // later need another call. Processes that have ended stay in the map because their files
    // remain.
    std::map<int, PeerLog> logs;
    DIR* d = opendir(logDir_.c_str());
    if (!d) return logs;
    while (dirent* e = readdir(d)) {
      int pid = 0;
      // Skips "." and ".." and whatever else does not carry a process id in its name.
      if (std::sscanf(e->d_name, "peer-%d.log", &pid) != 1) continue;
      // Creates the entry even if the file is still empty, so the size of the map counts started
      // processes, not configured ones.
      PeerLog& log = logs[pid];
      log.pid = pid;
      std::ifstream in(logDir_ + "/" + e->d_name);
      for (std::string line; std::getline(in, line);) {
        log.lines.push_back(line);
        unsigned long long h = 0;
        long msg = 0, w = 0, l = 0;
        if (line.rfind("settext-received ", 0) == 0) {
          // 17 is the length of "settext-received " with its blank, so the title keeps any blanks
          // of its own.
          log.titles.push_back(line.substr(17));
        } else if (std::sscanf(line.c_str(), "got %llu %ld %ld %ld", &h, &msg, &w, &l) == 4) {
          // Only a show with SW_SHOW and a system command SC_CLOSE are counted; the same messages
          // with other parameters, and a plain WM_CLOSE, end up in others.
          if (msg == VLM_ADD_MODULE)
            log.modules.emplace_back(w, l);
          else if (msg == plat::WM_SHOWWINDOW && w == plat::SW_SHOW)
            ++log.shows;
          else if (msg == plat::WM_SYSCOMMAND && static_cast<plat::WPARAM>(w) == plat::SC_CLOSE)
            ++log.closes;
          else
            log.others.push_back(std::to_string(msg) + " " + std::to_string(w) + " " + std::to_string(l));
        }
      }
    }
    closedir(d);
    return logs;
  }
  // The only stand-in whose window got this title.
  PeerLog Titled(const std::string& title) const {
    // A title counts even if the window was renamed later, and a process that got it twice counts
    // once. Without a match the expectation fails but the test goes on with an empty log, whose
    // pid is 0.
    PeerLog found;
    int count = 0;
    for (const auto& [pid, log] : Logs())
      for (const std::string& t : log.titles)
        if (t == title) {
          found = log;
          ++count;
          break;
        }
    EXPECT_EQ(count, 1) << title;
    return found;
  }
  // Signal 0 delivers nothing and only asks whether the process exists. False therefore means that
  // it has ended and its parent has also waited for it.
  static bool Running(int pid) { return kill(pid, 0) == 0; }  // a zombie still counts

  std::string logDir_;
};

TEST_F(Launcher, OptionCAddsFourSlotsRetitlesAndShows) {
  OptionCConfigRecord.cardType[1] = 49;  // DIDO
  StartOptionCWindow(kInstance);
  ASSERT_NE(OptionCWindow(), 0u);
  const auto logs = Logs();
  ASSERT_EQ(logs.size(), 1u);
  const PeerLog& log = logs.begin()->second;
  // An occupied slot is sent as 1000 plus its card type with its block number: type 49 in slot 1
  // gives 1049 and 67 + 1 = 68. An empty slot is sent as 65 with block -1, so the positions of
  // later cards hold.
  EXPECT_EQ(log.modules, (std::vector<Module>{{65, -1}, {1049, 68}, {65, -1}, {65, -1}}));
  EXPECT_EQ(log.titles, std::vector<std::string>{"Modulare Option C"});
  EXPECT_EQ(log.shows, 1);
  EXPECT_EQ(OptionCConfigRecord.windowCardType[1], 49);
  char title[64];
  // 17 is the length of "Modulare Option C" without the terminating zero.
  EXPECT_EQ(plat::GetWindowText(OptionCWindow(), title, sizeof title), 17);

  // The same cards again keep the window; other cards replace it.
  StartOptionCWindow(kInstance);
  EXPECT_EQ(Logs().size(), 1u);
  const plat::HWND first = OptionCWindow();
  OptionCConfigRecord.cardType[0] = 46;
  StartOptionCWindow(kInstance);
  EXPECT_NE(OptionCWindow(), first);
  EXPECT_NE(OptionCWindow(), 0u);
  const auto after = Logs();
  ASSERT_EQ(after.size(), 2u);
  // The log of the replaced process is still there, so its single close can be checked; the loop
  // below picks the new process as the one with the other id.
  EXPECT_EQ(after.at(log.pid).closes, 1);
  for (const auto& [pid, l] : after) {
    if (pid != log.pid) {
      EXPECT_EQ(l.modules, (std::vector<Module>{{1046, 67}, {1049, 68}, {65, -1}, {65, -1}}));
    }
  }
}

TEST_F(Launcher, RackSlotsBeginWithTheHeadAndEndAtTheModuleCount) {
  struct Case {
    std::vector<std::pair<int, int>> slots;
    int count;
    std::vector<Module> expected;
  };
  // The head comes first as code 64 with the coupler block, 21 for node 0. Slots follow until
  // count occupied ones were sent: in the first case {2,103} is the second, so {6,105} is left
  // out. A count of 0 still yields one empty slot, and a negative block such as -300 arrives
  // unchanged.
  const Case cases[] = {
      {{{4, 101}, {0, 0}, {2, 103}, {0, 0}, {6, 105}}, 2, {{64, 21}, {4, 101}, {65, -1}, {2, 103}}},
      {{}, 0, {{64, 22}, {65, -1}}},
      {{{0, 0}, {0, 0}, {132, -300}}, 1, {{64, 23}, {65, -1}, {65, -1}, {132, -300}}},
  };
  for (int i = 0; i < 3; ++i) Node(i, ("VL500 - #" + std::to_string(i + 1)).c_str(), cases[i].slots, cases[i].count);
  StartRackWindows(kInstance);
  for (int i = 0; i < 3; ++i) {
    const PeerLog log = Titled("VL500 - #" + std::to_string(i + 1));
    EXPECT_EQ(log.modules, cases[i].expected) << i;
    EXPECT_EQ(log.shows, 1) << i;
    EXPECT_NE(VlRackNodes[i].window, 0u) << i;
    EXPECT_EQ(0, std::memcmp(VlRackNodes[i].prevModuleBlock, VlRackNodes[i].moduleBlock, 18)) << i;
  }
  EXPECT_EQ(Logs().size(), 3u) << "unused nodes start nothing";
}

TEST_F(Launcher, AnUnchangedRackKeepsItsProcessAChangedOneIsRestartedAnUnusedOneClosed) {
  Node(0, "VL500 - #1", {{4, 101}}, 1);
  Node(1, "VL500 - #2", {{2, 102}}, 1);
  StartRackWindows(kInstance);
  const plat::HWND first = VlRackNodes[0].window;
  const plat::HWND second = VlRackNodes[1].window;
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);

  // A new title alone must not cost a restart: the running window is just retitled.
  std::snprintf(VlRackNodes[0].title, 80, "VL500 - #9");
  VlRackNodes[1].moduleBlock[0] = 110;  // the block number alone
  StartRackWindows(kInstance);
  EXPECT_EQ(VlRackNodes[0].window, first);
  EXPECT_NE(VlRackNodes[1].window, second);
  EXPECT_NE(VlRackNodes[1].window, 0u);
  const PeerLog kept = Titled("VL500 - #9");
  EXPECT_EQ(kept.titles, (std::vector<std::string>{"VL500 - #1", "VL500 - #9"}));
  // The head and one module make two messages; a second configuration of the same window would
  // make four.
  EXPECT_EQ(kept.modules.size(), 2u) << "configured once";
  auto logs = Logs();
  // Two processes from the first start and one replacement for the changed rack.
  EXPECT_EQ(logs.size(), 3u);
  int closed = 0;
  for (const auto& [pid, log] : logs) closed += log.closes;
  EXPECT_EQ(closed, 1);

  VlRackNodes[0].moduleCount = -1;
  StartRackWindows(kInstance);
  EXPECT_EQ(VlRackNodes[0].window, 0u);
  EXPECT_EQ(Titled("VL500 - #9").closes, 1);
  EXPECT_EQ(Logs().size(), 3u);
}

TEST_F(Launcher, ChannelsAreAddressedBySlotAndChannel) {
  // Both simulators are started with these answers, so they must be set before the start calls.
  // Message 2026 reads and 2027 writes, with slot * 256 + channel as first parameter: slot 2,
  // channel 3 gives 515, and slot 1, channel 2 gives 258.
  UsePeer({"answer-for", "2026", "515", "-77", "answer-for", "2026", "1", "0x80000001"});
  Node(0, "VL500 - #1", {{4, 101}, {5, 102}, {4, 103}}, 3);
  OptionCConfigRecord.cardType[0] = 78;
  StartRackWindows(kInstance);
  StartOptionCWindow(kInstance);
  EXPECT_EQ(ReadRackWindowChannel(0, 2, 3), -77);
  WriteRackWindowChannel(0, 1, 2, -5000);
  // The answer has its top bit set, so as a signed 32-bit number it is -2147483647.
  EXPECT_EQ(ReadOptionCWindowChannel(0, 1), static_cast<std::int32_t>(0x80000001u)) << "the low 32 bits";
  WriteOptionCWindowChannel(0, 0, 1500);
  // Nodes without a window read 0 and send nothing.
  EXPECT_EQ(ReadRackWindowChannel(1, 0, 0), 0);
  WriteRackWindowChannel(4, 0, 0, 1);
  EXPECT_EQ(ReadRackWindowChannel(5, 0, 0), 0);
  EXPECT_EQ(ReadRackWindowChannel(-1, 0, 0), 0);
  // Reads carry 0 as second parameter and writes carry the value. The calls on windowless nodes
  // must leave no trace here.
  EXPECT_EQ(Titled("VL500 - #1").others, (std::vector<std::string>{"2026 515 0", "2027 258 -5000"}));
  EXPECT_EQ(Titled("Modulare Option C").others, (std::vector<std::string>{"2026 1 0", "2027 0 1500"}));
}

TEST_F(Launcher, AKilledSimulatorReadsZeroAtOnceAndIsStartedAnew) {
  Node(0, "VL500 - #1", {{4, 101}}, 1);
  StartRackWindows(kInstance);
  ASSERT_NE(VlRackNodes[0].window, 0u);
  const int pid = Titled("VL500 - #1").pid;
  kill(pid, SIGKILL);
  // The death of the process shows up through the window link, which is served by pumping; the
  // bound on the rounds keeps a failure from hanging the test.
  for (int i = 0; i < 200 && plat::IsWindow(VlRackNodes[0].window); ++i) plat::PumpMessages(10);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadRackWindowChannel(0, 0, 0), 0);
  WriteRackWindowChannel(0, 0, 0, 1);
  // The bound shows that neither call waits for an answer from the dead process.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(VlRackNodes[0].window, 0u);
  StartRackWindows(kInstance);  // unchanged, but its window is gone
  EXPECT_NE(VlRackNodes[0].window, 0u);
  EXPECT_EQ(Logs().size(), 2u);
  EXPECT_FALSE(Running(pid)) << "collected";
}

// A simulator that ends (closed by its user, or killed) is collected while
// the program serves its window link, not only at the next launch: no
// zombie lingers meanwhile.
TEST_F(Launcher, AnEndedSimulatorIsCollectedWithoutTheNextLaunch) {
  Node(0, "VL500 - #1", {{4, 101}}, 1);
  Node(1, "VL500 - #2", {{4, 102}}, 1);
  StartRackWindows(kInstance);
  ASSERT_NE(VlRackNodes[0].window, 0u);
  ASSERT_NE(VlRackNodes[1].window, 0u);
  const int killed = Titled("VL500 - #1").pid;
  const int closed = Titled("VL500 - #2").pid;
  kill(killed, SIGKILL);
  plat::PostMessage(VlRackNodes[1].window, plat::WM_CLOSE, 0, 0);
  // The loop below calls no launcher function, so the processes can be collected only by serving
  // the link. The deadline turns a missed collection into a failed expectation.
  const std::uint64_t end = plat::TickMilliseconds() + plattest::kPeerWaitMs;
  while ((Running(killed) || Running(closed)) && plat::TickMilliseconds() < end) plat::PumpMessages(20);
  EXPECT_FALSE(Running(killed)) << "collected";
  EXPECT_FALSE(Running(closed)) << "collected";
}

TEST_F(Launcher, AStoppedSimulatorCostsOneTimeOutAndIsTreatedAsClosed) {
  SetVl500Timeouts(0, 300);
  Node(0, "VL500 - #1", {{4, 101}}, 1);
  StartRackWindows(kInstance);
  ASSERT_NE(VlRackNodes[0].window, 0u);
  const int pid = Titled("VL500 - #1").pid;
  // Unlike a killed process, a stopped one keeps its window but answers nothing, so the first read
  // has to run into the 300 ms time-out.
  kill(pid, SIGSTOP);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadRackWindowChannel(0, 0, 0), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(VlRackNodes[0].window, 0u);
  start = std::chrono::steady_clock::now();
  // If each of these reads waited again, they would take 190 * 300 ms = 57 s; with the handle at 0
  // they return at once.
  for (int i = 0; i < 190; ++i) EXPECT_EQ(ReadRackWindowChannel(0, 0, 0), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300))
      << "one time-out, not one a cycle";
  // Woken up, it finds the close it was sent and ends.
  kill(pid, SIGCONT);
  for (int i = 0; i < 500 && Running(pid); ++i) {
    StartOptionCWindow(kInstance);  // any launcher call collects ended processes
    CloseOptionCWindow();
    plat::PumpMessages(10);
  }
  EXPECT_FALSE(Running(pid));
  EXPECT_EQ(Titled("VL500 - #1").closes, 1);
}

TEST_F(Launcher, QuitClosesEveryWindowAndCollectsEveryProcess) {
  Node(0, "VL500 - #1", {{4, 101}}, 1);
  // The gap between nodes 0 and 3 checks that closing does not end at the first unused node.
  Node(3, "VL500 - #4", {{2, 101}}, 1);
  OptionCConfigRecord.cardType[2] = 47;
  StartRackWindows(kInstance);
  StartOptionCWindow(kInstance);
  ASSERT_EQ(Logs().size(), 3u);
  CloseRackWindows();
  CloseOptionCWindow();
  EXPECT_EQ(OptionCWindow(), 0u);
  for (const VlRackNode& n : VlRackNodes) EXPECT_EQ(n.window, 0u);
  // Nothing is pumped between the close calls and this check, so those calls must themselves wait
  // for the processes to end.
  for (const auto& [pid, log] : Logs()) {
    EXPECT_EQ(log.closes, 1) << pid;
    EXPECT_FALSE(Running(pid)) << pid << " ended and collected";
  }
}

TEST_F(Launcher, AMissingProgramStartsNothingAndReadsZero) {
  SetVl500Program(root_ + "/no/such/vl500");
  Node(0, "VL500 - #1", {{4, 101}}, 1);
  OptionCConfigRecord.cardType[0] = 46;
  const auto start = std::chrono::steady_clock::now();
  StartRackWindows(kInstance);
  StartOptionCWindow(kInstance);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "no wait";
  EXPECT_EQ(VlRackNodes[0].window, 0u);
  EXPECT_EQ(OptionCWindow(), 0u);
  EXPECT_EQ(ReadRackWindowChannel(0, 0, 0), 0);
  EXPECT_EQ(ReadOptionCWindowChannel(0, 0), 0);
}

TEST_F(Launcher, AProgramThatEndsWithoutAWindowEndsTheWait) {
  // This peer ends at once without opening a window, so the launcher has to notice the exit while
  // it waits for one.
  SetVl500Program(plattest::PeerPath(), {"exit", "0"});
  Node(0, "VL500 - #1", {{4, 101}}, 1);
  const auto start = std::chrono::steady_clock::now();
  StartRackWindows(kInstance);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(VlRackNodes[0].window, 0u);
}

TEST_F(Launcher, TwoLaunchersAtOnceGetTheirOwnWindows) {
  const std::vector<std::string> peer = {plattest::PeerPath(), "log-dir", logDir_, "vl500"};
  std::vector<std::string> first = {"1001", "1500"}, second = {"1002", "1500"};
  first.insert(first.end(), peer.begin(), peer.end());
  second.insert(second.end(), peer.begin(), peer.end());
  plattest::Peer one(LAUNCHER_STANDIN, first);
  plattest::Peer two(LAUNCHER_STANDIN, second);
  const std::string a = one.Expect("window");
  const std::string b = two.Expect("window");
  EXPECT_NE(a, "0");
  EXPECT_NE(b, "0");
  EXPECT_NE(a, b);
  EXPECT_EQ(one.Expect("closed"), "0");
  EXPECT_EQ(two.Expect("closed"), "0");
  EXPECT_EQ(one.Wait(), 0);
  EXPECT_EQ(two.Wait(), 0);
  const auto logs = Logs();
  ASSERT_EQ(logs.size(), 2u);
  for (const auto& [pid, log] : logs) {
    // Exactly one configuration per process: had both launchers found the same window, one log
    // would hold four modules and the other none.
    EXPECT_EQ(log.modules, (std::vector<Module>{{64, 21}, {4, 100}})) << pid;
    EXPECT_EQ(log.closes, 1) << pid;
  }
}

// The real remote-I/O simulator: its own record of what it shows.
class RealVl500 : public Launcher {
 protected:
  void SetUp() override {
    Launcher::SetUp();
    dump_ = root_ + "/vl500-dump.txt";
    // Set before a simulator is started, because a child process gets a copy of the environment at
    // its start. TearDown removes it again so that later tests do not inherit it.
    setenv("VL500_TEST_HOOKS", dump_.c_str(), 1);
    SetVl500Program(VL500_PROGRAM);
  }
  void TearDown() override {
    Launcher::TearDown();
    unsetenv("VL500_TEST_HOOKS");
  }
  // Title, visibility and the module codes of the panels in order.
  std::string Dump(plat::HWND window) {
    const std::string command = "dump";
    // The size leaves out the terminating zero. SendMessage returns after the simulator has
    // handled the request, so the buffer lives long enough and the file can be read right
    // afterwards.
    plat::COPYDATASTRUCT cds{0, static_cast<plat::DWORD>(command.size()), command.data()};
    EXPECT_EQ(plat::SendMessage(window, plat::WM_COPYDATA, 0, reinterpret_cast<plat::LPARAM>(&cds)), 1);
    std::string shown;
    std::ifstream in(dump_);
    for (std::string line; std::getline(in, line);) {
      int slot = 0, code = 0;
      if (line.rfind("title ", 0) == 0 || line.rfind("visible ", 0) == 0)
        shown += line + "; ";
      else if (std::sscanf(line.c_str(), "slot %d code %d", &slot, &code) == 2)
        shown += std::to_string(code) + " ";
    }
    return shown;
  }
  std::string dump_;
};

TEST_F(RealVl500, OptionCAndARackAreBuiltAsConfigured) {
  OptionCConfigRecord.cardType[1] = 49;
  Node(0, "VL500 - #3", {{4, 101}, {0, 0}, {2, 103}}, 2);
  StartOptionCWindow(kInstance);
  StartRackWindows(kInstance);
  ASSERT_NE(OptionCWindow(), 0u);
  ASSERT_NE(VlRackNodes[0].window, 0u);
  // Option C has four slots and no head, while the rack below begins with its head, 64, and shows
  // its empty middle slot as 65.
  EXPECT_EQ(Dump(OptionCWindow()), "title Modulare Option C; visible 1; 65 1049 65 65 ");
  EXPECT_EQ(Dump(VlRackNodes[0].window), "title VL500 - #3; visible 1; 64 4 65 2 ");

  // An untouched input reads 0; unchanged configurations keep the processes.
  EXPECT_EQ(ReadRackWindowChannel(0, 0, 0), 0);
  // A copy of the handle is kept so that the window can still be checked once the racks are
  // closed.
  const plat::HWND rackWindow = VlRackNodes[0].window;
  StartRackWindows(kInstance);
  StartOptionCWindow(kInstance);
  EXPECT_EQ(VlRackNodes[0].window, rackWindow);

  CloseRackWindows();
  CloseOptionCWindow();
  EXPECT_FALSE(plat::IsWindow(rackWindow));
}

}  // namespace
