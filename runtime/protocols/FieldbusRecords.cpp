/*
 * Finds the DPREAD and DPWRIT records inside the fieldbus area, sets the area up and keeps the
 * device status byte current. The record functions give pointers straight into FieldbusData, so
 * block code and status handling share the same bytes. InitFieldbusData has to run before the
 * cyclic UpdateDeviceStatusByte, because it restarts the cycle count behind the bus failure
 * report.
 */
#include "runtime/protocols/FieldbusRecords.h"

#include <cstring>

#include "runtime/engine/DeviceState.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/engine/NvImage.h"

// Device cycles since the diagnostic bytes were set up, up to 65535.
DEVICE_STATE(std::uint16_t, FieldbusDiagnosticWatch);

unsigned char* DpReadRecord(std::int16_t block) {
  if (block < 1 || block > 4) return nullptr;
  return FieldbusData + FIELDBUS_DPREAD_RECORDS + FIELDBUS_RECORD_BYTES * (block - 1);
}

unsigned char* DpWriteRecord(std::int16_t block) {
  if (block < 11 || block > 14) return nullptr;
  return FieldbusData + FIELDBUS_DPWRIT_RECORDS + FIELDBUS_RECORD_BYTES * (block - 11);
}

unsigned char* DpWriteInvalidFlag(std::int16_t block) {
  if (block < 11 || block > 14) return nullptr;
  // Block 11 gives byte 2 and block 14 byte 5. Bytes 2..4 are also diagnostic bytes, so a flag of
  // blocks 11..13 counts as a diagnostic in UpdateDeviceStatusByte.
  return FieldbusData + 1 + (block - 10);
}

std::uint8_t BusErrorBits() { return static_cast<std::uint8_t>(FieldbusData[FIELDBUS_DIAGNOSTIC] & 0x0F); }

void ClearFieldbusDataRecords() {
  std::memset(FieldbusData + FIELDBUS_DPREAD_RECORDS, 0, FIELDBUS_EXCHANGE - FIELDBUS_DPREAD_RECORDS);
}

void InitFieldbusData() {
  DeviceStatusByte() = 1;
  std::memset(BusDiagnosticBytes(), 0, FIELDBUS_DIAGNOSTIC_BYTES);
  std::memset(FieldbusData + FIELDBUS_EXCHANGE, 0, FIELDBUS_EXCHANGE_BYTES);
  if (WarmStart != 1) ClearFieldbusDataRecords();
  FieldbusDiagnosticWatch = 0;
}

void UpdateDeviceStatusByte() {
  unsigned char& status = DeviceStatusByte();
  unsigned char* diag = BusDiagnosticBytes();
  if ((diag[0] & 0x80) != 0) status = static_cast<unsigned char>(status & 0x7F);
  // Taken before the watch below sets its bits, so a bus failure first reported in this cycle
  // reaches status bit 2 in the next one.
  const bool anyDiag = diag[0] != 0 || diag[1] != 0 || diag[2] != 0 || diag[3] != 0;
  unsigned char low = 0;
  if ((EngineeringFlags & 0x08) != 0) low |= 0x08;
  if (anyDiag) low |= 0x04;
  if ((DeviceErrorSummary & 0x01) != 0) low |= 0x02;
  if (RunSwitch == SWITCH_STOP) low |= 0x01;
  status = static_cast<unsigned char>((status & 0xF0) | low);
  if (ServiceMode != SERVICE_MODE_ON) {
    if (FieldbusDiagnosticWatch < 65535) ++FieldbusDiagnosticWatch;
    // The count stops at 65535 instead of wrapping, which keeps the failure reported.
    if (FieldbusDiagnosticWatch > 100) {
      // No bus master ever answers: the bus counts as failed.
      if ((NvImage[NV_OPTION_BITS] & OPTION_PROFIBUS) != 0) {
        diag[0] = static_cast<unsigned char>(diag[0] | 0x0F);
      } else {
        diag[0] = 0x0F;
      }
    }
  }
}
