#include "platform/widgets/LanguageSelectDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

namespace {
std::function<int(int, int)> g_hook;
constexpr const char* kNames[3] = {"Deutsch", "English", "Français"};
}  // namespace

void SetLanguageSelectHook(std::function<int(int current, int offered)> hook) { g_hook = std::move(hook); }

int LanguageSelectDialog(std::uintptr_t, QWidget* owner, std::uint16_t* language, int offered) {
  if (language == nullptr || (offered & 7) == 0) return 0;
  int chosen = -1;
  if (g_hook) {
    chosen = g_hook(*language, offered);
  } else {
    QDialog dialog(owner);
    dialog.setWindowTitle(QStringLiteral("Language / Sprache / Langue"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    for (int i = 0; i < 3; ++i) {
      if ((offered & (1 << i)) == 0) continue;
      auto* item = new QListWidgetItem(QString::fromUtf8(kNames[i]), list);
      item->setData(Qt::UserRole, i);
      if (i == *language) list->setCurrentItem(item);
    }
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    if (dialog.exec() == QDialog::Accepted && list->currentItem() != nullptr)
      chosen = list->currentItem()->data(Qt::UserRole).toInt();
  }
  if (chosen < 0 || chosen > 2 || (offered & (1 << chosen)) == 0) return 0;
  *language = static_cast<std::uint16_t>(chosen);
  return 1;
}
