/*
 * Holds the host's record pointer; device code must test it for null.
 */
#include "runtime/engine/SharedState.h"

SharedState* Shared = nullptr;

void ClearLcdColour() {
  if (Shared != nullptr) Shared->lcdColour = 0;
}
