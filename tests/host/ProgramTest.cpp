// The program as a whole: start-up failure, the instance announcement and
// the default project's bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "ShellFixture.h"
#include "host/shell/SimWindow.h"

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
