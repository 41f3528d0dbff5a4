/*
 * Runs the library loader, the process starter and the tick clock against real libraries and the
 * link_peer program. Failures are checked by return value and by the error code or text left
 * behind, which is read straight after the failing call. Children are observed through their exit
 * code, their output or the window they register, and the waits for them are bounded.
 */
#include <string>
#include <unistd.h>

#include "LinkTestSupport.h"
#include "platform/Clock.h"
#include "platform/Process.h"

using namespace plat;

namespace {

class ProcessTest : public plattest::PlatformTest {};

TEST_F(ProcessTest, LibraryLoadsAndReportsWhy) {
  HMODULE good = LoadLibrary(TEST_LIB_GOOD);
  ASSERT_NE(good, nullptr) << GetLastErrorText();
  using Fn = int (*)();
  auto answer = reinterpret_cast<Fn>(GetProcAddress(good, "PlatTestAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  // The library stays loaded after a failed lookup, so FreeLibrary below must still succeed.
  EXPECT_EQ(GetProcAddress(good, "KvxMissing"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_TRUE(FreeLibrary(good));

  // A plain name is looked for beside the program first (the test program
  // and the library are built into one directory).
  std::string path = TEST_LIB_GOOD;
  HMODULE plain = LoadLibrary(path.substr(path.rfind('/') + 1).c_str());
  ASSERT_NE(plain, nullptr) << GetLastErrorText();
  EXPECT_NE(GetProcAddress(plain, "PlatTestAnswer"), nullptr);
  EXPECT_TRUE(FreeLibrary(plain));

  EXPECT_EQ(LoadLibrary("KalvxG.so"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_NE(std::string(GetLastErrorText()).find("KalvxG.so"), std::string::npos);

  // A library that needs a symbol nobody provides fails at load, not at call.
  EXPECT_EQ(LoadLibrary(TEST_LIB_UNRESOLVED), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_NE(std::string(GetLastErrorText()).find("PlatTestNobodyHasThis"), std::string::npos) << GetLastErrorText();
}

TEST_F(ProcessTest, ProcessStartsWithArgumentsAsGivenAndItsShowCommand) {
  // Arguments must reach the program without passing through a shell. A shell would take the
  // semicolon as the end of a command and create the file `pwned`.
  const std::string tricky = "a b; touch " + root_ + "/pwned $(id) `id` 'q'";
  int pid = CreateProcess(plattest::PeerPath(), {"print", tricky, "show-command", "exit", "3"}, SW_HIDE);
  ASSERT_GT(pid, 0);
  int code = -1;
  EXPECT_TRUE(WaitForProcess(pid, plattest::kPeerWaitMs, &code));
  EXPECT_EQ(code, 3);
  // Checked only after the child has ended, when a stray command would have had its chance to run.
  EXPECT_NE(access((root_ + "/pwned").c_str(), F_OK), 0);

  plattest::Peer peer({"print", tricky, "show-command"});
  EXPECT_EQ(peer.ReadLine(), tricky);
  EXPECT_EQ(peer.Expect("show"), "1");  // not started through CreateProcess: normal
  EXPECT_EQ(peer.Wait(), 0);

  // A program that cannot be started is reported by the call itself, with 0 for the pid, not later
  // as an exit code.
  EXPECT_EQ(CreateProcess(root_ + "/no-such-program", {}, SW_SHOW), 0);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(ProcessTest, HiddenStartIsSeenByTheChild) {
  int pid = CreateProcess(plattest::PeerPath(),
                          {"register", "Class::Hidden", "VL500:1234", "title-show", "serve-until-closed"}, SW_HIDE);
  ASSERT_GT(pid, 0);
  HWND w = WaitForWindow("Class::Hidden", nullptr, plattest::kPeerWaitMs);
  ASSERT_NE(w, 0u);
  // The peer puts the show command it received into its title, so SW_HIDE arrives as "show 0". The
  // same handle shows that it is the window found by class.
  EXPECT_EQ(WaitForWindow(nullptr, "show 0", plattest::kPeerWaitMs), w);
  // Closing the window ends the peer's serve-until-closed command, and the peer then exits with 0.
  SendMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0);
  int code = -1;
  EXPECT_TRUE(WaitForProcess(pid, plattest::kPeerWaitMs, &code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(WaitForWindow(nullptr, "VL500:1234", 30), 0u);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
}

TEST_F(ProcessTest, TickCountWrapsAsUnsigned32Bits) {
  std::uint32_t before = 0xFFFFFFF0u;
  std::uint32_t after = 0x00000010u;
  // Modulo 2^32, 0x10 - 0xFFFFFFF0 is 0x20, so an elapsed time stays right across the wrap.
  EXPECT_EQ(static_cast<std::uint32_t>(after - before), 0x20u);
  // The wide count is read first. In the other order the tick could be a millisecond behind, and
  // the unsigned difference would be close to 2^32.
  std::uint64_t wide = TickMilliseconds();
  std::uint32_t tick = GetTickCount();
  // The 32-bit tick is the low half of the wide one and never behind it.
  EXPECT_LT(static_cast<std::uint32_t>(tick - static_cast<std::uint32_t>(wide)), 0x80000000u);
}

}  // namespace
