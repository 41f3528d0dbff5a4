/*
 * Reads and changes dialog controls by numeric id, and adds helpers for hit tests, range messages,
 * fonts and file reading. GetDlgItem turns an id into a widget; the item functions build on it and
 * return 0 when no suitable widget is found. Resource texts pass through SetDlgItemTextIfChanged
 * to SetWindowTextIfChanged, which writes only a text that differs. ReadLine relies on the file
 * position to get from one line to the next.
 */
#include "toolkit/DialogItems.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <cstring>

#include "platform/FileText.h"
#include "platform/widgets/MessageBox.h"
#include "toolkit/PathsTime.h"
#include "toolkit/StoreBackends.h"
#include "toolkit/StringX.h"

namespace toolkit {
namespace {

// Must test the same widget types as SetTextOf, or the comparison in SetWindowTextIfChanged would
// read a different property from the one written. Other widgets use their window title.
QString TextOf(QWidget* w) {
  if (auto* l = qobject_cast<QLineEdit*>(w)) return l->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* t = qobject_cast<QPlainTextEdit*>(w)) return t->toPlainText();
  return w->windowTitle();
}

void SetTextOf(QWidget* w, const QString& text) {
  if (auto* l = qobject_cast<QLineEdit*>(w)) return l->setText(text);
  if (auto* l = qobject_cast<QLabel*>(w)) return l->setText(text);
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->setText(text);
  if (auto* t = qobject_cast<QPlainTextEdit*>(w)) return t->setPlainText(text);
  w->setWindowTitle(text);
}

}  // namespace

QWidget* GetDlgItem(QWidget* dialog, int id) {
  if (!dialog) return nullptr;
  // Id 0 means the dialog itself, so setting the text of item 0 changes its title. Other ids are
  // matched against object names in decimal, at any nesting depth.
  if (id == 0) return dialog;
  return dialog->findChild<QWidget*>(QString::number(id));
}

int SetWindowTextIfChanged(QWidget* window, const std::string& text) {
  if (!window) return 0;
  const QString t = QString::fromStdString(text);
  if (TextOf(window) == t) return 0;
  SetTextOf(window, t);
  return 1;
}

int SetDlgItemTextIfChanged(QWidget* dialog, int id, const std::string& text) {
  return SetWindowTextIfChanged(GetDlgItem(dialog, id), text);
}

int SetDlgItemTextRes(QWidget* dialog, int id, UINT stringId) {
  return SetDlgItemTextIfChanged(dialog, id, ResText(stringId));
}

int SetDlgItemCheck(QWidget* dialog, int id, int state) {
  auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(dialog, id));
  if (!b) return 0;
  if (b->isChecked() != (state != 0)) b->setChecked(state != 0);
  return 1;
}

int IsDlgItemChecked(QWidget* dialog, int id) {
  auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(dialog, id));
  return b && b->isChecked() ? 1 : 0;
}

int EnableDlgItem(QWidget* dialog, int id, int enable) {
  QWidget* w = GetDlgItem(dialog, id);
  if (!w) return 0;
  w->setEnabled(enable != 0);
  return 1;
}

int IsPointInWindow(QWidget* window, QWidget* other, int x, int y) {
  if (!window || !other) return 0;
  const QPoint global = window->mapToGlobal(QPoint(x, y));
  // Both sides are in global coordinates. The right and bottom edges are exclusive: a window 100
  // wide at x = 200 covers 200 to 299.
  return QRect(other->mapToGlobal(QPoint(0, 0)), other->size()).contains(global) ? 1 : 0;
}

void ShowRangeError(double minimum, double maximum, int decimals, QWidget* owner) {
  std::string text;
  // The c_str() pointers belong to temporaries that live only until this statement ends.
  FormatRes(text, IDS_RANGE_ERROR, FormatNumber(minimum, 4, decimals).c_str(),
            FormatNumber(maximum, 4, decimals).c_str());
  plat::MessageBeep();
  plat::MessageBox(owner, text, owner ? owner->window()->windowTitle().toStdString() : std::string(),
                   plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

void CreateSimpleFont(QFont& font, const char* face, int height, int bold, int italic) {
  font = QFont();
  if (face && *face) font.setFamily(QString::fromUtf8(face));
  // The sign of height is dropped (-13 gives 13 pixels) and 0 becomes 12, since Qt needs a pixel
  // size above zero.
  font.setPixelSize(height < 0 ? -height : (height > 0 ? height : 12));
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  font.setItalic(italic != 0);
}

int GetWindowsVersionName(std::string& out) {
  out = "Windows ???";
  return 0;
}

int FileStartsWith(const char* fileName, std::uint32_t value) {
  std::string dir;
  if (!fileName || !GetModuleDir(nullptr, dir)) return 0;
  std::string data;
  const std::string path = dir + fileName;
  CTextFileX f;
  if (!f.Open(path.c_str(), CTextFileX::modeRead)) return 0;
  unsigned char b[4];
  if (f.Read(b, 4) != 4) return 0;
  // The first byte is the lowest: the bytes 01 02 03 04 match 0x04030201. The cast keeps a high
  // last byte from being shifted into the sign bit of an int.
  const std::uint32_t v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  return v == value ? 1 : 0;
}

// Reads 64-byte chunks until one holds a line break, then moves the file back to just behind it.
// An empty line gives 1 with an empty text, while the end of the file gives 0.
int ReadLine(CTextFileX& file, std::string& line) {
  line.clear();
  const long long start = file.Seek(0, 1);
  if (start < 0) return 0;
  std::string got;
  for (;;) {
    char chunk[64];
    std::size_t n = file.Read(chunk, sizeof chunk);
    std::size_t nl = std::string(chunk, n).find('\n');
    if (nl != std::string::npos) {
      got.append(chunk, nl);
      // Has to run while got still holds the '\r': "abc\r\n" at position 100 gives 100 + 4 + 1 =
      // 105, the start of the next line.
      file.Seek(start + static_cast<long long>(got.size()) + 1, 0);
      if (!got.empty() && got.back() == '\r') got.pop_back();
      line = got;
      return 1;
    }
    got.append(chunk, n);
    // A short chunk is taken as the end of the file; a last line without a line break still
    // counts.
    if (n < sizeof chunk) {
      line = got;
      return n > 0 || !got.empty() ? 1 : 0;
    }
    // Without a line break in the first 8192 bytes the call fails and restores the position, so
    // calling again meets the same line.
    if (got.size() >= 8192) {
      file.Seek(start, 0);
      line.clear();
      return 0;
    }
  }
}

}  // namespace toolkit
