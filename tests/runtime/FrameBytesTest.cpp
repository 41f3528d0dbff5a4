/*
 * Checks the byte-level helpers of the serial protocols: the Modbus CRC, the XOR block check,
 * big-endian access, and the mapping of Modbus addresses, results and codes. The CRC is tested
 * both against a known frame and against a second implementation that works bit by bit. Most
 * helpers are pure functions of their arguments, but DecodeModbusAddress leaves its result in the
 * global ModbusRegister, so the device is reset first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/engine/DeviceState.h"
#include "runtime/protocols/FrameBytes.h"
#include "runtime/protocols/Modbus.h"

namespace {

// The test's own bitwise CRC-16, independent of the device's table.
std::uint16_t BitwiseCrc(const std::vector<std::uint8_t>& bytes) {
  std::uint16_t crc = 0xFFFF;
  for (std::uint8_t b : bytes) {
    crc ^= b;
    // 0xA001 is the CRC-16 polynomial 0x8005 with its bits reversed, matching the shift to the
    // right. With no input the start value 0xFFFF is returned.
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

TEST(ModbusCrc, MatchesTheStandardValue) {
  std::uint8_t frame[8] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
  // Mode 1 appends the CRC behind the 6 bytes, low byte first: 0x0A84 becomes 84 0A. Mode 0 checks
  // a frame whose length includes the CRC.
  ASSERT_EQ(ModbusCrc(frame, 1, 6), 1);
  EXPECT_EQ(frame[6], 0x84);
  EXPECT_EQ(frame[7], 0x0A);
  EXPECT_EQ(ModbusCrc(frame, 0, 8), 1);
  frame[3] ^= 0x10;
  EXPECT_EQ(ModbusCrc(frame, 0, 8), 0);
}

TEST(ModbusCrc, AgreesWithABitwiseCrcOverManyFrames) {
  std::uint32_t seed = 7;
  for (int n = 0; n < 200; ++n) {
    // Lengths run from 0 to 39, so the empty run is compared too. The fixed seed makes every run
    // use the same bytes.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n % 40));
    for (auto& b : bytes) {
      seed = seed * 1103515245u + 12345u;
      // Takes bits 16 to 23, because the lowest bits of such a generator repeat after very few
      // steps.
      b = static_cast<std::uint8_t>(seed >> 16);
    }
    EXPECT_EQ(ModbusCrc16(bytes.data(), static_cast<std::uint32_t>(bytes.size())), BitwiseCrc(bytes));
  }
}

TEST(ModbusCrc, RefusesShortFramesAndOverlongAppends) {
  std::uint8_t ff[2] = {0xFF, 0xFF};  // the CRC of nothing: passes a bare CRC check
  EXPECT_EQ(ModbusCrc16(ff, 2), 0);
  // A CRC taken over a frame and its own CRC is 0, so FF FF would pass as an empty frame. The
  // frame check has to refuse it by length.
  EXPECT_EQ(ModbusCrc(ff, 0, 2), 0);
  std::uint8_t three[3] = {0x00, 0xFF, 0xFF};
  EXPECT_EQ(ModbusCrc(three, 0, 0), 0);
  static std::uint8_t big[260];
  EXPECT_EQ(ModbusCrc(big, 1, 254), 1);  // 256 bytes with the CRC
  EXPECT_EQ(ModbusCrc(big, 1, 255), 0);
}

TEST(BlockCheckXor, XorsTheRun) {
  const std::uint8_t bytes[] = {'4', '1', '=', '1', 0x03};
  // Step by step: 0x34 ^ 0x31 = 0x05, ^ 0x3D = 0x38, ^ 0x31 = 0x09, ^ 0x03 = 0x0A. An empty run
  // gives 0.
  EXPECT_EQ(BlockCheckXor(bytes, 5), '4' ^ '1' ^ '=' ^ '1' ^ 0x03);
  EXPECT_EQ(BlockCheckXor(bytes, 1), '4');
  EXPECT_EQ(BlockCheckXor(bytes, 0), 0);
}

TEST(BigEndian, RoundTrips) {
  std::uint8_t b[4];
  PutBigEndianLong(b, 0xFD348E52u);
  EXPECT_EQ(b[0], 0xFD);
  EXPECT_EQ(b[3], 0x52);
  EXPECT_EQ(GetBigEndianLong(b), 0xFD348E52u);
  PutBigEndianWord(b, 0x810C);
  EXPECT_EQ(b[0], 0x81);
  EXPECT_EQ(GetBigEndianWord(b), 0x810C);
}

TEST(DecodeModbusAddress, SplitsKindAndIndex) {
  ResetDevice();
  struct Case {
    std::uint16_t address;
    std::uint8_t ok, kind;
    std::uint16_t index;
  };
  // Integers use one address each from 0x0000. Floats use two each from 0x8000, so odd addresses
  // are refused and the offset is halved: 0x80A0 gives 0xA0 / 2 = 0x50.
  const Case cases[] = {{0x0000, 1, REGISTER_INT, 0},      {0x1FFF, 1, REGISTER_INT, 0x1FFF},
                        {0x2000, 0, REGISTER_NONE, 0},     {0x7FFF, 0, REGISTER_NONE, 0},
                        {0x8000, 1, REGISTER_FLOAT, 0},    {0x8001, 0, REGISTER_NONE, 0},
                        {0x80A0, 1, REGISTER_FLOAT, 0x50}, {0xBFFE, 1, REGISTER_FLOAT, 0x1FFF},
                        {0xC000, 0, REGISTER_NONE, 0},     {0xFFFE, 0, REGISTER_NONE, 0}};
  for (const Case& c : cases) {
    std::uint8_t b[2];
    PutBigEndianWord(b, c.address);
    EXPECT_EQ(DecodeModbusAddress(b), c.ok) << c.address;
    if (c.ok) {
      EXPECT_EQ(ModbusRegister.kind, c.kind) << c.address;
      EXPECT_EQ(ModbusRegister.index, c.index) << c.address;
    }
  }
}

// The answers are Modbus exception codes: 2 for an illegal address, 3 for an illegal value, 4 for
// a device failure. 127 and 131 bracket the run 128 to 130 and fall to 4.
TEST(MapModbusError, GroupsTheResults) {
  for (std::uint8_t r : {'f', 'g', 'i'}) EXPECT_EQ(MapModbusError(r), 2) << r;
  for (std::uint8_t r : {'j', 'k', 'l', 'o', 'q', 't', 'y', 'z', '~'}) EXPECT_EQ(MapModbusError(r), 3) << r;
  for (std::uint8_t r : {128, 129, 130}) EXPECT_EQ(MapModbusError(r), 3) << int(r);
  for (int r : {int('u'), int('e'), int('r'), int('x'), 127, 131})
    EXPECT_EQ(MapModbusError(static_cast<std::uint8_t>(r)), 4) << r;
}

TEST(ModbusCodeTable, HoldsTheMapsCodes) {
  EXPECT_EQ(ModbusCodeTable[0], -1);
  EXPECT_EQ(ModbusCodeTable[1], 0);
  EXPECT_EQ(ModbusCodeTable[12], 507);
  EXPECT_EQ(ModbusCodeTable[31], -1);
  EXPECT_EQ(ModbusCodeTable[55], 1257);
  EXPECT_EQ(ModbusCodeTable[72], 3008);
  EXPECT_EQ(ModbusCodeTable[73], -1);
  EXPECT_EQ(ModbusCodeTable[88], 8);
  EXPECT_EQ(ModbusCodeTable[104], 315);
  // The sums count from the bases 105 and 149. A code can occur more than once: 8 stands at 88 and
  // again at 158.
  EXPECT_EQ(ModbusCodeTable[105 + 5], -1);
  EXPECT_EQ(ModbusCodeTable[105 + 31], 318);
  EXPECT_EQ(ModbusCodeTable[149 + 9], 8);
  EXPECT_EQ(ModbusCodeTable[149 + 11], -1);
  EXPECT_EQ(ModbusCodeTable[149 + 20], 305);
}

}  // namespace
