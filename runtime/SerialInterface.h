// The serial interface as the device cycle sees it.
//
// Each cycle with a pending request ReceiveTelegram moves the host's request
// into SerialRxBuffer, one protocol handler answers into SerialTxBuffer (or
// with the single character in ControlAnswer), and SendTelegramAnswer hands
// the answer back to the host.
//
//   SerialRxBuffer  500 bytes and a terminator; SerialRxLength the bytes held
//   SerialTxBuffer  512 bytes; SerialTxLength the answer's length
//   ControlAnswer   0, or ACK (6) / NAK (21) when the answer is that character
//   ServiceErrorFlags  1 bad frame or refused command, 2 EEPROM test failed,
//                   4 program check mismatch, 8 hardware test failed; while
//                   any is set every service request is answered NAK
#pragma once

#include <cstdint>

constexpr int SERIAL_RX_BYTES = 500;
constexpr int SERIAL_TX_BYTES = 512;
constexpr std::uint8_t CHAR_ACK = 6;
constexpr std::uint8_t CHAR_NAK = 21;

extern unsigned char SerialRxBuffer[SERIAL_RX_BYTES + 1];
extern std::uint16_t SerialRxLength;
extern unsigned char SerialTxBuffer[SERIAL_TX_BYTES];
extern std::uint16_t SerialTxLength;
extern std::uint8_t ControlAnswer;
extern std::uint8_t ServiceErrorFlags;

void InitSerialInterface();
void SetUpSerialProtocol();
void ResetSerialLine();
std::uint8_t HandleIso1745Telegram(std::uint16_t mode);
std::uint8_t HandleModbusFrame(std::uint16_t mode);
void ServiceFrame();
