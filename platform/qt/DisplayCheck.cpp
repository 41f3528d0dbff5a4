/*
 * Judges by environment variables alone, without contacting a display server.
 */
#include "platform/qt/DisplayCheck.h"

#include <QByteArray>
#include <QtGlobal>

namespace plat {

bool DisplayReachable() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland")) return true;
  if (platform.startsWith("wayland")) return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
  // An empty platform accepts either variable; xcb accepts DISPLAY alone.
  return !qEnvironmentVariableIsEmpty("DISPLAY") ||
         (platform.isEmpty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
}

}  // namespace plat
