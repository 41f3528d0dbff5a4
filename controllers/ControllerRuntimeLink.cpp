// The controller core's few reads of runtime state.
#include "controllers/ControllerCore.h"
#include "runtime/device/DeviceStatus.h"

bool ControllerWarmStart() { return WarmStart == 1; }
