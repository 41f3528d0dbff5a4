// The real vl500 program, started as the simulator starts it and driven
// through the window link from this test process (under the test launcher,
// with the test hook on).
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <map>
#include <sstream>

#include "CommaLocale.h"
#include "LinkTestSupport.h"
#include "Vl500Protocol.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "platform/RegistryStore.h"
#include "platform/WindowLink.h"

using namespace plat;

namespace {

// The tests read and seed stored positions here directly, so it must be the key the program itself
// uses; with another one StoredPosition would find nothing and give -1.
constexpr const char* kProfileKey = "Software\\Local AppWizard-Generated Applications\\VL500\\Settings";

// Tests start the program with Start, find its window by title and talk to it by messages. Hook
// sends commands to the test hook, Dump reads back the state it writes, and StoredPosition and
// SeedPosition work on the saved positions.
class Vl500ProcessTest : public plattest::PlatformTest {
 protected:
  // A vl500 started hidden with this title, its hook dumping to a file.
  std::unique_ptr<plattest::Peer> Start(const std::string& title, bool hidden = true) {
    // The counter gives each start its own file, dump1, dump2 and so on, so a second program never
    // writes over the dump of the first.
    const std::string dump = root_ + "/dump" + std::to_string(++started_);
    dumps_[title] = dump;
    plattest::PeerOptions options;
    options.env = {{"VL500_TEST_HOOKS", dump}, {"EMU63_SHOW_COMMAND", std::to_string(hidden ? SW_HIDE : SW_SHOW)}};
    options.mergeStderr = true;
    return std::make_unique<plattest::Peer>(VL500_PROGRAM, std::vector<std::string>{title}, options);
  }
  LRESULT Hook(HWND window, const std::string& command) {
    // The command travels as bytes with a length, with no ending zero counted. The buffer is only
    // borrowed, which works because SendMessage returns after the window has handled it.
    COPYDATASTRUCT cds{0, static_cast<DWORD>(command.size()), command.data()};
    return SendMessage(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
  }
  // The dump as "key" -> rest of line (first occurrence), and all lines.
  std::string Dump(HWND window, const std::string& startTitle) {
    // The answer comes once the command is handled, so the file can be read at once. EXPECT is
    // used because the ASSERT macros cannot return from a function that gives a value.
    EXPECT_EQ(Hook(window, "dump"), 1);
    // Looked up by the title given at the start, even if the window has been renamed since. The
    // result is the whole text of the file, empty if it cannot be opened.
    std::ifstream in(dumps_[startTitle]);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static bool Has(const std::string& dump, const std::string& line) {
    // The added newline fixes the end of the line, so "count 4" does not match "count 40". The
    // beginning is not fixed, so pass the line from its start.
    return dump.find(line + "\n") != std::string::npos;
  }
  // Polls until the read gives `expected` (no time asserted beyond the
  // launcher's bound).
  bool ReadsEventually(HWND window, WPARAM address, LRESULT expected) {
    // Typed text counts only after the field's edit timer has fired in the other process, so a
    // single read right after typing could still see the old value.
    const std::uint64_t end = TickMilliseconds() + plattest::kPeerWaitMs;
    while (TickMilliseconds() < end) {
      if (SendMessage(window, VLM_READ_INPUT, address, 0) == expected) return true;
      PumpMessages(20);
    }
    return false;
  }
  void StoredPosition(const std::string& title, int* x, int* y) {
    *x = *y = -1;
    HKEY key = 0;
    // With no key yet both outputs stay -1, which the tests take as nothing stored.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kProfileKey, &key) != 0) return;
    for (auto [axis, out] : {std::pair{".x", x}, std::pair{".y", y}}) {
      std::uint32_t v = 0;
      // Set afresh for each axis, since the query writes the size it found back into it.
      DWORD size = 4;
      if (RegQueryValueEx(key, ("WindowPos." + title + axis).c_str(), nullptr, &v, &size) == 0)
        *out = static_cast<int>(v);
    }
    RegCloseKey(key);
  }
  void SeedPosition(const std::string& title, int x, int y) {
    HKEY key = 0;
    // A failure here leaves only this helper, not the test that called it.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kProfileKey, &key), 0);
    // Stored as 32-bit unsigned values; StoredPosition casts them back to int, so a negative
    // coordinate survives the round trip.
    const std::uint32_t vx = x, vy = y;
    RegSetValueEx(key, ("WindowPos." + title + ".x").c_str(), REG_DWORD, &vx, 4);
    RegSetValueEx(key, ("WindowPos." + title + ".y").c_str(), REG_DWORD, &vy, 4);
    RegCloseKey(key);
  }

  int started_ = 0;
  // From the title at the start to the dump file. A test that starts the program without Start
  // must enter its file here before calling Dump.
  std::map<std::string, std::string> dumps_;
};

TEST_F(Vl500ProcessTest, HiddenStartRetitleConfigureAndExchange) {
  auto vl = Start("VL500:4242");
  const HWND window = WaitForWindow(nullptr, "VL500:4242", 5000);
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(Has(Dump(window, "VL500:4242"), "visible 0"));

  ASSERT_TRUE(SetWindowText(window, "VL500 - #32"));
  // The old title must stop finding the window, so that a search by title meets it under its new
  // name only.
  EXPECT_EQ(FindWindow(nullptr, "VL500:4242"), 0u);
  EXPECT_EQ(FindWindow(nullptr, "VL500 - #32"), window);

  for (auto [code, block] : {std::pair{64, 30}, {4, 101}, {6, 102}, {5, 103}})
    EXPECT_EQ(SendMessage(window, VLM_ADD_MODULE, code, block), 0);
  ASSERT_TRUE(ShowWindow(window, SW_SHOW));
  std::string dump = Dump(window, "VL500:4242");
  EXPECT_TRUE(Has(dump, "visible 1")) << dump;
  EXPECT_TRUE(Has(dump, "title VL500 - #32")) << dump;
  EXPECT_TRUE(Has(dump, "count 4")) << dump;

  // Control 1001 in slot 1 is the second field, read below as channel 1. 12,3456 becomes 12345.6
  // thousandths and rounds to 12346.
  EXPECT_EQ(Hook(window, "type 1 1001 12,3456"), 1);
  EXPECT_TRUE(ReadsEventually(window, 0x0001, 12346));
  EXPECT_EQ(SendMessage(window, VLM_READ_INPUT, 0x0100, 0), 0);
  // Box 2 of the module in slot 2. A click counts at once, so the read below needs no polling,
  // unlike the typed text above.
  EXPECT_EQ(Hook(window, "click 2 1011"), 1);
  EXPECT_EQ(SendMessage(window, VLM_READ_INPUT, 0x0100, 0), 0x04);
  // Index 2 is slot 3, the analog output, and channel 0 is its control 1004 in the dump below.
  EXPECT_EQ(SendMessage(window, VLM_WRITE_OUTPUT, 0x0200, 1500), 0);
  dump = Dump(window, "VL500:4242");
  EXPECT_TRUE(Has(dump, "control 3 1004 shown 1 enabled 1 checked 0 text 1.50")) << dump;
  // The value is kept as a 32-bit float, and the nearest one to 12.3456 prints with nine digits as
  // 12.3456001.
  EXPECT_TRUE(Has(dump, "field 1 1001 value 12.3456001 failure 0 marked 0")) << dump;

  // Closing stores the position under the new title, and the next start
  // of that title opens there.
  EXPECT_TRUE(SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0) == 0);
  // The process must have ended before the position is read, and before it is seeded below, or its
  // own closing could still overwrite the seeded values.
  EXPECT_EQ(vl->Wait(), 0);
  int x = 0, y = 0;
  StoredPosition("VL500 - #32", &x, &y);
  EXPECT_NE(x, -1);
  EXPECT_NE(y, -1);
  SeedPosition("VL500 - #32", 15, 25);
  auto again = Start("VL500:4243");
  const HWND second = WaitForWindow(nullptr, "VL500:4243", 5000);
  ASSERT_NE(second, 0u);
  // Only the new title has a stored position, so 15 25 in the dump shows that it was looked up by
  // the title given here and not by the one at the start.
  ASSERT_TRUE(SetWindowText(second, "VL500 - #32"));
  SendMessage(second, VLM_ADD_MODULE, 64, 30);
  EXPECT_TRUE(Has(Dump(second, "VL500:4243"), "position 15 25"));
  EXPECT_EQ(again->Terminate(), 0);
}

TEST_F(Vl500ProcessTest, AWindowNeverShownStoresNothing) {
  auto vl = Start("VL500:1");
  const HWND window = WaitForWindow(nullptr, "VL500:1", 5000);
  ASSERT_NE(window, 0u);
  SendMessage(window, VLM_ADD_MODULE, 64, 30);
  SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  // Waiting for the end makes the missing position meaningful: nothing can be written any more.
  EXPECT_EQ(vl->Wait(), 0);
  int x = 0, y = 0;
  StoredPosition("VL500:1", &x, &y);
  EXPECT_EQ(x, -1);
}

TEST_F(Vl500ProcessTest, ThreeWindowsClosedAtOnceStoreThreePositions) {
  std::vector<std::unique_ptr<plattest::Peer>> peers;
  std::vector<HWND> windows;
  for (int i = 0; i < 3; ++i) {
    const std::string title = "VL500:" + std::to_string(100 + i);
    peers.push_back(Start(title));
    windows.push_back(WaitForWindow(nullptr, title.c_str(), 5000));
    ASSERT_NE(windows.back(), 0u);
    // Different titles give different value names, so the three programs share one key without
    // replacing each other's positions.
    SetWindowText(windows.back(), ("VL500 - #" + std::to_string(i)).c_str());
    ShowWindow(windows.back(), SW_SHOW);
  }
  // Posted, not sent: PostMessage does not wait for the window, so the three programs close and
  // store at about the same time instead of one after another.
  for (HWND w : windows) PostMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0);
  for (auto& p : peers) EXPECT_EQ(p->Wait(), 0);
  for (int i = 0; i < 3; ++i) {
    int x = -1, y = -1;
    StoredPosition("VL500 - #" + std::to_string(i), &x, &y);
    EXPECT_NE(x, -1) << i;
    EXPECT_NE(y, -1) << i;
  }
}

TEST_F(Vl500ProcessTest, SigtermEndsCleanlyAndStores) {
  auto vl = Start("VL500:7", false);
  const HWND window = WaitForWindow(nullptr, "VL500:7", 5000);
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(Has(Dump(window, "VL500:7"), "visible 1"));
  // An exit code of 0 means the program ended by its own shutdown, which also stores the position,
  // rather than being killed by the signal.
  EXPECT_EQ(vl->Terminate(), 0);
  EXPECT_EQ(IsWindow(window), 0);
  int x = -1, y = -1;
  StoredPosition("VL500:7", &x, &y);
  EXPECT_NE(x, -1);
}

TEST_F(Vl500ProcessTest, WithTheAboutBoxOpenReadsAreAnsweredAndCloseEnds) {
  auto vl = Start("VL500:8", false);
  const HWND window = WaitForWindow(nullptr, "VL500:8", 5000);
  ASSERT_NE(window, 0u);
  SendMessage(window, VLM_ADD_MODULE, 64, 1);
  SendMessage(window, VLM_ADD_MODULE, 1046, 2);
  // Typed just before the box opens, so its value may have to be taken by an edit timer that runs
  // on behind the box.
  EXPECT_EQ(Hook(window, "type 1 1000 f"), 1);
  // The call returns while the box is still open, as "about 1" in the dump below shows, so the
  // window goes on answering messages.
  EXPECT_EQ(SendMessage(window, WM_SYSCOMMAND, 0xE140, 0), 0);
  // An option C code addresses slots directly: index 1 is the input module.
  EXPECT_TRUE(ReadsEventually(window, 0x0100, 0x40000000));
  EXPECT_TRUE(Has(Dump(window, "VL500:8"), "about 1"));
  // The box is still open here, and the close must end the whole program without anyone dismissing
  // it first.
  EXPECT_EQ(SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0), 0);
  EXPECT_EQ(vl->Wait(), 0);
}

TEST_F(Vl500ProcessTest, AGermanLocaleChangesNoNumberText) {
  const std::string locpath = plattest::CommaLocalePath();
  ASSERT_FALSE(locpath.empty()) << "de_DE.UTF-8 could not be built (is the locales package installed?)";
  const std::string dump = root_ + "/dump-de";
  plattest::PeerOptions options;
  // Started without the helper because Start takes no further environment. LOCPATH leads the C
  // library to the locale built for this test.
  options.env = {{"LC_ALL", "de_DE.UTF-8"}, {"LOCPATH", locpath}, {"VL500_TEST_HOOKS", dump}};
  plattest::Peer vl(VL500_PROGRAM, {"VL500:de"}, options);
  // Entered by hand, as Start would have done, so that Dump finds the file.
  dumps_["VL500:de"] = dump;
  const HWND window = WaitForWindow(nullptr, "VL500:de", 5000);
  ASSERT_NE(window, 0u);
  for (auto [code, block] : {std::pair{64, 1}, {4, 2}, {5, 3}}) SendMessage(window, VLM_ADD_MODULE, code, block);
  // A number reader that followed the German locale would stop at the point and take 1. Both
  // spellings must read as 1500, and the output below must show 1.50, not 1,50.
  EXPECT_EQ(Hook(window, "type 1 1000 1.5"), 1);
  EXPECT_EQ(Hook(window, "type 1 1001 1,5"), 1);
  EXPECT_TRUE(ReadsEventually(window, 0x0000, 1500));
  EXPECT_TRUE(ReadsEventually(window, 0x0001, 1500));
  SendMessage(window, VLM_WRITE_OUTPUT, 0x0100, 1500);
  const std::string text = Dump(window, "VL500:de");
  EXPECT_TRUE(Has(text, "control 2 1004 shown 1 enabled 1 checked 0 text 1.50")) << text;
  EXPECT_EQ(vl.Terminate(), 0);
}

TEST_F(Vl500ProcessTest, NoArgumentShowsAnEmptyVl500) {
  plattest::PeerOptions options;
  // Removed, so that a value inherited from the environment of the tests cannot decide how the
  // window starts.
  options.env = {{"EMU63_SHOW_COMMAND", std::nullopt}};
  plattest::Peer vl(VL500_PROGRAM, {}, options);
  const HWND window = WaitForWindow(nullptr, "VL500", 5000);
  ASSERT_NE(window, 0u);
  // With no module added there is no slot behind any address, and the read gives 0 instead of
  // failing.
  EXPECT_EQ(SendMessage(window, VLM_READ_INPUT, 0, 0), 0);
  EXPECT_EQ(Hook(window, "dump"), 0) << "no hook without VL500_TEST_HOOKS";
  EXPECT_EQ(vl.Terminate(), 0);
}

TEST_F(Vl500ProcessTest, ALinkThatCannotOpenEndsWithOne) {
  // The link directory's place is taken by a file.
  {
    // The inner block closes the file before the program starts, so it is surely on disk as an
    // ordinary file where a directory is needed.
    std::ofstream blocker(root_ + "/link-file");
    blocker << "x";
  }
  plattest::PeerOptions options;
  options.env = {{"EMU63_LINK_DIR", root_ + "/link-file"}};
  options.mergeStderr = true;
  plattest::Peer vl(VL500_PROGRAM, {"VL500:9"}, options);
  EXPECT_EQ(vl.Wait(), 1);
  EXPECT_NE(vl.Expect("vl500:"), "<none>");
}

// Started where no display is named, vl500 says so and ends with 1, as
// emu63 does, instead of Qt's abort.
TEST_F(Vl500ProcessTest, WithoutADisplayItSaysSoAndFails) {
  plattest::PeerOptions options;
  // The xcb platform needs an X display, and both display variables are removed, so the outcome
  // does not depend on the machine running the tests.
  options.env = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
  options.mergeStderr = true;
  plattest::Peer vl(VL500_PROGRAM, {"VL500:9"}, options);
  // Checked first, since a program that never started would say nothing about how it deals with a
  // missing display.
  ASSERT_TRUE(vl.started());
  EXPECT_NE(vl.Expect("vl500:").find("no display to show the simulator on"), std::string::npos);
  EXPECT_EQ(vl.Wait(), 1);
}

}  // namespace
