// Whether a program's windows have a display to show on, asked before the
// application object exists: Qt ends the process with an abort when its
// window system cannot be reached, so a program without one says so plainly
// and ends with exit code 1 instead.
#pragma once

namespace plat {

// False when the platform Qt would choose (QT_QPA_PLATFORM, else X11 or
// Wayland) has no display named in the environment (DISPLAY,
// WAYLAND_DISPLAY). Platforms without a display (offscreen, minimal) always
// have one.
bool DisplayReachable();

}  // namespace plat
