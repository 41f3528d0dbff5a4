// A test client of the device's serial protocols: builds whole frames with its
// own check characters (bitwise BCC, CRC and XOR, independent of the device's
// code) and reads answers. No GoogleTest inside.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

namespace tc {

Bytes FromText(const std::string& text);
std::string ToText(const Bytes& bytes);
// "04 30 31 ..." for failure messages.
std::string Hex(const Bytes& bytes);

// ISO 1745: EOT, address, request, ENQ.
Bytes IsoRead(const std::string& address, const std::string& request);
// ISO 1745: EOT, address, STX, text, ETX, BCC.
Bytes IsoWrite(const std::string& address, const std::string& text);
// An answer text as the device sends it: STX, text, ETX, BCC.
Bytes IsoAnswer(const std::string& text);
std::uint8_t Xor(const Bytes& bytes, std::size_t from, std::size_t to);

// Modbus RTU: the bytes, then the CRC (low byte first).
std::uint16_t Crc16(const Bytes& bytes);
Bytes WithCrc(Bytes frame);
Bytes ModbusRead(std::uint8_t unit, std::uint8_t function, std::uint16_t address, std::uint16_t quantity);
Bytes ModbusWrite6(std::uint8_t unit, std::uint16_t address, std::uint16_t value);
Bytes ModbusWrite16(std::uint8_t unit, std::uint16_t address, const std::vector<std::uint16_t>& words);
Bytes ModbusTunnel(std::uint8_t unit, std::uint16_t readQuantity, const std::string& text);
// The float's two registers, high word first.
std::vector<std::uint16_t> FloatWords(float value);

// Service frame: 04, n, command, [address (4, MSB first), count, data], check.
Bytes ServiceFrame(std::uint8_t command);
Bytes ServiceFrame(std::uint8_t command, std::uint32_t address, std::uint8_t count, const Bytes& data = {});

}  // namespace tc
