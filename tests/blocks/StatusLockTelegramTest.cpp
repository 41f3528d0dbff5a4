// STATUS lock flag 4 refuses interface writes like the device's write lock.
#include <gtest/gtest.h>

#include "runtime/engine/BlockContract.h"
#include "support/TelegramClient.h"
#include "support/TelegramDevice.h"

namespace {

// Lock input 4 fed by CONST's digital constant 1, or left open.
void Check(const char* blocks, bool refused) {
  TelegramDevice device;
  ASSERT_TRUE(device.Boot(EngineeringBuilder().Blocks(blocks), 3));
  device.Cycles(5);
  const Bytes answer = device.Binary(tc::ModbusWrite16(1, 53, {1}));
  if (refused) {
    EXPECT_EQ(answer, (Bytes{0x01, 0x90, 0x07, 0x0D, 0xC2})) << blocks;
  } else {
    EXPECT_EQ(answer, tc::WithCrc({0x01, 0x10, 0x00, 53, 0x00, 0x01})) << blocks;
  }
  const Bytes read = device.Binary(tc::ModbusRead(1, 3, 53, 1));
  ASSERT_EQ(read.size(), 7u);
  EXPECT_EQ(read[4], refused ? 0 : 1) << blocks;
}

// The same over ISO 1745: a parameter write of an ABSV block.
void CheckIso(const char* blocks, bool refused) {
  TelegramDevice device;
  ASSERT_TRUE(device.Boot(EngineeringBuilder().Blocks(blocks)));
  device.Cycles(5);
  EXPECT_EQ(device.Iso(tc::IsoWrite("01", "41,100,20=2.5")), (Bytes{refused ? std::uint8_t{0x15} : std::uint8_t{6}}))
      << blocks;
  device.Cycles(3);
  EXPECT_FLOAT_EQ(GetFloatParam(100, 1), refused ? 1.0f : 2.5f) << blocks;
}

TEST(StatusLockTelegramTest, LockFlagFourRefusesIsoWritesAndNothingIsWritten) {
  CheckIso("98 STATUS d4=99.2; 99 CONST; 100 ABSV g1", true);
  CheckIso("98 STATUS; 99 CONST; 100 ABSV g1", false);
}

TEST(StatusLockTelegramTest, LockFlagFourRefusesModbusWritesAndNothingIsWritten) {
  Check("98 STATUS d4=99.2; 99 CONST", true);
  Check("98 STATUS; 99 CONST", false);
}

}  // namespace
