#include "toolkit/Frames.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QProgressBar>
#include <QStatusBar>

#include "platform/widgets/WidgetPlacement.h"
#include "toolkit/AppProfile.h"
#include "toolkit/DialogLayout.h"
#include "toolkit/StringX.h"

namespace toolkit {
namespace {

constexpr char kSection[] = "WindowSettings";

std::string DocumentTitle(const QObject* document) {
  return document ? document->property("title").toString().toStdString() : std::string();
}

QWidget* StatusPane(QMainWindow* main, int index) {
  if (!main) return nullptr;
  QStatusBar* bar = main->statusBar();
  QList<QWidget*> panes = bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget* p : panes)
    if (p->property("paneIndex").toInt() == index && p->property("paneIndex").isValid()) return p;
  if (index == 0) return nullptr;
  auto* label = new QLabel(bar);
  label->setProperty("paneIndex", index);
  bar->addPermanentWidget(label);
  return label;
}

}  // namespace

CSplitterWndX::~CSplitterWndX() { SavePaneSizes(); }

void CSplitterWndX::AddPane(QWidget* view, bool restoreSizes) {
  addWidget(view);
  if (restoreSizes) RestorePaneSizes();
}

void CSplitterWndX::RestorePaneSizes() {
  if (name_.empty()) return;
  QList<int> sizes = this->sizes();
  bool any = false;
  for (int i = 0; i < count(); ++i) {
    const int col = orientation() == Qt::Horizontal ? i : 0, row = orientation() == Qt::Horizontal ? 0 : i;
    const std::string t =
        GetProfileString(kSection, Format("WindowSize.%s.%d.%d", name_.c_str(), col, row).c_str(), "");
    std::int32_t w = 0, h = 0;
    std::size_t comma = t.find(',');
    if (comma == std::string::npos || !ParseLong(t.substr(0, comma), &w) || !ParseLong(t.substr(comma + 1), &h))
      continue;
    sizes[i] = orientation() == Qt::Horizontal ? w : h;
    any = true;
  }
  if (any) setSizes(sizes);
}

void CSplitterWndX::SavePaneSizes() const {
  if (name_.empty()) return;
  for (int i = 0; i < count(); ++i) {
    const QWidget* w = widget(i);
    const int col = orientation() == Qt::Horizontal ? i : 0, row = orientation() == Qt::Horizontal ? 0 : i;
    WriteProfileString(kSection, Format("WindowSize.%s.%d.%d", name_.c_str(), col, row).c_str(),
                       Format("%d,%d", w->width(), w->height()).c_str());
  }
}

void CFrameSettings::SavePlacement(QWidget* window) const {
  if (firstShow || name.empty() || !window) return;
  WritePlacement(kSection, ("WindowPos." + name).c_str(), plat::GetWindowPlacement(window));
}

void CFrameSettings::RestorePlacement(QWidget* window, int sameNameCount) {
  if (!firstShow) return;
  firstShow = false;
  plat::WINDOWPLACEMENT wp;
  if (name.empty() || !window || !ReadPlacement(kSection, ("WindowPos." + name).c_str(), &wp)) return;
  if (sameNameCount > 1) {
    // A second frame of the name keeps its own (cascaded) position.
    plat::RECT& r = wp.rcNormalPosition;
    const int w = r.right - r.left, h = r.bottom - r.top;
    r = {window->x(), window->y(), window->x() + w, window->y() + h};
  }
  plat::SetWindowPlacement(window, wp, false);
  if (visible && wp.showCmd == plat::SW_SHOWMAXIMIZED) window->showMaximized();
  if (visible && wp.showCmd == plat::SW_SHOWMINIMIZED) window->showMinimized();
}

void CFrameSettings::SaveVisibility(QWidget* window) const {
  if (name.empty() || !window) return;
  WriteProfileInt(kSection, ("WindowVisible." + name).c_str(), window->isVisible() ? 1 : 0);
}

void CFrameSettings::ShowFrame(QWidget* frame, bool show) {
  visible = show;
  if (show && frame) {
    frame->show();
    frame->activateWindow();
  }
}

CSplitterWndX* CFrameSettings::CreateSplitter(QWidget* frame, Qt::Orientation orientation) {
  splitter_ = new CSplitterWndX(orientation, frame);
  splitter_->setObjectName(QString::number(0xE900));
  splitter_->SetName(name);
  if (auto* main = qobject_cast<QMainWindow*>(frame)) main->setCentralWidget(splitter_);
  if (auto* sub = qobject_cast<QMdiSubWindow*>(frame)) sub->setWidget(splitter_);
  return splitter_;
}

QWidget* CFrameSettings::GetPane(int index) const {
  if (!splitter_ || index < 0 || index >= splitter_->count()) return nullptr;
  return splitter_->widget(index);
}

CFrameWndX::CFrameWndX(QWidget* parent) : QMainWindow(parent) { settings_.name = "MainFrame"; }

void CFrameWndX::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  settings_.RestorePlacement(this, 1);
}

void CFrameWndX::closeEvent(QCloseEvent* event) {
  settings_.SavePlacement(this);
  QMainWindow::closeEvent(event);
}

CMDIChildWndX::CMDIChildWndX(QObject* document, QWidget* parent) : QMdiSubWindow(parent), document_(document) {
  settings_.name = "ChildFrame";
}

void CMDIChildWndX::SetBaseTitle(const std::string& text) {
  baseTitle_ = text;
  settings_.name = text;
  if (titleFormat_.empty()) titleFormat_ = text + " - %s";
  UpdateAllTitles();
}

void CMDIChildWndX::SetTitleFormat(const std::string& format) {
  titleFormat_ = format;
  UpdateTitle();
}

void CMDIChildWndX::SetTitleFormatRes(UINT id) { SetTitleFormat(ResText(id)); }

int CMDIChildWndX::CountSameName(int* position, bool onlyShown) const {
  int count = 0;
  if (position) *position = 0;
  QMdiArea* area = mdiArea();
  const QList<QMdiSubWindow*> all =
      area ? area->subWindowList(QMdiArea::CreationOrder) : QList<QMdiSubWindow*>{const_cast<CMDIChildWndX*>(this)};
  for (QMdiSubWindow* w : all) {
    auto* f = dynamic_cast<CMDIChildWndX*>(w);
    if (!f || f->document_ != document_ || f->settings_.name != settings_.name) continue;
    if (onlyShown && !f->isVisible() && f != this) continue;
    ++count;
    if (f == this && position) *position = count;
  }
  return count;
}

void CMDIChildWndX::UpdateTitle() {
  if (titleFormat_.empty()) return;
  std::string title = titleFormat_;
  const std::size_t at = title.find("%s");
  if (at != std::string::npos) title.replace(at, 2, DocumentTitle(document_));
  int position = 0;
  if (CountSameName(&position, true) > 1) title += ":" + std::to_string(position);
  setWindowTitle(QString::fromStdString(title));
}

void CMDIChildWndX::UpdateAllTitles() const {
  QMdiArea* area = mdiArea();
  if (!area) {
    const_cast<CMDIChildWndX*>(this)->UpdateTitle();
    return;
  }
  for (QMdiSubWindow* w : area->subWindowList())
    if (auto* f = dynamic_cast<CMDIChildWndX*>(w)) f->UpdateTitle();
}

std::uint32_t CMDIChildWndX::GetNamedValue(QWidget* child, const std::string& name) {
  for (QWidget* w = child; w; w = w->parentWidget())
    if (auto* f = dynamic_cast<CMDIChildWndX*>(w)) {
      auto it = f->values_.find(name);
      return it == f->values_.end() ? 0 : it->second;
    }
  return 0;
}

void CMDIChildWndX::showEvent(QShowEvent* event) {
  QMdiSubWindow::showEvent(event);
  settings_.RestorePlacement(this, CountSameName(nullptr, false));
  UpdateAllTitles();
}

void CMDIChildWndX::closeEvent(QCloseEvent* event) {
  if (closeMode_ == kHide) {
    hide();
    settings_.SaveVisibility(this);
    UpdateAllTitles();
    event->ignore();
    return;
  }
  if (closeMode_ == kMinimize) {
    showMinimized();
    event->ignore();
    return;
  }
  if (CountSameName(nullptr, false) <= 1 && closeQuery_ && !closeQuery_()) {
    event->ignore();
    return;
  }
  settings_.SavePlacement(this);
  QMdiSubWindow::closeEvent(event);
}

QObject* GetActiveDocument() {
  auto* main = qobject_cast<QMainWindow*>(QApplication::activeWindow());
  auto* area = main ? qobject_cast<QMdiArea*>(main->centralWidget()) : nullptr;
  auto* child = area ? dynamic_cast<CMDIChildWndX*>(area->activeSubWindow()) : nullptr;
  return child ? child->Document() : nullptr;
}

CMDIChildWndX* CreateFrameForDocument(QObject* document, QWidget* view, QMdiArea* area, bool visible) {
  auto* frame = new CMDIChildWndX(document);
  frame->setWidget(view);
  if (area) area->addSubWindow(frame);
  frame->Settings().visible = visible;
  if (visible) frame->show();
  frame->UpdateTitle();
  return frame;
}

void SetStatusPaneText(QMainWindow* main, int index, const std::string& text) {
  if (!main) return;
  if (index == 0) {
    main->statusBar()->showMessage(QString::fromStdString(text));
    return;
  }
  if (auto* label = qobject_cast<QLabel*>(StatusPane(main, index))) label->setText(QString::fromStdString(text));
}

void SetStatusPaneTextRes(QMainWindow* main, int index, UINT id) { SetStatusPaneText(main, index, ResText(id)); }

void ShowStatusProgress(QMainWindow* main, int index, long long done, long long total) {
  if (!main) return;
  const long long p = total > 0 ? Clamp(done * 100 / total, 0LL, 100LL) : 0;
  SetStatusPaneText(main, index, Format("%lld%%", p));
}

}  // namespace toolkit
