/*
 * Defines the FieldbusData bytes as device state, FIELDBUS_DATA_BYTES long.
 */
#include "runtime/FieldbusData.h"

#include "runtime/DeviceState.h"

DEVICE_STATE_ARRAY(unsigned char, FieldbusData, FIELDBUS_DATA_BYTES);
