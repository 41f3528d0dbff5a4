/*
 * Keeps one procedure per host target in a table; a send calls the target's entry directly, and a
 * post goes through that same send from a zero timer.
 */
#include "host/links/HostMessages.h"

#include <QCoreApplication>
#include <QTimer>

namespace {
HostProc g_procs[static_cast<int>(HostTarget::Count)];
}  // namespace

void SetHostProc(HostTarget target, HostProc proc) { g_procs[static_cast<int>(target)] = std::move(proc); }

LRESULT SendHostMessage(HostTarget target, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A copy: the procedure may replace itself while it runs.
  HostProc proc = g_procs[static_cast<int>(target)];
  return proc ? proc(msg, wParam, lParam) : 0;
}

void PostHostMessage(HostTarget target, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (QCoreApplication::instance() == nullptr) return;
  // The lambda carries lParam as a bare number, so data it points to must outlive the caller.
  QTimer::singleShot(0, QCoreApplication::instance(),
                     [target, msg, wParam, lParam] { SendHostMessage(target, msg, wParam, lParam); });
}
