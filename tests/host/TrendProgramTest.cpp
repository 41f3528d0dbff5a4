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
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>

#include "ShellFixture.h"
#include "engineering/ProjectWriter.h"
#include "host/project/ProjectFile.h"
#include "host/project/ShellHelpers.h"
#include "host/shell/MainWindow.h"
#include "host/shell/PlantPlugin.h"
#include "host/project/ShellState.h"
#include "host/shell/SimWindow.h"
#include "host/project/ProjectFormat.h"
#include "host/project/HostResources.h"
#include "host/shell/StartShell.h"
#include "platform/widgets/LanguageSelectDialog.h"
#include "host/project/TrendHost.h"
#include "host/project/Trends.h"
#include "interfaces/LeBytes.h"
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

// The default project opens with the controller trends a start without a
// project shows (names, colours, what is visible), from the command line as
// from File Open; the trend window is grabbed with each (PNG files in the
// working directory).
TEST_F(TrendProgramTest, TheDefaultProjectOpensWithTheTrendsOfANewProject) {
  const QByteArray bytes = DefaultProjectBytes();
  const std::string path = Path("default.sdg");
  std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
  auto settle = [] {
    for (int i = 0; i < 100; ++i) SimulationStep(1);  // running, the device's scales taken
  };
  auto grab = [](const char* name) {
    MainWindowCommand(30050, 0);
    QWidget* w = VqTrendTestWindow(TrendHandleOf(0));
    w->resize(800, 500);
    w->grab().save(name);
    MainWindowCommand(30050, 0);
  };
  ASSERT_TRUE(Start({"/english"}));
  settle();
  TrendChannelConfig fresh;
  GetControllerTrendConfig(reinterpret_cast<unsigned char*>(&fresh));
  const char* names[] = {"Setpoint", "Process value", "Output value Y"};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(fresh.analog[k].Name(), names[k]) << k;
    EXPECT_EQ(fresh.analog[k].Visible(), 1) << k;
  }
  grab("trend_without_project.png");
  Stop();

  const struct {
    const char* how;
    bool commandLine;
  } ways[] = {{"command line", true}, {"File Open", false}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    ASSERT_TRUE(
        Start(way.commandLine ? std::vector<std::string>{"/english", path} : std::vector<std::string>{"/english"}));
    if (!way.commandLine) {
      SetFileDialogHook([&](bool, const std::string&) { return path; });
      MainWindowCommand(30002, 0);
    }
    ASSERT_EQ(Shell.projectFileName, path);
    settle();
    TrendChannelConfig opened;
    GetControllerTrendConfig(reinterpret_cast<unsigned char*>(&opened));
    for (int k = 0; k < 6; ++k) EXPECT_EQ(opened.analog[k].Name(), fresh.analog[k].Name()) << k;
    EXPECT_EQ(std::memcmp(&opened, &fresh, sizeof opened), 0) << "the whole record";
    EXPECT_EQ(TrendSettingsChanged(), 0);
    grab(way.commandLine ? "trend_default_project.png" : "trend_default_project_opened.png");
    SetFileDialogHook({});
    Stop();
  }
}

// A project whose engineering has L1READ blocks, written as the writer
// writes every project.
std::string L1ReadProject(const std::string& path, const char* blocks) {
  DeviceOptions options;
  options.modB = 2;
  options.modC = 2;
  std::string error;
  EXPECT_TRUE(WriteEngineeringProject(path, EngineeringBuilder().RunStop(2).Blocks(blocks), options, &error)) << error;
  return path;
}

// A shell closed before ended the application's loop, which makes every
// modal loop return at once; one round of the loop undoes it.
void RearmModalLoops() {
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

// Steps until the device's run start has collected the L1READ blocks.
bool RunUntilBlocksCollected() {
  for (int i = 0; i < 300 && L1ReadBlockCount() == 0; ++i) SimulationStep(1);
  return L1ReadBlockCount() > 0;
}

// Showing the L1READ trend with the settings the project gave it, or the
// defaults where it gave none, and hiding it again is no change: closing
// does not ask to save.
TEST_F(TrendProgramTest, ShowingAndHidingTheL1ReadTrendChangesNothingToSave) {
  const std::string written = L1ReadProject(Path("l1.sdg"), "3 L1READ g1");
  std::ifstream in(written, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(file.size(), 36300u);
  // A trend block as another program may write it: only the record's size
  // word, sampling 20 x 100 ms, 1800 samples, block 3.
  std::vector<char> withBlock = file;
  unsigned char* block = reinterpret_cast<unsigned char*>(withBlock.data()) + PROJECT_TREND_BLOCK;
  le::StoreU32(block, 0, 1420);
  le::StoreU32(block, 1420, 20);
  le::StoreU32(block, 1424, 1800);
  le::StoreU32(block, 1428, 1);
  le::StoreU16(block, 1432, 3);
  const struct {
    const char* what;
    std::vector<char> bytes;
  } forms[] = {{"written, no trend block", file},
               {"34816 bytes", std::vector<char>(file.begin(), file.begin() + 34816)},
               {"32780 bytes", std::vector<char>(file.begin(), file.begin() + 32780)},
               {"a trend block of its own", withBlock}};
  for (const auto& form : forms) {
    SCOPED_TRACE(form.what);
    const std::string path = Path("p.sdg");
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(form.bytes.data(), form.bytes.size());
    Trends = TrendHostState{};  // as a program starts: nothing left of an earlier trend
    ASSERT_TRUE(Start({"/english", path}));
    ASSERT_TRUE(RunUntilBlocksCollected());
    MainWindowCommand(30051, 0);
    ASSERT_EQ(IsTrendVisible(3), 1);
    for (int i = 0; i < 5; ++i) SimulationStep(1);
    boxes_.clear();
    EXPECT_EQ(ConfirmSaveChanges(MainWindow()), 1);
    EXPECT_TRUE(boxes_.empty()) << "shown: " << testing::PrintToString(boxes_);
    MainWindowCommand(30051, 0);
    ASSERT_EQ(IsTrendVisible(3), 0);
    boxes_.clear();
    EXPECT_EQ(ConfirmSaveChanges(MainWindow()), 1);
    EXPECT_TRUE(boxes_.empty()) << "hidden again: " << testing::PrintToString(boxes_);
    // A colour the user sets in the trend window is a change.
    MainWindowCommand(30051, 0);
    TrendChannelConfig c;
    TrendViewConfig v;
    c.SetSize(TrendChannelConfig::kSize);
    v.SetSize(TrendViewConfig::kSize);
    VqTrendGetChannelConfig(TrendHandleOf(3), &c, &v);
    c.analog[0].SetColour(0x123456);
    VqTrendSetChannelConfig(TrendHandleOf(3), &c, &v);
    MainWindowCommand(30051, 0);
    EXPECT_EQ(TrendSettingsChanged(), 1);
    Stop();
  }
}

// The "Trend - L1READ" item is checked while the L1READ trend is shown, and
// only then: not after the box that no L1READ block exists, not after Cancel
// in the block selection, not after the trend window was closed by its own
// close button.
TEST_F(TrendProgramTest, TheL1ReadItemIsCheckedOnlyWhileItsTrendIsShown) {
  ASSERT_TRUE(Start({"/english"}));
  CMainWindow* w = MainWindow();
  QAction* item = w->Action(30051);
  ASSERT_NE(item, nullptr);
  item->trigger();  // as the menu does: Qt turns the check on first
  EXPECT_EQ(boxes_.size(), 1u) << "no L1READ block";
  EXPECT_FALSE(item->isChecked()) << "after the box";
  Stop();

  const std::string path = L1ReadProject(Path("two.sdg"), "3 L1READ g1 t1=TANK; 7 L1READ g1 p3 t1=BOILER");
  RearmModalLoops();
  ASSERT_TRUE(Start({"/english", path}));
  w = MainWindow();
  item = w->Action(30051);
  ASSERT_TRUE(RunUntilBlocksCollected());
  ASSERT_EQ(L1ReadBlockCount(), 2);
  // Runs the item with the block selection answered: OK or Cancel.
  auto run = [&](bool ok) {
    QTimer::singleShot(0, [ok] {
      QWidget* d = QApplication::activeModalWidget();
      ASSERT_NE(d, nullptr);
      d->findChild<QPushButton*>(ok ? "1" : "2")->click();
    });
    item->trigger();
  };
  run(false);
  EXPECT_EQ(IsTrendVisible(3), 0);
  EXPECT_FALSE(item->isChecked()) << "after Cancel";
  run(true);
  ASSERT_EQ(IsTrendVisible(3), 1);
  EXPECT_TRUE(item->isChecked()) << "shown";
  item->trigger();
  EXPECT_FALSE(item->isChecked()) << "hidden by the item";
  run(true);
  ASSERT_TRUE(item->isChecked());
  VqTrendTestWindow(TrendHandleOf(3))->close();
  auto* view = qobject_cast<QMenu*>(item->parent());
  ASSERT_NE(view, nullptr);
  view->popup(QPoint(0, 0));
  Spin(20);
  EXPECT_FALSE(item->isChecked()) << "closed by its window";
  view->hide();
  // Showing a controller trend hides the L1READ trend and its mark.
  run(true);
  ASSERT_TRUE(item->isChecked());
  MainWindowCommand(30050, 0);
  EXPECT_FALSE(item->isChecked());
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
