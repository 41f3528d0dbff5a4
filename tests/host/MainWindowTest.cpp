// The main window: title, save prompt, commands, layout and menus.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QWindow>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ShellFixture.h"
#include "host/shell/FrontPanelHost.h"
#include "host/project/HostTexts.h"
#include "host/shell/MainWindow.h"
#include "host/shell/PlantPlugin.h"
#include "host/project/ShellHelpers.h"
#include "host/project/ShellState.h"
#include "host/shell/SimWindow.h"
#include "host/project/HostResources.h"
#include "host/shell/StartShell.h"
#include "host/shell/ValueDialogs.h"
#include "host/project/ProjectFile.h"
#include "host/shell/SessionEnd.h"
#include "platform/widgets/LanguageSelectDialog.h"
#include "runtime/engine/NvImage.h"

namespace {

using MainWindowTest = ShellTest;

TEST_F(MainWindowTest, TitleByLanguageModeAndProject) {
  ASSERT_TRUE(Start({"/english", "/external"}));
  Shared->pauseCounter = 5;
  EXPECT_EQ(TitleText(), "Controller Simulation EMU/TQ63-1/EXT - (NEW)  [Pause]");
  Shared->pauseCounter = 0;
  Shared->externalMode = 0;
  Shared->turbo = 1;
  Shell.projectFileName = "/home/u/Plant.sdg*";
  EXPECT_EQ(TitleText(), "Controller Simulation EMU/TQ63-1 - PLANT.SDG  [Turbo]");
  Shared->turbo = 0;
  Shell.projectFileName.clear();
  Shared->language = 0;
  SetLanguageTexts();
  EXPECT_EQ(TitleText(), "Reglersimulation EMU/TQ63-1 - (NEU)");
  Shared->language = 2;
  SetLanguageTexts();
  EXPECT_EQ(TitleText(), "Simulation régulateur EMU/TQ63-1 - (NOUVEAU)");
}

TEST_F(MainWindowTest, SavePromptOnlyForAChangedProject) {
  ASSERT_TRUE(Start({"/english"}));
  Shell.projectFileName.clear();
  EXPECT_EQ(ConfirmSaveChanges(MainWindow()), 1);
  EXPECT_TRUE(boxes_.empty()) << "unchanged: no box";

  Shared->modified = 1;
  boxAnswer_ = 7;  // No
  EXPECT_EQ(ConfirmSaveChanges(MainWindow()), 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Simulation EMU/TQ63|(NEW)\nwas changed.\n\nWould you like to save the changes?");
  boxAnswer_ = 2;  // Cancel
  EXPECT_EQ(ConfirmSaveChanges(MainWindow()), 0);

  // Yes for a new project opens Save As; cancelling it cancels.
  boxAnswer_ = 6;
  int dialogs = 0;
  SetFileDialogHook([&](bool save, const std::string&) {
    ++dialogs;
    EXPECT_TRUE(save);
    return std::string();
  });
  EXPECT_EQ(ConfirmSaveChanges(MainWindow()), 0);
  EXPECT_EQ(dialogs, 1);

  // Yes with a name saves it.
  Shell.projectFileName = Path("kept.sdg");
  EXPECT_EQ(ConfirmSaveChanges(MainWindow()), 1);
  std::ifstream saved(Shell.projectFileName, std::ios::binary | std::ios::ate);
  EXPECT_EQ(saved.tellg(), 36300);
  EXPECT_EQ(Shared->modified, 0);
}

// The desktop's session end asks as a close does: the save prompt where the
// session manager lets the program ask (or where the run answers its boxes
// without a person); Cancel or a failed save cancels the session end;
// without leave to ask nobody is asked and nothing is written.
TEST_F(MainWindowTest, TheSessionEndAsksAsACloseDoes) {
  const std::string readOnly = Path("readonly.sdg");
  std::ofstream(readOnly) << "old";
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  const struct Case {
    const char* what;
    bool changed;
    bool allowed;            // the session manager lets the program ask
    const char* unattended;  // EMU63_MSGBOX_ANSWER, nullptr: unset
    int answer;              // the box's answer
    const char* project;     // the project Save writes
    int decision;
    bool asked;
    bool written;
  } cases[] = {
      {"unchanged", false, true, nullptr, 2, "p.sdg", 1, false, false},
      {"Cancel", true, true, nullptr, 2, "p.sdg", 0, true, false},
      {"No", true, true, nullptr, 7, "p.sdg", 1, true, false},
      {"Yes saves", true, true, nullptr, 6, "p.sdg", 1, true, true},
      {"Yes, the save fails", true, true, nullptr, 6, "readonly.sdg", 0, true, false},
      {"no leave to ask", true, false, nullptr, 2, "p.sdg", 1, false, false},
      {"unattended cancel", true, false, "cancel", 2, "p.sdg", 0, true, false},
      {"unattended no", true, false, "no", 7, "p.sdg", 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Start({"/english"}));
    const std::string project = Path(c.project);
    std::remove(Path("p.sdg").c_str());
    Shell.projectFileName = project;
    Shared->modified = c.changed ? 1 : 0;
    if (c.unattended != nullptr) setenv("EMU63_MSGBOX_ANSWER", c.unattended, 1);
    boxAnswer_ = c.answer;
    boxes_.clear();
    EXPECT_EQ(QueryEndSession(c.allowed), c.decision);
    unsetenv("EMU63_MSGBOX_ANSWER");
    const bool asked = std::any_of(boxes_.begin(), boxes_.end(),
                                   [](const std::string& b) { return b.find("was changed.") != std::string::npos; });
    EXPECT_EQ(asked, c.asked) << testing::PrintToString(boxes_);
    EXPECT_EQ(access(Path("p.sdg").c_str(), F_OK) == 0, c.written);
    Shared->modified = 0;
    Stop();
  }
  std::string kept;
  std::getline(std::ifstream(readOnly), kept);
  EXPECT_EQ(kept, "old");
}

// What the device's restart writes into a project it takes over (the
// program's language, its options) and the plant values a load shows are
// no change: neither a later step nor the close asks to save.
TEST_F(MainWindowTest, OpeningOrStartingAProjectAloneChangesNothing) {
  QByteArray project = DefaultProjectBytes();
  project[NV_LANGUAGE] = 2;                        // saved by a French program
  const float kp = 1.23456f;                       // more digits than the field shows
  std::memcpy(project.data() + 32768, &kp, 4);
  const std::string path = Path("p.sdg");
  std::ofstream(path, std::ios::binary).write(project.constData(), project.size());
  struct Case {
    const char* what;
    int command;  // after the start with the project: 0, 30001 New, or 30013 the project again
  };
  const Case cases[] = {{"started with it", 0}, {"then File New", 30001}, {"then opened again", 30013}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Start({"/english", path}));
    for (int i = 0; i < 5; ++i) SimulationStep(1);
    if (c.command != 0) MainWindowCommand(c.command, NO_SAVE_PROMPT);
    // The plant fields' reload counts as an edit: 10 steps later they are taken.
    for (int i = 0; i < 30; ++i) SimulationStep(1);
    boxes_.clear();
    EXPECT_EQ(ConfirmSaveChanges(MainWindow()), 1);
    EXPECT_TRUE(boxes_.empty()) << testing::PrintToString(boxes_);
    EXPECT_EQ(Shared->modified, 0);
    Stop();
  }
}

// The box says why a save failed in the system's words, and what was there
// stays as it was.
TEST_F(MainWindowTest, AFailedSaveSaysWhyAndLeavesTheFile) {
  ASSERT_TRUE(Start({"/english"}));
  const std::string readOnly = Path("kept.sdg");
  {
    std::ofstream(readOnly) << "old";
  }
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  const std::pair<std::string, std::string> cases[] = {
      {readOnly, "'" + readOnly + "' is read-only"},
      {Path("no/such/folder/new.sdg"), "'" + Path("no/such/folder/new.sdg") + "': No such file or directory"},
  };
  for (const auto& [file, reason] : cases) {
    boxes_.clear();
    Shell.projectFileName = file;
    EXPECT_EQ(MainWindowCommand(30004, 0), 0) << file;
    ASSERT_EQ(boxes_.size(), 1u) << file;
    EXPECT_EQ(boxes_[0], "Controller simulation EMU/TQ63|The file could not be written!\n\n" + reason);
  }
  std::string kept;
  std::getline(std::ifstream(readOnly), kept);
  EXPECT_EQ(kept, "old");
  running_ = false;
  CloseMainWindow();
}

TEST_F(MainWindowTest, AFailedDeviceSaveWritesNoFileAndCountsAsChanged) {
  ASSERT_TRUE(Start({"/english"}));
  Shell.projectFileName = Path("never.sdg");
  // The device reports its save as failed.
  SetHostProc(HostTarget::Simulation, [](UINT, WPARAM, LPARAM) -> LRESULT {
    if (Shared->saveRequest) {
      Shared->saveRequest = 0;
      Shared->saveFailed = 1;
    }
    return 0;
  });
  EXPECT_EQ(MainWindowCommand(30004, 0), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Controller simulation EMU/TQ63|The file could not be written!");
  EXPECT_EQ(Shared->saveFailed, 0);
  EXPECT_NE(access(Shell.projectFileName.c_str(), F_OK), 0);
  boxAnswer_ = 7;
  EXPECT_EQ(ConfirmSaveChanges(MainWindow()), 1);
  EXPECT_EQ(boxes_.size(), 2u) << "the prompt asks although the images are equal";
  SetHostProc(HostTarget::Simulation, {});
  running_ = false;
  CloseMainWindow();
}

// A project from another device opens without its engineering (the device
// refuses it); saving it again writes the engineering back as it came.
TEST_F(MainWindowTest, SavingAProjectWhoseEngineeringWasRefusedKeepsIt) {
  ASSERT_TRUE(Start({"/english"}));
  QByteArray project = DefaultProjectBytes();
  ASSERT_EQ(std::memcmp(project.constData(), "TQ63", 4), 0);
  std::memcpy(project.data() + 11, "ZZZZZZ", 6);  // another device; the same software version
  const std::string path = Path("other.sdg");
  std::ofstream(path, std::ios::binary).write(project.constData(), project.size());
  ASSERT_EQ(OpenProject(MainWindow(), path), 1);
  for (int i = 0; i < 20; ++i) SimulationStep(1);
  // The stopped device and the shell's language differ from the file: the
  // prompt may ask, and No leaves the project as it is.
  boxAnswer_ = 7;
  EXPECT_EQ(ConfirmSaveChanges(MainWindow()), 1);

  ASSERT_EQ(MainWindowCommand(30004, 0), 1);
  std::ifstream in(path, std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(saved.size(), 36300u);
  EXPECT_EQ(saved.compare(256, 28655 - 256, project.constData() + 256, 28655 - 256), 0)
      << "the engineering was overwritten";
  EXPECT_EQ(saved.compare(0, 4, project.constData(), 4), 0) << "the tag";
  EXPECT_EQ(saved.compare(11, 12, project.constData() + 11, 12), 0) << "the identification";
  running_ = false;
  CloseMainWindow();
}

TEST_F(MainWindowTest, ADroppedFileAsksFirst) {
  ASSERT_TRUE(Start({"/english"}));
  const QByteArray project = DefaultProjectBytes();
  const std::string path = Path("drop.sdg");
  std::ofstream(path, std::ios::binary).write(project.constData(), project.size());
  Shared->modified = 1;
  boxAnswer_ = 2;  // Cancel
  OpenDroppedFile(path);
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(Shell.projectFileName.empty()) << "cancel keeps the open project";
  boxAnswer_ = 7;
  OpenDroppedFile(path);
  EXPECT_EQ(Shell.projectFileName, path);
}

TEST_F(MainWindowTest, CloseWithNoEndsAndWritesTheSettings) {
  ASSERT_TRUE(Start({"/english"}));
  Shared->modified = 1;
  boxAnswer_ = 7;
  EXPECT_EQ(CloseMainWindow(), 1);
  running_ = false;
  EXPECT_EQ(Shared, nullptr);
  EXPECT_EQ(ReadIni("Settings", "Valid"), "1");
  EXPECT_EQ(ReadIni("Settings", "AutoLoad"), "1");
  EXPECT_NE(ReadIni("Settings", "WindowPos"), "<none>");
}

TEST_F(MainWindowTest, EveryBoxInTheLanguage) {
  const char* expected[3] = {"Die Datei konnte nicht gelesen werden!", "The file could not be read!",
                             "Le fichier ne pouvait pas être lu!"};
  const char* options[3] = {"/german", "/english", "/french"};
  for (int language = 0; language < 3; ++language) {
    ASSERT_TRUE(Start({options[language]}));
    boxes_.clear();
    OpenProject(MainWindow(), Path("missing.sdg"));
    MainWindowCommand(30030, 0);
    MainWindowCommand(30051, 0);
    ASSERT_EQ(boxes_.size(), 3u);
    EXPECT_NE(boxes_[0].find(expected[language]), std::string::npos) << boxes_[0];
    EXPECT_NE(boxes_[1].find(LangOf(TXT_NO_HELP, language)), std::string::npos);
    EXPECT_NE(boxes_[2].find(LangOf(TXT_TREND_NEEDS_L1READ, language)), std::string::npos);
    Stop();
  }
}

TEST_F(MainWindowTest, ALanguageChangeKeepsTheCheckMarks) {
  ASSERT_TRUE(Start({"/english"}));
  MainWindowCommand(30009, 0);  // pause
  MainWindowCommand(30029, 0);  // always on top
  MainWindowCommand(30020, 0);  // input/output
  SetLanguageSelectHook([](QWidget*, int current, int offered) {
    EXPECT_EQ(current, 1);
    EXPECT_EQ(offered, 7);
    return 2;
  });
  MainWindowCommand(30008, 0);
  EXPECT_EQ(Shared->language, 2);
  EXPECT_EQ(ReadIni("Settings", "Language"), "2");
  EXPECT_EQ(Shared->newEngineering, 1);
  CMainWindow* w = MainWindow();
  EXPECT_EQ(w->menuBar()->actions().front()->text(), "&Fichier");
  for (int command : {30009, 30029, 30020}) EXPECT_TRUE(w->Action(command)->isChecked()) << command;
  EXPECT_TRUE(w->Action(30021)->isEnabled());
  EXPECT_FALSE(w->Action(30010)->isChecked());
  QAction* placeholder = w->Action(30012);
  ASSERT_NE(placeholder, nullptr);
  EXPECT_FALSE(placeholder->isEnabled()) << "an empty recent list shows its greyed placeholder";
  EXPECT_EQ(placeholder->text(), "Fichier récent");
}

// The menus one language shows, a line each: its items by command number,
// "-" for a separator; an item or menu without a text is marked.
std::vector<std::string> ShownMenus(CMainWindow* w) {
  std::vector<std::string> menus;
  for (QAction* popup : w->menuBar()->actions()) {
    std::string line = popup->text().isEmpty() ? "(menu without a title)" : "menu";
    if (popup->menu() != nullptr)
      for (QAction* a : popup->menu()->actions()) {
        line += a->isSeparator() ? " -" : " " + std::to_string(a->data().toInt());
        if (!a->isSeparator() && a->text().isEmpty()) line += "(without a text)";
      }
    menus.push_back(line);
  }
  return menus;
}

// Every row of the command table with a menu item has a text in each of the
// three languages: a row that lacks one would drop its item (or, for a
// menu's title, the whole menu) in that language alone. So the three
// languages show the same items in the same places; German has its one
// separator more, after "&Schnittstelle".
TEST_F(MainWindowTest, EveryMenuItemInEachLanguage) {
  const char* options[3] = {"/german", "/english", "/french"};
  std::vector<std::string> menus[3];
  for (int language = 0; language < 3; ++language) {
    ASSERT_TRUE(Start({options[language]}));
    menus[language] = ShownMenus(MainWindow());
    Stop();
  }
  ASSERT_EQ(menus[1].size(), 4u) << "File, Settings, View, Help";
  for (const std::string& menu : menus[1]) {
    EXPECT_EQ(menu.find("without"), std::string::npos) << menu;
    EXPECT_NE(menu.find(' '), std::string::npos) << "an empty menu";
  }
  EXPECT_EQ(menus[2], menus[1]) << "French and English menus differ";
  std::vector<std::string> german = menus[0];
  const std::string viewComm = " " + std::to_string(CMD_VIEW_COMM);
  ASSERT_EQ(german.size(), 4u);
  const std::size_t at = german[2].find(viewComm + " -");
  ASSERT_NE(at, std::string::npos) << "German's separator after the communication item: " << german[2];
  german[2].erase(at + viewComm.size(), 2);
  EXPECT_EQ(german, menus[1]) << "German and English menus differ beyond German's separator";
}

int g_chosenLanguage = 0;

// The fakes' directory holds only the English plug-in.
TEST_F(MainWindowTest, ALanguageChangeReopensThePlugIn) {
  ASSERT_TRUE(Start({"/german"}));
  EXPECT_EQ(PlantPlugin.loaded, 0);
  SetLanguageSelectHook([](QWidget*, int, int) { return g_chosenLanguage; });
  for (int language : {1, 2, 1}) {
    g_chosenLanguage = language;
    MainWindowCommand(30008, 0);
    ASSERT_EQ(Shared->language, language);
    EXPECT_EQ(PlantPlugin.loaded, language == 1 ? 1 : 0) << language;
    EXPECT_EQ(PlantPlugin.module != nullptr, language == 1) << language;
  }
}

// Alt+letter focus keys exist only where no menu mnemonic takes the letter;
// Alt+F puts the focus on the panel.
TEST_F(MainWindowTest, FocusLettersBesideTheMenuMnemonics) {
  const struct {
    const char* option;
    const char* letters;
  } cases[] = {{"/german", "FIKRS"}, {"/english", "IKR"}, {"/french", "IKS"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    ASSERT_TRUE(Start({c.option}));
    CMainWindow* w = MainWindow();
    w->show();
    Spin(50);
    QString letters;
    QShortcut* altF = nullptr;
    for (QShortcut* shortcut : w->findChildren<QShortcut*>()) {
      const QKeyCombination key = shortcut->key()[0];
      if (key.keyboardModifiers() != Qt::AltModifier) continue;
      letters += QChar(key.key());
      EXPECT_EQ(shortcut->context(), Qt::ApplicationShortcut);
      if (key.key() == Qt::Key_F) altF = shortcut;
    }
    std::sort(letters.begin(), letters.end());
    EXPECT_EQ(letters.toStdString(), c.letters);
    if (altF != nullptr) {
      ASSERT_NE(Spy.panel, nullptr);
      auto* elsewhere = new QLineEdit(w);
      elsewhere->show();
      elsewhere->setFocus();
      ASSERT_EQ(w->focusWidget(), elsewhere);
      Q_EMIT altF->activated();
      EXPECT_EQ(w->focusWidget(), Spy.panel);
      delete elsewhere;
    }
    Stop();
  }
}

// The screen changes while the window stays shown (emitted as Qt tells it:
// the screen's new geometry, or another screen for the window). The LCD
// image is sent whole again, lit LEDs again, and the window laid out anew;
// grown by the layout as wide or as high as the screen, the window moves to
// (-frame width, 10).
TEST_F(MainWindowTest, AScreenChangeSendsThePanelAgainAndLaysTheWindowOut) {
  WriteIni("Settings", "Valid", "1");
  WriteIni("Settings", "ViewIO", "1");
  const struct {
    QSize screen;
    bool moved;
  } cases[] = {{QSize(1920, 1080), false}, {QSize(600, 900), true}, {QSize(1920, 300), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen.width() << "x" << c.screen.height());
    ASSERT_TRUE(Start({"/english"}));
    CMainWindow* w = MainWindow();
    w->show();
    Spin(50);
    ASSERT_NE(Spy.panel, nullptr);
    for (int i = 0; i < 3; ++i) SimulationStep(1);
    QScreen* screen = w->screen();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(w->windowHandle(), nullptr);
    const QRect panelPlace = Spy.panel->geometry();
    const QPoint windowPlace = w->pos();
    // LED 1 lit and LED 3 dark, both as last sent; the image as last sent.
    const std::uint16_t leds[4] = {0, 1, 0, 0};
    std::memcpy(Shared->ledState, leds, sizeof leds);
    std::memcpy(PrevState->ledState, leds, sizeof leds);
    RefreshPanelStep(0);
    Spy.leds.clear();
    Spy.pushes = 0;
    Spy.panel->move(0, 0);

    Q_EMIT screen->geometryChanged(QRect(QPoint(0, 0), c.screen));
    EXPECT_EQ(std::count(std::begin(Shared->lcdRowChanged), std::end(Shared->lcdRowChanged), 1),
              std::size(Shared->lcdRowChanged))
        << "every LCD row marked";
    RefreshPanelStep(0);
    EXPECT_GE(Spy.pushes, 1) << "the image sent again";
    EXPECT_EQ(Spy.leds, (std::vector<std::pair<int, int>>{{1, 1}})) << "the lit LED sent again";
    EXPECT_EQ(Spy.panel->geometry(), panelPlace) << "laid out anew";
    EXPECT_EQ(w->pos(), windowPlace) << "not grown: not moved";

    // Made small, the window grows back to its layout. Its place is taken
    // at once: the offscreen platform later pushes a window whose inside
    // starts left of its frame width back onto the screen.
    w->resize(200, 150);
    EXPECT_GT(w->width(), 600);
    const QRect outer = w->frameGeometry();
    const int frameWidth = w->geometry().x() - outer.x();
    ASSERT_GT(frameWidth, 0) << "the case needs a frame";
    if (c.moved)
      EXPECT_EQ(outer.topLeft(), QPoint(-frameWidth, 10));
    else
      EXPECT_EQ(w->pos(), windowPlace);

    // Another screen for the window (here the real one, of another size
    // than the one told above): followed, and its size taken.
    const QRect grownPlace = Spy.panel->geometry();
    Spy.panel->move(0, 0);
    Q_EMIT w->windowHandle()->screenChanged(screen);
    EXPECT_EQ(Spy.panel->geometry(), grownPlace) << "laid out anew";
    Stop();
  }
}

TEST(MainLayout, PanelCentredAloneAndBetweenTheDialogs) {
  LayoutInput in;
  in.client = QSize(392, 360);
  in.screen = QSize(1920, 1080);
  in.panel = QSize(315, 315);
  LayoutResult r = ComputeMainLayout(in);
  EXPECT_EQ(r.panel, QRect(38, 22, 315, 315));
  EXPECT_FALSE(r.resize);

  in.viewIo = true;
  in.inputs = QSize(190, 330);
  in.outputs = QSize(190, 170);
  in.plant = QSize(190, 150);
  in.comm = QSize(720, 110);
  r = ComputeMainLayout(in);
  EXPECT_TRUE(r.resize);
  EXPECT_EQ(r.windowClient, QSize(735, 360));
  EXPECT_EQ(r.inputs, QRect(10, 15, 190, 330));
  EXPECT_EQ(r.panel.topLeft(), QPoint(210, 15));
  EXPECT_EQ(r.outputs.topLeft(), QPoint(535, 15));
  EXPECT_EQ(r.plant, QRect(535, 195, 190, 150));

  in.viewComm = true;
  in.client = QSize(800, 600);
  r = ComputeMainLayout(in);
  EXPECT_FALSE(r.resize);
  EXPECT_EQ(r.comm, QRect(40, 415, 720, 110));
}

}  // namespace
