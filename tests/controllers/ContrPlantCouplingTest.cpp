// The plant coupling with a real CONTR block: the coupling finds the block's
// status bytes through the controller's own accessor and publishes them.
#include <gtest/gtest.h>

#include "controllers/ControllerBlock.h"
#include "runtime/device/DeviceCycle.h"
#include "runtime/device/PlantCoupling.h"
#include "support/DeviceHarness.h"

TEST(ContrPlantCoupling, StatusBytesReachTheSharedState) {
  DeviceHarness dev;
  dev.Boot(EngineeringBuilder().Blocks("100 CONTR g1"));
  ASSERT_TRUE(dev.RunUntilRunning());
  dev.Cycles(5);
  ASSERT_EQ(PlantCoupled, 1);
  EXPECT_EQ(PlantControllerLink.block, 100);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(PlantControllerLink.present[LINK_STATUS1 + i], 1) << i;

  std::uint8_t bytes[5] = {};
  ASSERT_TRUE(ControllerStatusBytes(100, bytes));
  std::uint16_t expected = 0;
  if (bytes[0] != 0) expected |= 0x01;
  if (bytes[1] == 0) expected |= 0x02;
  if (bytes[2] != 0) expected |= 0x04;
  if (bytes[3] != 0) expected |= 0x08;
  if (bytes[4] != 0) expected |= 0x10;
  EXPECT_EQ(dev.State().controllerStatus, expected);
  EXPECT_EQ(bytes[1], 1) << "a fresh controller works on its internal setpoint";
}

// DUROV: the coupling finds its status bytes and the kind byte in its own
// private layout; the kind byte holds the plant's kind of its CFunc.
TEST(ContrPlantCoupling, DurovIsCoupledThroughItsLayout) {
  DeviceHarness dev;
  dev.Boot(EngineeringBuilder().Blocks("100 DUROV g1"));
  ASSERT_TRUE(dev.RunUntilRunning());
  dev.Cycles(5);
  ASSERT_EQ(PlantCoupled, 1);
  EXPECT_EQ(PlantControllerLink.block, 100);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(PlantControllerLink.present[LINK_STATUS1 + i], 1) << i;
  ASSERT_EQ(PlantControllerLink.present[LINK_KIND], 1);
  unsigned char* priv = nullptr;
  std::uint16_t words = 0;
  ASSERT_TRUE(GetPrivateWords(100, &priv, &words));
  const auto pool = reinterpret_cast<unsigned char*>(BlockDataPool);
  EXPECT_EQ(PlantControllerLink.offset[LINK_KIND],
            static_cast<std::uint32_t>(priv - pool + DUROV_DISPLAY_OFF + ctl_display::kCoreType));
  EXPECT_EQ(pool[PlantControllerLink.offset[LINK_KIND]], 9) << "CFunc 1, continuous";
  std::uint8_t bytes[5] = {};
  ASSERT_TRUE(ControllerStatusBytes(100, bytes));
  EXPECT_EQ(bytes[1], 1);
  EXPECT_EQ(dev.State().controllerStatus & 0x02, 0);
}
