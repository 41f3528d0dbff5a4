/*
 * Checks the ways a language choice gets its answer: from a hook, from the EMU63_MSGBOX_ANSWER
 * variable, or from the real dialog worked by a timer. A call passes a start language and a bit
 * mask of offered languages, and the tests compare the return value with the language written
 * back. Hook and variable are process-wide, so the test that sets one clears it again before it
 * ends.
 */
#include "platform/widgets/LanguageSelectDialog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace {
// The hook lambda captures nothing, so its answer and its call count pass through these globals.
int g_hookAnswer = 0;
int g_hookCalls = 0;
}  // namespace

TEST(LanguageSelectDialog, TheHookChoosesAmongTheOfferedLanguages) {
  SetLanguageSelectHook([](QWidget*, int, int) {
    ++g_hookCalls;
    return g_hookAnswer;
  });
  // Bit n of offered stands for language n. Answer 2 is taken from mask 7 (binary 111) but refused
  // with mask 3 (binary 011), and then language keeps its start value 1.
  const struct {
    int answer, offered, result, language;
  } cases[] = {{2, 7, 1, 2}, {0, 1, 1, 0}, {2, 3, 0, 1}, {-1, 7, 0, 1}, {3, 7, 0, 1}, {1, 0, 0, 1}};
  for (const auto& c : cases) {
    g_hookAnswer = c.answer;
    g_hookCalls = 0;
    std::uint16_t language = 1;
    EXPECT_EQ(LanguageSelectDialog(0, nullptr, &language, c.offered), c.result) << c.answer << " " << c.offered;
    EXPECT_EQ(language, c.language) << c.answer << " " << c.offered;
    EXPECT_EQ(g_hookCalls, c.offered == 0 ? 0 : 1) << "nothing offered asks nobody";
  }
  EXPECT_EQ(LanguageSelectDialog(0, nullptr, nullptr, 7), 0);
  SetLanguageSelectHook(nullptr);
}

TEST(LanguageSelectDialog, TheEnvironmentAnswersLikeTheMessageBox) {
  std::uint16_t language = 2;
  setenv("EMU63_MSGBOX_ANSWER", "ok", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(LanguageSelectDialog(0, nullptr, &language, 7), 1);
  EXPECT_EQ(language, 2);
  setenv("EMU63_MSGBOX_ANSWER", "cancel", 1);
  EXPECT_EQ(LanguageSelectDialog(0, nullptr, &language, 7), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "msgbox: Language / Sprache / Langue: Français -> OK\n"
            "msgbox: Language / Sprache / Langue: Français -> Cancel\n");
  // The words in any case, as the message box takes them.
  setenv("EMU63_MSGBOX_ANSWER", "Ok", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(LanguageSelectDialog(0, nullptr, &language, 7), 1);
  testing::internal::GetCapturedStderr();
  unsetenv("EMU63_MSGBOX_ANSWER");
}

TEST(LanguageSelectDialog, TheDialogListsTheOfferAndWritesTheChoice) {
  QStringList names;
  QString selected;
  // The dialog call below blocks in its own event loop, so the timer must be armed first; it fires
  // inside that loop and plays the user.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(w);
      if (!dialog || !dialog->isVisible()) continue;
      auto* list = dialog->findChild<QListWidget*>();
      for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
      selected = list->currentItem() ? list->currentItem()->text() : QString();
      const QString dir = TOOLKIT_PICTURE_DIR;
      QDir().mkpath(dir);
      dialog->grab().save(dir + "/language_select.png");
      // Mask 5 offers languages 0 and 2 in rows 0 and 1. Choosing the last row must yield 2, which
      // shows that the language number is written and not the row.
      list->setCurrentRow(list->count() - 1);
      dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    }
  });
  std::uint16_t language = 0;
  EXPECT_EQ(LanguageSelectDialog(0, nullptr, &language, 5), 1);
  EXPECT_EQ(names, (QStringList{"Deutsch", "Français"}));
  EXPECT_EQ(selected, "Deutsch");
  EXPECT_EQ(language, 2);
}
