// Dialog 160: the choice of the L1READ block whose values the L1READ trend
// records, when the engineering holds more than one. OK (1), Cancel (2), the
// combo box of block names (1122) and the prompt (1124).
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "host/project/HostTexts.h"
#include "host/project/ShellHelpers.h"
#include "host/project/TrendHost.h"
#include "runtime/system/CharacterSet.h"

namespace {

constexpr Tri kCaption{"EMU/TQ63 - Trendauswahl", "EMU/TQ63 - Trend selection", "EMU/TQ63 - Selection de tendance"};
constexpr Tri kPrompt{"Bitte L1READ-Block für Trendanzeige auswählen.", "Please select L1READ block for trend display",
                      "Choisir le bloc L1READ pour annonce de tendance"};
constexpr Tri kCancel{"Abbrechen", "Cancel", "Annuler"};

// The name must end with a zero byte. A character whose table entry is 0 is shown as "?".
QString DeviceName(const unsigned char* name) {
  QString s;
  for (; *name != 0; ++name) {
    const char32_t c = UnitCharToUnicode[*name];
    s += c != 0 ? QString::fromUcs4(&c, 1) : QStringLiteral("?");
  }
  return s;
}

class CTrendSelectionDlg : public QDialog {
 public:
  explicit CTrendSelectionDlg(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QString::fromUtf8(Lang(kCaption)));
    auto* prompt = new QLabel(QString::fromUtf8(Lang(kPrompt)), this);
    prompt->setObjectName("1124");
    // The dialog is the parent of its widgets, so Qt deletes them with it and combo_ needs no
    // cleanup.
    combo_ = new QComboBox(this);
    combo_->setObjectName("1122");
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName("1");
    ok->setDefault(true);
    auto* cancel = new QPushButton(QString::fromUtf8(Lang(kCancel)), this);
    cancel->setObjectName("2");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(combo_);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(0); });

    // The present blocks in block order, the selected one current.
    const TrendBlockList& l = Trends.list;
    for (int b = 1; b <= TREND_BLOCKS; ++b) {
      if (l.present[b] == 0) continue;
      // The block number travels as item data because the index counts present blocks only: with
      // blocks 3 and 7 present, index 1 is block 7.
      combo_->addItem(DeviceName(l.names[b]), b);
      // The item just added is the last one. When no block matches the selection, the combo box
      // keeps its first item current.
      if (b == l.selected) combo_->setCurrentIndex(combo_->count() - 1);
    }
  }

 protected:
  // Qt calls this for Escape and for closing the window, so both end like Cancel and leave the
  // selection alone.
  void reject() override { done(0); }

 private:
  void OnOk() {
    // Nothing picked leaves the selection as it was.
    if (combo_->currentIndex() >= 0) PickTrendBlock(combo_->currentData().toInt());
    // The pick is handed over before the dialog ends, so the caller finds the selection updated
    // when exec() returns.
    done(1);
  }
  QComboBox* combo_;
};

}  // namespace

// With an owner, Qt deletes the dialog along with it; without one, the caller must delete it.
QDialog* NewTrendSelectionDialog(QWidget* owner) { return new CTrendSelectionDlg(owner); }

void RegisterTrendSelectionDialog() {
  // Each run builds a new dialog, so its list shows the blocks present at that moment. The result
  // is 1 for OK and 0 otherwise.
  RegisterDialog(160, [](QWidget* owner, long) {
    CTrendSelectionDlg dialog(owner);
    return dialog.exec();
  });
}
