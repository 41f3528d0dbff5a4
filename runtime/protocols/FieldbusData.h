// The byte area the fieldbus option exchanges with its bus master.
//
//   bytes     content
//   0         DeviceStatusByte
//   1..4      BusDiagnosticBytes; bits 0..3 of byte 1 are the bus error bits
//   2..5      invalid-value flag of DPWRIT block 10 + k in byte 1 + k (k = 1..4)
//   6..109    four DpReadRecords: DPREAD block b (1..4) at 6 + 26 (b - 1)
//   110..213  four DpWriteRecords: DPWRIT block 10 + k at 110 + 26 (k - 1)
//   214..469  bus exchange area, cleared at start, otherwise unused
//
// No fieldbus controller exists in the simulation: nothing outside the device
// reads or fills the area.
#pragma once

#include <cstdint>

constexpr int FIELDBUS_DATA_BYTES = 470;
constexpr int FIELDBUS_DEVICE_STATUS = 0;
constexpr int FIELDBUS_DIAGNOSTIC = 1;
constexpr int FIELDBUS_DIAGNOSTIC_BYTES = 4;
constexpr int FIELDBUS_DPREAD_RECORDS = 6;
constexpr int FIELDBUS_DPWRIT_RECORDS = 110;
constexpr int FIELDBUS_RECORD_BYTES = 26;
constexpr int FIELDBUS_EXCHANGE = 214;
constexpr int FIELDBUS_EXCHANGE_BYTES = 256;
static_assert(FIELDBUS_DPREAD_RECORDS + 4 * FIELDBUS_RECORD_BYTES == FIELDBUS_DPWRIT_RECORDS);
static_assert(FIELDBUS_DPWRIT_RECORDS + 4 * FIELDBUS_RECORD_BYTES == FIELDBUS_EXCHANGE);
static_assert(FIELDBUS_EXCHANGE + FIELDBUS_EXCHANGE_BYTES == FIELDBUS_DATA_BYTES);

extern unsigned char FieldbusData[FIELDBUS_DATA_BYTES];

// The device status byte and the four diagnostic bytes are the area's first
// five bytes.
inline unsigned char& DeviceStatusByte() { return FieldbusData[FIELDBUS_DEVICE_STATUS]; }
inline unsigned char* BusDiagnosticBytes() { return FieldbusData + FIELDBUS_DIAGNOSTIC; }
