#include "platform/widgets/WidgetPlacement.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>
#include <cstdint>
#include <limits>

namespace plat {
namespace {

constexpr char kNormalGeometry[] = "plat.normalGeometry";
constexpr char kTracker[] = "plat.normalGeometryTracker";

bool IsNormal(const QWidget* w) { return !(w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)); }

// Owned by the widget it watches: every move and resize while the widget is
// shown normally keeps its rectangle. (A state change is no moment to take
// it: an MDI child reports several, some after it has been resized.)
class NormalGeometryTracker : public QObject {
 public:
  explicit NormalGeometryTracker(QWidget* window) : QObject(window) {
    setObjectName(kTracker);
    if (IsNormal(window)) window->setProperty(kNormalGeometry, window->geometry());
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* w = static_cast<QWidget*>(watched);
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
        if (IsNormal(w)) w->setProperty(kNormalGeometry, w->geometry());
        break;
      default: break;
    }
    return false;
  }
};

}  // namespace

void TrackNormalGeometry(QWidget* window) {
  if (!window || window->findChild<QObject*>(kTracker, Qt::FindDirectChildrenOnly)) return;
  new NormalGeometryTracker(window);
}

WINDOWPLACEMENT GetWindowPlacement(const QWidget* window) {
  WINDOWPLACEMENT wp;
  if (!window) return wp;
  QRect r = window->geometry();
  if (!IsNormal(window)) {
    const QVariant kept = window->property(kNormalGeometry);
    const QRect normal = window->isWindow() ? window->normalGeometry() : kept.toRect();
    if (normal.isValid()) r = normal;
  }
  wp.rcNormalPosition = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  wp.showCmd = window->isMinimized() ? SW_SHOWMINIMIZED : window->isMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  return wp;
}

void SetWindowPlacement(QWidget* window, const WINDOWPLACEMENT& wp, bool show) {
  if (!window) return;
  TrackNormalGeometry(window);
  const RECT& r = wp.rcNormalPosition;
  // The edges may be any ints, so the size is taken in 64 bits; one that is
  // not positive or that no int holds is no rectangle of a widget.
  const std::int64_t width = std::int64_t{r.right} - r.left, height = std::int64_t{r.bottom} - r.top;
  constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();
  if (width >= 1 && width <= kIntMax && height >= 1 && height <= kIntMax) {
    const QRect normal(r.left, r.top, static_cast<int>(width), static_cast<int>(height));
    window->setGeometry(normal);
    // Kept as the normal rectangle even while the window is not shown normally.
    window->setProperty(kNormalGeometry, normal);
  }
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
