// The window placement record and its ten-number text, shared by the host's
// window settings and the toolkit's frames and dialogs.
//
//   offset  field              meaning
//   0       length             44
//   4       flags
//   8       showCmd            how the window is shown (1 normal, 2 minimised,
//                              3 maximised)
//   12      minPosition        x, y of the minimised window
//   20      maxPosition        x, y of the maximised window
//   28      normalPosition     left, top, right, bottom of the normal window
//
// Text form: "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d" in the order flags, showCmd,
// minimised x, y, maximised x, y, normal left, top, right, bottom. Each user
// keeps its own rule for which placements it accepts; none takes a normal
// rectangle that no screen could hold (ScreenCouldHold).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/PlatformTypes.h"

namespace plat {

struct POINT {
  LONG x = 0;
  LONG y = 0;
};

struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};

struct WINDOWPLACEMENT {
  UINT length = 44;
  UINT flags = 0;
  UINT showCmd = 0;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};
static_assert(sizeof(WINDOWPLACEMENT) == 44);
static_assert(offsetof(WINDOWPLACEMENT, rcNormalPosition) == 28);

constexpr UINT SW_HIDE = 0;
constexpr UINT SW_SHOWNORMAL = 1;
constexpr UINT SW_SHOWMINIMIZED = 2;
constexpr UINT SW_SHOWMAXIMIZED = 3;
constexpr UINT SW_SHOW = 5;

// The greatest coordinate, width and height a screen can have: the X
// protocol keeps coordinates in 16 signed bits. No window of any screen
// has a rectangle beyond it.
constexpr LONG kScreenLimit = 32767;

// True when a screen could hold the rectangle: a width and height of 1 to
// kScreenLimit and every edge within -kScreenLimit..kScreenLimit. A normal
// rectangle read from a file that fails this is taken as no rectangle.
bool ScreenCouldHold(const RECT& r);

std::string FormatPlacementText(const WINDOWPLACEMENT& wp, char separator = ',');
// True when the text holds exactly ten numbers (blanks around them allowed);
// sets `wp` (length 44) only then.
bool ParsePlacementText(const std::string& text, WINDOWPLACEMENT* wp, char separator = ',');

}  // namespace plat
