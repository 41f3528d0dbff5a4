// The STATUS block: what the rest of the device needs of it.
//
// The block is not built yet: StatusBlockStandIn.cpp stands in for it and
// owns its lock flags, which stay 0 unless a test or the restart sets them.
// The real block deletes the stand-in file, keeps this header and owns
// DeviceLockFlags (declared with the device status).
#pragma once

#include "runtime/device/DeviceStatus.h"
