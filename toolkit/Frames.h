// Frame windows for applications built on the toolkit: a main frame, MDI
// child frames with numbered titles, close modes and merged menus, a
// splitter, and status bar helpers. Every frame keeps its placement,
// visibility and pane sizes in the application profile under
// "WindowSettings":
//
//   "WindowPos.<name>"            the ten-number placement text
//   "WindowVisible.<name>"        1 or 0
//   "WindowSize.<name>.<c>.<r>"   "width,height" of a splitter pane
//
// A document is a QObject whose "title" property names it (CDocumentX sets
// it and hears of closing frames); the frames of one document with the same
// name are numbered ":1", ":2" in their titles.
//
// Frames live on the heap: a child frame closed with close mode 0 is
// destroyed (its placement stored, gone from every list at once, the object
// deleted when the event loop next runs). A placement and pane sizes are
// stored only once the frame or splitter has been shown, so one made and
// dropped unseen leaves what an earlier one stored.
//
// Frame resources are registered by id, as a module's resource script held
// them: a menu (rows of popups, items, separators), accelerators (command id
// and key text), an icon, and the string whose first line is the caption.
//
//   menu rows      meaning
//   MENU_POPUP     a popup with `text`; the rows up to its MENU_END are its items
//   MENU_ITEM      a command item: `id`, `text` (at most 255 characters kept)
//   MENU_SEPARATOR a separator
//   MENU_END       closes the innermost popup
//
// Qt counterparts: frame window QMainWindow; MDI child QMdiSubWindow (its
// menu bar sits at the top of the child, as the merged menu a child brings);
// splitter QSplitter (one row or one column, so a pane is an index); status
// bar QStatusBar with a label per pane; document template CDocTemplateX;
// initial update CInitialUpdate.
#pragma once

#include <QIcon>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSplitter>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Placement.h"
#include "toolkit/Resources.h"

class QMdiArea;
class QMenu;
class QMenuBar;

namespace toolkit {

class CMDIChildWndX;

// ---- frame resources ------------------------------------------------------

enum MenuRowKind { MENU_POPUP, MENU_ITEM, MENU_SEPARATOR, MENU_END };
struct MenuRow {
  MenuRowKind kind;
  UINT id;
  const char* text;
};
struct AccelRow {
  UINT id;
  const char* keys;  // "Ctrl+O"
};
constexpr std::size_t kMaxMenuText = 255;

// The rows stay the caller's (they must outlive their use); a later
// registration of an id replaces the earlier one.
void RegisterMenu(UINT id, const MenuRow* rows, std::size_t count);
void RegisterAccelerators(UINT id, const AccelRow* rows, std::size_t count);
void RegisterIcon(UINT id, const QIcon& icon);
void ClearFrameResources();
// Appends the popups of menu `id` to `bar`; false for an unknown id.
bool LoadMenuResource(UINT id, QMenuBar* bar);

// Show commands beyond platform/Placement.h.
constexpr UINT SW_MINIMIZE = 6;
constexpr UINT SW_RESTORE = 9;
// Frame styles: the overlapped window and "add the document title".
constexpr unsigned WS_VISIBLE = 0x10000000u;
constexpr unsigned FWS_ADDTOTITLE = 0x8000u;
constexpr unsigned kDocumentFrameStyle = 0xCF8000u;
// Asked of the main frame before the last closing frame of a document
// closes; -1 cancels.
constexpr UINT WM_LAST_FRAME_CLOSING = 1924;

// ---- documents, views, templates ------------------------------------------

// A view (or any widget in a frame) that wants its initial update.
class CInitialUpdate {
 public:
  virtual ~CInitialUpdate() = default;
  virtual void OnInitialUpdate() = 0;
};
// The initial update of `root` and every widget below it.
void SendInitialUpdate(QWidget* root);

class CDocumentX : public QObject {
 public:
  explicit CDocumentX(const std::string& title) { setProperty("title", QString::fromStdString(title)); }
  // A frame of the document is about to close.
  virtual void PreCloseFrame(CMDIChildWndX* /*frame*/) {}
};

using ViewFactory = std::function<QWidget*(QObject* document)>;

// What a frame of one document class is made of: the resource id (menu,
// accelerators, caption, icon), the frame class and the view class.
struct CDocTemplateX {
  UINT resourceId = 0;
  std::function<CMDIChildWndX*()> newFrame;  // empty: CMDIChildWndX
  ViewFactory newView;
};

struct CCreateContextX {
  CDocTemplateX* templ = nullptr;
  QObject* document = nullptr;
  ViewFactory newView;  // empty: the template's
};

// ---- splitter and frame settings ------------------------------------------

// One row or one column of panes; a grid is splitters in splitters, each
// with a name of its own for its stored sizes.
class CSplitterWndX : public QSplitter {
 public:
  explicit CSplitterWndX(Qt::Orientation o = Qt::Horizontal, QWidget* parent = nullptr) : QSplitter(o, parent) {}
  ~CSplitterWndX() override;
  void SetName(const std::string& name) { name_ = name; }
  // The name set; without one, a pane of a named splitter is named after it:
  // "<parent name>.<pane index>" (fixed from then on).
  const std::string& Name() const;
  // Adds a pane; with restoreSizes the stored sizes are applied.
  void AddPane(QWidget* view, bool restoreSizes);
  // Stored sizes of the panes; an entry without two numbers is ignored.
  void RestorePaneSizes();
  // Nothing before the splitter was first shown.
  void SavePaneSizes() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  mutable std::string name_;
  bool shown_ = false;
};

class CFrameSettings {
 public:
  virtual ~CFrameSettings() = default;
  std::string name;
  bool visible = true;
  bool firstShow = true;
  CCreateContextX context;  // of the frame's creation
  // Unless the first show is still pending.
  void SavePlacement(QWidget* window) const;
  // Once: the stored placement (moved to the window's own position when
  // sameNameCount > 1), shown when visible. Nothing without a name.
  void RestorePlacement(QWidget* window, int sameNameCount);
  void SaveVisibility(QWidget* window) const;
  // Initial update of the frame and everything in it, then shown.
  void InitialShow(QWidget* frame);
  void ShowFrame(QWidget* frame, bool show);
  CSplitterWndX* CreateSplitter(QWidget* frame, Qt::Orientation orientation);
  CSplitterWndX* Splitter() const { return splitter_; }
  QWidget* GetPane(int index) const;
  // A new view at pane `index`. With that pane in the splitter: another pane
  // takes the focus, the old view goes, the new one takes the pane's size and
  // gets its initial update. Else the view is appended to the splitter with
  // `size` (an empty size: the frame's client area divided evenly among the
  // panes), or, without a splitter, becomes the frame's client.
  QWidget* ReplacePaneView(QWidget* frame, int index, const ViewFactory& newView, QObject* document,
                           QSize size = QSize());

 private:
  QPointer<CSplitterWndX> splitter_;
};

class CFrameWndX : public QMainWindow {
 public:
  using MessageHandler = std::function<std::intptr_t(UINT message, QWidget* from)>;
  explicit CFrameWndX(QWidget* parent = nullptr);
  // Stores the placement: a frame destroyed without a close keeps it too.
  ~CFrameWndX() override;
  void SetName(const std::string& name) { settings_.name = name; }
  const std::string& GetName() const { return settings_.name; }
  CFrameSettings& Settings() { return settings_; }
  // The frame's answer to messages of its child frames (0 without a handler).
  void SetMessageHandler(MessageHandler handler) { handler_ = std::move(handler); }
  std::intptr_t SendFrameMessage(UINT message, QWidget* from) { return handler_ ? handler_(message, from) : 0; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  CFrameSettings settings_;
  MessageHandler handler_;
};

// ---- MDI child frame ------------------------------------------------------

class CMDIChildWndX : public QMdiSubWindow {
 public:
  enum CloseMode { kClose = 0, kHide = 1, kMinimize = 2 };
  explicit CMDIChildWndX(QObject* document = nullptr, QWidget* parent = nullptr);
  ~CMDIChildWndX() override;

  void SetBaseTitle(const std::string& text);
  void SetTitleFormat(const std::string& format);
  void SetTitleFormatRes(UINT id);
  void SetCloseMode(CloseMode mode) { closeMode_ = mode; }
  // A private window class: the frame's own icon in place of the resource's.
  void SetPrivateClass(const std::string& className, const QIcon& icon);
  // A menu resource of the frame's own in place of the template's.
  void SetMenuResource(UINT id) { menuId_ = id; }
  // Before LoadFrame: the top-level popup at `positionOrId` (or, from 0x8000
  // on, the popup whose first item has that command id) takes copies of the
  // items of popup `popupIndex` of menu `menuId`.
  void AddMenuMerge(UINT positionOrId, UINT menuId, int popupIndex);
  // Called with the command id of a chosen menu item or accelerator.
  void SetCommandHandler(std::function<void(UINT)> handler) { onCommand_ = std::move(handler); }

  // With a template in the context: menu (merged), accelerators, caption
  // from the first line of string `resourceId`, icon, the view, and the
  // frame added to the MDI area of `parent` (an area or a main window whose
  // central widget is one). Shown when `style` has WS_VISIBLE. False without
  // a template or an MDI area.
  bool LoadFrame(UINT resourceId, unsigned style, QWidget* parent, CCreateContextX* context);
  // An owned template for the document and this frame, LoadFrame with the
  // document style, initial show, every title renewed.
  bool CreateForDocument(QObject* document, UINT resourceId, QWidget* parent, ViewFactory newView);
  // With the visible flag 0: not shown, an initial update of everything in
  // it (the MDI area activates shown frames only); otherwise shown and
  // activated.
  void ActivateFrame();
  // Hiding the active child first activates another visible frame of the
  // document; then the show command, the window menu refreshed, the
  // visibility stored and every title renewed.
  void ShowChild(UINT showCmd);

  // Frames of the same document and name (only shown ones when asked), and
  // this frame's 1-based position among them.
  int CountSameName(int* position, bool onlyShown) const;
  // With a format, the format with the document's title; without one, and
  // with the document style's "add the document title", "<document> -
  // <caption>"; then ":<position>" among several shown frames of the name.
  void UpdateTitle();
  void SetNamedValue(std::uint32_t value, const std::string& name) { values_[name] = value; }
  static std::uint32_t GetNamedValue(QWidget* child, const std::string& name);
  QObject* Document() const { return document_; }
  CFrameSettings& Settings() { return settings_; }
  QMenuBar* MenuBar() const { return menuBar_; }
  const std::string& Name() const { return settings_.name; }

  // Frames of `document` (null: of every document) with the settings name
  // `name` (null or empty: any), each once, in creation order.
  static int ListChildFrames(std::vector<CMDIChildWndX*>* list, const QObject* document, const char* name);
  static CMDIChildWndX* FindChildFrame(const QObject* document, const char* name);
  static CMDIChildWndX* FirstChildFrame(const QObject* document);
  // The pane `index` of the splitter that is `window`'s parent, null when out
  // of range or not in a splitter.
  static QWidget* GetSplitterPane(QWidget* window, int index);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  struct MenuMerge {
    UINT positionOrId, menuId;
    int popupIndex;
  };
  void UpdateAllTitles() const;
  // The end of the frame, once, at its close or its deletion: the placement
  // stored, out of the frame list, the other titles renewed.
  void Destroyed();
  void MergeMenus();
  void AddAction(QMenu* menu, UINT id, const std::string& text);

  QPointer<QObject> document_;
  std::string baseTitle_, titleFormat_, className_;
  std::string caption_;  // the resource's, for titles without a format
  QIcon classIcon_;
  CloseMode closeMode_ = kClose;
  CFrameSettings settings_;
  std::unique_ptr<CDocTemplateX> ownedTemplate_;
  UINT menuId_ = 0;
  unsigned style_ = 0;
  std::map<std::string, std::uint32_t> values_;
  std::vector<MenuMerge> merges_;
  QMenuBar* menuBar_ = nullptr;
  std::function<void(UINT)> onCommand_;
};

// The document of the active window's active MDI child, nullptr when none.
QObject* GetActiveDocument();

// A frame of the template's frame class for the document in the MDI area of
// `parent`, loaded with the document style and given its initial update;
// shown when `visible`. Null when it cannot be loaded.
CMDIChildWndX* CreateFrameForDocument(CDocTemplateX* templ, QObject* document, QWidget* parent, UINT resourceId,
                                      bool visible);

// The MDI window menu of an area: after its own items, one entry per visible
// child frame ("&1 title"), the active one checked; renewed as it opens.
void SetWindowMenu(QMdiArea* area, QMenu* menu);
void RefreshWindowMenu(QMdiArea* area);

// Status bar of a main window: pane `index` (0 = the message area).
void SetStatusPaneText(QMainWindow* main, int index, const std::string& text);
void SetStatusPaneTextRes(QMainWindow* main, int index, UINT id);
// Pane `index` blanked and drawn as a bar: "p%" centred, the left p percent
// inverted, p = done * 100 / total clamped to 0..100 (0 for a total of 0).
void ShowStatusProgress(QMainWindow* main, int index, long long done, long long total);

}  // namespace toolkit
