// Frame windows for applications built on the toolkit: a main frame, MDI
// child frames with numbered titles and close modes, a splitter, and status
// bar helpers. Every frame keeps its placement, visibility and pane sizes
// in the application profile under "WindowSettings":
//
//   "WindowPos.<name>"            the ten-number placement text
//   "WindowVisible.<name>"        1 or 0
//   "WindowSize.<name>.<c>.<r>"   "width,height" of a splitter pane
//
// A document is a QObject whose "title" property names it; the frames of
// one document with the same name are numbered ":1", ":2" in their titles.
#pragma once

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSplitter>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "toolkit/Resources.h"

namespace toolkit {

class CSplitterWndX : public QSplitter {
 public:
  explicit CSplitterWndX(Qt::Orientation o = Qt::Horizontal, QWidget* parent = nullptr) : QSplitter(o, parent) {}
  ~CSplitterWndX() override;
  void SetName(const std::string& name) { name_ = name; }
  const std::string& Name() const { return name_; }
  // Adds a pane; with restoreSizes the stored sizes are applied.
  void AddPane(QWidget* view, bool restoreSizes);
  void RestorePaneSizes();
  void SavePaneSizes() const;

 private:
  std::string name_;
};

class CFrameSettings {
 public:
  virtual ~CFrameSettings() = default;
  std::string name;
  bool visible = true;
  bool firstShow = true;
  // Unless the first show is still pending.
  void SavePlacement(QWidget* window) const;
  // Once: the stored placement (moved to the window's own position when
  // sameNameCount > 1), shown when visible.
  void RestorePlacement(QWidget* window, int sameNameCount);
  void SaveVisibility(QWidget* window) const;
  void ShowFrame(QWidget* frame, bool show);
  CSplitterWndX* CreateSplitter(QWidget* frame, Qt::Orientation orientation);
  QWidget* GetPane(int index) const;

 private:
  QPointer<CSplitterWndX> splitter_;
};

class CFrameWndX : public QMainWindow {
 public:
  explicit CFrameWndX(QWidget* parent = nullptr);
  void SetName(const std::string& name) { settings_.name = name; }
  const std::string& GetName() const { return settings_.name; }
  CFrameSettings& Settings() { return settings_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  CFrameSettings settings_;
};

class CMDIChildWndX : public QMdiSubWindow {
 public:
  enum CloseMode { kClose = 0, kHide = 1, kMinimize = 2 };
  explicit CMDIChildWndX(QObject* document, QWidget* parent = nullptr);
  void SetBaseTitle(const std::string& text);
  void SetTitleFormat(const std::string& format);
  void SetTitleFormatRes(UINT id);
  void SetCloseMode(CloseMode mode) { closeMode_ = mode; }
  // Frames of the same document and name (only shown ones when asked), and
  // this frame's 1-based position among them.
  int CountSameName(int* position, bool onlyShown) const;
  void UpdateTitle();
  // Asked before the last frame of a document closes; false cancels.
  void SetCloseQuery(std::function<bool()> query) { closeQuery_ = std::move(query); }
  void SetNamedValue(std::uint32_t value, const std::string& name) { values_[name] = value; }
  static std::uint32_t GetNamedValue(QWidget* child, const std::string& name);
  QObject* Document() const { return document_; }
  CFrameSettings& Settings() { return settings_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void UpdateAllTitles() const;
  QPointer<QObject> document_;
  std::string baseTitle_, titleFormat_;
  CloseMode closeMode_ = kClose;
  CFrameSettings settings_;
  std::function<bool()> closeQuery_;
  std::map<std::string, std::uint32_t> values_;
  bool closing_ = false;
};

// The document of the active window's active MDI child, nullptr when none.
QObject* GetActiveDocument();

// A frame for the document in the MDI area, shown.
CMDIChildWndX* CreateFrameForDocument(QObject* document, QWidget* view, class QMdiArea* area, bool visible);

// Status bar of a main window: pane `index` (0 = the message area).
void SetStatusPaneText(QMainWindow* main, int index, const std::string& text);
void SetStatusPaneTextRes(QMainWindow* main, int index, UINT id);
// done * 100 / total percent, clamped to 0..100, shown in the pane.
void ShowStatusProgress(QMainWindow* main, int index, long long done, long long total);

}  // namespace toolkit
