// Stand-ins for the serial protocols until they are built: the interface
// state exists, the handlers answer nothing (an empty transmit buffer, no
// control character). Delete this file when the protocols land.
#include "runtime/DeviceState.h"
#include "runtime/SerialInterface.h"
#include "runtime/display/Menus.h"

DEVICE_STATE_ARRAY(unsigned char, SerialRxBuffer, SERIAL_RX_BYTES + 1);
DEVICE_STATE(std::uint16_t, SerialRxLength);
DEVICE_STATE_ARRAY(unsigned char, SerialTxBuffer, SERIAL_TX_BYTES);
DEVICE_STATE(std::uint16_t, SerialTxLength);
DEVICE_STATE(std::uint8_t, ControlAnswer);
DEVICE_STATE(std::uint8_t, ServiceErrorFlags);

// The fieldbus settings are taken over with the serial ones: the device
// status byte and the diagnostic bytes start from their initial values.
void InitSerialInterface() { InitFieldbusData(); }
void SetUpSerialProtocol() {}
void ResetSerialLine() {}
std::uint8_t HandleIso1745Telegram(std::uint16_t) {
  SerialTxLength = 0;
  return 0;
}
std::uint8_t HandleModbusFrame(std::uint16_t) {
  SerialTxLength = 0;
  return 0;
}
void ServiceFrame() { SerialTxLength = 0; }
