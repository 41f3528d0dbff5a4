// The trends in the running shell with the real recorder: the demo project
// regulates its plant, the 6-minute trend shows it; the controller trend
// window and the block selection dialog grabbed in the three languages
// (PNG files in the test's working directory).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPixmap>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>

#include "ShellFixture.h"
#include "host/MainWindow.h"
#include "host/PlantPlugin.h"
#include "host/ShellState.h"
#include "host/SimWindow.h"
#include "host/ProjectFormat.h"
#include "host/StartShell.h"
#include "platform/widgets/LanguageSelectDialog.h"
#include "host/TrendHost.h"
#include "host/Trends.h"
#include "platform/trend/TrendStore.h"
#include "platform/trend/TrendWindow.h"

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

// The trends speak the program's language also when the project was named
// at start, and follow a language change: the window's menu, the channel
// dialog, the legend's names (those the program gave) and the titles. The
// windows are grabbed per language (PNG files in the working directory).
TEST_F(TrendProgramTest, ATrendSpeaksTheLanguageOfTheProgramHoweverTheProjectWasOpened) {
  // A project saved in German: the name the program gave channel 1, the
  // user's own name for channel 2.
  QByteArray project = DefaultProjectBytes();
  TrendChannelConfig config;
  char* stored = project.data() + PROJECT_SETTINGS + SETTINGS_TREND_CONFIG;
  std::memcpy(&config, stored, sizeof config);
  config.analog[0].SetName("Sollwert");
  config.analog[1].SetName("Kessel");
  for (int k = 0; k < 2; ++k) {
    config.analog[k].SetVisible(1);
    config.analog[k].SetColour(k == 0 ? 0x008000 : 0x000080);
  }
  std::memcpy(stored, &config, sizeof config);
  const std::string path = Path("p.sdg");
  std::ofstream(path, std::ios::binary).write(project.constData(), project.size());
  WriteIni("Settings", "Valid", "1");
  WriteIni("Settings", "Language", "1");
  ASSERT_TRUE(Start({path}));
  ASSERT_EQ(Shell.projectFileName, path);
  for (int i = 0; i < 300; ++i) SimulationStep(1);
  MainWindowCommand(30050, 0);
  SetLanguageSelectHook([](QWidget*, int, int) { return 2; });
  const struct {
    int language;
    const char* menu;
    const char* dialog;
    const char* setpoint;
    const char* title;
  } expected[] = {{1, "Channels…", "Channel settings", "Setpoint", "Trend/EMU63 (6 min.)"},
                  {2, "Canaux…", "Réglage des canaux", "Consigne", "Tendance/EMU63 (6 min.)"}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.language);
    if (e.language == 2) MainWindowCommand(30008, 0);
    ASSERT_EQ(Shared->language, e.language);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(trend::FindTrend(TrendHandleOf(i))->language, e.language) << i;
    const trend::TrendState* t = trend::FindTrend(TrendHandleOf(0));
    EXPECT_EQ(t->title, e.title);
    EXPECT_EQ(t->config.analog[0].Name(), e.setpoint) << "the legend";
    EXPECT_EQ(t->config.analog[1].Name(), "Kessel");
    auto* w = qobject_cast<QMainWindow*>(VqTrendTestWindow(TrendHandleOf(0)));
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(w->menuBar()->actions().isEmpty());
    EXPECT_EQ(w->menuBar()->actions().front()->text().toStdString(), e.menu);
    w->resize(800, 500);
    w->grab().save(QString("trend_language_%1.png").arg(kLanguageNames[e.language]));
    trend::CTrendChannelDlg dialog(*t);
    EXPECT_EQ(dialog.windowTitle().toStdString(), e.dialog);
    dialog.grab().save(QString("trend_channels_%1.png").arg(kLanguageNames[e.language]));
  }
  SetLanguageSelectHook(nullptr);
}

// A trend window closed by its own close button loses its mark when the
// View menu opens; the items show their spans. The open menu is grabbed in
// the three languages (PNG files in the working directory).
TEST_F(TrendProgramTest, TheViewMenuMarksFollowTheTrendWindowsAndShowTheSpans) {
  const char* options[3] = {"/german", "/english", "/french"};
  for (int language : {1, 0, 2}) {
    SCOPED_TRACE(language);
    ASSERT_TRUE(Start({options[language]}));
    CMainWindow* w = MainWindow();
    MainWindowCommand(30050, 0);
    ASSERT_TRUE(w->Action(30050)->isChecked());
    VqTrendTestWindow(TrendHandleOf(0))->close();
    auto* view = qobject_cast<QMenu*>(w->Action(30050)->parent());
    ASSERT_NE(view, nullptr);
    view->popup(QPoint(0, 0));
    Spin(20);
    EXPECT_FALSE(w->Action(30050)->isChecked()) << "closed by its window";
    view->hide();

    MainWindowCommand(30049, 0);
    VqTrendShowFrame(TrendHandleOf(1), 0);  // hidden behind the menu's back
    MainWindowCommand(30048, 0);
    view->popup(QPoint(0, 0));
    Spin(20);
    EXPECT_FALSE(w->Action(30049)->isChecked());
    EXPECT_TRUE(w->Action(30048)->isChecked());
    const char* spans[3] = {"[6 min.]", "[60 min.]", "[600 min.]"};
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(w->Action(30050 - i)->text().endsWith(QString("\t") + spans[i])) << i;
    view->grab().save(QString("view_menu_%1.png").arg(kLanguageNames[language]));
    view->hide();
    Stop();
  }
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
