/*
 * Asks for one of three languages, numbered 0 to 2, and hands the choice back through a pointer.
 * The first source that applies decides: the hook, then the environment, then a Qt list dialog;
 * without a QApplication the choice stays at -1, which counts as cancel. Whichever source
 * answered, its result is tested against the offered bits before the caller's variable is written.
 */
#include "platform/widgets/LanguageSelectDialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/widgets/MessageBox.h"

namespace {
LanguageSelectHook g_hook = nullptr;
constexpr const char* kNames[3] = {"Deutsch", "English", "Français"};
constexpr const char* kTitle = "Language / Sprache / Langue";

// The answer the environment gives: the current language for OK, -1 for
// Cancel, -2 when it names none.
int EnvChoice(int current) {
  const int answer = plat::EnvironmentAnswer();
  if (answer == 0) return -2;
  const bool ok = answer == plat::IDOK || answer == plat::IDYES;
  // The index is tested because current comes from the caller's variable and can lie above 2.
  std::fprintf(stderr, "msgbox: %s: %s -> %s\n", kTitle, current >= 0 && current <= 2 ? kNames[current] : "?",
               ok ? "OK" : "Cancel");
  return ok ? current : -1;
}

int RunDialog(QWidget* owner, int current, int offered) {
  QDialog dialog(owner);
  dialog.setWindowTitle(QString::fromUtf8(kTitle));
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = new QListWidget(&dialog);
  for (int i = 0; i < 3; ++i) {
    if ((offered & (1 << i)) == 0) continue;
    auto* item = new QListWidgetItem(QString::fromUtf8(kNames[i]), list);
    // The row number is not the language number once a language is left out: with offered = 5 the
    // second row is "Français", whose stored value is 2.
    item->setData(Qt::UserRole, i);
    if (i == current) list->setCurrentItem(item);
  }
  // As high as its rows, wide enough for the title in the frame.
  const int rowHeight = list->sizeHintForRow(0);
  list->setFixedHeight(rowHeight * list->count() + 2 * list->frameWidth() + 8);
  dialog.setMinimumWidth(260);
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  if (dialog.exec() == QDialog::Accepted && list->currentItem() != nullptr)
    return list->currentItem()->data(Qt::UserRole).toInt();
  return -1;
}
}  // namespace

void SetLanguageSelectHook(LanguageSelectHook hook) { g_hook = hook; }

int LanguageSelectDialog(std::uintptr_t, QWidget* owner, std::uint16_t* language, int offered) {
  if (language == nullptr || (offered & 7) == 0) return 0;
  const int current = *language;
  int chosen = -1;
  if (g_hook)
    chosen = g_hook(owner, current, offered);
  else if (int env = EnvChoice(current); env != -2)
    chosen = env;
  else if (qobject_cast<QApplication*>(QCoreApplication::instance()))
    chosen = RunDialog(owner, current, offered);
  // The sign and range tests come first so that the shift is valid. With offered = 5 a choice of 1
  // gives 5 & 2 = 0, so the call returns 0 and *language keeps its value.
  if (chosen < 0 || chosen > 2 || (offered & (1 << chosen)) == 0) return 0;
  *language = static_cast<std::uint16_t>(chosen);
  return 1;
}
