// The controller core's few reads of runtime state.
#include "controllers/ControllerCore.h"
#include "runtime/engine/DeviceStatus.h"

bool ControllerWarmStart() { return WarmStart == 1; }
