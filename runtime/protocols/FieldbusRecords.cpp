#include "runtime/protocols/FieldbusRecords.h"

#include <cstring>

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
  return FieldbusData + 1 + (block - 10);
}

std::uint8_t BusErrorBits() { return static_cast<std::uint8_t>(FieldbusData[FIELDBUS_DIAGNOSTIC] & 0x0F); }

void ClearFieldbusDataRecords() {
  std::memset(FieldbusData + FIELDBUS_DPREAD_RECORDS, 0, FIELDBUS_EXCHANGE - FIELDBUS_DPREAD_RECORDS);
}
