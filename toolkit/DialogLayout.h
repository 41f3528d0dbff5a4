// Laying out a resizable dialog and keeping window rectangles and
// placements in the application profile.
//
//   section            entry                 value
//   "WindowSettings"   "WindowPos.<name>"    "left,top,width,height" (SaveWindowRect)
//   <frame> or         "WindowPos"           the ten-number placement text
//   "<frame>.<n>"      "WindowActive"        number of the active MDI child
//                      "DockState"           the main window's dock state, hex
//
// A stored placement counts only with all ten numbers and a normal
// rectangle at least 100 wide and 50 high that a screen could hold
// (plat::ScreenCouldHold); a stored rectangle only with four numbers and a
// width and height of at least 1.
#pragma once

#include <QPointer>
#include <QRect>
#include <cstdint>
#include <string>

#include "platform/Placement.h"

class QWidget;

namespace toolkit {

// Edge values of MoveControl besides absolute coordinates.
constexpr std::int32_t LAYOUT_KEEP = static_cast<std::int32_t>(0x80000001u);
constexpr std::int32_t LAYOUT_KEEP_SIZE = static_cast<std::int32_t>(0x80000002u);

class CDialogLayout {
 public:
  virtual ~CDialogLayout() = default;
  // 1 when the dialog is a valid window with a client area of at least 1 x 1.
  int Attach(QWidget* dialog);
  // The control's rectangle in the dialog's client coordinates (right and
  // bottom exclusive); id 0 is the dialog's whole window rectangle.
  int GetRect(int id, QRect* rect) const;
  int GetLeft(int id) const;
  int GetTop(int id) const;
  int GetRight(int id) const;   // last pixel inside
  int GetBottom(int id) const;  // last pixel inside
  int GetWidth(int id) const;
  int GetHeight(int id) const;
  // Each edge an absolute coordinate, LAYOUT_KEEP or LAYOUT_KEEP_SIZE.
  int MoveControl(int id, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);

 private:
  QPointer<QWidget> dialog_;
};

int WritePlacement(const char* section, const char* entry, const plat::WINDOWPLACEMENT& wp);
int ReadPlacement(const char* section, const char* entry, plat::WINDOWPLACEMENT* wp);
// The window rectangle is the outer one, frame included, in screen
// coordinates: a window restored from it and saved again stores the same
// four numbers, however often. A window not shown yet takes its frame off
// the stored size when it shows.
int SaveWindowRect(QWidget* window, const char* name);
int RestoreWindowRect(QWidget* window, const char* name);
// A QMainWindow with a QMdiArea saves its children too; null frame = the
// application's active window.
int SaveFramePlacement(QWidget* frame, const char* name, unsigned number);
int RestoreFramePlacement(QWidget* frame, const char* name, unsigned number);

}  // namespace toolkit
