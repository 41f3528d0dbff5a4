// Window placements and colours of widgets: the placement record
// (platform/Placement.h) read from and applied to a top-level widget, and
// the 0x00BBGGRR colour values with their system-colour form.
#pragma once

#include <QColor>
#include <QPalette>
#include <cstdint>

#include "platform/Placement.h"

class QWidget;

namespace plat {

// The widget's normal rectangle (screen coordinates for a window, parent
// coordinates for a child such as an MDI child; right and bottom exclusive)
// and how it is shown. A minimised or maximised window gives the rectangle
// it had when it was last shown normally: a top-level window as Qt keeps
// it, a child as TrackNormalGeometry kept it (without tracking, its present
// rectangle).
WINDOWPLACEMENT GetWindowPlacement(const QWidget* window);
// Moves the widget to the normal rectangle (not when its width or height is
// not positive or beyond an int: the widget then stays where it is); with
// `show`, shows it as the record's show command says (0 leaves its
// visibility alone). The widget's normal rectangle is tracked from then on.
void SetWindowPlacement(QWidget* window, const WINDOWPLACEMENT& wp, bool show);
// Keeps the child widget's rectangle while it is neither minimised nor
// maximised, for GetWindowPlacement (Qt keeps it for top-level windows
// only). Once per widget; later calls do nothing. A widget moved while not
// visible is taken when it is next shown normally.
void TrackNormalGeometry(QWidget* window);

// System colour indices a colour value may name (top bit set).
constexpr std::uint32_t COLOR_WINDOW = 5;
constexpr std::uint32_t COLOR_WINDOWTEXT = 8;
constexpr std::uint32_t COLOR_BTNFACE = 15;
constexpr std::uint32_t COLOR_BTNTEXT = 18;
constexpr std::uint32_t kSysColorFlag = 0x80000000u;

// 0x00BBGGRR, or with the top bit a system colour index taken from the
// palette (window, window text, button face, button text; others as window).
QColor ColorFromRef(std::uint32_t colorRef, const QPalette& palette);

}  // namespace plat
