// Modbus RTU slave and its register map.
//
// With protocol setting 3 (NvImage byte 39) the serial interface answers
// Modbus RTU frames. Every register names one (block, access code) pair and
// is read or written through DispatchParamRead / DispatchParamWrite, so the
// Modbus path obeys the same state rules, limits and access levels as ISO 1745.
//
// Frame (numbers big-endian, CRC low byte first):
//
//   byte   meaning
//   0      slave address (0 is answered too, in mode 2: no write lock)
//   1      function code (ModbusFunction): 3, 4 read registers; 6 write one;
//          16 write several; 23 ISO 1745 text tunnel (write data = request
//          text, read data = answer)
//   2..    the function's fields
//   n-2    CRC-16 (start 0xFFFF, reflected polynomial 0xA001), low byte
//   n-1    high byte; the CRC over the whole frame is then 0
//
// Register addresses:
//
//   address               kind            index                   value
//   0x0000..0x1FFF        REGISTER_INT    the address             i16
//   0x8000..0xBFFF even   REGISTER_FLOAT  (address / 2) & 0x1FFF  f32, high word first
//   anything else         refused (exception 2)
//
// Register map (MapModbusRegister: index -> block, code):
//
//   index        block                               codes
//   0..79        0 (system block)                    system table
//   80..259      (index - 80) / 9 + 1                0..8, 300..308 for an L1WRIT
//   272..351     56 + (index - 272) / 16             300..315 (MBDATA channels)
//   352..1671    ControllerList[(index - 352) / 44]  controller table
//   1672..2551   ProgramGeneratorList[(i - 1672)/22] program table
//
// Answers: the normal answer, or an exception frame [addr][fc | 0x80][code]:
//
//   exception  cause
//   1          unknown function code
//   2          address refused or unmapped; first register unmapped; access
//              level refuses the register; results 'f', 'g', 'i'
//   3          bad frame length or byte count; results 'j' 'k' 'l' 'o' 'q' 't'
//              'y' 'z' '~' 128 129 130 (a value out of its limits)
//   4          too many registers; answer text too long; any other result
//   7          write to address 1..255 while the interface write lock is on
//
// A frame with a bad CRC, or shorter than 4 bytes, gets no answer at all
// (transmit length 0). A multi-register write stops at the first refused
// register after the earlier ones were written; unmapped registers after the
// first read as -32500 (integer) or -1.5e37 (float) and are skipped on writes.
#pragma once

#include <array>
#include <cstdint>

// Function codes (frame byte 1); any other is answered with exception 1.
enum ModbusFunction : std::uint8_t {
  MODBUS_FUNCTION_READ_HOLDING_REGISTERS = 3,  // read registers
  MODBUS_FUNCTION_READ_INPUT_REGISTERS = 4,    // the same as 3
  MODBUS_FUNCTION_WRITE_REGISTER = 6,          // write one register
  MODBUS_FUNCTION_WRITE_REGISTERS = 16,        // write several registers
  MODBUS_FUNCTION_TEXT_TUNNEL = 23,            // an ISO 1745 request text in, its answer text out
};

enum : std::uint8_t {
  REGISTER_NONE = 0,
  REGISTER_INT = 1,
  REGISTER_FLOAT = 2,
};

// The register a request addresses (set by DecodeModbusAddress).
struct ModbusRegisterState {
  std::uint8_t kind;
  std::uint16_t index;
};
extern ModbusRegisterState ModbusRegister;

constexpr std::uint32_t MODBUS_CODE_TABLE_SIZE = 171;
// Access codes by local number, -1 for none.
extern const std::array<std::int16_t, MODBUS_CODE_TABLE_SIZE> ModbusCodeTable;

constexpr std::uint8_t MODBUS_NORMAL_ANSWER = 5;
constexpr std::uint32_t MODBUS_MAX_FRAME = 256;
constexpr std::uint16_t MODBUS_MISSING_INT = 0x810C;         // -32500
constexpr std::uint32_t MODBUS_MISSING_FLOAT = 0xFD348E52u;  // -1.5e37

// mode 1: appends the CRC behind `length` bytes (refused, 0, when the frame
// would exceed MODBUS_MAX_FRAME); mode 0: checks a received frame of
// `length` bytes, CRC included (frames under 4 bytes fail). 1 ok, 0 failed.
std::uint8_t ModbusCrc(std::uint8_t* buffer, std::uint8_t mode, std::uint32_t length);
// The plain CRC-16 of a byte run.
std::uint16_t ModbusCrc16(const std::uint8_t* bytes, std::uint32_t length);

// Sets ModbusRegister from a big-endian register address; 1 ok, 0 refused.
std::uint8_t DecodeModbusAddress(const std::uint8_t* bytes);
// 1 with *code and *block when the index is mapped, else 0.
std::uint8_t MapModbusRegister(std::uint16_t index, std::int16_t* code, std::int16_t* block);
// Exception code of a ParamResult.
std::uint8_t MapModbusError(std::uint8_t result);

// Read the current register (ModbusRegister) into destination (2 or 4 bytes,
// big-endian): 0 ok, 1 refused with LastReadResult set.
std::uint8_t ReadModbusRegister(std::uint8_t* destination);
// Write the raw register value (i16 in the low 16 bits, or the f32 bits):
// 0 ok, 1 refused with LastWriteResult set.
std::uint8_t WriteModbusRegister(std::uint32_t value);

// The function handlers: MODBUS_NORMAL_ANSWER or an exception code.
std::uint8_t ModbusReadRegisters(std::uint16_t mode);
std::uint8_t ModbusWriteRegister(std::uint16_t mode);
std::uint8_t ModbusWriteRegisters(std::uint16_t mode);
std::uint8_t ModbusTunnelRead(std::uint16_t mode);
std::uint8_t ModbusTunnelWrite(std::uint16_t mode);

// Builds the exception answer unless code is MODBUS_NORMAL_ANSWER, then
// appends the CRC.
void FinishModbusReply(std::uint16_t mode, std::uint8_t code);
// Appends the CRC to the transmit buffer of `length` bytes.
void AppendModbusCrc(std::uint16_t mode, std::uint32_t length);

// Answers the frame in SerialRxBuffer into SerialTxBuffer. mode 2 when the
// address byte is 0, else 1.
// Returns 0.
std::uint8_t HandleModbusFrame(std::uint16_t mode);
