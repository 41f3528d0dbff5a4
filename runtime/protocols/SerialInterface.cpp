/*
 * Holds the telegram buffers, the single-character answer and the handshake state that the
 * protocol handlers share, and sets the interface up at device start. InitSerialInterface builds
 * the identification answer from the image, lets SetUpSerialProtocol bring protocol and bus
 * address into line with the option bits, then resets the line and sorts the code table.
 */
#include "runtime/protocols/SerialInterface.h"

#include <cstring>

#include "runtime/protocols/CodeTable.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/NvImage.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/protocols/ServiceChars.h"
#include "runtime/protocols/FieldbusRecords.h"

DEVICE_STATE_ARRAY(unsigned char, SerialRxBuffer, SERIAL_RX_BYTES + 1);
DEVICE_STATE(std::uint16_t, SerialRxLength);
DEVICE_STATE_ARRAY(unsigned char, SerialTxBuffer, SERIAL_TX_BYTES);
DEVICE_STATE(std::uint16_t, SerialTxLength);
DEVICE_STATE(std::uint8_t, ControlAnswer);
DEVICE_STATE(std::uint8_t, ServiceErrorFlags);
DEVICE_STATE_ARRAY(unsigned char, IdentAnswerText, IDENT_ANSWER_BYTES);
DEVICE_STATE(std::uint8_t, HandshakeState);

// The firmware's line state: error bit and the receive and transmit phases.
// The emulated link delivers whole telegrams, so they stay 0; kept so that a
// reset has something to reset.
struct SerialLineState {
  std::uint8_t errorBit;
  std::uint32_t phase[2];
};
DEVICE_STATE(SerialLineState, SerialLine);

namespace {}  // namespace

void SetControlAnswer(std::uint8_t character) {
  ControlAnswer = character;
  SerialTxLength = 1;
}

void ResetSerialLine() { SerialLine = SerialLineState{}; }
void ResetSerialLineForService() { SerialLine = SerialLineState{}; }

// Option bit 0x08 is tested before 0x10, and both outrank the stored protocol: options 0x18 with
// protocol 3 ends as protocol 1. The changes go straight into NvImage; nothing is queued for
// storing here.
void SetUpSerialProtocol() {
  SerialLine = SerialLineState{};
  const std::uint8_t options = NvImage[NV_OPTION_BITS];
  std::uint8_t& protocol = NvImage[NV_PROTOCOL];
  std::uint8_t& address = NvImage[NV_BUS_ADDRESS];
  if (options & 0x08) {
    protocol = 1;
    NvImage[NV_BAUD] = 0;
    // An address out of range falls back to 0 instead of being clamped: 126 stays, 127 becomes 0.
    if (address > 126) address = 0;
    InitFieldbusData();
  } else if (options & 0x10) {
    protocol = 2;
    NvImage[NV_BAUD] = 0;
    if (address > 5) address = 0;
    InitFieldbusData();
  } else if (protocol == 3) {
    // Address 0 is the broadcast address in Modbus, so a slave needs at least 1.
    if (address == 0) address = 1;
  } else {
    protocol = 0;
    if (address > 99) address = 0;
  }
}

void InitSerialInterface() {
  static const char head[] = {'2', '3', ',', '1', '5'};
  // The parts fill the 16 bytes exactly (5 + 6 + 1 + 4), so the text has no terminator.
  std::memcpy(IdentAnswerText, head, 5);
  std::memcpy(IdentAnswerText + 5, NvImage + NV_IDENTIFICATION, 6);
  IdentAnswerText[11] = ',';
  std::memcpy(IdentAnswerText + 12, NvImage + NV_OPTION_OUTPUTS, 4);
  EngineeringFlags |= ENG_WRITTEN_OVER_INTERFACE;
  SetUpSerialProtocol();
  if (ServiceMode == SERVICE_MODE_ON)
    ResetSerialLineForService();
  else
    ResetSerialLine();
  SortCodeTable();
  HandshakeState = 0;
}

bool InterfaceWriteLocked() { return (NvImage[NV_LOCKS] & LOCK_INTERFACE_WRITES) != 0 || DeviceLockFlags[3] != 0; }
