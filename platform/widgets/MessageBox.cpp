/*
 * Answers message boxes either without a person or through a QMessageBox, and cancels other modal
 * dialogs when nobody is there to close them. MessageBox asks the hook first, then g_cancelEvery,
 * then the environment variable, and builds a box only if none of them answers and a QApplication
 * exists. Except for the hook's answer, which is returned unchanged, answers given without a box
 * pass through NearestAnswer, so the caller gets an ID that its kind offers. DialogWatch handles
 * dialogs shown later, while CancelEveryDialog also reaches those already open; both share
 * g_cancelEvery.
 */
#include "platform/widgets/MessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace plat {
namespace {

MessageBoxHook g_hook = nullptr;
int g_language = 0;
bool g_cancelEvery = false;
QObject* g_watch = nullptr;

// Button labels: OK, Cancel, Yes, No in German, English, French.
const char* const kLabels[3][4] = {
    {"OK", "Abbrechen", "&Ja", "&Nein"},
    {"OK", "Cancel", "&Yes", "&No"},
    {"OK", "Annuler", "&Oui", "&Non"},
};

// A button kind without a case of its own counts as OK only, matching the default branch that
// builds the buttons in MessageBox.
bool Offers(UINT kind, int id) {
  switch (kind & 0x0F) {
    case MB_OKCANCEL: return id == IDOK || id == IDCANCEL;
    case MB_YESNOCANCEL: return id == IDYES || id == IDNO || id == IDCANCEL;
    case MB_YESNO: return id == IDYES || id == IDNO;
    default: return id == IDOK;
  }
}

// Zero can stand for "no answer, show the box" because none of the ID values is 0.
int EnvAnswer(UINT kind) {
  if (g_cancelEvery) return NearestAnswer(kind, IDCANCEL);
  const int wanted = EnvironmentAnswer();
  return wanted != 0 ? NearestAnswer(kind, wanted) : 0;
}

const char* AnswerName(int id) {
  switch (id) {
    case IDYES: return "Yes";
    case IDNO: return "No";
    case IDCANCEL: return "Cancel";
    default: return "OK";
  }
}

// What a box without a person was asked and how it was answered.
void LogAnswer(const std::string& title, const std::string& text, int answer) {
  std::fprintf(stderr, "msgbox: %s: %s -> %s\n", title.c_str(), text.c_str(), AnswerName(answer));
}

// Cancels a modal dialog from its own event loop, so that its exec returns.
void CancelDialog(QDialog* dialog) {
  std::fprintf(stderr, "dialog: %s: cancelled\n", dialog->windowTitle().toUtf8().constData());
  // The dialog is also the context object of the queued call, so Qt drops the call if the dialog
  // is destroyed before it runs.
  QMetaObject::invokeMethod(dialog, [dialog] { dialog->reject(); }, Qt::QueuedConnection);
}

// Sits on the application object and so sees the Show events of its widgets. It returns false so
// that the dialog still gets the event; the cancel follows later from the queue.
class DialogWatch : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && DialogsUnattended()) {
      auto* dialog = qobject_cast<QDialog*>(watched);
      if (dialog != nullptr && dialog->isModal()) CancelDialog(dialog);
    }
    return false;
  }
};

}  // namespace

void WatchModalDialogs() {
  if (g_watch != nullptr || QCoreApplication::instance() == nullptr) return;
  // The application owns the watcher. When it is destroyed, g_watch goes back to null, so a later
  // application object can be watched again.
  g_watch = new DialogWatch(QCoreApplication::instance());
  QObject::connect(g_watch, &QObject::destroyed, [] { g_watch = nullptr; });
  QCoreApplication::instance()->installEventFilter(g_watch);
}

void CancelEveryDialog(bool on) {
  g_cancelEvery = on;
  if (!on || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  // These dialogs have had their Show event already, so the event filter would not catch them.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(w);
    if (dialog != nullptr && dialog->isVisible() && dialog->isModal()) CancelDialog(dialog);
  }
}

// Any text in the variable counts here, even a word that EnvironmentAnswer does not know, since
// that is answered as Cancel.
bool DialogsUnattended() {
  const char* a = std::getenv("EMU63_MSGBOX_ANSWER");
  return g_cancelEvery || (a != nullptr && *a != 0);
}

int EnvironmentAnswer() {
  const char* a = std::getenv("EMU63_MSGBOX_ANSWER");
  if (a == nullptr || *a == 0) return 0;
  static constexpr struct {
    const char* word;
    int id;
  } kWords[] = {{"yes", IDYES}, {"no", IDNO}, {"cancel", IDCANCEL}, {"ok", IDOK}};
  for (const auto& w : kWords)
    if (strcasecmp(a, w.word) == 0) return w.id;
  // A word of another language or a typing error must never stand for an
  // answer that writes a file: it cancels, and says so once.
  static std::string told;
  // The last unknown word is remembered, so repeated calls stay silent until the variable holds a
  // different unknown word.
  if (told != a) {
    told = a;
    std::fprintf(stderr,
                 "msgbox: EMU63_MSGBOX_ANSWER=\"%s\" is none of yes, no, cancel, ok: boxes are answered Cancel\n", a);
  }
  return IDCANCEL;
}

// For MB_YESNO and IDCANCEL, row 1 is searched: IDCANCEL is not offered, IDNO is, so the result is
// IDNO. For MB_OK and IDNO, row 3 runs through to IDOK.
int NearestAnswer(UINT kind, int wanted) {
  if (Offers(kind, wanted)) return wanted;
  // Yes stands for OK and the reverse; No falls back to Cancel and the reverse.
  const int order[4][3] = {{IDOK, IDYES, IDNO}, {IDCANCEL, IDNO, IDOK}, {IDYES, IDOK, IDNO}, {IDNO, IDCANCEL, IDOK}};
  int row = wanted == IDOK ? 0 : wanted == IDCANCEL ? 1 : wanted == IDYES ? 2 : 3;
  for (int id : order[row])
    if (Offers(kind, id)) return id;
  return IDOK;
}

void SetMessageBoxHook(MessageBoxHook hook) { g_hook = hook; }

// The value indexes kLabels without a further test, so anything outside 0..2 becomes 0.
void SetMessageBoxLanguage(int language) { g_language = language >= 0 && language <= 2 ? language : 0; }

int MessageBox(QWidget* owner, const std::string& text, const std::string& title, UINT kind) {
  if (g_hook) return g_hook(owner, text, title, kind);
  if (int answer = EnvAnswer(kind)) {
    LogAnswer(title, text, answer);
    return answer;
  }
  // Widgets need a QApplication, not just a QCoreApplication. Without one the box counts as
  // cancelled: MB_YESNO gives IDNO, MB_OK gives IDOK.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    const int answer = NearestAnswer(kind, IDCANCEL);
    LogAnswer(title, text, answer);
    return answer;
  }
  QMessageBox box(owner);
  box.setWindowTitle(QString::fromStdString(title));
  box.setText(QString::fromStdString(text));
  // Icon and buttons sit in separate bit groups: kind 0x24 is the question icon (0x20) with Yes
  // and No (0x04).
  switch (kind & 0xF0) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  const char* const* labels = kLabels[g_language];
  struct Button {
    int id;
    const char* label;
    QMessageBox::ButtonRole role;
  };
  std::vector<Button> buttons;
  switch (kind & 0x0F) {
    case MB_OKCANCEL:
      buttons = {{IDOK, labels[0], QMessageBox::AcceptRole}, {IDCANCEL, labels[1], QMessageBox::RejectRole}};
      break;
    case MB_YESNOCANCEL:
      buttons = {{IDYES, labels[2], QMessageBox::YesRole},
                 {IDNO, labels[3], QMessageBox::NoRole},
                 {IDCANCEL, labels[1], QMessageBox::RejectRole}};
      break;
    case MB_YESNO: buttons = {{IDYES, labels[2], QMessageBox::YesRole}, {IDNO, labels[3], QMessageBox::NoRole}}; break;
    default: buttons = {{IDOK, labels[0], QMessageBox::AcceptRole}}; break;
  }
  // The buttons carry custom labels, so the clicked one is recognised by its pointer and mapped
  // back to its ID.
  std::vector<std::pair<QAbstractButton*, int>> map;
  for (const Button& b : buttons) map.emplace_back(box.addButton(QString::fromUtf8(b.label), b.role), b.id);
  box.exec();
  for (auto& [button, id] : map)
    if (box.clickedButton() == button) return id;
  // Reached when the box ended without one of its buttons being clicked, for instance when
  // CancelDialog rejected it.
  return NearestAnswer(kind, IDCANCEL);
}

void MessageBeep() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

}  // namespace plat
