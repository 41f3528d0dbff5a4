// The main window with the real front panel and the dialog slots, and every
// box the shell shows, grabbed to pictures (EMU63_PICTURE_DIR, else
// host-pictures in the build directory) for a look.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <cstdlib>

#include "ShellFixture.h"
#include "host/shell/MainWindow.h"
#include "host/project/ProjectFile.h"
#include "host/project/ShellState.h"
#include "host/shell/SimWindow.h"
#include "platform/widgets/LanguageSelectDialog.h"
#include "platform/widgets/MessageBox.h"

namespace {

QString PictureDir() {
  const char* dir = std::getenv("EMU63_PICTURE_DIR");
  const QString path = dir != nullptr ? QString::fromUtf8(dir) : QStringLiteral(HOST_PICTURE_DIR);
  QDir().mkpath(path);
  return path;
}

class MainWindowPicture : public ShellTest {
 protected:
  void SetUp() override {
    realPanel_ = true;
    ShellTest::SetUp();
  }
};

// The next box to appear is grabbed to `file` and answered with Cancel, or
// OK where that is the only button.
QStringList g_buttons;
void GrabNextBox(const QString& file) {
  QTimer::singleShot(0, [file] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible()) continue;
      box->grab().save(file);
      g_buttons.clear();
      for (QAbstractButton* b : box->buttons()) g_buttons << b->text();
      QAbstractButton* answer = box->buttons().back();
      for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == QMessageBox::RejectRole) answer = b;
      answer->click();
      return;
    }
  });
}

int g_nextLanguage = 0;

// One test: the front panel exists once per process.
TEST_F(MainWindowPicture, TheWindowAndEveryBoxInEachLanguage) {
  WriteIni("Settings", "Valid", "1");
  WriteIni("Settings", "ViewIO", "1");
  ASSERT_TRUE(Start({"/german"}));
  plat::SetMessageBoxHook(nullptr);
  SetLanguageSelectHook([](QWidget*, int, int) { return g_nextLanguage; });
  CMainWindow* w = MainWindow();
  w->show();
  Spin(300);
  ASSERT_NE(Shared->frontPanelWindow, 0u);
  const char* const yes[3] = {"&Ja", "&Yes", "&Oui"};
  for (int language = 0; language < 3; ++language) {
    g_nextLanguage = language;
    MainWindowCommand(30008, 0);
    ASSERT_EQ(Shared->language, language);
    for (int i = 0; i < 20; ++i) SimulationStep(1);
    Spin(100);
    const QString suffix = QString("-%1.png").arg(language);
    const QPixmap picture = w->grab();
    EXPECT_GE(picture.width(), 700);
    picture.save(PictureDir() + "/main-window" + suffix);

    GrabNextBox(PictureDir() + "/box-no-help" + suffix);
    MainWindowCommand(30030, 0);
    EXPECT_EQ(g_buttons, QStringList{"OK"});
    GrabNextBox(PictureDir() + "/box-trend" + suffix);
    MainWindowCommand(30051, 0);
    GrabNextBox(PictureDir() + "/box-read-failed" + suffix);
    EXPECT_EQ(OpenProject(w, Path("missing.sdg")), 0);
    GrabNextBox(PictureDir() + "/box-write-failed" + suffix);
    Shell.projectFileName = Path("no/such/dir/x.sdg");
    EXPECT_EQ(MainWindowCommand(30004, 0), 0);
    Shell.projectFileName.clear();
    Shared->modified = 1;
    GrabNextBox(PictureDir() + "/box-save-question" + suffix);
    EXPECT_EQ(ConfirmSaveChanges(w), 0) << "answered Cancel";
    EXPECT_EQ(g_buttons.size(), 3);
    EXPECT_TRUE(g_buttons.contains(yes[language])) << g_buttons.join(" ").toStdString();
    Shared->modified = 0;
  }
  // Closing asks about the changes made by the language changes: No.
  plat::SetMessageBoxHook([](QWidget*, const std::string&, const std::string&, plat::UINT) { return plat::IDNO; });
}

}  // namespace
