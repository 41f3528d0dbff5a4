// The serial interface: telegram buffers, line state and protocol settings.
//
// Each cycle with a pending request ReceiveTelegram moves the host's request
// into SerialRxBuffer, one protocol handler answers into SerialTxBuffer (or
// with the single character in ControlAnswer), and SendTelegramAnswer hands
// the answer back to the host. The handler is the service protocol in service
// mode, else Modbus (NvImage byte 39 = 3), else ISO 1745:
//
//   SerialRxBuffer  500 bytes and a terminator; SerialRxLength the bytes held
//   SerialTxBuffer  512 bytes; SerialTxLength the answer's length
//   ControlAnswer   0, or ACK (6) / NAK (21) when the answer is that character
//   ServiceErrorFlags  1 bad frame or refused command, 2 EEPROM test failed,
//                   4 program check mismatch, 8 hardware test failed; while
//                   any is set every service request is answered NAK
//
// The ISO 1745 slave (Iso1745.h), the Modbus slave (Modbus.h) and the service
// protocol (ServiceProtocol.h) answer from these buffers.
#pragma once

#include <cstdint>

constexpr int SERIAL_RX_BYTES = 500;
constexpr int SERIAL_TX_BYTES = 512;
constexpr std::uint8_t CHAR_ACK = 6;
constexpr std::uint8_t CHAR_NAK = 21;
// The host's answer field holds 500 bytes with a terminator behind the answer.
constexpr std::uint32_t ISO_ANSWER_CAPACITY = 499;
constexpr std::uint32_t IDENT_ANSWER_BYTES = 16;

extern unsigned char SerialRxBuffer[SERIAL_RX_BYTES + 1];
extern std::uint16_t SerialRxLength;
extern unsigned char SerialTxBuffer[SERIAL_TX_BYTES];
extern std::uint16_t SerialTxLength;
extern std::uint8_t ControlAnswer;
extern std::uint8_t ServiceErrorFlags;
extern unsigned char IdentAnswerText[IDENT_ANSWER_BYTES];
extern std::uint8_t HandshakeState;

// At device start: identification answer, protocol settings, line reset,
// the sorted code table, handshake 0.
void InitSerialInterface();
// Makes the interface settings of NvImage (bytes 39..41) consistent with the
// option bits of byte 28; also run when the settings change.
void SetUpSerialProtocol();
void ResetSerialLine();
void ResetSerialLineForService();

// True while mode-1 writes are locked.
bool InterfaceWriteLocked();

// The answer is the single character (ACK or NAK): transmit length 1.
void SetControlAnswer(std::uint8_t character);
