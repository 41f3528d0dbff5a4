#include "toolkit/DialogLayout.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include "platform/widgets/WidgetPlacement.h"
#include "toolkit/AppProfile.h"
#include "toolkit/DialogItems.h"
#include "toolkit/StringX.h"

namespace toolkit {
namespace {

// A normal rectangle a screen could hold (so its width and height fit an
// int), at least 100 x 50.
bool Accepted(const plat::WINDOWPLACEMENT& wp) {
  const plat::RECT& r = wp.rcNormalPosition;
  return plat::ScreenCouldHold(r) && r.right - r.left >= 100 && r.bottom - r.top >= 50;
}

std::string SectionName(const char* name, unsigned number) {
  std::string n = name ? name : "";
  return number ? n + "." + std::to_string(number) : n;
}

// The horizontal (or vertical) part of MoveControl on one axis.
void MoveAxis(int* low, int* high, std::int32_t a, std::int32_t b) {
  const int size = *high - *low;
  int newLow = a == LAYOUT_KEEP_SIZE ? b - size : a == LAYOUT_KEEP ? *low : a;
  int newHigh = b == LAYOUT_KEEP_SIZE ? newLow + size : b == LAYOUT_KEEP ? *high : b;
  if ((a == LAYOUT_KEEP_SIZE || b == LAYOUT_KEEP_SIZE) && newLow <= 0) {
    newLow = 1;
    newHigh = size + 1;
  }
  *low = newLow;
  *high = newHigh;
}

// What the window's frame adds to its size; nothing while the frame is not
// known (a window not shown yet, or one without a frame).
QSize FrameExtra(const QWidget* window) { return window->frameGeometry().size() - window->size(); }

constexpr char kOuterSizeKeeper[] = "toolkit.outerSizeKeeper";

// A stored window rectangle is the outer one, frame included. A window not
// shown yet has no frame, so it gets the outer size as its own; this keeper
// takes the frame off once the window shows with one (a window manager may
// report it only after the window is mapped), so that every opening shows
// the size that was stored and stores it again. Owned by the window; gone
// once the frame is known or the window hides.
class OuterSizeKeeper : public QObject {
 public:
  OuterSizeKeeper(QWidget* window, QSize outer) : QObject(window), outer_(outer) {
    setObjectName(kOuterSizeKeeper);
    window->installEventFilter(this);
  }
  void SetOuterSize(QSize outer) { outer_ = outer; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = static_cast<QWidget*>(watched);
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Move:
      case QEvent::Resize:
        if (window->isVisible() && !FrameExtra(window).isNull()) {
          window->removeEventFilter(this);
          window->resize(outer_ - FrameExtra(window));
          deleteLater();
        }
        break;
      case QEvent::Hide:
        window->removeEventFilter(this);
        deleteLater();
        break;
      default: break;
    }
    return false;
  }

 private:
  QSize outer_;
};

// Gives the top-level window the outer size `outer`, now when its frame is
// known, else once it shows with one.
void ResizeOuter(QWidget* window, QSize outer) {
  auto* keeper = window->findChild<OuterSizeKeeper*>(kOuterSizeKeeper, Qt::FindDirectChildrenOnly);
  const QSize extra = FrameExtra(window);
  if (!extra.isNull() || !window->isWindow()) {
    if (keeper) {
      window->removeEventFilter(keeper);
      keeper->deleteLater();
    }
    window->resize(outer - extra);
    return;
  }
  window->resize(outer);
  if (keeper)
    keeper->SetOuterSize(outer);
  else
    new OuterSizeKeeper(window, outer);
}

}  // namespace

int CDialogLayout::Attach(QWidget* dialog) {
  QPointer<QWidget> guard(dialog);
  if (!dialog || !IsValidWindow(guard)) return 0;
  dialog_ = dialog;
  return dialog->width() >= 1 && dialog->height() >= 1 ? 1 : 0;
}

int CDialogLayout::GetRect(int id, QRect* rect) const {
  if (!IsValidWindow(dialog_)) return 0;
  if (id == 0) {
    const QRect frame = dialog_->frameGeometry();
    const QPoint origin = dialog_->mapToGlobal(QPoint(0, 0));
    *rect = QRect(frame.topLeft() - origin, frame.size());
    return 1;
  }
  QWidget* w = GetDlgItem(dialog_.data(), id);
  if (!w) return 0;
  *rect = QRect(w->mapTo(dialog_.data(), QPoint(0, 0)), w->size());
  return 1;
}

int CDialogLayout::GetLeft(int id) const {
  QRect r;
  return GetRect(id, &r) ? r.left() : 0;
}
int CDialogLayout::GetTop(int id) const {
  QRect r;
  return GetRect(id, &r) ? r.top() : 0;
}
int CDialogLayout::GetRight(int id) const {
  QRect r;
  return GetRect(id, &r) ? r.left() + r.width() - 1 : 0;
}
int CDialogLayout::GetBottom(int id) const {
  QRect r;
  return GetRect(id, &r) ? r.top() + r.height() - 1 : 0;
}
int CDialogLayout::GetWidth(int id) const {
  QRect r;
  return GetRect(id, &r) ? r.width() : 0;
}
int CDialogLayout::GetHeight(int id) const {
  QRect r;
  return GetRect(id, &r) ? r.height() : 0;
}

int CDialogLayout::MoveControl(int id, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  QRect r;
  QWidget* w = id ? GetDlgItem(dialog_.data(), id) : nullptr;
  if (!w || !GetRect(id, &r)) return 0;
  int l = r.left(), t = r.top(), rr = r.left() + r.width(), b = r.top() + r.height();
  MoveAxis(&l, &rr, left, right);
  MoveAxis(&t, &b, top, bottom);
  const QPoint parentOrigin = w->parentWidget() ? w->parentWidget()->mapTo(dialog_.data(), QPoint(0, 0)) : QPoint();
  w->setGeometry(l - parentOrigin.x(), t - parentOrigin.y(), std::max(0, rr - l), std::max(0, b - t));
  w->update();
  return 1;
}

int WritePlacement(const char* section, const char* entry, const plat::WINDOWPLACEMENT& wp) {
  return WriteProfileString(section, entry, plat::FormatPlacementText(wp).c_str());
}

int ReadPlacement(const char* section, const char* entry, plat::WINDOWPLACEMENT* wp) {
  plat::WINDOWPLACEMENT p;
  if (!plat::ParsePlacementText(GetProfileString(section, entry, ""), &p) || !Accepted(p)) return 0;
  *wp = p;
  wp->length = 44;
  return 1;
}

int SaveWindowRect(QWidget* window, const char* name) {
  if (!window || !name) return 0;
  const QRect r = window->frameGeometry();
  const std::string text = Format("%d,%d,%d,%d", r.left(), r.top(), r.width(), r.height());
  return WriteProfileString("WindowSettings", ("WindowPos." + std::string(name)).c_str(), text.c_str());
}

int RestoreWindowRect(QWidget* window, const char* name) {
  if (!window || !name) return 0;
  const std::string text = GetProfileString("WindowSettings", ("WindowPos." + std::string(name)).c_str(), "");
  std::int32_t v[4];
  std::size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    std::size_t comma = text.find(',', pos);
    if ((i < 3) == (comma == std::string::npos)) return 0;  // exactly four numbers
    if (!ParseLong(text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos), &v[i])) return 0;
    pos = comma + 1;
  }
  if (v[2] < 1 || v[3] < 1) return 0;
  // A window's position is that of its frame, as stored; its size is the
  // inner one.
  window->move(v[0], v[1]);
  ResizeOuter(window, QSize(v[2], v[3]));
  window->update();
  return 1;
}

int SaveFramePlacement(QWidget* frame, const char* name, unsigned number) {
  if (!frame) frame = QApplication::activeWindow();
  if (!frame || !name) return 0;
  const std::string section = SectionName(name, number);
  auto* main = qobject_cast<QMainWindow*>(frame);
  if (auto* mdi = main ? qobject_cast<QMdiArea*>(main->centralWidget()) : nullptr) {
    const auto children = mdi->subWindowList(QMdiArea::CreationOrder);
    if (QMdiSubWindow* active = mdi->activeSubWindow()) {
      WriteProfileInt(section.c_str(), "WindowActive", static_cast<int>(children.indexOf(active)) + 1);
      for (int i = 0; i < children.size(); ++i) {
        SaveFramePlacement(children[i], section.c_str(), static_cast<unsigned>(i + 1));
        // Its normal rectangle is known from now on, should it be minimised
        // or maximised by the next save.
        plat::TrackNormalGeometry(children[i]);
      }
    }
  }
  int ok = WritePlacement(section.c_str(), "WindowPos", plat::GetWindowPlacement(frame));
  if (main) ok &= WriteProfileString(section.c_str(), "DockState", main->saveState().toHex().constData());
  return ok;
}

int RestoreFramePlacement(QWidget* frame, const char* name, unsigned number) {
  if (!frame) frame = QApplication::activeWindow();
  if (!frame || !name) return 0;
  const std::string section = SectionName(name, number);
  // Saved later as the rectangle it had while shown normally.
  plat::TrackNormalGeometry(frame);
  plat::WINDOWPLACEMENT wp;
  const bool stored = !GetProfileString(section.c_str(), "WindowPos", "").empty();
  if (!stored) {
    if (qobject_cast<QMdiSubWindow*>(frame))
      frame->showMinimized();
    else
      frame->showNormal();
  } else if (ReadPlacement(section.c_str(), "WindowPos", &wp)) {
    plat::SetWindowPlacement(frame, wp, true);
  } else {
    frame->showNormal();
  }
  if (auto* main = qobject_cast<QMainWindow*>(frame)) {
    const std::string dock = GetProfileString(section.c_str(), "DockState", "");
    if (!dock.empty()) main->restoreState(QByteArray::fromHex(QByteArray::fromStdString(dock)));
  }
  return stored ? 1 : 0;
}

}  // namespace toolkit
