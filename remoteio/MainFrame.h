// VL500's frame window: one fixed-size window without menu bar or maximise
// box holding the rack view, reachable through the window link under its
// title.
//
// Link messages (OnMessage; the same handler serves in-process tests):
//
//   message                      handling
//   VLM_ADD_MODULE               restores the stored position, then the view
//                                (wParam low 16 bits, lParam low 32 bits)
//   VLM_READ_INPUT               the view's word
//   VLM_WRITE_OUTPUT             the view, 0
//   WM_SETTEXT                   new title (UTF-8, invalid bytes replaced,
//                                at most 255 bytes, else refused with 0)
//   WM_SHOWWINDOW                shows (without taking the focus) or hides
//   WM_SYSCOMMAND                SC_ABOUT (after & 0xFFF0) opens the about
//                                box once the send is answered; SC_SIZE
//                                does nothing; SC_CLOSE closes box and frame
//   WM_CLOSE                     as SC_CLOSE
//   WM_COPYDATA                  test hook commands, when enabled
//
// Positions: the section "Settings" of the profile "VL500" (key
// kProfileKey) keeps "WindowPos." + title + ".x" and ".y" as
// numbers. The frame restores them before every VLM_ADD_MODULE when
// PositionRestorable and stores them when it closes, if it was ever shown
// and its title can name a value (TitleStorable).
#pragma once

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WindowLink.h"
#include "remoteio/VL500View.h"

namespace vl500 {

class CAboutDlg;

constexpr const char* kVl500WindowClass = "Class::VL500Frame";
constexpr plat::WPARAM SC_SIZE = 0xF000;
constexpr plat::WPARAM SC_ABOUT = 0xE140;
constexpr int kMaxTitleBytes = 255;
constexpr const char* kProfileKey = "Software\\Local AppWizard-Generated Applications\\VL500\\Settings";

// A title from outside: invalid UTF-8 replaced; none when longer than
// kMaxTitleBytes.
std::optional<std::string> CheckedTitle(std::string_view bytes);
// The start title: the arguments joined with blanks, "VL500" without any;
// cut at kMaxTitleBytes on a character boundary.
std::string StartTitle(const std::vector<std::string>& args);
// Whether a title can key the stored position: no '\' and no control
// characters.
bool TitleStorable(std::string_view title);
// 0 < x < screen width - 20 and 0 < y < screen height - 20.
bool PositionRestorable(int x, int y, int screenWidth, int screenHeight);
// The stored position of a title; -1 for a missing or non-number value.
void ReadWindowPosition(const std::string& title, int* x, int* y);
// False, with the reason in `why` when given, when the position is not stored.
bool WriteWindowPosition(const std::string& title, int x, int y, std::string* why = nullptr);

class CMainFrame : public QMainWindow {
 public:
  explicit CMainFrame(const std::string& title);
  ~CMainFrame() override;

  // The window link's handle of this frame (0 in-process: no link).
  void SetLinkWindow(plat::HWND window) { linkWindow_ = window; }
  plat::LRESULT OnMessage(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam);
  // Answers WM_COPYDATA with hook commands when set.
  std::function<plat::LRESULT(std::string_view)> copyDataHandler;
  // Runs once when the frame has closed (the program then ends).
  std::function<void()> closed;

  CVL500View* View() const { return view_; }
  const std::string& Title() const { return title_; }
  bool EverShown() const { return everShown_; }
  CAboutDlg* About() const { return about_; }
  // Closes the about box if open and, once the current message is done,
  // the frame.
  void RequestClose();
  void OpenAbout();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void RestorePosition();
  void StorePosition();
  plat::LRESULT OnSysCommand(plat::WPARAM command);
  plat::LRESULT Default(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam);

  CVL500View* view_;
  std::string title_;
  plat::HWND linkWindow_ = 0;
  bool everShown_ = false;
  bool stored_ = false;
  CAboutDlg* about_ = nullptr;
};

}  // namespace vl500
