// Other programs step the device through the simulation window.
#include <gtest/gtest.h>

#include <string>

#include "ShellFixture.h"
#include "host/shell/MainWindow.h"
#include "host/project/ShellState.h"
#include "host/shell/SimWindow.h"
#include "platform/WindowLink.h"
#include "runtime/device/DeviceCycle.h"

namespace {

using ExternalStepping = ShellTest;

TEST_F(ExternalStepping, OnlyHmRunCycleRunsTheDeviceAlone) {
  ASSERT_TRUE(Start({"/external"}));
  ASSERT_EQ(Shared->externalMode, 1);
  // SkipCounter falls by one for a device cycle, which makes it the measure of cycles run. It is
  // 16 bits wide and must start at 3 or more for the comparison below.
  const std::uint16_t skip = SkipCounter;
  plattest::Peer peer({"find", "Class::Tq63SimWindow", "-", "send", "2029", "0", "0", "send", "2029", "0", "0", "send",
                       "2029", "0", "0"});
  EXPECT_NE(peer.Expect("found"), "0");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(peer.Expect("result"), "0 error 0");
  EXPECT_EQ(SkipCounter, skip - 3);
  EXPECT_EQ(Shared->cycleCounter, 0u) << "no step's host work runs";
  EXPECT_NE(TitleText().find("/EXT"), std::string::npos);
}

TEST_F(ExternalStepping, ACycleRequestDuringTheDevicesOwnSendRunsAfterTheStep) {
  ASSERT_TRUE(Start({"/external"}));
  // This peer is slow to answer message 1234, which keeps the step below waiting in its send while
  // the other request arrives.
  plattest::Peer slow({"register", "Class::SlowPeer", "slow", "sleep-on", "1234", "1500", "serve-until-closed"});
  ASSERT_NE(slow.Expect("hwnd"), "<none>");
  const plat::HWND slowWindow = plat::FindWindow("Class::SlowPeer", "slow");
  ASSERT_NE(slowWindow, 0u);

  std::unique_ptr<plattest::Peer> stepper;
  // -1 is no counter value, so the check below fails if the replaced procedure did not see
  // HM_CYCLE_BEGIN.
  int duringSend = -1;
  const std::uint16_t before = SkipCounter;
  SetHostProc(HostTarget::Main, [&](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == HM_CYCLE_BEGIN) {
      // While this process waits in its own send, another program asks for
      // a cycle.
      stepper = std::make_unique<plattest::Peer>(
          std::vector<std::string>{"find", "Class::Tq63SimWindow", "-", "send", "2029", "0", "0"});
      plat::SendMessage(slowWindow, 1234, 0, 0);
      duringSend = SkipCounter;
    }
    return MainWindowProc(msg, w, l);
  });
  SimulationStep(1);
  // The lambda holds references to locals of this test, so the real procedure goes back before a
  // check can leave early.
  SetHostProc(HostTarget::Main, MainWindowProc);
  EXPECT_EQ(duringSend, before) << "no device cycle inside the step";
  EXPECT_EQ(SkipCounter, before - 1);
  ASSERT_TRUE(stepper);
  // Waiting for the answer lets the held request run: from 10, the counter is 10 during the send,
  // 9 after the step and 8 here.
  EXPECT_EQ(stepper->Expect("result"), "0 error 0");
  EXPECT_EQ(SkipCounter, before - 2) << "the held request ran after the step";
}

}  // namespace
