// The program as a whole: start-up failure, the instance announcement, a
// held link lock at start-up and the default project's bytes.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

#include <fstream>
#include <iterator>
#include <string>

#include "ShellFixture.h"
#include "host/shell/SimWindow.h"
#include "platform/Clock.h"
#include "platform/WindowLink.h"

namespace {

using Program = ShellTest;

TEST_F(Program, WithoutADisplayItSaysSoAndFails) {
  plattest::PeerOptions options;
  options.env = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
  options.mergeStderr = true;
  plattest::Peer emu(EMU63_PROGRAM, {}, options);
  ASSERT_TRUE(emu.started());
  EXPECT_NE(emu.Expect("emu63:").find("no display"), std::string::npos);
  EXPECT_EQ(emu.Wait(), 1);
}

TEST_F(Program, PeersLearnOfTheInstanceWhenItAnswers) {
  plattest::Peer other({"instance", "serve-until-closed"});
  ASSERT_NE(other.Expect("hwnd"), "<none>");
  ASSERT_TRUE(Start());
  // The announcement comes after the first restart: the other instance's
  // answer reaches a running simulation window.
  EXPECT_EQ(other.Expect("peer"), std::to_string(SimWindowHandle()));
}

// Another process holding one of the link's files locked (stopped while it
// holds it) costs the start one time-out at most, not one per window or
// message that start-up registers, and the part of the link that could not
// open is named. The bound is the start without the lock plus one and a
// half time-outs: one wait per window would be seven.
TEST_F(Program, AHeldLinkLockCostsTheStartOneTimeOutAndIsNamed) {
  constexpr plat::UINT kTimeoutMs = 2000;
  struct Case {
    const char* file;  // held locked during the start; null: none
    const char* said;  // what stderr must name
  };
  const Case cases[] = {{nullptr, ""},
                        {"serial", "other programs cannot reach this instance"},
                        {"messages", "the instance link is off"}};
  std::uint64_t plain = 0;
  for (const Case& c : cases) {
    plat::CloseLink();  // a fresh link: nothing registered or cached yet
    plat::SetDefaultSendTimeout(kTimeoutMs);
    int lock = -1;
    if (c.file != nullptr) {
      lock = open((linkDir_ + "/" + c.file).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      ASSERT_GE(lock, 0);
      ASSERT_EQ(flock(lock, LOCK_EX), 0);
    }
    testing::internal::CaptureStderr();
    const std::uint64_t start = plat::TickMilliseconds();
    const bool started = Start();
    const std::uint64_t took = plat::TickMilliseconds() - start;
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started) << said;
    Stop();
    if (lock >= 0) close(lock);
    if (c.file == nullptr) {
      plain = took;
      continue;
    }
    EXPECT_LT(took, plain + kTimeoutMs * 3 / 2) << c.file << ": " << took << " ms, " << plain << " without the lock";
    EXPECT_NE(said.find(c.said), std::string::npos) << c.file << ": " << said;
    std::printf("start with '%s' held (time-out %u ms): %llu ms, %llu ms without\n", c.file, kTimeoutMs,
                static_cast<unsigned long long>(took), static_cast<unsigned long long>(plain));
  }
}

TEST(DefaultProjectTool, TwoRunsWriteTheSameBytes) {
  const std::string a = testing::TempDir() + "/default-a.sdg";
  const std::string b = testing::TempDir() + "/default-b.sdg";
  ASSERT_EQ(std::system((std::string(DEFAULT_PROJECT_TOOL) + " " + a).c_str()), 0);
  ASSERT_EQ(std::system((std::string(DEFAULT_PROJECT_TOOL) + " " + b).c_str()), 0);
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  const std::string ba((std::istreambuf_iterator<char>(fa)), {}), bb((std::istreambuf_iterator<char>(fb)), {});
  EXPECT_EQ(ba.size(), 36300u);
  EXPECT_TRUE(ba == bb);
}

}  // namespace
