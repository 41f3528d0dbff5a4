/*
 * Defines the storage of the 470-byte fieldbus area as device state.
 */
#include "runtime/protocols/FieldbusData.h"

#include "runtime/engine/DeviceState.h"

DEVICE_STATE_ARRAY(unsigned char, FieldbusData, FIELDBUS_DATA_BYTES);
