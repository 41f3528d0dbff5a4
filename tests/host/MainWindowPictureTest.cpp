// The main window with the real front panel and the dialog slots, grabbed to
// pictures (EMU63_PICTURE_DIR, else the test's directory) for a look.
#include <gtest/gtest.h>

#include <QPixmap>
#include <cstdlib>

#include "ShellFixture.h"
#include "host/MainWindow.h"
#include "host/ShellState.h"
#include "host/SimWindow.h"

namespace {

class MainWindowPicture : public ShellTest {
 protected:
  void SetUp() override {
    realPanel_ = true;
    ShellTest::SetUp();
  }
};

TEST_F(MainWindowPicture, PanelAndDialogsAreShown) {
  WriteIni("Settings", "Valid", "1");
  WriteIni("Settings", "ViewIO", "1");
  ASSERT_TRUE(Start({"/english"}));
  CMainWindow* w = MainWindow();
  w->show();
  Spin(300);
  ASSERT_NE(Shared->frontPanelWindow, 0u);
  for (int i = 0; i < 40; ++i) SimulationStep(1);
  Spin(100);
  const char* dir = std::getenv("EMU63_PICTURE_DIR");
  const QPixmap picture = w->grab();
  EXPECT_GE(picture.width(), 700);
  if (dir != nullptr) picture.save(QString::fromUtf8(dir) + "/main-window.png");
}

}  // namespace
