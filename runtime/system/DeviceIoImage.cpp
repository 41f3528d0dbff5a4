/*
 * Defines the one I/O image record that its users share.
 */
#include "runtime/system/DeviceIoImage.h"

#include "runtime/engine/DeviceState.h"

DEVICE_STATE(DeviceIoImageRecord, DeviceIoImage);
