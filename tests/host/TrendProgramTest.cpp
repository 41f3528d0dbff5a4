// The trends in the running shell with the real recorder: the demo project
// regulates its plant, the 6-minute trend shows it; the controller trend
// window and the block selection dialog grabbed in the three languages
// (PNG files in the test's working directory).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPixmap>
#include <cmath>
#include <cstring>
#include <memory>

#include "ShellFixture.h"
#include "host/MainWindow.h"
#include "host/PlantPlugin.h"
#include "host/ShellState.h"
#include "host/SimWindow.h"
#include "host/TrendHost.h"
#include "host/Trends.h"
#include "platform/trend/TrendStore.h"

namespace {

const char* const kLanguageNames[3] = {"de", "en", "fr"};

using TrendProgramTest = ShellTest;

TEST_F(TrendProgramTest, TheFastTrendShowsTheDemoControllerAtItsSetpoint) {
  ASSERT_TRUE(Start({"/english"}));
  // The built-in plant, not the test plug-in, after the first step loaded it.
  SimulationStep(1);
  ClosePlantPlugin();
  for (int i = 1; i < 3000; ++i) SimulationStep(1);
  MainWindowCommand(30050, 0);
  EXPECT_EQ(IsTrendVisible(0), 1);
  MainWindow()->RestoreCheckMarks();
  ASSERT_NE(MainWindow()->Action(30050), nullptr);
  EXPECT_TRUE(MainWindow()->Action(30050)->isChecked());
  EXPECT_FALSE(MainWindow()->Action(30049)->isChecked());

  const trend::TrendState* t = trend::FindTrend(TrendHandleOf(0));
  ASSERT_NE(t, nullptr);
  ASSERT_GE(t->samples.Count(), 1400u) << "every second step";
  const std::uint64_t last = t->samples.Total() - 1;
  const float setpoint = t->samples.Analog(last, 0), process = t->samples.Analog(last, 1);
  EXPECT_NEAR(process, setpoint, 1.0f);
  EXPECT_EQ(t->config.analog[1].Text(), "Process value");

  for (int language : {1, 0, 2}) {
    Shared->language = static_cast<std::uint16_t>(language);
    UpdateTrendLanguage();
    QWidget* w = VqTrendTestWindow(TrendHandleOf(0));
    ASSERT_NE(w, nullptr);
    w->resize(800, 500);
    const QPixmap picture = w->grab();
    EXPECT_EQ(picture.width(), 800);
    picture.save(QString("controller_trend_%1.png").arg(kLanguageNames[language]));
  }
  EXPECT_EQ(trend::FindTrend(TrendHandleOf(0))->title, "Tendance/EMU63 (6 min.)");
}

TEST_F(TrendProgramTest, TheBlockSelectionInTheThreeLanguages) {
  ASSERT_TRUE(Start({"/english"}));
  TrendBlockList& l = Trends.list;
  const char* names[] = {"TANK 1", "BOILER FEED", "RETURN LINE TEMP"};
  const int blocks[] = {3, 7, 12};
  for (int i = 0; i < 3; ++i) {
    l.present[blocks[i]] = 1;
    std::memcpy(l.names[blocks[i]], names[i], std::strlen(names[i]));
  }
  l.count = 3;
  l.selected = 7;
  for (int language : {0, 1, 2}) {
    Shared->language = static_cast<std::uint16_t>(language);
    std::unique_ptr<QDialog> d(NewTrendSelectionDialog(nullptr));
    d->adjustSize();
    const QPixmap picture = d->grab();
    EXPECT_GE(picture.width(), 200);
    picture.save(QString("trend_selection_%1.png").arg(kLanguageNames[language]));
  }
}

}  // namespace
