// The three characters of the service-mode handshake.
//
// A tool switches the serial interface into the binary service protocol by
// writing SERVICE_ARM_CHAR to code 0x98 at address "00", reading code 0x98
// (answered with SERVICE_ARM_CHAR once armed, else SERVICE_IDLE_CHAR) and
// writing SERVICE_ENTER_CHAR. Over Modbus the same switch is the one-register
// write of SERVICE_ENTER_WORD to register 31. The device and every tool that
// enters the service protocol use these values; they are printable, differ
// from each other and from ',', '=' and the digits.
#pragma once

#include <cstdint>

constexpr std::uint8_t SERVICE_ARM_CHAR = 'S';
constexpr std::uint8_t SERVICE_ENTER_CHAR = 'V';
constexpr std::uint8_t SERVICE_IDLE_CHAR = 'N';
constexpr std::uint16_t SERVICE_ENTER_WORD = static_cast<std::uint16_t>((SERVICE_ARM_CHAR << 8) | SERVICE_ENTER_CHAR);

static_assert(SERVICE_ARM_CHAR != SERVICE_ENTER_CHAR && SERVICE_ENTER_CHAR != SERVICE_IDLE_CHAR &&
              SERVICE_ARM_CHAR != SERVICE_IDLE_CHAR);
