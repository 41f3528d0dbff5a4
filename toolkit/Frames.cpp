/*
 * Builds application frame windows from resource tables registered by id, and keeps their titles,
 * window menu, status bar and stored geometry up to date. LoadFrame is the centre for child
 * frames: it turns the registered tables into menu bar, shortcuts and icon, makes the view and
 * joins the MDI area. Tables and menu merges therefore have to be in place before it runs. A
 * shared list of living child frames drives title numbering, lookups and the test for a document's
 * last frame. Geometry is restored at the first show and saved only after that, so a window never
 * shown leaves its stored position alone.
 */
#include "toolkit/Frames.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <algorithm>
#include <numeric>

#include "platform/widgets/WidgetPlacement.h"
#include "toolkit/AppProfile.h"
#include "toolkit/DialogLayout.h"
#include "toolkit/StringX.h"

namespace toolkit {
namespace {

constexpr char kSection[] = "WindowSettings";

template <typename Row>
struct RowTable {
  // Points at the registrant's array without copying it, so the rows must stay valid while the
  // table is registered.
  const Row* rows = nullptr;
  std::size_t count = 0;
};

// Resources live as long as the module; the maps are never destroyed, so no
// icon outlives the application object in a static destructor.
std::map<UINT, RowTable<MenuRow>>& Menus() {
  static auto* m = new std::map<UINT, RowTable<MenuRow>>;
  return *m;
}
std::map<UINT, RowTable<AccelRow>>& Accelerators() {
  static auto* m = new std::map<UINT, RowTable<AccelRow>>;
  return *m;
}
std::map<UINT, QIcon>& Icons() {
  static auto* m = new std::map<UINT, QIcon>;
  return *m;
}

// Every child frame alive, in creation order.
std::vector<CMDIChildWndX*>& AllFrames() {
  static auto* v = new std::vector<CMDIChildWndX*>;
  return *v;
}

// An entry goes when its area is destroyed (SetWindowMenu connects that), while the QPointer turns
// null if the menu goes first; RefreshWindowMenu tests for both.
std::map<const QMdiArea*, QPointer<QMenu>>& WindowMenus() {
  static auto* m = new std::map<const QMdiArea*, QPointer<QMenu>>;
  return *m;
}

QString MenuText(const char* text) { return QString::fromUtf8(text ? text : "").left(int{kMaxMenuText}); }

// The items of the popup whose rows start at `i` (just behind its
// MENU_POPUP row) into `menu`; the index behind its MENU_END.
std::size_t FillPopup(QMenu* menu, const RowTable<MenuRow>& t, std::size_t i) {
  while (i < t.count) {
    const MenuRow& r = t.rows[i++];
    switch (r.kind) {
      case MENU_END: return i;
      case MENU_SEPARATOR: menu->addSeparator(); break;
      case MENU_ITEM: menu->addAction(MenuText(r.text))->setData(r.id); break;
      // The nested call returns the index behind the inner MENU_END, where this level continues.
      // With rows popup A, item, popup B, item, end, item, end, the call for A starts at 1, the
      // one for B at 3 and returns 5; A then adds row 5 and returns 7.
      case MENU_POPUP: i = FillPopup(menu->addMenu(MenuText(r.text)), t, i); break;
    }
  }
  // Without a closing MENU_END the table's end closes the popup, and the callers' loops stop there
  // too.
  return i;
}

// The row behind the MENU_POPUP row of top-level popup `index`, or count.
std::size_t PopupStart(const RowTable<MenuRow>& t, int index) {
  // `seen` advances only at depth 0, as the && stops before it inside a popup, so nested popups do
  // not shift the index. A negative or too large index matches nothing and gives count.
  int depth = 0, seen = 0;
  for (std::size_t i = 0; i < t.count; ++i) {
    if (t.rows[i].kind == MENU_POPUP) {
      if (depth == 0 && seen++ == index) return i + 1;
      ++depth;
    } else if (t.rows[i].kind == MENU_END && depth > 0) {
      --depth;
    }
  }
  return t.count;
}

std::string DocumentTitle(const QObject* document) {
  return document ? document->property("title").toString().toStdString() : std::string();
}

// Accepts the MDI area itself or a main window whose central widget is one; other parents give
// null, on which LoadFrame fails.
QMdiArea* AreaOf(QWidget* parent) {
  if (auto* area = qobject_cast<QMdiArea*>(parent)) return area;
  auto* main = qobject_cast<QMainWindow*>(parent);
  return main ? qobject_cast<QMdiArea*>(main->centralWidget()) : nullptr;
}

void SetClient(QWidget* frame, QWidget* client) {
  if (auto* main = qobject_cast<QMainWindow*>(frame)) main->setCentralWidget(client);
  if (auto* sub = qobject_cast<QMdiSubWindow*>(frame)) sub->setWidget(client);
}

// A status bar pane: a text, or a drawn progress bar while a percentage is
// set (a new text ends it).
class StatusPane : public QLabel {
 public:
  StatusPane(int index, QWidget* parent) : QLabel(parent), index_(index) {}
  int Index() const { return index_; }
  int Percent() const { return percent_; }
  void SetPaneText(const QString& text) {
    percent_ = -1;
    setText(text);
    Update();
  }
  void SetPercent(int percent) {
    // Blanked first, as the bar is drawn over an empty pane.
    setText("  ");
    percent_ = percent;
    // The minimum width only grows here, so a pane widened for progress does not jump back when
    // text returns.
    setMinimumWidth(std::max(minimumWidth(), 4 * fontMetrics().horizontalAdvance("100%")));
    Update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (percent_ < 0) {
      QLabel::paintEvent(event);
      return;
    }
    QPainter p(this);
    const QRect r = rect().adjusted(1, 1, -1, -1);
    p.fillRect(r, palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::ButtonText));
    p.setFont(QApplication::font());
    p.drawText(r, Qt::AlignCenter, QString::asprintf("%i%%", percent_));
    // The done part inverted, text and face alike.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // XOR with white turns a channel value of 240 into 15, so the text stays readable on both
    // sides of the edge. The width rounds down: 150 pixels at 33 percent invert 49, and 100
    // percent covers the full width.
    p.fillRect(QRect(r.left(), r.top(), r.width() * percent_ / 100, r.height()), Qt::white);
  }

 private:
  // Now, as the status bar of a busy program gets no time to lay out and
  // paint later: the bar takes the pane's new width, the pane is drawn.
  void Update() {
    if (QWidget* bar = parentWidget()) QCoreApplication::sendPostedEvents(bar, QEvent::LayoutRequest);
    repaint();
  }

  int index_;
  // Negative while the pane shows text; paintEvent chooses between label and bar by it.
  int percent_ = -1;
};

// Panes are children of the status bar and are found by their index, not by position. Pane 0 takes
// the stretch on the left, where temporary messages appear; the others are permanent widgets
// standing in the order they were first created.
StatusPane* FindStatusPane(QMainWindow* main, int index, bool create) {
  QStatusBar* bar = main->statusBar();
  for (QObject* o : bar->children())
    if (auto* p = dynamic_cast<StatusPane*>(o); p && p->Index() == index) return p;
  if (!create) return nullptr;
  auto* pane = new StatusPane(index, bar);
  if (index == 0)
    bar->addWidget(pane, 1);
  else
    bar->addPermanentWidget(pane);
  return pane;
}

}  // namespace

// ---- frame resources ------------------------------------------------------

void RegisterMenu(UINT id, const MenuRow* rows, std::size_t count) { Menus()[id] = {rows, count}; }
void RegisterAccelerators(UINT id, const AccelRow* rows, std::size_t count) { Accelerators()[id] = {rows, count}; }
void RegisterIcon(UINT id, const QIcon& icon) { Icons()[id] = icon; }

// Frames already loaded keep their menus, shortcuts and icons, since LoadFrame built its own
// actions from the rows; later loads find nothing.
void ClearFrameResources() {
  Menus().clear();
  Accelerators().clear();
  Icons().clear();
}

// True means the id is registered, even if its table adds nothing, so LoadFrame tests the bar for
// actions instead. Separators outside a popup are skipped.
bool LoadMenuResource(UINT id, QMenuBar* bar) {
  auto it = Menus().find(id);
  if (it == Menus().end() || !bar) return false;
  const RowTable<MenuRow>& t = it->second;
  for (std::size_t i = 0; i < t.count;) {
    const MenuRow& r = t.rows[i++];
    // FillPopup moves i behind the popup, but r still refers to the popup's own row, so the item
    // test below does not pick up a row from inside it.
    if (r.kind == MENU_POPUP) i = FillPopup(bar->addMenu(MenuText(r.text)), t, i);
    if (r.kind == MENU_ITEM) bar->addAction(MenuText(r.text))->setData(r.id);
  }
  return true;
}

// The root is updated before its descendants. A widget that is no CInitialUpdate is passed over,
// but those below it are still reached.
void SendInitialUpdate(QWidget* root) {
  if (!root) return;
  if (auto* u = dynamic_cast<CInitialUpdate*>(root)) u->OnInitialUpdate();
  for (QWidget* w : root->findChildren<QWidget*>())
    if (auto* u = dynamic_cast<CInitialUpdate*>(w)) u->OnInitialUpdate();
}

// ---- splitter ---------------------------------------------------------------

CSplitterWndX::~CSplitterWndX() { SavePaneSizes(); }

// An unnamed splitter inside a named one takes the parent's name and its own index there: pane 1
// of "ChildFrame" becomes "ChildFrame.1", and a splitter at index 0 in that one "ChildFrame.1.0".
// The result is cached, so the profile keys stay the same afterwards.
const std::string& CSplitterWndX::Name() const {
  if (name_.empty())
    if (auto* parent = dynamic_cast<const CSplitterWndX*>(parentWidget()); parent && !parent->Name().empty())
      if (const int index = parent->indexOf(const_cast<CSplitterWndX*>(this)); index >= 0)
        name_ = Format("%s.%d", parent->Name().c_str(), index);
  return name_;
}

void CSplitterWndX::showEvent(QShowEvent* event) {
  QSplitter::showEvent(event);
  // Named now at the latest, as its parent is no splitter any more by the
  // time the sizes are stored on deletion.
  Name();
  // Before the first show the panes have no laid-out sizes; SavePaneSizes skips until this is set,
  // so stored sizes are not overwritten.
  shown_ = true;
}

// Restoring covers the panes present at the time, so asking for it with the last pane is enough.
void CSplitterWndX::AddPane(QWidget* view, bool restoreSizes) {
  addWidget(view);
  if (restoreSizes) RestorePaneSizes();
}

// Each pane has an entry "width,height" under its column and row: pane 2 is "2.0" in a horizontal
// splitter and "0.2" in a vertical one. Only the number along the splitter's direction is used, so
// "240,600" gives 240 in a horizontal one. Panes with a missing or unreadable entry keep their
// current size.
void CSplitterWndX::RestorePaneSizes() {
  const std::string& name = Name();
  if (name.empty()) return;
  QList<int> sizes = this->sizes();
  bool any = false;
  for (int i = 0; i < count(); ++i) {
    const int col = orientation() == Qt::Horizontal ? i : 0, row = orientation() == Qt::Horizontal ? 0 : i;
    const std::string t =
        GetProfileString(kSection, Format("WindowSize.%s.%d.%d", name.c_str(), col, row).c_str(), "");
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
  // Reads name_ directly rather than through Name(), because during deletion the parent can no
  // longer supply a name.
  if (!shown_ || name_.empty()) return;
  for (int i = 0; i < count(); ++i) {
    const QWidget* w = widget(i);
    const int col = orientation() == Qt::Horizontal ? i : 0, row = orientation() == Qt::Horizontal ? 0 : i;
    WriteProfileString(kSection, Format("WindowSize.%s.%d.%d", name_.c_str(), col, row).c_str(),
                       Format("%d,%d", w->width(), w->height()).c_str());
  }
}

// ---- frame settings ---------------------------------------------------------

void CFrameSettings::SavePlacement(QWidget* window) const {
  // While firstShow is set the stored placement has not been applied yet, and saving now would
  // replace it with the window's default position.
  if (firstShow || name.empty() || !window) return;
  WritePlacement(kSection, ("WindowPos." + name).c_str(), plat::GetWindowPlacement(window));
}

void CFrameSettings::RestorePlacement(QWidget* window, int sameNameCount) {
  if (!firstShow) return;
  // Cleared even if nothing can be restored below, as this also allows SavePlacement to write from
  // now on.
  firstShow = false;
  plat::WINDOWPLACEMENT wp;
  if (name.empty() || !window || !ReadPlacement(kSection, ("WindowPos." + name).c_str(), &wp)) return;
  if (sameNameCount > 1) {
    // A second frame of the name keeps its own (cascaded) position. (An
    // accepted rectangle lies on a screen, so its size fits an int.)
    plat::RECT& r = wp.rcNormalPosition;
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Only the size is taken from the profile: stored {100,80,700,480} for a window at (20,20)
    // becomes {20,20,620,420}.
    r = {window->x(), window->y(), window->x() + w, window->y() + h};
  }
  plat::SetWindowPlacement(window, wp, false);
  // showMaximized and showMinimized also make a window visible, so they are left out for a frame
  // meant to stay hidden.
  if (visible && wp.showCmd == plat::SW_SHOWMAXIMIZED) window->showMaximized();
  if (visible && wp.showCmd == plat::SW_SHOWMINIMIZED) window->showMinimized();
}

void CFrameSettings::SaveVisibility(QWidget* window) const {
  if (name.empty() || !window) return;
  WriteProfileInt(kSection, ("WindowVisible." + name).c_str(), window->isVisible() ? 1 : 0);
}

// The views get their initial update before the frame appears, so they can have their content by
// the first paint.
void CFrameSettings::InitialShow(QWidget* frame) {
  SendInitialUpdate(frame);
  ShowFrame(frame, true);
}

// With `show` false this only records the wish; it does not hide a frame already shown.
void CFrameSettings::ShowFrame(QWidget* frame, bool show) {
  visible = show;
  if (!show || !frame) return;
  frame->show();
  if (auto* sub = qobject_cast<QMdiSubWindow*>(frame); sub && sub->mdiArea())
    sub->mdiArea()->setActiveSubWindow(sub);
  else
    frame->activateWindow();
}

CSplitterWndX* CFrameSettings::CreateSplitter(QWidget* frame, Qt::Orientation orientation) {
  splitter_ = new CSplitterWndX(orientation, frame);
  splitter_->setObjectName(QString::number(0xE900));
  // The splitter gets the name valid now, and its pane sizes are stored under it, so the settings'
  // name should be final before this call.
  splitter_->SetName(name);
  SetClient(frame, splitter_);
  return splitter_;
}

QWidget* CFrameSettings::GetPane(int index) const {
  if (!splitter_ || index < 0 || index >= splitter_->count()) return nullptr;
  return splitter_->widget(index);
}

// Without a splitter the new view becomes the frame's client; an existing pane is replaced in
// place; an index outside the panes appends one. If the factory is missing or returns null, the
// old view stays and null is returned. Only a replacement sends the initial update here.
QWidget* CFrameSettings::ReplacePaneView(QWidget* frame, int index, const ViewFactory& newView, QObject* document,
                                         QSize size) {
  QWidget* view = newView ? newView(document) : nullptr;
  if (!view) return nullptr;
  CSplitterWndX* sp = splitter_;
  if (!sp) {
    SetClient(frame, view);
    if (size.isValid()) view->resize(size);
    return view;
  }
  const bool horizontal = sp->orientation() == Qt::Horizontal;
  if (QWidget* old = GetPane(index)) {
    // The focus leaves the pane first, so no frame keeps the going view as
    // its active one.
    for (int i = 0; i < sp->count(); ++i)
      if (i != index) {
        sp->widget(i)->setFocus();
        break;
      }
    // Taken before the deletion, since the splitter shares out the space anew when a pane goes or
    // comes. The old view is deleted at once, so pointers to it are invalid after this call.
    const QList<int> sizes = sp->sizes();
    delete old;
    sp->insertWidget(index, view);
    sp->setSizes(sizes);
    SendInitialUpdate(view);
    return view;
  }
  sp->addWidget(view);
  QList<int> sizes = sp->sizes();
  if (size.isValid() && sizes.size() > 1) {
    // The new pane takes its size from the others, in proportion.
    const int total = std::accumulate(sizes.begin(), sizes.end(), 0);
    // With sizes {200,100,0} and a wanted 60, total and others are both 300, and the old panes
    // shrink to 200*240/300 = 160 and 80. A wish beyond the total is cut to it, leaving the others
    // 0. The product is formed in 64 bits so large sizes do not overflow.
    const int given = std::min(horizontal ? size.width() : size.height(), total);
    const int others = total - sizes.back();
    for (int i = 0; i + 1 < sizes.size(); ++i)
      sizes[i] = others > 0 ? static_cast<int>(static_cast<long long>(sizes[i]) * (total - given) / others) : 0;
    sizes.back() = given;
  } else if (!size.isValid()) {
    // No size given means equal shares: 600 pixels over three panes give 200 each.
    const int each = (horizontal ? sp->width() : sp->height()) / static_cast<int>(sizes.size());
    std::fill(sizes.begin(), sizes.end(), each);
  }
  sp->setSizes(sizes);
  return view;
}

// ---- main frame ---------------------------------------------------------------

CFrameWndX::CFrameWndX(QWidget* parent) : QMainWindow(parent) { settings_.name = "MainFrame"; }

// Also stores the position of a frame deleted without a close event.
CFrameWndX::~CFrameWndX() { settings_.SavePlacement(this); }

void CFrameWndX::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // There is one main frame, so the count is 1 and the stored position is taken as it is.
  settings_.RestorePlacement(this, 1);
}

void CFrameWndX::closeEvent(QCloseEvent* event) {
  settings_.SavePlacement(this);
  QMainWindow::closeEvent(event);
}

// ---- MDI child frame ------------------------------------------------------------

CMDIChildWndX::CMDIChildWndX(QObject* document, QWidget* parent) : QMdiSubWindow(parent), document_(document) {
  settings_.name = "ChildFrame";
  // A frame that closes is gone, not hidden (QMdiArea sets this only on
  // the sub-windows it makes itself).
  setAttribute(Qt::WA_DeleteOnClose);
  // The normal rectangle is stored even while minimised or maximised.
  plat::TrackNormalGeometry(this);
  AllFrames().push_back(this);
}

CMDIChildWndX::~CMDIChildWndX() { Destroyed(); }

// Runs from an accepted close and again from the destructor; the second call finds the frame gone
// from the list and returns. It is erased before the titles are renewed, so the remaining frames
// are numbered without it.
void CMDIChildWndX::Destroyed() {
  auto& all = AllFrames();
  auto it = std::find(all.begin(), all.end(), this);
  if (it == all.end()) return;
  all.erase(it);
  settings_.SavePlacement(this);
  // Its splitters too, while their sizes are the frame's last ones.
  for (const QSplitter* sp : findChildren<QSplitter*>())
    if (auto* own = dynamic_cast<const CSplitterWndX*>(sp)) own->SavePaneSizes();
  UpdateAllTitles();
}

// The base title is also the settings' name: it selects the profile keys and decides which frames
// count as the same in CountSameName. A title format already set is kept; otherwise "Orders" gives
// "Orders - %s".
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

void CMDIChildWndX::SetPrivateClass(const std::string& className, const QIcon& icon) {
  className_ = className;
  classIcon_ = icon;
}

// The merge is only noted here and carried out by MergeMenus during LoadFrame, so it has to be
// added before that.
void CMDIChildWndX::AddMenuMerge(UINT positionOrId, UINT menuId, int popupIndex) {
  merges_.push_back({positionOrId, menuId, popupIndex});
}

// Replaces the contents of popups in the bar with popups of other menu tables, in the order the
// merges were added. An unregistered menu or a missing popup leaves the bar unchanged.
void CMDIChildWndX::MergeMenus() {
  const QList<QAction*> top = menuBar_->actions();
  for (const MenuMerge& m : merges_) {
    auto it = Menus().find(m.menuId);
    if (it == Menus().end()) continue;
    const std::size_t start = PopupStart(it->second, m.popupIndex);
    if (start >= it->second.count) continue;
    for (int i = 0; i < top.size(); ++i) {
      QMenu* popup = top[i]->menu();
      if (!popup) continue;
      // Below 0x8000 the number is a position among the top-level entries, otherwise the command
      // id of a popup's first item. That item is read afresh for each merge, so a later merge sees
      // the contents an earlier one put in.
      const bool named = m.positionOrId < 0x8000
                             ? static_cast<UINT>(i) == m.positionOrId
                             : !popup->actions().isEmpty() && popup->actions().front()->data().toUInt() == m.positionOrId;
      if (!named) continue;
      popup->clear();
      FillPopup(popup, it->second, start);
    }
  }
}

// The arguments are checked before anything is changed, so a false result leaves the frame as it
// was. A document given to the constructor wins over the one in the context.
bool CMDIChildWndX::LoadFrame(UINT resourceId, unsigned style, QWidget* parent, CCreateContextX* context) {
  QMdiArea* area = AreaOf(parent);
  if (!context || !context->templ || !area) return false;
  settings_.context = *context;
  if (!document_) document_ = context->document;
  style_ = style;
  // Creation: a base title names the frame and, without a format, makes one.
  if (!baseTitle_.empty()) {
    settings_.name = baseTitle_;
    if (titleFormat_.empty()) titleFormat_ = baseTitle_ + " - %s";
  }

  delete menuBar_;
  menuBar_ = new QMenuBar(this);
  LoadMenuResource(menuId_ ? menuId_ : context->templ->resourceId, menuBar_);
  MergeMenus();
  // Tested after the merges; an empty bar is removed so that it takes no room in the frame.
  if (menuBar_->actions().isEmpty()) {
    delete menuBar_;
    menuBar_ = nullptr;
  } else {
    layout()->setMenuBar(menuBar_);
    QObject::connect(menuBar_, &QMenuBar::triggered, this, [this](QAction* a) {
      // The handler is looked up when the command comes, so it may be set after loading.
      if (onCommand_) onCommand_(a->data().toUInt());
    });
  }
  if (auto it = Accelerators().find(resourceId); it != Accelerators().end()) {
    for (std::size_t i = 0; i < it->second.count; ++i) {
      const AccelRow& r = it->second.rows[i];
      auto* a = new QAction(this);
      a->setShortcut(QKeySequence(QString::fromUtf8(r.keys)));
      // The keys work only while the focus is within this frame, so two frames loaded from the
      // same table do not compete for them.
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      a->setData(r.id);
      QObject::connect(a, &QAction::triggered, this, [this, id = r.id] {
        if (onCommand_) onCommand_(id);
      });
      addAction(a);
    }
  }
  const std::string caption = ResText(resourceId);
  // The caption is the part before the first line break: "Order\nOrders" gives "Order". Without a
  // break the whole text is used.
  caption_ = caption.substr(0, caption.find('\n'));
  setWindowTitle(QString::fromStdString(caption_));
  if (!className_.empty()) {
    setObjectName(QString::fromStdString(className_));
    setWindowIcon(classIcon_);
  } else if (auto it = Icons().find(resourceId); it != Icons().end()) {
    setWindowIcon(it->second);
  }
  // The context's factory goes before the template's, and neither is called if the frame already
  // has a client.
  const ViewFactory& make = context->newView ? context->newView : context->templ->newView;
  if (make && !widget())
    if (QWidget* view = make(document_)) setWidget(view);
  // Must come before UpdateTitle, as CountSameName compares frames by their MDI area.
  area->addSubWindow(this);
  if (style & WS_VISIBLE) show();
  UpdateTitle();
  return true;
}

// The template is made for this one frame and owned by it, because LoadFrame keeps a copy of the
// context that still points at the template.
bool CMDIChildWndX::CreateForDocument(QObject* document, UINT resourceId, QWidget* parent, ViewFactory newView) {
  ownedTemplate_ = std::make_unique<CDocTemplateX>();
  ownedTemplate_->resourceId = resourceId;
  ownedTemplate_->newView = std::move(newView);
  CCreateContextX context{ownedTemplate_.get(), document, {}};
  document_ = document;
  if (!LoadFrame(resourceId, kDocumentFrameStyle, parent, &context)) return false;
  if (settings_.visible)
    settings_.InitialShow(this);
  else
    ActivateFrame();
  UpdateAllTitles();
  return true;
}

void CMDIChildWndX::ActivateFrame() {
  QMdiArea* area = mdiArea();
  if (settings_.visible) {
    show();
    if (area) area->setActiveSubWindow(this);
    return;
  }
  // The MDI area activates shown frames only, so a hidden frame gets its
  // initial update and stays out of the activation.
  SendInitialUpdate(this);
}

void CMDIChildWndX::ShowChild(UINT showCmd) {
  QMdiArea* area = mdiArea();
  // Before the active frame is hidden, the oldest shown frame of the same document in this area is
  // activated, so the user stays with the document. If there is none, the choice is left to the
  // area.
  if (showCmd == plat::SW_HIDE && area && area->activeSubWindow() == this) {
    for (CMDIChildWndX* f : AllFrames())
      if (f != this && f->document_ == document_ && f->mdiArea() == area && f->isVisible()) {
        area->setActiveSubWindow(f);
        break;
      }
  }
  switch (showCmd) {
    case plat::SW_HIDE: hide(); break;
    case plat::SW_SHOWMINIMIZED:
    case SW_MINIMIZE: showMinimized(); break;
    case plat::SW_SHOWMAXIMIZED: showMaximized(); break;
    case plat::SW_SHOWNORMAL:
    case SW_RESTORE: showNormal(); break;
    default: show(); break;
  }
  settings_.SaveVisibility(this);
  UpdateAllTitles();
  // After the titles, as the window menu lists them.
  if (area) RefreshWindowMenu(area);
}

// Counts frames with the same document, name and area, and gives this frame's 1-based place among
// them. With onlyShown, hidden frames are left out, except this one, which still needs a place.
// The place stays 0 if the frame has already left the list.
int CMDIChildWndX::CountSameName(int* position, bool onlyShown) const {
  int count = 0;
  if (position) *position = 0;
  for (CMDIChildWndX* f : AllFrames()) {
    if (f->document_ != document_ || f->settings_.name != settings_.name || f->mdiArea() != mdiArea()) continue;
    if (onlyShown && !f->isVisible() && f != this) continue;
    ++count;
    if (f == this && position) *position = count;
  }
  return count;
}

void CMDIChildWndX::UpdateTitle() {
  std::string title = titleFormat_;
  if (!title.empty()) {
    const std::size_t at = title.find("%s");
    // Plain replacement of the first "%s", not formatting, so other percent signs in the title do
    // no harm.
    if (at != std::string::npos) title.replace(at, 2, DocumentTitle(document_));
  } else if ((style_ & FWS_ADDTOTITLE) && document_) {
    title = DocumentTitle(document_) + " - " + caption_;
  } else {
    // Neither a format nor the add-to-title style: the caption set by LoadFrame stays, without a
    // number.
    return;
  }
  int position = 0;
  // With frames A, B and C of one name and B hidden, C counts two and is second, so it reads
  // "Orders - North:2". A single frame gets no number.
  if (CountSameName(&position, true) > 1) title += ":" + std::to_string(position);
  setWindowTitle(QString::fromStdString(title));
}

void CMDIChildWndX::UpdateAllTitles() const {
  // One frame shown, hidden or closed shifts the numbers of its neighbours, so the whole area is
  // renewed. The test for `this` also covers a frame not yet in an area.
  for (CMDIChildWndX* f : AllFrames())
    if (f == this || (f->mdiArea() && f->mdiArea() == mdiArea())) f->UpdateTitle();
}

// Starts at the widget itself and stops at the nearest child frame, without asking frames further
// out. 0 stands for an unknown name, a missing frame and a stored 0 alike.
std::uint32_t CMDIChildWndX::GetNamedValue(QWidget* child, const std::string& name) {
  for (QWidget* w = child; w; w = w->parentWidget())
    if (auto* f = dynamic_cast<CMDIChildWndX*>(w)) {
      auto it = f->values_.find(name);
      return it == f->values_.end() ? 0 : it->second;
    }
  return 0;
}

// Appends to the list without clearing it. A null document or a null or empty name matches
// everything.
int CMDIChildWndX::ListChildFrames(std::vector<CMDIChildWndX*>* list, const QObject* document, const char* name) {
  int n = 0;
  for (CMDIChildWndX* f : AllFrames()) {
    if (document && f->document_ != document) continue;
    if (name && *name && f->settings_.name != name) continue;
    if (list) list->push_back(f);
    ++n;
  }
  return n;
}

CMDIChildWndX* CMDIChildWndX::FindChildFrame(const QObject* document, const char* name) {
  std::vector<CMDIChildWndX*> list;
  return ListChildFrames(&list, document, name) ? list.front() : nullptr;
}

CMDIChildWndX* CMDIChildWndX::FirstChildFrame(const QObject* document) { return FindChildFrame(document, nullptr); }

// `window` must itself be a direct pane of a splitter; the index then picks among its siblings,
// itself included.
QWidget* CMDIChildWndX::GetSplitterPane(QWidget* window, int index) {
  auto* sp = window ? qobject_cast<QSplitter*>(window->parentWidget()) : nullptr;
  return sp && index >= 0 && index < sp->count() ? sp->widget(index) : nullptr;
}

void CMDIChildWndX::showEvent(QShowEvent* event) {
  QMdiSubWindow::showEvent(event);
  // Hidden frames of the name count here, so a second frame keeps its cascaded place even if the
  // first is not shown.
  settings_.RestorePlacement(this, CountSameName(nullptr, false));
  UpdateAllTitles();
}

void CMDIChildWndX::closeEvent(QCloseEvent* event) {
  // In the other modes a close only hides or minimises the frame, and the ignored event keeps it
  // alive.
  if (closeMode_ != kClose) {
    ShowChild(closeMode_ == kHide ? plat::SW_HIDE : SW_MINIMIZE);
    event->ignore();
    return;
  }
  // Frames that would merely hide or minimise do not count as remaining, so this can be the last
  // although others of the document exist.
  bool last = true;
  for (CMDIChildWndX* f : AllFrames())
    if (f != this && f->document_ == document_ && f->closeMode_ == kClose) last = false;
  if (last && document_) {
    auto* main = dynamic_cast<CFrameWndX*>(window());
    // The main frame can refuse the close by answering -1. It is asked before PreCloseFrame, so
    // the document hears only of a close that was not refused here.
    if (main && main->SendFrameMessage(WM_LAST_FRAME_CLOSING, this) == -1) {
      event->ignore();
      return;
    }
  }
  if (auto* doc = dynamic_cast<CDocumentX*>(document_.data())) doc->PreCloseFrame(this);
  QMdiSubWindow::closeEvent(event);
  // The view inside can still refuse the close in the base handler. Once accepted, the frame
  // leaves the list now, as its deletion follows later and titles and last-frame tests must not
  // count it meanwhile.
  if (event->isAccepted()) Destroyed();
}

// Null also while a dialog or another top-level window is active, as only the active main window
// is looked at.
QObject* GetActiveDocument() {
  auto* main = qobject_cast<QMainWindow*>(QApplication::activeWindow());
  auto* area = main ? qobject_cast<QMdiArea*>(main->centralWidget()) : nullptr;
  auto* child = area ? dynamic_cast<CMDIChildWndX*>(area->activeSubWindow()) : nullptr;
  return child ? child->Document() : nullptr;
}

CMDIChildWndX* CreateFrameForDocument(CDocTemplateX* templ, QObject* document, QWidget* parent, UINT resourceId,
                                      bool visible) {
  if (!templ) return nullptr;
  CMDIChildWndX* frame = templ->newFrame ? templ->newFrame() : new CMDIChildWndX(document);
  if (!frame) return nullptr;
  CCreateContextX context{templ, document, {}};
  // Set before loading, since a show during LoadFrame already reads it in RestorePlacement.
  frame->Settings().visible = visible;
  if (!frame->LoadFrame(resourceId, kDocumentFrameStyle, parent, &context)) {
    delete frame;
    return nullptr;
  }
  if (visible)
    frame->Settings().InitialShow(frame);
  else
    frame->ActivateFrame();
  return frame;
}

// ---- window menu ------------------------------------------------------------------

void SetWindowMenu(QMdiArea* area, QMenu* menu) {
  // Connected only while the area has no entry, so changing the menu does not add a second
  // handler. The erase keeps a new area at the same address from inheriting the old menu.
  if (!WindowMenus().count(area))
    QObject::connect(area, &QObject::destroyed, [area] { WindowMenus().erase(area); });
  WindowMenus()[area] = menu;
  // Titles change without the menu hearing of it; it is renewed as it opens.
  QObject::connect(menu, &QMenu::aboutToShow, area, [area] { RefreshWindowMenu(area); });
  RefreshWindowMenu(area);
}

void RefreshWindowMenu(QMdiArea* area) {
  auto it = WindowMenus().find(area);
  if (it == WindowMenus().end() || !it->second) return;
  QMenu* menu = it->second;
  // Only entries marked by an earlier refresh are removed; the menu's own commands stay.
  for (QAction* a : menu->actions())
    if (a->property("frameEntry").toBool()) delete a;
  int n = 0;
  for (QMdiSubWindow* w : area->subWindowList()) {
    if (!w->isVisible()) continue;
    // The separator comes with the first visible frame, so a menu without frames does not end in a
    // stray line.
    if (n == 0) menu->addSeparator()->setProperty("frameEntry", true);
    QAction* a = menu->addAction(QString("&%1 %2").arg(++n).arg(w->windowTitle()));
    a->setProperty("frameEntry", true);
    a->setCheckable(true);
    a->setChecked(w == area->activeSubWindow());
    // The guarded pointer covers a frame deleted while its entry still stands in the menu.
    QObject::connect(a, &QAction::triggered, area, [area, sub = QPointer<QMdiSubWindow>(w)] {
      if (sub) area->setActiveSubWindow(sub);
    });
  }
}

// ---- status bar -----------------------------------------------------------------

void SetStatusPaneText(QMainWindow* main, int index, const std::string& text) {
  if (!main) return;
  const QString t = QString::fromStdString(text);
  if (index == 0) main->statusBar()->showMessage(t);
  // Pane 0 is not created for a text, which the message area shows; if progress made one earlier,
  // it gets the text too, which ends its bar.
  if (StatusPane* pane = FindStatusPane(main, index, index != 0)) pane->SetPaneText(t);
}

void SetStatusPaneTextRes(QMainWindow* main, int index, UINT id) { SetStatusPaneText(main, index, ResText(id)); }

// The percentage is rounded down and held to 0 to 100: 45 of 120 gives 37, and a total of 0 gives
// 0. The pane is created on first use and painted before the call returns, so a busy loop can
// report without running events.
void ShowStatusProgress(QMainWindow* main, int index, long long done, long long total) {
  if (!main) return;
  // In 128 bits, so no count a caller can pass overflows on the way.
  const __int128 p = total != 0 ? Clamp(static_cast<__int128>(done) * 100 / total, __int128{0}, __int128{100}) : 0;
  // The message area shows the pane only without a message over it.
  if (index == 0) main->statusBar()->clearMessage();
  FindStatusPane(main, index, true)->SetPercent(static_cast<int>(p));
}

}  // namespace toolkit
