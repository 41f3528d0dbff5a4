// Helpers for the controls of a dialog built in code. A control's id is its
// object name (the decimal id); id 0 is the dialog itself.
#pragma once

#include <QFont>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <string>

#include "platform/qt/ValidWindow.h"
#include "toolkit/Resources.h"

namespace toolkit {

class CTextFileX;

using plat::IsValidWindow;

// The dialog's child with that id, the dialog for 0, nullptr when none.
QWidget* GetDlgItem(QWidget* dialog, int id);
// Sets the window's text (an edit's, label's or button's text, else its
// title) only when it differs, so nothing flickers and an edit keeps its
// cursor and selection; 1 when it changed, 0 also for no window.
int SetWindowTextIfChanged(QWidget* window, const std::string& text);
// The same for the dialog's control with that id.
int SetDlgItemTextIfChanged(QWidget* dialog, int id, const std::string& text);
int SetDlgItemTextRes(QWidget* dialog, int id, UINT stringId);
// Check boxes and radio buttons: state 0 off, 1 on; set only when it differs.
int SetDlgItemCheck(QWidget* dialog, int id, int state);
int IsDlgItemChecked(QWidget* dialog, int id);
int EnableDlgItem(QWidget* dialog, int id, int enable);

// Whether the point (x, y) in `window`'s coordinates lies inside `other`.
int IsPointInWindow(QWidget* window, QWidget* other, int x, int y);
// Beeps and shows the range message (string 61715) with both limits
// formatted by FormatNumber (width 4, the given decimals).
void ShowRangeError(double minimum, double maximum, int decimals, QWidget* owner = nullptr);
// A font of character height `height` pixels, bold (weight 700) or normal.
void CreateSimpleFont(QFont& font, const char* face, int height, int bold, int italic);
// There is no Windows version here: 0 and "Windows ???".
int GetWindowsVersionName(std::string& out);
// 1 when the file of that name beside the module starts with the 32-bit
// little-endian value.
int FileStartsWith(const char* fileName, std::uint32_t value);
// Reads one line (without its CR LF) from the file's present position in
// 64-byte steps; 0 after 8192 bytes without a line feed (position restored)
// or at the end of the file when the last step read nothing.
int ReadLine(CTextFileX& file, std::string& line);

}  // namespace toolkit
