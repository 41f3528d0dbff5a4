// The STATUS block's lock flags, declared here in their final form until the
// block lands (it then owns them).
#include "runtime/engine/DeviceState.h"
#include "runtime/device/DeviceStatus.h"
#include "runtime/device/LaterServices.h"

DEVICE_STATE_ARRAY(std::uint8_t, DeviceLockFlags, 4);
