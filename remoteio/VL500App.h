// The VL500 program: one rack per process.
//
// Start: the title is the arguments joined with blanks ("VL500" without
// any); the frame registers in the window link under that title and shows at
// once, or, when started hidden (StartupShowCommand() == SW_HIDE), only when
// told with ShowWindow. SC_CLOSE from the link, the window's close button,
// SIGTERM and SIGINT all take one path: the about box (if open) and the
// frame close, the position is stored, the program ends with 0. Exit 1 when
// there is no display to show the rack on or the window link cannot be
// opened (the reason on standard error).
#pragma once

namespace vl500 {

class CVL500App {
 public:
  // Runs the program; the process's exit code.
  static int Run(int argc, char** argv);
};

}  // namespace vl500
