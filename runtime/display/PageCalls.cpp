/*
 * Holds one postponed function in Display.deferredCall and runs it a cycle later, followed by a
 * short countdown.
 */
#include "runtime/display/PageCalls.h"

void DeferPageCall(PageCallFunction function) {
  DeferredPageCallState& d = Display.deferredCall;
  if (d.pending != 0) {
    if (function != nullptr) function();
    return;
  }
  d.function = function;
  d.pending = 1;
}

void RunDeferredPageCall() {
  DeferredPageCallState& d = Display.deferredCall;
  if (d.pause != 0) {
    if (--d.pause == 0) d.pending = 0;
    return;
  }
  if (d.function != nullptr) {
    const PageCallFunction f = d.function;
    // Cleared before the call, with pending still set, so a DeferPageCall made inside f runs its
    // function directly.
    d.function = nullptr;
    d.pause = 2;
    f();
  } else {
    d.pending = 0;  // nothing to run: nothing to wait for
  }
}

void ResetDeferredPageCall() { Display.deferredCall = DeferredPageCallState{}; }

void ClearPageRequestWords() { Display.pageRequest = PageRequest{}; }
