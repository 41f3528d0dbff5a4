/*
 * Supplies the Modbus helpers: the CRC, the table from local register numbers to interface codes,
 * address decoding and the translation of result letters to exception codes. Both tables are
 * computed at compile time and spot-checked by static_assert. ModbusCrc appends or verifies a
 * frame's CRC, and DecodeModbusAddress leaves its result in the shared ModbusRegister, where the
 * next decode overwrites it.
 */
#include "runtime/Modbus.h"

#include <array>

#include "runtime/DeviceState.h"
#include "runtime/FrameBytes.h"

namespace {

constexpr std::array<std::uint16_t, 256> BuildCrcTable() {
  std::array<std::uint16_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    // Each entry is the remainder of one byte value, shifted out lowest bit first with the
    // reflected polynomial 0xA001; this lets ModbusCrc16 take a whole byte per step.
    std::uint16_t crc = static_cast<std::uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    table[i] = crc;
  }
  return table;
}
constexpr std::array<std::uint16_t, 256> kCrcTable = BuildCrcTable();
static_assert(kCrcTable[1] == 0xC0C1 && kCrcTable[255] == 0x4040);

constexpr std::array<std::int16_t, MODBUS_CODE_TABLE_SIZE> BuildModbusCodeTable() {
  std::array<std::int16_t, MODBUS_CODE_TABLE_SIZE> t{};
  // -1 marks a local number without a code, since 0 is a valid code.
  for (auto& c : t) c = -1;
  // System block, local numbers 0..79.
  t[1] = 0;
  t[2] = 1;
  for (int i = 5; i <= 12; ++i) t[i] = static_cast<std::int16_t>(500 + i - 5);
  t[16] = 527;
  t[17] = 528;
  for (int i = 20; i <= 22; ++i) t[i] = static_cast<std::int16_t>(536 + i - 20);
  for (int i = 32; i <= 39; ++i) t[i] = static_cast<std::int16_t>(509 + i - 32);
  for (int i = 40; i <= 43; ++i) t[i] = static_cast<std::int16_t>(554 + i - 40);
  t[44] = 562;
  t[46] = 545;
  for (int i = 48; i <= 55; ++i) t[i] = static_cast<std::int16_t>(1250 + i - 48);
  for (int i = 64; i <= 72; ++i) t[i] = static_cast<std::int16_t>(3000 + i - 64);
  // Blocks 1..20, local 80..88: codes 0..8 (300..308 for an L1WRIT).
  for (int i = 0; i < 9; ++i) t[80 + i] = static_cast<std::int16_t>(i);
  // MBDATA channels, local 89..104: 300..315.
  for (int i = 0; i < 16; ++i) t[89 + i] = static_cast<std::int16_t>(300 + i);
  // Controllers, local 105..148 by offset in the slot.
  constexpr int C = 105;
  // Indices are slot offsets on top of 105: offset 40 is local number 145 and gets 319 + 40 - 33 =
  // 326. Offsets left out, such as 6 and 14, stay -1.
  t[C + 0] = 0;
  t[C + 1] = 1;
  t[C + 2] = 9;
  t[C + 3] = 10;
  t[C + 4] = 18;
  for (int o = 7; o <= 12; ++o) t[C + o] = static_cast<std::int16_t>(500 + o - 7);
  t[C + 13] = 507;
  for (int o = 16; o <= 22; ++o) t[C + o] = static_cast<std::int16_t>(2 + o - 16);
  t[C + 23] = 11;
  t[C + 24] = 13;
  t[C + 25] = 14;
  t[C + 26] = 15;
  t[C + 27] = 309;
  t[C + 28] = 310;
  t[C + 29] = 313;
  t[C + 30] = 314;
  t[C + 31] = 318;
  t[C + 32] = 20;
  for (int o = 33; o <= 40; ++o) t[C + o] = static_cast<std::int16_t>(319 + o - 33);
  // Program generators, local 149..170 by offset in the slot.
  constexpr int G = 149;
  t[G + 0] = 0;
  t[G + 1] = 1;
  t[G + 2] = 9;
  for (int o = 3; o <= 9; ++o) t[G + o] = static_cast<std::int16_t>(2 + o - 3);
  t[G + 10] = 11;
  for (int o = 12; o <= 16; ++o) t[G + o] = static_cast<std::int16_t>(500 + o - 12);
  t[G + 18] = 300;
  t[G + 19] = 304;
  t[G + 20] = 305;
  return t;
}
constexpr std::array<std::int16_t, MODBUS_CODE_TABLE_SIZE> kModbusCodes = BuildModbusCodeTable();
static_assert(kModbusCodes[105 + 40] == 326 && kModbusCodes[105 + 41] == -1 && kModbusCodes[170] == -1);

}  // namespace

const std::array<std::int16_t, MODBUS_CODE_TABLE_SIZE> ModbusCodeTable = kModbusCodes;

DEVICE_STATE(ModbusRegisterState, ModbusRegister);

std::uint16_t ModbusCrc16(const std::uint8_t* bytes, std::uint32_t length) {
  std::uint16_t crc = 0xFFFF;
  for (std::uint32_t i = 0; i < length; ++i) crc = static_cast<std::uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ bytes[i]) & 0xFF]);
  return crc;
}

// In mode 1 length excludes the CRC and the buffer needs room for two more bytes; in other modes
// it counts the whole frame.
std::uint8_t ModbusCrc(std::uint8_t* buffer, std::uint8_t mode, std::uint32_t length) {
  if (mode == 1) {
    if (length + 2 > MODBUS_MAX_FRAME) return 0;
    const std::uint16_t crc = ModbusCrc16(buffer, length);
    // Low byte first, the RTU order; it also makes the CRC over the whole frame come out as 0,
    // which the check below relies on.
    buffer[length] = static_cast<std::uint8_t>(crc);
    buffer[length + 1] = static_cast<std::uint8_t>(crc >> 8);
    return 1;
  }
  // The smallest frame is address, function and the CRC; anything shorter
  // (FF FF passes the CRC) is noise.
  if (length < 4) return 0;
  return ModbusCrc16(buffer, length) == 0 ? 1 : 0;
}

std::uint8_t DecodeModbusAddress(const std::uint8_t* bytes) {
  const std::uint16_t address = GetBigEndianWord(bytes);
  if (address <= 0x1FFF) {
    ModbusRegister = {REGISTER_INT, address};
    return 1;
  }
  // A float fills two registers, so odd addresses are refused. 0x8000 gives number 0, 0x8002 gives
  // 1 and 0xBFFE gives 0x1FFF.
  if (address >= 0x8000 && address <= 0xBFFF && (address & 1) == 0) {
    ModbusRegister = {REGISTER_FLOAT, static_cast<std::uint16_t>((address / 2) & 0x1FFF)};
    return 1;
  }
  ModbusRegister = {REGISTER_NONE, 0};
  return 0;
}

// The returned numbers are Modbus exception codes: 2 illegal data address, 3 illegal data value,
// and 4 device failure for the remaining results.
std::uint8_t MapModbusError(std::uint8_t result) {
  switch (result) {
    case 'f':
    case 'g':
    case 'i':
      return 2;
    case 'j':
    case 'k':
    case 'l':
    case 'o':
    case 'q':
    case 't':
    case 'y':
    case 'z':
    case '~':
    case 128:
    case 129:
    case 130:
      return 3;
    default:
      return 4;
  }
}
