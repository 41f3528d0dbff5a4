/*
 * Builds complete request frames for ISO 1745, Modbus RTU and the service protocol, and the ISO
 * answer a test expects. A frame grows front to back in one byte vector, and its check is appended
 * last because it is computed over bytes already in place. The functions keep no state between
 * calls.
 */
#include "TelegramClient.h"

#include <cstdio>
#include <cstring>

namespace tc {

Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }
std::string ToText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string Hex(const Bytes& bytes) {
  std::string s;
  char b[4];
  for (std::uint8_t v : bytes) {
    std::snprintf(b, sizeof b, "%02X ", v);
    s += b;
  }
  return s;
}

// Takes the half-open range [from, to); an end past the vector is cut to its size, and an empty
// range gives 0.
std::uint8_t Xor(const Bytes& bytes, std::size_t from, std::size_t to) {
  std::uint8_t x = 0;
  for (std::size_t i = from; i < to && i < bytes.size(); ++i) x ^= bytes[i];
  return x;
}

Bytes IsoRead(const std::string& address, const std::string& request) {
  Bytes f{4};
  for (char c : address + request) f.push_back(static_cast<std::uint8_t>(c));
  f.push_back(5);
  return f;
}

Bytes IsoWrite(const std::string& address, const std::string& text) {
  Bytes f{4};
  for (char c : address) f.push_back(static_cast<std::uint8_t>(c));
  f.push_back(2);
  for (char c : text) f.push_back(static_cast<std::uint8_t>(c));
  f.push_back(3);
  // The check starts at index 4, the first text character, which holds for an address of two
  // characters: EOT at 0, address at 1 and 2, STX at 3. ETX is included.
  f.push_back(Xor(f, 4, f.size()));
  return f;
}

Bytes IsoAnswer(const std::string& text) {
  Bytes f{2};
  for (char c : text) f.push_back(static_cast<std::uint8_t>(c));
  f.push_back(3);
  f.push_back(Xor(f, 1, f.size()));
  return f;
}

std::uint16_t Crc16(const Bytes& bytes) {
  std::uint16_t crc = 0xFFFF;
  for (std::uint8_t b : bytes) {
    crc ^= b;
    for (int i = 0; i < 8; ++i)
      crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
  }
  return crc;
}

Bytes WithCrc(Bytes frame) {
  // Computed before the first push_back, so the low CRC byte does not enter the sum.
  const std::uint16_t crc = Crc16(frame);
  frame.push_back(static_cast<std::uint8_t>(crc));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  return frame;
}

namespace {
void Word(Bytes& f, std::uint16_t v) {
  f.push_back(static_cast<std::uint8_t>(v >> 8));
  f.push_back(static_cast<std::uint8_t>(v));
}
}  // namespace

Bytes ModbusRead(std::uint8_t unit, std::uint8_t function, std::uint16_t address, std::uint16_t quantity) {
  Bytes f{unit, function};
  Word(f, address);
  Word(f, quantity);
  return WithCrc(f);
}

Bytes ModbusWrite6(std::uint8_t unit, std::uint16_t address, std::uint16_t value) {
  Bytes f{unit, 6};
  Word(f, address);
  Word(f, value);
  return WithCrc(f);
}

Bytes ModbusWrite16(std::uint8_t unit, std::uint16_t address, const std::vector<std::uint16_t>& words) {
  Bytes f{unit, 16};
  Word(f, address);
  Word(f, static_cast<std::uint16_t>(words.size()));
  // The byte count is a single byte, so it holds for up to 127 words (254 bytes).
  f.push_back(static_cast<std::uint8_t>(2 * words.size()));
  for (std::uint16_t w : words) Word(f, w);
  return WithCrc(f);
}

Bytes ModbusTunnel(std::uint8_t unit, std::uint16_t readQuantity, const std::string& text) {
  Bytes f{unit, 23};
  Word(f, 0);
  Word(f, readQuantity);
  Word(f, 0);
  // Two characters fill one register: "ABCD" gives 2 registers and a byte count of 4. An even text
  // length keeps the two counts in step.
  Word(f, static_cast<std::uint16_t>(text.size() / 2));
  f.push_back(static_cast<std::uint8_t>(text.size()));
  for (char c : text) f.push_back(static_cast<std::uint8_t>(c));
  return WithCrc(f);
}

// For example, 1.0f has the bits 0x3F800000 and gives {0x3F80, 0x0000}.
std::vector<std::uint16_t> FloatWords(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  return {static_cast<std::uint16_t>(bits >> 16), static_cast<std::uint16_t>(bits)};
}

Bytes ServiceFrame(std::uint8_t command) {
  Bytes f{4, 1, command};
  f.push_back(Xor(f, 1, f.size()));
  return f;
}

Bytes ServiceFrame(std::uint8_t command, std::uint32_t address, std::uint8_t count, const Bytes& data) {
  Bytes f{4,
          0,
          command,
          static_cast<std::uint8_t>(address >> 24),
          static_cast<std::uint8_t>(address >> 16),
          static_cast<std::uint8_t>(address >> 8),
          static_cast<std::uint8_t>(address),
          count};
  // Appending element by element: GCC 12 warns falsely on a range insert here.
  for (std::uint8_t d : data) f.push_back(d);
  // The length counts the bytes between itself and the check: with 2 data bytes f holds 10, and 10
  // + 1 - 3 = 8 is command, address (4), count and data. It must be set before the check, which
  // covers it.
  f[1] = static_cast<std::uint8_t>(f.size() + 1 - 3);
  f.push_back(Xor(f, 1, f.size()));
  return f;
}

}  // namespace tc
