// The block records of FieldbusData (FieldbusData.h has the whole area).
//
// DpReadRecord of DPREAD block b (1..4) at byte 6 + 26 (b - 1); DpWriteRecord
// of DPWRIT block 10 + k (k = 1..4) at byte 110 + 26 (k - 1). Both 26 bytes:
//
//   byte   content
//   0      digital values 1..8, bit k - 1 = value k
//   1      digital values 9..16, bit k - 9 = value k
//   2..25  analog values 1..6, f32 little-endian, value n at byte 4n - 2
//
// The invalid-value flag of DPWRIT block 10 + k lies in byte 1 + k of the
// area; bits 0..3 of byte 1 are the bus error bits both types put out.
#pragma once

#include <cstdint>

#include "runtime/protocols/FieldbusData.h"

constexpr std::uint32_t DP_RECORD_DIGITAL = 0;
constexpr std::uint32_t DpRecordAnalog(std::uint32_t n) { return 4 * n - 2; }
static_assert(DpRecordAnalog(6) + 4 == FIELDBUS_RECORD_BYTES);

// The record of a DPREAD block (1..4) or a DPWRIT block (11..14), nullptr
// for any other number.
unsigned char* DpReadRecord(std::int16_t block);
unsigned char* DpWriteRecord(std::int16_t block);
// Byte of the invalid-value flag of a DPWRIT block (11..14), or nullptr.
unsigned char* DpWriteInvalidFlag(std::int16_t block);
// The bus error bits (bits 0..3 of diagnostic byte 1).
std::uint8_t BusErrorBits();

// Clears bytes 6..213 (the eight records): done when the engineering is
// cleared.
void ClearFieldbusDataRecords();

// The device status byte of the fieldbus option.
//
// InitFieldbusData sets the status byte to 1, clears the diagnostic bytes and
// the exchange area, and (unless warm-starting) the records; the serial
// interface's set-up calls it for PROFIBUS and INTERBUS. UpdateDeviceStatusByte,
// once a device cycle, puts the engineering, diagnostic, error and run/stop
// bits into the status byte's low half; outside service mode, after 100
// cycles without a bus master the diagnostic bytes report the bus failed.
void InitFieldbusData();
void UpdateDeviceStatusByte();
