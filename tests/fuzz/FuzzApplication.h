// The application object of the fuzz entries that need Qt: made offscreen on
// first use when the program has none (the libFuzzer targets), kept for the
// whole run.
#pragma once

#include <QApplication>
#include <cstdlib>

namespace fuzzapp {

inline void MakeOffscreenApplication() {
  if (QApplication::instance() != nullptr) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

}  // namespace fuzzapp
