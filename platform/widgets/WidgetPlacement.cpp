#include "platform/widgets/WidgetPlacement.h"

#include <QWidget>

namespace plat {

WINDOWPLACEMENT GetWindowPlacement(const QWidget* window) {
  WINDOWPLACEMENT wp;
  if (!window) return wp;
  QRect r = window->isMaximized() || window->isMinimized() ? window->normalGeometry() : window->geometry();
  if (!r.isValid()) r = window->geometry();
  wp.rcNormalPosition = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  wp.showCmd = window->isMinimized() ? SW_SHOWMINIMIZED : window->isMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  return wp;
}

void SetWindowPlacement(QWidget* window, const WINDOWPLACEMENT& wp, bool show) {
  if (!window) return;
  const RECT& r = wp.rcNormalPosition;
  window->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
  if (!show) return;
  switch (wp.showCmd) {
    case SW_HIDE: break;
    case SW_SHOWMINIMIZED: window->showMinimized(); break;
    case SW_SHOWMAXIMIZED: window->showMaximized(); break;
    default: window->showNormal(); break;
  }
}

QColor ColorFromRef(std::uint32_t c, const QPalette& palette) {
  if (c & kSysColorFlag) {
    switch (c & 0xFFu) {
      case COLOR_WINDOWTEXT: return palette.color(QPalette::WindowText);
      case COLOR_BTNFACE: return palette.color(QPalette::Button);
      case COLOR_BTNTEXT: return palette.color(QPalette::ButtonText);
      default: return palette.color(QPalette::Base);
    }
  }
  return QColor(static_cast<int>(c & 0xFFu), static_cast<int>((c >> 8) & 0xFFu), static_cast<int>((c >> 16) & 0xFFu));
}

}  // namespace plat
