// The main window: the menu, the front panel and the four dialogs beside
// it, the title, the save prompt, dropped files and the orderly shutdown. It
// is the partner of the simulation window for HM_GET_STATE, HM_CYCLE_BEGIN,
// HM_CYCLE_END, HM_SHOW_INFO and HM_ENGINEERING_RECEIVED.
//
// Its commands (MainWindowCommand) are the MenuCommand numbers; one table in
// MainWindow.cpp gives each its menu text, its mark and its handler.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <string>
#include <vector>

#include "host/links/HostMessages.h"
#include "host/project/MenuCommands.h"

class QMenu;
class QScreen;
class QWindow;

// Lparam of CMD_RECENT_1 that opens the most recent project without the
// save prompt.
constexpr LPARAM NO_SAVE_PROMPT = 0xFEFEFEFE;

class CMainWindow : public QMainWindow {
 public:
  CMainWindow();
  QWidget* Client() const { return client_; }
  void BuildMenu();
  void RebuildRecentEntries();
  QAction* Action(int command) const;
  void RestoreCheckMarks();
  // The marks of the four trend items: checked while the trend is visible.
  void RestoreTrendMarks();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  // The window's screen and that screen's size changes are followed; a
  // change marks the LCD image for sending whole, and a new screen size
  // sends lit LEDs again and lays the window out anew.
  void FollowScreen(QScreen* screen);
  void ScreenChanged(QSize size);

  QWidget* client_;
  QPointer<QWindow> followedWindow_;
  std::vector<QMetaObject::Connection> screenConnections_;
  QMenu* fileMenu_ = nullptr;
  std::vector<QObject*> languageShortcuts_;
};

// Creates the main window and runs its creation steps. Not shown yet.
CMainWindow* CreateMainWindow();
// The device options of the settings' section "Device" into SharedState
// (the main window's creation reads them).
void ReadDeviceOptions();
CMainWindow* MainWindow();
LRESULT MainWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT MainWindowCommand(int command, LPARAM lParam);
void CreateFrontPanel();
void LayoutMainWindow();
void UpdateTitle();
// The title as UpdateTitle sets it.
std::string TitleText();
int ConfirmSaveChanges(QWidget* owner);
void OpenDroppedFile(const std::string& name);
int StartInfoProgram(unsigned flags);
// Closes as the user's close does: save prompt, quit request, shutdown. 0
// when the user cancelled.
int CloseMainWindow();
// Ends as a program told to terminate does: the quit request and the
// shutdown (the recording closed, the settings written) without the save
// prompt, so unsaved project changes are not written.
void EndMainWindow();

// The layout of the panel and the four dialogs, computed without widgets.
struct LayoutInput {
  QSize client;  // client area
  QSize screen;
  QSize panel, inputs, outputs, plant, comm;
  bool viewIo = false, viewComm = false;
};
struct LayoutResult {
  bool resize = false;  // the window must grow to `windowClient` first
  QSize windowClient;   // client size the window asks for
  QRect panel, inputs, outputs, plant, comm;
};
LayoutResult ComputeMainLayout(const LayoutInput& in);
