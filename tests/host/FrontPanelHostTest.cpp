// The panel part of every step: image, colour switch and LEDs.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeySequence>
#include <cstdio>
#include <string>
#include <vector>

#include "ShellFixture.h"
#include "host/shell/FrontPanelHost.h"
#include "host/shell/MainWindow.h"
#include "host/project/ShellState.h"
#include "host/shell/SimWindow.h"

namespace {

using PanelHosting = ShellTest;

TEST_F(PanelHosting, ImageEveryStepColourAndLeds) {
  ASSERT_TRUE(Start({"/english", "/external"}));
  MainWindow()->show();
  Spin(50);
  ASSERT_NE(Shared->frontPanelWindow, 0u) << "the panel is made on the first paint";
  EXPECT_EQ(Shared->frontPanelWindow, reinterpret_cast<WindowHandle>(Spy.panel));

  // The whole image goes to the panel only when it changed, or after a
  // repaint asked for it again.
  for (int i = 0; i < 3; ++i) SimulationStep(1);
  // Brings the panel up to date, so that the count below starts from an image already sent.
  RefreshPanelStep(0);
  Spy.pushes = 0;
  RefreshPanelStep(0);
  EXPECT_EQ(Spy.pushes, 0) << "an unchanged image is not sent again";
  // Flipping a bit changes the image whatever it held, and one bit is enough for a push.
  Shared->lcdRows[40][3] ^= 0x10;
  RefreshPanelStep(0);
  EXPECT_EQ(Spy.pushes, 1);
  RefreshPanelStep(0);
  EXPECT_EQ(Spy.pushes, 1);
  ResendLcdImage();
  RefreshPanelStep(0);
  EXPECT_EQ(Spy.pushes, 2);

  Spy.alarms.clear();
  Shared->lcdColour = 1;
  RefreshPanelStep(0);
  Shared->lcdColour = 0;
  RefreshPanelStep(0);
  EXPECT_EQ(Spy.alarms, (std::vector<int>{1, 0}));
  for (std::uint8_t f : Shared->lcdRowChanged) EXPECT_EQ(f, 0);

  // LED states against the previous step; any non-zero state lights.
  std::memset(PrevState->ledState, 0, sizeof PrevState->ledState);
  // The first row lights four LEDs from 0. In the second, 5 to 7 sends LED 0 again though it was
  // lit, as the raw values are compared. In the third, 7 and 8 fall to 0, and the unchanged 2 and
  // 4 are not sent.
  const std::uint16_t states[][4] = {{5, 2, 4, 8}, {7, 2, 4, 8}, {0, 2, 4, 0}};
  const std::vector<std::pair<int, int>> expected[] = {{{0, 1}, {1, 1}, {2, 1}, {3, 1}}, {{0, 1}}, {{0, 0}, {3, 0}}};
  for (int i = 0; i < 3; ++i) {
    Spy.leds.clear();
    std::memcpy(Shared->ledState, states[i], sizeof states[i]);
    UpdatePanelLed(0);
    EXPECT_EQ(Spy.leds, expected[i]) << i;
    // Called on its own, UpdatePanelLed needs the test to carry the states over as those of the
    // previous step.
    std::memcpy(PrevState->ledState, states[i], sizeof states[i]);
  }
  Spy.leds.clear();
  // The states equal the previous ones here, so the four calls come from the argument 1 alone.
  UpdatePanelLed(1);
  EXPECT_EQ(Spy.leds.size(), 4u) << "a new recording sends all four";
}

// The step polls the panel's keys itself unless a playing script holds
// them, sends every LED on its first step and changed ones after, and tells
// its listener each key change and each LED it sent.
TEST_F(PanelHosting, TheStepServesThePanelAndTellsItsListener) {
  // Static variables can be used in lambdas without a capture, and they outlive the test body, as
  // the listener and Panel.getKey may.
  static std::vector<std::uint16_t> keys;
  static std::vector<std::pair<int, int>> leds;
  static int down = 0;
  // Keys are told on change: 0, 4, 4, 0, 9 tells 4, 0 and 9, the first 0 being the start state.
  // After the one-line script the first 0 is told, since it releases the script's key.
  struct Case {
    const char* what;
    const char* script;  // nullptr: none
    std::vector<int> downPerStep;
    std::vector<std::uint16_t> keysTold;
  } cases[] = {
      {"the panel's keys", nullptr, {0, 4, 4, 0, 9}, {4, 0, 9}},
      {"held by a playing script", "KEY 1000\nWAIT 3\n", {4, 4, 4}, {}},
      {"the panel's again after the script", "KEY 0001\n", {0, 2, 2}, {0, 2}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"/english", "/external"};
    if (c.script != nullptr) {
      std::FILE* f = std::fopen(Path("keys.scr").c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fputs(c.script, f);
      std::fclose(f);
      args.push_back("/inpfile=" + Path("keys.scr"));
    }
    ASSERT_TRUE(Start(args)) << c.what;
    MainWindow()->show();
    Spin(50);
    ASSERT_NE(Shared->frontPanelWindow, 0u) << c.what;
    PanelListener listener;
    listener.keys = [](std::uint16_t bits) { keys.push_back(bits); };
    listener.led = [](int led, int state) { leds.emplace_back(led, state); };
    SetPanelListener(listener);
    // Bit i of down is key i: 9 means keys 0 and 3.
    Panel.getKey = [](int i) { return (down >> i) & 1; };
    // keys still holds what the case before was told.
    keys.clear();
    leds.clear();
    for (std::size_t i = 0; i < c.downPerStep.size(); ++i) {
      down = c.downPerStep[i];
      SimulationStep(1);
      EXPECT_EQ(leds.size(), i == 0 ? 4u : 0u) << c.what << ": all four on the first step, then the changed ones";
      leds.clear();
    }
    EXPECT_EQ(keys, c.keysTold) << c.what;
    Stop();
  }
}

TEST_F(PanelHosting, ScreenshotCommandsAndTheirKeys) {
  ASSERT_TRUE(Start({"/english", "/external"}));
  const struct {
    int command;
    QKeySequence key;
    std::pair<int, int> scaledFramed;
  } cases[] = {{30035, QKeySequence(Qt::CTRL | Qt::Key_G), {1, 1}},
               {30036, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), {0, 0}},
               {30038, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_G), {1, 0}}};
  for (const auto& c : cases) {
    Spy.screenshots.clear();
    // The command and later its shortcut take one screenshot each, hence the same pair twice in
    // the check.
    MainWindowCommand(c.command, 0);
    QAction* byKey = nullptr;
    for (QAction* a : MainWindow()->actions())
      if (a->shortcut() == c.key) byKey = a;
    ASSERT_NE(byKey, nullptr) << c.command;
    EXPECT_EQ(byKey->shortcutContext(), Qt::ApplicationShortcut);
    // trigger runs the action without a key press, so the shortcut context, which lets the key
    // work in other windows of the program, is checked apart.
    byKey->trigger();
    EXPECT_EQ(Spy.screenshots, (std::vector<std::pair<int, int>>{c.scaledFramed, c.scaledFramed})) << c.command;
  }
}

}  // namespace
