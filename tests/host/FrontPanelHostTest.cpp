// The panel part of every step: image, colour switch and LEDs.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeySequence>

#include "ShellFixture.h"
#include "host/shell/FrontPanelHost.h"
#include "host/shell/MainWindow.h"
#include "host/shell/ShellState.h"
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
  RefreshPanelStep(0);
  Spy.pushes = 0;
  RefreshPanelStep(0);
  EXPECT_EQ(Spy.pushes, 0) << "an unchanged image is not sent again";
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
  const std::uint16_t states[][4] = {{5, 2, 4, 8}, {7, 2, 4, 8}, {0, 2, 4, 0}};
  const std::vector<std::pair<int, int>> expected[] = {{{0, 1}, {1, 1}, {2, 1}, {3, 1}}, {{0, 1}}, {{0, 0}, {3, 0}}};
  for (int i = 0; i < 3; ++i) {
    Spy.leds.clear();
    std::memcpy(Shared->ledState, states[i], sizeof states[i]);
    UpdatePanelLed(0);
    EXPECT_EQ(Spy.leds, expected[i]) << i;
    std::memcpy(PrevState->ledState, states[i], sizeof states[i]);
  }
  Spy.leds.clear();
  UpdatePanelLed(1);
  EXPECT_EQ(Spy.leds.size(), 4u) << "a new recording sends all four";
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
    MainWindowCommand(c.command, 0);
    QAction* byKey = nullptr;
    for (QAction* a : MainWindow()->actions())
      if (a->shortcut() == c.key) byKey = a;
    ASSERT_NE(byKey, nullptr) << c.command;
    EXPECT_EQ(byKey->shortcutContext(), Qt::ApplicationShortcut);
    byKey->trigger();
    EXPECT_EQ(Spy.screenshots, (std::vector<std::pair<int, int>>{c.scaledFramed, c.scaledFramed})) << c.command;
  }
}

}  // namespace
