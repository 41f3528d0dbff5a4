// The controller core's few reads of runtime state.
#include "controllers/ControllerCore.h"

bool ControllerWarmStart() { return false; }
