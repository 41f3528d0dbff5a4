// STATUS lock flag 4 refuses interface writes like the device's write lock.
#include <gtest/gtest.h>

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

TEST(StatusLockTelegramTest, LockFlagFourRefusesModbusWritesAndNothingIsWritten) {
  Check("98 STATUS d4=99.2; 99 CONST", true);
  Check("98 STATUS; 99 CONST", false);
}

}  // namespace
