/*
 * Defines the pointer to the shared state, null until assigned.
 */
#include "runtime/SharedState.h"

SharedState* Shared = nullptr;
