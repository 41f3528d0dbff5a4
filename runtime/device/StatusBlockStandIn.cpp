// Stands in for the STATUS block until it is built: it owns the lock flags.
#include "runtime/device/StatusBlock.h"

#include "runtime/engine/DeviceState.h"

DEVICE_STATE_ARRAY(std::uint8_t, DeviceLockFlags, 4);
