/*
 * Holds the static storage behind Shared and PrevState, and the table of procedures that carries
 * messages between host windows. Sending calls the target's procedure at once, while posting
 * defers the same call to the event loop.
 */
#include "host/shell/ShellState.h"

#include <cstring>

#include <QCoreApplication>
#include <QTimer>

#include "host/shell/HostMessages.h"

namespace {
SharedState g_shared;
SharedState g_prev;
unsigned char g_projectImage[PROJECT_IMAGE_BYTES];
unsigned char g_savedProjectImage[PROJECT_IMAGE_BYTES];

HostProc g_procs[static_cast<int>(HostTarget::Count)];
}  // namespace

SharedState* PrevState = nullptr;
ShellValues Shell;

void AllocateSharedBlocks() {
  // Must precede the image pointers set below, which it would wipe.
  std::memset(&g_shared, 0, sizeof g_shared);
  std::memset(&g_prev, 0, sizeof g_prev);
  std::memset(g_projectImage, 0, sizeof g_projectImage);
  std::memset(g_savedProjectImage, 0, sizeof g_savedProjectImage);
  g_shared.projectImage = g_projectImage;
  g_shared.savedProjectImage = g_savedProjectImage;
  Shared = &g_shared;
  PrevState = &g_prev;
}

// Frees no memory, since the blocks are static; null pointers mark them as gone.
void FreeSharedBlocks() {
  Shared = nullptr;
  PrevState = nullptr;
}

void ResetShellValues() { Shell = ShellValues{}; }

void SetHostProc(HostTarget target, HostProc proc) { g_procs[static_cast<int>(target)] = std::move(proc); }

LRESULT SendHostMessage(HostTarget target, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A copy: the procedure may replace itself while it runs.
  HostProc proc = g_procs[static_cast<int>(target)];
  return proc ? proc(msg, wParam, lParam) : 0;
}

void PostHostMessage(HostTarget target, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (QCoreApplication::instance() == nullptr) return;
  // The procedure is looked up when the timer fires, so one cleared meanwhile is not called.
  QTimer::singleShot(0, QCoreApplication::instance(),
                     [target, msg, wParam, lParam] { SendHostMessage(target, msg, wParam, lParam); });
}
