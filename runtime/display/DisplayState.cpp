/*
 * Gives the extern Display, to which the Layout7 references bind, its single storage.
 */
#include "runtime/engine/DeviceState.h"
#include "runtime/display/DisplayTypes.h"

DEVICE_STATE(DisplayState, Display);
