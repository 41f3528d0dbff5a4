/*
 * Exercises the sources of a message box's answer: an installed hook, the EMU63_MSGBOX_ANSWER
 * variable, and a real box clicked from a timer. An answer the box has no button for is mapped to
 * one it does have. Hook, variable and the cancel-everything state are process-wide, so the tests
 * reset them, or later boxes would be answered by leftovers. Captured stderr shows that answers
 * taken from the variable are logged.
 */
#include "platform/widgets/MessageBox.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

#include "toolkit/DialogItems.h"

using namespace plat;

TEST(MessageBox, NearestAnswerFollowsTheButtons) {
  // A wanted answer without a button becomes the nearest one: No on an OK/Cancel box turns into
  // Cancel, Cancel on a Yes/No box into No. Icon bits in kind must not disturb this, as the last
  // row checks.
  const struct {
    UINT kind;
    int wanted, answer;
  } cases[] = {{MB_OK, IDYES, IDOK},
               {MB_OK, IDNO, IDOK},
               {MB_OKCANCEL, IDNO, IDCANCEL},
               {MB_OKCANCEL, IDYES, IDOK},
               {MB_YESNO, IDCANCEL, IDNO},
               {MB_YESNO, IDOK, IDYES},
               {MB_YESNOCANCEL, IDCANCEL, IDCANCEL},
               {MB_YESNOCANCEL | MB_ICONQUESTION, IDNO, IDNO}};
  for (const auto& c : cases) EXPECT_EQ(NearestAnswer(c.kind, c.wanted), c.answer) << c.kind << " " << c.wanted;
}

TEST(MessageBox, HooksAnswerWithoutABox) {
  // Static, because the hook lambda captures nothing and can still reach a static local.
  static std::string seen;
  SetMessageBoxHook([](QWidget*, const std::string& text, const std::string& title, UINT) {
    seen = title + ": " + text;
    return IDNO;
  });
  EXPECT_EQ(MessageBox(nullptr, "Save?", "Plant", MB_YESNO), IDNO);
  EXPECT_EQ(seen, "Plant: Save?");
  SetMessageBoxHook(nullptr);

  setenv("EMU63_MSGBOX_ANSWER", "yes", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBox(nullptr, "Delete?", "Schemes", MB_YESNOCANCEL), IDYES);
  // The variable still says yes, but this box has only an OK button, so the answer is IDOK.
  EXPECT_EQ(MessageBox(nullptr, "Done", "Schemes", MB_OK), IDOK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "msgbox: Schemes: Delete? -> Yes\nmsgbox: Schemes: Done -> OK\n");
  setenv("EMU63_MSGBOX_ANSWER", "cancel", 1);
  EXPECT_EQ(MessageBox(nullptr, "x", "t", MB_YESNO), IDNO);
  unsetenv("EMU63_MSGBOX_ANSWER");
}

// The documented words in any case; every other word cancels (a "nein" or a
// "N" must never say Yes to a save), and stderr is told so.
TEST(MessageBox, TheEnvironmentTakesTheFourWordsInAnyCaseAndCancelsTheRest) {
  // OK gives IDYES because a Yes/No/Cancel box has no OK button. Words must match whole and
  // without blanks, so "noo" and " no" are refused and cancel.
  const struct {
    const char* word;
    int answer;  // to a Yes/No/Cancel box
    bool refused;
  } cases[] = {{"yes", IDYES, false},       {"YES", IDYES, false},   {"No", IDNO, false},    {"nO", IDNO, false},
               {"Cancel", IDCANCEL, false}, {"OK", IDYES, false},    {"N", IDCANCEL, true},  {"nein", IDCANCEL, true},
               {"y", IDCANCEL, true},       {" no", IDCANCEL, true}, {"noo", IDCANCEL, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    setenv("EMU63_MSGBOX_ANSWER", c.word, 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox(nullptr, "Save?", "Plant", MB_YESNOCANCEL), c.answer);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("is none of yes, no, cancel, ok") != std::string::npos, c.refused) << said;
    const char* name = c.answer == IDYES ? "Yes" : c.answer == IDNO ? "No" : "Cancel";
    EXPECT_NE(said.find(std::string("msgbox: Plant: Save? -> ") + name + "\n"), std::string::npos) << said;
    // Even a refused word counts as running without a person, since the variable is set.
    EXPECT_TRUE(DialogsUnattended());
  }
  unsetenv("EMU63_MSGBOX_ANSWER");
  EXPECT_EQ(EnvironmentAnswer(), 0);
  setenv("EMU63_MSGBOX_ANSWER", "", 1);
  EXPECT_EQ(EnvironmentAnswer(), 0);
  unsetenv("EMU63_MSGBOX_ANSWER");
}

TEST(MessageBox, ButtonsSpeakTheLanguageAndTheRangeMessageUsesTheBox) {
  SetMessageBoxLanguage(0);
  QStringList labels;
  // MessageBox blocks until a button is pressed, so this is queued beforehand and runs in the
  // box's own event loop.
  QTimer::singleShot(0, [&labels] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible()) continue;
      const QString dir = TOOLKIT_PICTURE_DIR;
      QDir().mkpath(dir);
      box->grab().save(dir + "/message_box.png");
      for (QAbstractButton* b : box->buttons()) labels << b->text();
      // The labels are all collected before the click, which closes the box. The ampersand marks
      // the shortcut key and is part of the button text.
      for (QAbstractButton* b : box->buttons())
        if (b->text() == "&Nein") b->click();
    }
  });
  EXPECT_EQ(MessageBox(nullptr, "Schema speichern?", "Regelstrecke", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
  // Button order follows the platform's style, so the labels are sorted before comparing.
  labels.sort();
  EXPECT_EQ(labels, (QStringList{"&Ja", "&Nein", "Abbrechen"}));

  static std::string range;
  SetMessageBoxHook([](QWidget*, const std::string& text, const std::string&, UINT kind) {
    range = text;
    // 0xF0 cuts the icon bits out of kind, leaving the button bits out of the comparison.
    EXPECT_EQ(kind & 0xF0, MB_ICONEXCLAMATION);
    return IDOK;
  });
  toolkit::SetResourceLanguage(toolkit::RES_ENGLISH);
  // The limits appear as 0.0 and 1200; the last dot in the expected text ends the sentence.
  toolkit::ShowRangeError(0, 1200, 1);
  EXPECT_EQ(range, "Please enter a number between 0.0 and 1200.");
  toolkit::SetResourceLanguage(toolkit::RES_GERMAN);
  SetMessageBoxHook(nullptr);
}

// Without a person every modal dialog is cancelled as it shows, logged; once
// the program is ending, the open one too and every box answers Cancel.
TEST(MessageBox, ModalDialogsAreCancelledWhenNoPersonAnswers) {
  WatchModalDialogs();
  QDialog dialog;
  dialog.setWindowTitle("Save As");
  // A general dialog has no Yes to press, so any recognised word only marks the run as unattended
  // and the dialog is rejected.
  setenv("EMU63_MSGBOX_ANSWER", "yes", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "dialog: Save As: cancelled\n");
  unsetenv("EMU63_MSGBOX_ANSWER");

  QDialog open;
  open.setWindowTitle("Zoom");
  // The delay lets exec() show the dialog first, so this covers cancelling one that is already
  // open.
  QTimer::singleShot(50, [] { CancelEveryDialog(); });
  testing::internal::CaptureStderr();
  EXPECT_EQ(open.exec(), QDialog::Rejected);
  // Neither hook nor variable is set here; the Cancel comes from the state that CancelEveryDialog
  // left behind.
  EXPECT_EQ(MessageBox(nullptr, "Save?", "Plant", MB_YESNOCANCEL), IDCANCEL);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "dialog: Zoom: cancelled\nmsgbox: Plant: Save? -> Cancel\n");
  // Passing false ends that state, without which later dialogs in this process would be cancelled
  // too.
  CancelEveryDialog(false);
  EXPECT_FALSE(DialogsUnattended());
}
