/*
 * Answers ISO 1745 telegrams from the receive buffer. HandleIso1745Telegram tells a write from a
 * read by its closing characters; the read or write path then parses it into the shared
 * ProtocolRequest and either hands it to the parameter dispatch or deals with it here. The answer
 * is a text in SerialTxBuffer or a single character in ControlAnswer. Failures found here leave a
 * letter in LastReadResult or LastWriteResult for a later status read. InitSerialInterface has to
 * run first, since it builds the identification answer and settles the protocol.
 */
#include "runtime/SerialInterface.h"

#include <cstring>

#include "runtime/CodeTable.h"
#include "runtime/DeviceState.h"
#include "runtime/IsoReply.h"
#include "runtime/NvImage.h"
#include "runtime/ParamAccess.h"
#include "runtime/DeviceCycle.h"
#include "runtime/LaterServices.h"
#include "runtime/RunStates.h"
#include "runtime/ServiceChars.h"
#include "runtime/display/Menus.h"

DEVICE_STATE_ARRAY(unsigned char, SerialRxBuffer, SERIAL_RX_BYTES + 1);
DEVICE_STATE(std::uint16_t, SerialRxLength);
DEVICE_STATE_ARRAY(unsigned char, SerialTxBuffer, SERIAL_TX_BYTES);
DEVICE_STATE(std::uint16_t, SerialTxLength);
DEVICE_STATE(std::uint8_t, ControlAnswer);
DEVICE_STATE(std::uint8_t, ServiceErrorFlags);
DEVICE_STATE_ARRAY(unsigned char, IdentAnswerText, IDENT_ANSWER_BYTES);
// 0 is idle, 1 follows the arming write, 2 means the arm character has been read back;
// HandshakeWrite accepts the enter character in state 2 alone.
DEVICE_STATE(std::uint8_t, HandshakeState);

// The firmware's line state: error bit and the receive and transmit phases.
// The emulated link delivers whole telegrams, so they stay 0; kept so that a
// reset has something to reset.
struct SerialLineState {
  std::uint8_t errorBit;
  std::uint32_t phase[2];
};
DEVICE_STATE(SerialLineState, SerialLine);

namespace {

constexpr std::uint32_t NV_OPTION_BITS = 28;
constexpr std::uint32_t NV_INTERFACE_LOCK = 33;  // bit 4
constexpr std::uint32_t NV_PROTOCOL = 39;
constexpr std::uint32_t NV_BAUD = 40;
constexpr std::uint32_t NV_BUS_ADDRESS = 41;
constexpr std::uint8_t ENG_WRITTEN_OVER_INTERFACE = 0x08;  // EngineeringFlags bit 3

const char VERSION_TEXT[] = "Aug 12 2010: Version 2.4.100: Drifterkennung CONTR";

}  // namespace

void SetControlAnswer(std::uint8_t character) {
  ControlAnswer = character;
  SerialTxLength = 1;
}

void ResetSerialLine() { SerialLine = SerialLineState{}; }
void ResetSerialLineForService() { SerialLine = SerialLineState{}; }

void SetUpSerialProtocol() {
  SerialLine = SerialLineState{};
  const std::uint8_t options = NvImage[NV_OPTION_BITS];
  std::uint8_t& protocol = NvImage[NV_PROTOCOL];
  std::uint8_t& address = NvImage[NV_BUS_ADDRESS];
  // The option bits override the stored protocol, bit 3 before bit 4, and the corrected values go
  // straight into NvImage. An address above the limit falls back to 0, for example 127 under
  // protocol 1 or 6 under protocol 2.
  if (options & 0x08) {
    protocol = 1;
    NvImage[NV_BAUD] = 0;
    if (address > 126) address = 0;
    InitFieldbusData();
  } else if (options & 0x10) {
    protocol = 2;
    NvImage[NV_BAUD] = 0;
    if (address > 5) address = 0;
    InitFieldbusData();
  } else if (protocol == 3) {
    if (address == 0) address = 1;
  } else {
    protocol = 0;
    if (address > 99) address = 0;
  }
}

void InitSerialInterface() {
  static const char head[] = {'2', '3', ',', '1', '5'};
  std::memcpy(IdentAnswerText, head, 5);
  // Bytes 5 to 10 take the identification, 11 the comma and 12 to 15 the option code from its
  // second byte on; no NUL is added, so the text is sent by count.
  std::memcpy(IdentAnswerText + 5, NvImage + NV_IDENTIFICATION, 6);
  IdentAnswerText[11] = ',';
  std::memcpy(IdentAnswerText + 12, NvImage + NV_OPTION_CODE + 1, 4);
  EngineeringFlags |= ENG_WRITTEN_OVER_INTERFACE;
  SetUpSerialProtocol();
  if (ServiceMode == 2)
    ResetSerialLineForService();
  else
    ResetSerialLine();
  SortCodeTable();
  HandshakeState = 0;
}

bool InterfaceWriteLocked() { return (NvImage[NV_INTERFACE_LOCK] & 0x10) != 0 || DeviceLockFlags[3] != 0; }

void MarkInterfaceWrite(std::uint16_t mode, const InterfaceAddress& address) {
  // A write to code 0x23 with block and function 0 leaves the flags alone, as does any mode but 2.
  // ENG_CHANGED is added just while the run switch is at stop.
  const bool statusReset =
      address.interfaceCode == 0x23 && address.block == 0 && address.function == 0 && address.kind != REQUEST_PLAIN;
  if (mode != 2 || statusReset) return;
  EngineeringFlags |= ENG_WRITTEN_OVER_INTERFACE;
  if (RunSwitch == SWITCH_STOP) EngineeringFlags |= ENG_CHANGED;
}

std::uint8_t FormatStatusReply(std::uint32_t* length, std::uint8_t* buffer, std::uint32_t capacity,
                               const InterfaceAddress& address) {
  unsigned value = 0;
  switch (address.interfaceCode) {
    case 0x21: value = LastWriteResult; break;
    case 0x22: value = LastErrorIndex; break;
    case 0x23: value = LastReadResult; break;
    default: return 1;
  }
  IsoReply reply(buffer, capacity);
  reply.Start();
  // The code is written in hex and the value in decimal: after a locked write, 'g' is read back as
  // "21=103".
  reply.Format("%02X=%u", static_cast<unsigned>(address.interfaceCode), value);
  reply.Finish();
  if (reply.Overflowed()) return 1;
  *length = reply.Length();
  return 0;
}

namespace {

// The answer of a plain read (code without block), or 'i'.
std::uint8_t PlainRead(std::uint16_t code, std::uint8_t* answer, std::uint32_t capacity, std::uint32_t* length) {
  IsoReply reply(answer, capacity);
  reply.Start();
  switch (code) {
    case 0x18:
      reply.Text("18=");
      reply.Bytes(IdentAnswerText, IDENT_ANSWER_BYTES);
      break;
    case 0x92:
      reply.Text("92=");
      reply.Text(VERSION_TEXT);
      break;
    case 0x98:
      reply.Text("98=");
      // This read moves the handshake: after an arming write it answers the arm character and goes
      // to state 2, where repeated reads keep it; otherwise it falls to idle.
      if (HandshakeState == 1 || HandshakeState == 2) {
        reply.Byte(SERVICE_ARM_CHAR);
        HandshakeState = 2;
      } else {
        reply.Byte(SERVICE_IDLE_CHAR);
        HandshakeState = 0;
      }
      break;
    default: return 'i';
  }
  reply.Finish();
  if (reply.Overflowed()) return 'u';
  *length = reply.Length();
  return 0;
}

// The service handshake write (code 0x98). 0 acknowledged, 1 refused.
std::uint8_t HandshakeWrite(const std::uint8_t* telegram, std::uint32_t length, std::uint16_t mode) {
  const std::uint32_t at = IsoWriteValueStart;
  // length - 2 is the index of the ETX, so an empty value leaves hasChar false; length must be at
  // least 2 or the unsigned difference wraps.
  const bool hasChar = at < length - 2;  // before the ETX
  const std::uint8_t c = hasChar ? telegram[at] : 0;
  if (HandshakeState == 0 && hasChar && c == SERVICE_ARM_CHAR && mode == 2) {
    HandshakeState = 1;
    return 0;
  }
  // Service mode is entered by write, read, write: an enter character sent right after arming,
  // without a read of 0x98 between, ends in the refusal below and the sequence starts over.
  if (HandshakeState == 2 && hasChar && c == SERVICE_ENTER_CHAR) {
    ResetSerialLineForService();
    ServiceMode = 2;
    HandshakeState = 0;
    return 0;
  }
  HandshakeState = 0;
  LastWriteResult = '~';
  LastErrorIndex = 0;
  return 1;
}

}  // namespace

std::uint8_t IsoReadTelegram(const std::uint8_t* telegram, std::uint32_t length, std::uint16_t, std::uint8_t* answer,
                             std::uint32_t capacity, std::uint32_t* answerLength) {
  if (ParseIso1745Read(telegram, length, &ProtocolRequest) != 0) return 1;
  const InterfaceAddress address = ProtocolRequest.address;
  switch (address.kind) {
    case REQUEST_STATUS:
      if (FormatStatusReply(answerLength, answer, capacity, address) != 0) {
        LastReadResult = 'u';
        return 1;
      }
      return 0;
    case REQUEST_VALUE:
    case REQUEST_LIST: return DispatchParamRead(answer, capacity, answerLength);
    default: {
      const std::uint8_t r = PlainRead(address.interfaceCode, answer, capacity, answerLength);
      if (r != 0) {
        LastReadResult = r;
        return 1;
      }
      return 0;
    }
  }
}

std::uint8_t IsoWriteTelegram(const std::uint8_t* telegram, std::uint32_t length, std::uint16_t mode) {
  if (ParseIso1745Write(telegram, length, &ProtocolRequest) != 0) return 1;
  if (ProtocolRequest.address.kind != REQUEST_PLAIN) return DispatchParamWrite();
  // 0x98 is the one code accepted here as a plain write; others are refused with 'i'.
  if (ProtocolRequest.address.interfaceCode != 0x98) {
    LastWriteResult = 'i';
    LastErrorIndex = 0;
    return 1;
  }
  return HandshakeWrite(telegram, length, mode);
}

std::uint8_t HandleIso1745Read(std::uint16_t mode) {
  std::uint32_t length = 0;
  if (IsoReadTelegram(SerialRxBuffer, SerialRxLength, mode, SerialTxBuffer, ISO_ANSWER_CAPACITY, &length) != 0)
    return 1;
  SerialTxLength = static_cast<std::uint16_t>(length);
  return 0;
}

std::uint8_t HandleIso1745Write(std::uint16_t mode) { return IsoWriteTelegram(SerialRxBuffer, SerialRxLength, mode); }

std::uint8_t HandleIso1745Telegram(std::uint16_t mode) {
  SerialTxLength = 0;
  const std::uint32_t length = SerialRxLength;
  // A telegram of two to five bytes is too short for any request: the parser
  // refuses it below and keeps its letter for the status read. Nothing
  // shorter is looked into.
  if (length < 2 || length > SERIAL_RX_BYTES) {
    SetControlAnswer(CHAR_NAK);
    return 1;
  }
  // In a write the ETX comes before the final check character, so this test goes first: a check
  // character that happens to equal ENQ would otherwise turn the write into a read. The length
  // test above keeps the index from wrapping.
  if (SerialRxBuffer[length - 2] == ISO_ETX) {
    // The lock concerns mode 1 alone and is tested before parsing, so a locked write leaves
    // ProtocolRequest as it was.
    if (mode == 1 && InterfaceWriteLocked()) {
      LastWriteResult = 'g';
      LastErrorIndex = 0;
      SetControlAnswer(CHAR_NAK);
      return 1;
    }
    if (HandleIso1745Write(mode) != 0) {
      SetControlAnswer(CHAR_NAK);
      return 1;
    }
    MarkInterfaceWrite(mode, ProtocolRequest.address);
    SetControlAnswer(CHAR_ACK);
    return 0;
  }
  if (SerialRxBuffer[length - 1] == ISO_ENQ) {
    if (HandleIso1745Read(mode) != 0) {
      SetControlAnswer(CHAR_NAK);
      return 1;
    }
    // HandleIso1745Read has set SerialTxLength already; a control answer here would cut it to 1.
    return 0;
  }
  SetControlAnswer(CHAR_NAK);
  return 1;
}
