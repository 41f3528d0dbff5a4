/*
 * Answers Modbus RTU frames from SerialRxBuffer into SerialTxBuffer. HandleModbusFrame checks the
 * CRC, picks the handler by function code and lets FinishModbusReply close the answer or turn it
 * into an exception. Register handlers decode the address into the shared ModbusRegister, step its
 * index, and map each index to an interface code and block, which go to the parameter dispatch
 * through ModbusRequest. The tunnel handlers instead wrap the frame's text into an ISO 1745
 * telegram for the ISO reader and writer. Failure reasons travel in LastReadResult and
 * LastWriteResult and must be mapped to exception codes before another request replaces them.
 */
#include "runtime/protocols/Modbus.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "interfaces/FloatToInt.h"
#include "interfaces/LeBytes.h"
#include "runtime/protocols/CodeTable.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/EngineeringLinker.h"
#include "runtime/protocols/FrameBytes.h"
#include "runtime/protocols/Iso1745.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/protocols/SerialInterface.h"
#include "runtime/protocols/ServiceChars.h"

namespace {

// Each entry is the CRC of one byte value, made by eight right shifts that fold in 0xA001 whenever
// a 1 bit drops out. ModbusCrc16 can then take a whole byte per step instead of a bit.
constexpr std::array<std::uint16_t, 256> BuildCrcTable() {
  std::array<std::uint16_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint16_t crc = static_cast<std::uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    table[i] = crc;
  }
  return table;
}
constexpr std::array<std::uint16_t, 256> kCrcTable = BuildCrcTable();
static_assert(kCrcTable[1] == 0xC0C1 && kCrcTable[255] == 0x4040);

// Maps a local register number to its interface code. The numbering is shared by the blocks of a
// kind; MapModbusRegister supplies the block separately. Entries left at -1, such as 3, 4 and
// 23..31, are gaps that it reports as undefined.
constexpr std::array<std::int16_t, MODBUS_CODE_TABLE_SIZE> BuildModbusCodeTable() {
  std::array<std::int16_t, MODBUS_CODE_TABLE_SIZE> t{};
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
  // The 44 offsets of a controller slot end at local 148. Offsets 5, 6, 14, 15 and 41..43 stay
  // gaps. The order follows the register map, not the codes, so moving an entry changes which
  // register a master reads.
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
  // The 22 offsets of a generator slot occupy 149..170; offsets 11, 17 and 21 stay gaps.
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
// Pins the edges of the slots at build time: the last controller code, the gap right after it, and
// the last generator offset. A shifted range fails here instead of moving registers silently.
static_assert(kModbusCodes[105 + 40] == 326 && kModbusCodes[105 + 41] == -1 && kModbusCodes[170] == -1);

}  // namespace

const std::array<std::int16_t, MODBUS_CODE_TABLE_SIZE> ModbusCodeTable = kModbusCodes;

// The register being worked on. DecodeModbusAddress sets kind and first index, the multi-register
// loops step the index, and ReadModbusRegister and WriteModbusRegister take it from here rather
// than as a parameter.
DEVICE_STATE(ModbusRegisterState, ModbusRegister);
// The request of the register being read or written.
DEVICE_STATE(ParamRequest, ModbusRequest);

// Starts at 0xFFFF. Run over a frame together with its own CRC, low byte first, the result is 0;
// the check in ModbusCrc relies on this.
std::uint16_t ModbusCrc16(const std::uint8_t* bytes, std::uint32_t length) {
  std::uint16_t crc = 0xFFFF;
  for (std::uint32_t i = 0; i < length; ++i)
    crc = static_cast<std::uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ bytes[i]) & 0xFF]);
  return crc;
}

// Mode 1 appends the CRC behind buffer[0..length), low byte first, and returns 0 without writing
// when the frame would exceed MODBUS_MAX_FRAME. Any other mode checks a frame whose length already
// includes the CRC. Returns 1 on success.
std::uint8_t ModbusCrc(std::uint8_t* buffer, std::uint8_t mode, std::uint32_t length) {
  if (mode == 1) {
    if (length + 2 > MODBUS_MAX_FRAME) return 0;
    const std::uint16_t crc = ModbusCrc16(buffer, length);
    buffer[length] = static_cast<std::uint8_t>(crc);
    buffer[length + 1] = static_cast<std::uint8_t>(crc >> 8);
    return 1;
  }
  // The smallest frame is address, function and the CRC; anything shorter
  // (FF FF passes the CRC) is noise.
  if (length < 4) return 0;
  return ModbusCrc16(buffer, length) == 0 ? 1 : 0;
}

// Integer registers use the address as index. Float registers take two addresses each, so the
// address must be even and is halved: 0x800A gives 0x4005, masked to index 5, the same parameter
// as integer register 5. Any other address leaves REGISTER_NONE and returns 0.
std::uint8_t DecodeModbusAddress(const std::uint8_t* bytes) {
  const std::uint16_t address = GetBigEndianWord(bytes);
  if (address <= 0x1FFF) {
    ModbusRegister = {REGISTER_INT, address};
    return 1;
  }
  if (address >= 0x8000 && address <= 0xBFFF && (address & 1) == 0) {
    ModbusRegister = {REGISTER_FLOAT, static_cast<std::uint16_t>((address / 2) & 0x1FFF)};
    return 1;
  }
  ModbusRegister = {REGISTER_NONE, 0};
  return 0;
}

// Reduces the result letters and numbers to Modbus exceptions: 2 for an address that cannot be
// used, 3 for a bad value or request form. Results not listed fall to 4, so a new result code
// needs a case here if 4 does not suit it.
std::uint8_t MapModbusError(std::uint8_t result) {
  switch (result) {
    case PARAM_NOT_ADDRESSABLE:
    case PARAM_REFUSED:
    case PARAM_UNDEFINED_CODE: return 2;
    case PARAM_NO_BLOCK:
    case PARAM_BAD_FUNCTION:
    case PARAM_LIMITS:
    case ISO_BAD_SEPARATOR:
    case ISO_SEPARATOR_MISSING:
    case ISO_FLOAT_RANGE:
    case PARAM_WORD_COUNT:
    case PARAM_FLOAT_COUNT:
    case ISO_HANDSHAKE_REFUSED:
    case RESULT_BAD_NUMBER:
    case RESULT_TOO_MANY_INPUTS:
    case RESULT_TOO_MANY_LINKS: return 3;
    default: return 4;
  }
}

// ---- register map ---------------------------------------------------------------

std::uint8_t MapModbusRegister(std::uint16_t index, std::int16_t* code, std::int16_t* block) {
  std::int32_t local = -1;
  std::int32_t b = -1;
  // Indexes between the ranges, such as 260..271, match no branch and keep local at -1, which is
  // refused below.
  if (index <= 79) {
    local = index;
    b = 0;
  } else if (index >= 80 && index <= 259) {
    // Nine registers per block: index 100 is 20 past the start, so block 20 / 9 + 1 = 3 and local
    // 80 + 2 = 82. Index 259 ends block 20.
    b = (index - 80) / 9 + 1;
    local = 80 + (index - 80) % 9;
  } else if (index >= 272 && index <= 351) {
    b = 56 + (index - 272) / 16;
    local = 89 + (index - 272) % 16;
  } else if (index >= 352 && index <= 1671) {
    // Registers address a controller by its place in the list, and the entry read here is its
    // block number. Index 400 is 48 past the start: list place 1, local 105 + 4 = 109, code 18. An
    // unused place becomes -1 and is refused below.
    const std::uint16_t slot = ControllerList[(index - 352) / 44];
    b = slot == LIST_UNUSED ? -1 : slot;
    local = 105 + (index - 352) % 44;
  } else if (index >= 1672 && index <= 2551) {
    const std::uint16_t slot = ProgramGeneratorList[(index - 1672) / 22];
    b = slot == LIST_UNUSED ? -1 : slot;
    local = 149 + (index - 1672) % 22;
  }
  // Must come before the table access, since local is used there as an unsigned index. Block 0 is
  // valid: it is the system block.
  if (local < 0 || b < 0 || b > MAX_BLOCK) return 0;
  std::int16_t c = ModbusCodeTable[static_cast<std::uint32_t>(local)];
  if (c < 0) return 0;
  // Registers of a block flagged in L1WritFlags show codes 300..308 instead of 0..8. The flags
  // start at block 1, hence b - 1, and the range check on b keeps the access inside them.
  if (local >= 80 && local <= 88 && b >= 1 && b <= L1WRIT_FLAG_COUNT && L1WritFlags[b - 1] == 1)
    c = static_cast<std::int16_t>(c + 300);
  *code = c;
  *block = static_cast<std::int16_t>(b);
  return 1;
}

namespace {

enum ValueClass { CLASS_INTEGER, CLASS_STATUS, CLASS_FLOAT };

// Decides how the first bytes of the request data are read or stored: a 16-bit integer, a status
// value masked to six bits, or a float. Codes from 500 up are integers without asking
// CodeValueKind.
ValueClass ClassOf(std::int32_t code) {
  if (code >= 500) return CLASS_INTEGER;
  if (CodeValueKind(code) == VALUE_LETTER) return CLASS_STATUS;
  return CLASS_FLOAT;
}

// Clears the data area so that nothing of the previous register remains in the shared request. A
// read passes the negated code, a write the code itself.
void PrepareRequest(std::int16_t block, std::int16_t code) {
  ParamRequest& r = ModbusRequest;
  r.block = block;
  r.code = code;
  std::memset(r.data, 0, sizeof r.data);
  r.address = InterfaceAddress{1, static_cast<std::uint16_t>(block), 0, REQUEST_PLAIN};
}

}  // namespace

// Writes 4 bytes to destination for a float register and 2 for an integer register, high byte
// first, and returns 0. On failure it returns 1 with destination untouched; the caller then looks
// at LastReadResult.
std::uint8_t ReadModbusRegister(std::uint8_t* destination) {
  std::int16_t code = 0;
  std::int16_t block = 0;
  if (!MapModbusRegister(ModbusRegister.index, &code, &block)) {
    LastReadResult = PARAM_UNDEFINED_CODE;
    return 1;
  }
  if (!ProtocolAccessAllowed(InterfaceCodeOf(code), static_cast<std::uint16_t>(block), 0)) {
    LastReadResult = PARAM_NOT_ADDRESSABLE;
    return 1;
  }
  PrepareRequest(block, static_cast<std::int16_t>(-code));
  ParamAnswer unused = ANSWER_NONE;
  if (DispatchParamRead(ModbusRequest, &unused) != PARAM_OK) return 1;
  const unsigned char* data = ModbusRequest.data;
  const bool toFloat = ModbusRegister.kind == REGISTER_FLOAT;
  float f = 0.0f;
  std::int16_t i = 0;
  // The parameter's class decides how the data are loaded, the register's kind how they are sent.
  // Both forms are therefore made here, and any parameter can be read through either address
  // range.
  switch (ClassOf(code)) {
    case CLASS_INTEGER:
      i = le::LoadI16(data, 0);
      f = static_cast<float>(i);
      break;
    case CLASS_STATUS:
      i = static_cast<std::int16_t>(le::LoadU8(data, 0) & 0x3F);
      f = static_cast<float>(i);
      break;
    case CLASS_FLOAT:
      f = le::LoadF32(data, 0);
      i = fconv::SatToInt16(f);
      break;
  }
  if (toFloat)
    PutBigEndianLong(destination, std::bit_cast<std::uint32_t>(f));
  else
    PutBigEndianWord(destination, static_cast<std::uint16_t>(i));
  return 0;
}

// value carries the bits of a float for a float register, otherwise the raw word in its low half.
// Returns 0 when written, else 1 with the reason in LastWriteResult.
std::uint8_t WriteModbusRegister(std::uint32_t value) {
  std::int16_t code = 0;
  std::int16_t block = 0;
  LastWriteResult = 0;
  LastErrorIndex = 0;
  // Code 0 can be read but not written: register 1 is refused here. Register 80 is refused too,
  // unless its block's L1WRIT flag has turned the code into 300.
  if (!MapModbusRegister(ModbusRegister.index, &code, &block) || code == 0) {
    LastWriteResult = PARAM_UNDEFINED_CODE;
    return 1;
  }
  if (!ProtocolAccessAllowed(InterfaceCodeOf(code), static_cast<std::uint16_t>(block), 1)) {
    LastWriteResult = PARAM_REFUSED;
    return 1;
  }
  PrepareRequest(block, code);
  unsigned char* data = ModbusRequest.data;
  const bool fromFloat = ModbusRegister.kind == REGISTER_FLOAT;
  const float f = std::bit_cast<float>(value);
  const std::int16_t raw = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
  const ValueClass cls = ClassOf(code);
  if (cls == CLASS_FLOAT) {
    // An integer register is signed: the word 0xFFFF is stored as -1.0.
    le::StoreF32(data, 0, fromFloat ? f : static_cast<float>(raw));
  } else {
    std::int16_t v = raw;
    if (fromFloat) {
      // A float that has no 16-bit integer value is refused before anything
      // is converted.
      const double t = std::trunc(static_cast<double>(f));
      // The negated test also refuses NaN, which fails both comparisons. Truncation comes first,
      // so 32767.9 passes as 32767 while 32768.0 is refused.
      if (!(t >= -32768.0 && t <= 32767.0)) {
        LastWriteResult = PARAM_LIMITS;
        return 1;
      }
      v = static_cast<std::int16_t>(fconv::TruncToInt32(t));
    }
    if (cls == CLASS_STATUS) v = static_cast<std::int16_t>(v & 0x3F);
    le::StoreI16(data, 0, v);
  }
  return DispatchParamWrite(ModbusRequest) == PARAM_OK ? 0 : 1;
}

// ---- frames ------------------------------------------------------------------------

void AppendModbusCrc(std::uint16_t, std::uint32_t length) {
  if (ModbusCrc(SerialTxBuffer, 1, length))
    SerialTxLength = static_cast<std::uint16_t>(length + 2);
  else
    SerialTxLength = 0;  // never sent cut
}

// On an exception the answer built so far is dropped: address, function with its top bit set (0x03
// becomes 0x83) and the code replace it. On a normal answer the handler must have set
// SerialTxLength, because the CRC goes right behind it.
void FinishModbusReply(std::uint16_t mode, std::uint8_t code) {
  if (code != MODBUS_NORMAL_ANSWER) {
    SerialTxBuffer[0] = SerialRxBuffer[0];
    SerialTxBuffer[1] = static_cast<std::uint8_t>(SerialRxBuffer[1] | 0x80);
    SerialTxBuffer[2] = code;
    SerialTxLength = 3;
  }
  AppendModbusCrc(mode, SerialTxLength);
}

std::uint8_t ModbusReadRegisters(std::uint16_t) {
  const std::uint8_t* rx = SerialRxBuffer;
  if (SerialRxLength != 8) return 3;
  if (!DecodeModbusAddress(rx + 2)) return 2;
  const std::uint32_t quantity = GetBigEndianWord(rx + 4);
  const bool isFloat = ModbusRegister.kind == REGISTER_FLOAT;
  // The answer's byte count is one byte: 125 registers (124 as floats) at most.
  if (quantity > (isFloat ? 124u : 125u)) return 4;
  if (isFloat && quantity % 2 != 0) return 3;
  if (quantity == 0) return 2;
  const std::uint32_t values = isFloat ? quantity / 2 : quantity;
  const std::uint32_t width = isFloat ? 4 : 2;
  std::uint8_t* tx = SerialTxBuffer;
  // Two bytes per 16-bit register, floats included: 125 registers give 250, 124 give 248.
  tx[2] = static_cast<std::uint8_t>(2 * quantity);
  const std::uint16_t first = ModbusRegister.index;
  for (std::uint32_t v = 0; v < values; ++v) {
    std::uint8_t* at = tx + 3 + width * v;
    ModbusRegister.index = static_cast<std::uint16_t>(first + v);
    if (ReadModbusRegister(at) == 0) continue;
    // A gap in the map after the first register is filled with a marker value so that one read can
    // span it: four registers from 2 cover the gaps 3 and 4. A gap at the start, or any other
    // failure, ends the whole read with an exception.
    if (v == 0 || LastReadResult != PARAM_UNDEFINED_CODE) return MapModbusError(LastReadResult);
    if (isFloat)
      PutBigEndianLong(at, MODBUS_MISSING_FLOAT);
    else
      PutBigEndianWord(at, MODBUS_MISSING_INT);
  }
  SerialTxLength = static_cast<std::uint16_t>(3 + width * values);
  return MODBUS_NORMAL_ANSWER;
}

std::uint8_t ModbusWriteRegister(std::uint16_t) {
  const std::uint8_t* rx = SerialRxBuffer;
  if (SerialRxLength != 8) return 3;
  if (!DecodeModbusAddress(rx + 2)) return 2;
  // The normal answer echoes address and value. It can be prepared before the write because
  // FinishModbusReply overwrites it on an exception.
  std::memcpy(SerialTxBuffer + 2, rx + 2, 4);
  SerialTxLength = 6;
  // This function carries one 16-bit word, which cannot hold a float.
  if (ModbusRegister.kind == REGISTER_FLOAT) return 2;
  if (WriteModbusRegister(GetBigEndianWord(rx + 4)) != 0) return MapModbusError(LastWriteResult);
  return MODBUS_NORMAL_ANSWER;
}

std::uint8_t ModbusWriteRegisters(std::uint16_t) {
  const std::uint8_t* rx = SerialRxBuffer;
  const std::uint32_t length = SerialRxLength;
  if (length < 9) return 3;
  const std::uint32_t count = rx[6];
  // Seven bytes precede the data and two CRC bytes follow, hence count + 9. With this equality the
  // data reads below stay inside the frame.
  if (count < 2 || length != count + 9) return 3;
  if (!DecodeModbusAddress(rx + 2)) return 2;
  std::memcpy(SerialTxBuffer + 2, rx + 2, 4);
  SerialTxLength = 6;
  const std::uint32_t quantity = GetBigEndianWord(rx + 4);
  if (quantity * 2u != count) return 3;
  const bool isFloat = ModbusRegister.kind == REGISTER_FLOAT;
  if (isFloat && quantity % 2 != 0) return 3;
  const std::uint32_t values = isFloat ? quantity / 2 : quantity;
  const std::uint32_t width = isFloat ? 4 : 2;
  const std::uint8_t* data = rx + 7;
  auto valueAt = [&](std::uint32_t v) {
    return isFloat ? GetBigEndianLong(data + width * v)
                   : static_cast<std::uint32_t>(GetBigEndianWord(data + width * v));
  };
  // Index 31 is a gap in the code table, so this request hides no parameter. It is caught before
  // the write loop, which would refuse it as undefined.
  if (ModbusRegister.index == 31 && values == 1 && (valueAt(0) & 0xFFFF) == SERVICE_ENTER_WORD) {
    ResetSerialLineForService();
    ServiceMode = SERVICE_MODE_ON;
    return MODBUS_NORMAL_ANSWER;
  }
  const std::uint16_t first = ModbusRegister.index;
  for (std::uint32_t v = 0; v < values; ++v) {
    ModbusRegister.index = static_cast<std::uint16_t>(first + v);
    if (WriteModbusRegister(valueAt(v)) == 0) continue;
    // Gaps after the first register are skipped, as in reads. Another failure stops the loop; the
    // registers before it have already been written.
    if (v == 0 || LastWriteResult != PARAM_UNDEFINED_CODE) return MapModbusError(LastWriteResult);
  }
  return MODBUS_NORMAL_ANSWER;
}

namespace {

// Tunnel frame: [addr][23][read start 2][read qty 2][write start 2][write qty 2]
// [byte count][text][crc 2].
constexpr std::uint32_t TUNNEL_TEXT = 11;
constexpr std::uint32_t TUNNEL_MAX_TEXT = 250;  // the answer's one-byte count

// Checks the write part common to both directions: 0 or exception 3.
std::uint8_t TunnelShape(std::uint32_t minimumBytes) {
  // Eleven bytes precede the text and the CRC follows, hence + 13. The quantity at byte 8 counts
  // registers, so it is doubled to match the byte count at byte 10, which also keeps the text
  // below 256 bytes for the telegram buffers.
  const std::uint8_t* rx = SerialRxBuffer;
  const std::uint32_t writeBytes = 2u * GetBigEndianWord(rx + 8);
  if (writeBytes < minimumBytes || SerialRxLength != writeBytes + 13 || rx[10] != writeBytes) return 3;
  return 0;
}

std::uint8_t AddressChar(std::uint16_t mode) { return mode == 2 ? '0' : '1'; }

}  // namespace

std::uint8_t ModbusTunnelRead(std::uint16_t mode) {
  const std::uint8_t* rx = SerialRxBuffer;
  if (std::uint8_t e = TunnelShape(6)) return e;
  // The quantity to read must not be zero but does not size the answer; the byte count sent back
  // follows the answer text.
  if (GetBigEndianWord(rx + 4) == 0) return 3;
  const std::uint32_t textBytes = rx[10];
  // EOT, address, the request text, ENQ.
  std::uint8_t telegram[4 + 256];
  telegram[0] = 4;
  telegram[1] = '0';
  telegram[2] = AddressChar(mode);
  std::memcpy(telegram + 3, rx + TUNNEL_TEXT, textBytes);
  telegram[3 + textBytes] = 5;
  std::uint8_t answer[ISO_ANSWER_CAPACITY];
  std::uint32_t answerLength = 0;
  if (IsoReadTelegram(telegram, 4 + textBytes, mode, answer, sizeof answer, &answerLength) != 0)
    return MapModbusError(LastReadResult);
  // The text between STX and ETX.
  if (answerLength < 3) return 4;
  const std::uint8_t* text = answer + 1;
  // Leaves out STX, ETX and BCC.
  std::uint32_t n = answerLength - 3;
  std::uint8_t* tx = SerialTxBuffer;
  std::uint8_t* out = tx + 3;
  if (n % 2 == 0) {
    if (n > TUNNEL_MAX_TEXT) return 4;
    std::memcpy(out, text, n);
  } else {
    // Registers are 16 bits: an odd text is made even. A block answer
    // ("CC,block,function=...") takes a '0' in front of its function number,
    // which leaves its meaning; any other answer gets one trailing NUL.
    std::uint32_t commas = 0;
    std::uint32_t functionAt = 0;
    // Stopping at '=' keeps the commas of values and lists out of the count, so functionAt is set
    // just for the "CC,block,function" form. In "B1,5,0=..." it is 5 and the text becomes
    // "B1,5,00=...".
    for (std::uint32_t i = 0; i < n && text[i] != '='; ++i)
      if (text[i] == ',' && ++commas == 2) functionAt = i + 1;
    if (n + 1 > TUNNEL_MAX_TEXT) return 4;
    if (functionAt != 0) {
      std::memcpy(out, text, functionAt);
      out[functionAt] = '0';
      std::memcpy(out + functionAt + 1, text + functionAt, n - functionAt);
    } else {
      std::memcpy(out, text, n);
      out[n] = 0;
    }
    ++n;
  }
  tx[2] = static_cast<std::uint8_t>(n);
  SerialTxLength = static_cast<std::uint16_t>(3 + n);
  return MODBUS_NORMAL_ANSWER;
}

std::uint8_t ModbusTunnelWrite(std::uint16_t mode) {
  const std::uint8_t* rx = SerialRxBuffer;
  if (std::uint8_t e = TunnelShape(12)) return e;
  // A tunnel write must ask for exactly one register back, which the answer below fills with 0.
  if (GetBigEndianWord(rx + 4) != 1) return 3;
  const std::uint32_t textBytes = rx[10];
  // EOT, address, STX, text, ETX, BCC of text and ETX.
  std::uint8_t telegram[6 + 256];
  telegram[0] = 4;
  telegram[1] = '0';
  telegram[2] = AddressChar(mode);
  telegram[3] = 2;
  std::memcpy(telegram + 4, rx + TUNNEL_TEXT, textBytes);
  telegram[4 + textBytes] = 3;
  // The writer expects a BCC, which the Modbus frame does not carry. It covers the text and ETX
  // but not STX, hence the start at byte 4 and textBytes + 1.
  telegram[5 + textBytes] = BlockCheckXor(telegram + 4, textBytes + 1);
  if (IsoWriteTelegram(telegram, 6 + textBytes, mode) != 0) return MapModbusError(LastWriteResult);
  MarkInterfaceWrite(mode, IsoRequest.address);
  std::uint8_t* tx = SerialTxBuffer;
  tx[2] = 2;
  tx[3] = 0;
  tx[4] = 0;
  SerialTxLength = 5;
  return MODBUS_NORMAL_ANSWER;
}

// Leaves SerialTxLength at 0 when nothing is to be sent. Returns 0 in either case, so the caller
// learns of an answer from SerialTxLength.
std::uint8_t HandleModbusFrame(std::uint16_t mode) {
  SerialTxLength = 0;
  const std::uint32_t length = SerialRxLength;
  // A frame with a bad CRC is not answered at all, like any standard slave.
  if (length > SERIAL_RX_BYTES || !ModbusCrc(SerialRxBuffer, 0, length)) return 0;
  // The CRC check has refused frames under 4 bytes, so address and function exist. The handlers
  // rely on these two bytes and fill the answer from byte 2 on.
  SerialTxBuffer[0] = SerialRxBuffer[0];
  SerialTxBuffer[1] = SerialRxBuffer[1];
  SerialTxLength = 2;
  const std::uint8_t function = SerialRxBuffer[1];
  // The write lock applies to mode 1; mode 2 writes pass. A locked write is answered with
  // exception 7 before its handler runs, while reads go on as usual.
  const bool locked = mode == 1 && InterfaceWriteLocked();
  std::uint8_t code = 1;
  switch (function) {
    case MODBUS_FUNCTION_READ_HOLDING_REGISTERS:
    case MODBUS_FUNCTION_READ_INPUT_REGISTERS: code = ModbusReadRegisters(mode); break;
    case MODBUS_FUNCTION_WRITE_REGISTER: code = locked ? 7 : ModbusWriteRegister(mode); break;
    case MODBUS_FUNCTION_WRITE_REGISTERS: code = locked ? 7 : ModbusWriteRegisters(mode); break;
    case MODBUS_FUNCTION_TEXT_TUNNEL: {
      // The write data are searched for '=' only within their own length.
      if (length < 13) {
        code = 3;
        break;
      }
      const std::uint32_t textBytes = SerialRxBuffer[10];
      // Keeps the search inside the received text, before the CRC. The handlers check the exact
      // frame shape themselves.
      if (textBytes > 242 || TUNNEL_TEXT + textBytes > length - 2) {
        code = 3;
        break;
      }
      // A write text has the form "CC,block,function=values" and a read text has no '=', so this
      // character alone tells the two apart.
      const bool write = std::memchr(SerialRxBuffer + TUNNEL_TEXT, '=', textBytes) != nullptr;
      if (write)
        code = locked ? 7 : ModbusTunnelWrite(mode);
      else
        code = ModbusTunnelRead(mode);
      break;
    }
    // An unknown function keeps code 1, the Modbus exception for an illegal function.
    default: break;
  }
  FinishModbusReply(mode, code);
  return 0;
}
