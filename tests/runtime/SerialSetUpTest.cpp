/*
 * Checks two start-up steps that work on NvImage: serial settings that do not fit the option byte
 * are replaced in place, and the identification text is built from stored characters. Each test
 * ends with a device reset, so its image bytes do not reach later tests.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/engine/DeviceState.h"
#include "runtime/engine/NvImage.h"
#include "runtime/protocols/SerialInterface.h"

namespace {

TEST(SetUpSerialProtocol, MakesTheSettingsFitTheOptions) {
  struct Case {
    std::uint8_t options, protocol, baud, address;
    std::uint8_t wantProtocol, wantBaud, wantAddress;
  };
  // With option 0x08, protocol 3 becomes 1 and baud 2 becomes 0; address 126 stays, while 127
  // falls to 0.
  const Case cases[] = {
      {0x08, 0, 3, 127, 1, 0, 0}, {0x08, 3, 2, 126, 1, 0, 126},  // PROFIBUS option
      {0x10, 0, 3, 6, 2, 0, 0},   {0x10, 3, 1, 5, 2, 0, 5},      // INTERBUS option
      {0x00, 3, 2, 0, 3, 2, 1},   {0x00, 3, 2, 200, 3, 2, 200},  // Modbus keeps its address
      {0x00, 1, 2, 100, 0, 2, 0}, {0x00, 0, 4, 99, 0, 4, 99},    // ISO 1745
  };
  for (const Case& c : cases) {
    ResetDevice();
    NvImage[28] = c.options;
    NvImage[39] = c.protocol;
    NvImage[40] = c.baud;
    NvImage[41] = c.address;
    SetUpSerialProtocol();
    EXPECT_EQ(NvImage[39], c.wantProtocol) << int(c.options) << "/" << int(c.protocol);
    EXPECT_EQ(NvImage[40], c.wantBaud) << int(c.options) << "/" << int(c.protocol);
    EXPECT_EQ(NvImage[41], c.wantAddress) << int(c.options) << "/" << int(c.protocol);
  }
  ResetDevice();
}

TEST(InitSerialInterface, BuildsTheIdentificationAnswer) {
  ResetDevice();
  std::memcpy(NvImage + 4, "0432000", 7);
  std::memcpy(NvImage + 11, "5160932.4.00", 12);
  InitSerialInterface();
  // 516093 matches the first six characters at offset 11, and 4320 the four from offset 5.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(IdentAnswerText), IDENT_ANSWER_BYTES), "23,15516093,4320");
  EXPECT_EQ(HandshakeState, 0);
  ResetDevice();
}

}  // namespace
