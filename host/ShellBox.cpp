/*
 * Answers a message box from the first source that applies: the hook, then EMU63_MSGBOX_ANSWER,
 * then a modal Qt dialog. The owner matters to the dialog alone. The low four bits of type choose
 * the buttons and the next four the icon.
 */
#include "host/ShellBox.h"

#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

namespace {
std::function<int(const std::string&, const std::string&, unsigned)> g_hook;
}

void SetShellBoxHook(std::function<int(const std::string&, const std::string&, unsigned)> hook) {
  g_hook = std::move(hook);
}

int ShellMessageBox(QWidget* owner, const std::string& text, const std::string& title, unsigned type) {
  if (g_hook) return g_hook(text, title, type);
  // A headless run answers every box with the button the environment names.
  if (const char* answer = std::getenv("EMU63_MSGBOX_ANSWER"); answer != nullptr && *answer != 0) {
    const std::string a = answer;
    std::fprintf(stderr, "msgbox: %s: %s\n", title.c_str(), text.c_str());
    // Boxes other than yes/no/cancel have one button, so the answer's text does not matter for
    // them.
    if ((type & 0x0F) != MB_YESNOCANCEL) return IDOK;
    // Only the exact lower-case words count; "Yes" gives IDCANCEL.
    return a == "yes" ? IDYES : a == "no" ? IDNO : IDCANCEL;
  }
  QMessageBox box(owner);
  box.setWindowTitle(QString::fromStdString(title));
  box.setText(QString::fromStdString(text));
  box.setIcon((type & 0xF0) == MB_ICONQUESTION ? QMessageBox::Question : QMessageBox::Warning);
  if ((type & 0x0F) == MB_YESNOCANCEL) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    const int r = box.exec();
    // Escape or closing the box counts as Cancel.
    return r == QMessageBox::Yes ? IDYES : r == QMessageBox::No ? IDNO : IDCANCEL;
  }
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
  return IDOK;
}
