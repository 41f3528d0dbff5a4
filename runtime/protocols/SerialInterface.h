// The serial interface and its ISO 1745 slave.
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
// ISO 1745 telegrams (text; the address is two characters, "00" = mode 2):
//
//   read    EOT a a CC[,block[,function]] ENQ
//   write   EOT a a STX CC[,block[,function]]=values ETX BCC
//   answer  STX text ETX BCC, or ACK, or NAK alone
//
//   classification   ETX before the last byte: write; ENQ last: read; else NAK
//   telegrams under 6 bytes are NAK, nothing in them is looked at
//
// Codes the slave answers itself (no block):
//
//   0x18 read   identification: "18=" and IdentAnswerText (22 bytes in all)
//   0x92 read   version text
//   0x98 read   service handshake state: SERVICE_ARM_CHAR once armed, else
//               SERVICE_IDLE_CHAR
//   0x98 write  SERVICE_ARM_CHAR at "00" arms; SERVICE_ENTER_CHAR after the
//               arming read enters the service protocol; anything else
//               disarms with '~'
//   0x21..0x23 of block 0, function 2: the last write result, error index,
//               read result (status reads)
//
// Mode 1 writes are refused with 'g' while the interface write lock (NvImage
// byte 33 bit 4, or the STATUS block's interface lock) is on; mode 2 ("00") writes are not locked. Every refusal
// answers NAK and leaves its reason in LastWriteResult / LastReadResult.
// Answers longer than ISO_ANSWER_CAPACITY are refused with 'u'.
#pragma once

#include <cstdint>

#include "runtime/engine/BlockContract.h"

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

// The ISO 1745 handler of the device cycle: answers SerialRxBuffer. Mode 2
// when the address is "00", else 1. Returns 0 answered, 1 NAK.
std::uint8_t HandleIso1745Telegram(std::uint16_t mode);
std::uint8_t HandleIso1745Read(std::uint16_t mode);
std::uint8_t HandleIso1745Write(std::uint16_t mode);

// The same on a telegram of its own (the Modbus text tunnel): a read answers
// into answer[0..capacity); a write answers nothing. 0 done, 1 refused.
std::uint8_t IsoReadTelegram(const std::uint8_t* telegram, std::uint32_t length, std::uint16_t mode,
                             std::uint8_t* answer, std::uint32_t capacity, std::uint32_t* answerLength);
std::uint8_t IsoWriteTelegram(const std::uint8_t* telegram, std::uint32_t length, std::uint16_t mode);
// EngineeringFlags after a successful interface write (ISO and tunnel).
void MarkInterfaceWrite(std::uint16_t mode, const InterfaceAddress& address);

// "21=", "22=" or "23=" with the result asked for. 0 done, 1 not a status code.
std::uint8_t FormatStatusReply(std::uint32_t* length, std::uint8_t* buffer, std::uint32_t capacity,
                               const InterfaceAddress& address);
// The answer is the single character (ACK or NAK): transmit length 1.
void SetControlAnswer(std::uint8_t character);

std::uint8_t HandleModbusFrame(std::uint16_t mode);
void ServiceFrame();
