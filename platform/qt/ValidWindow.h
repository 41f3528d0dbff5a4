// Whether a window object still exists. Windows are deleted by their owners
// at any time (closing a dialog, unloading a library); code that keeps a
// window across calls holds a guard and asks here before touching it.
#pragma once

#include <QPointer>

namespace plat {

// True while the widget behind the guard still exists.
template <typename T>
bool IsValidWindow(const QPointer<T>& window) {
  return !window.isNull();
}

}  // namespace plat
