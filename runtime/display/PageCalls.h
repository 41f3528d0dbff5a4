// Deferred page calls and page requests.
//
// Menus and pages postpone a costly build (a block list, an entry list, a
// page's first drawing) by one display cycle: DeferPageCall hands the build
// over, the next display cycle runs it and the two after it only count down,
// so that keys, page function and redraw resume in the fourth. A further
// DeferPageCall while one is pending runs its function at once.
#pragma once

#include "runtime/display/DisplayTypes.h"

void DeferPageCall(PageCallFunction function);
// Runs the pending function, or counts the pause down (the flag clears when
// it reaches 0).
void RunDeferredPageCall();
void ResetDeferredPageCall();

// The five page-request words := 0 (engineering cleared or restarted).
void ClearPageRequestWords();
