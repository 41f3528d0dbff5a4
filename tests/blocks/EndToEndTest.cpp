// General blocks running in the whole device: built engineerings, the device
// cycle and its scheduler.
#include <gtest/gtest.h>

#include "support/DeviceHarness.h"
#include "support/EngineeringBuilder.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/RunStates.h"

TEST(GeneralBlocksEndToEnd, BounceInGroupEightTakesThreeRunsAfterTheChange) {
  DeviceHarness dev;
  dev.Boot(EngineeringBuilder().Blocks("101 FLIP g1; 100 BOUNCE g8 d1=101.1 f1=2"));
  ASSERT_TRUE(dev.RunUntilRunning());
  // Group 8 runs in the cycles of phase 0; the change is seen by the next one.
  int guard = 0;
  while (SchedulerPhase != 0 && guard++ < 8) dev.Cycle();
  SetDigitalOutput(101, 1, 1);  // FLIP keeps an output set from outside while its clock stays 0
  int cycles = 0;
  while (GetDigitalOutput(100, 1) == 0 && cycles < 40) {
    dev.Cycle();
    ++cycles;
  }
  EXPECT_EQ(cycles, 25);  // the run that saw the change, then 24 device cycles
}

TEST(GeneralBlocksEndToEnd, TimerSwitchesAsTheClockPassesItsStart) {
  DeviceHarness dev;
  dev.PinClock(2026, 12, 17, 7, 59, 30);
  DeviceOptions options;
  options.modB = 2;  // an interface card with the real-time clock
  dev.Boot(EngineeringBuilder().Blocks("100 TIMER g1 i3=8 i6=1"), options);
  ASSERT_TRUE(dev.RunUntilRunning());
  dev.Cycles(20);
  EXPECT_EQ(GetDigitalOutput(100, 1), 0);
  EXPECT_EQ(GetAnalogOutput(100, 1), 4.0f);  // Thursday
  dev.PinClock(2026, 12, 17, 8, 0, 5);
  dev.Cycles(20);
  EXPECT_EQ(GetDigitalOutput(100, 1), 1);
  dev.PinClock(2026, 12, 17, 9, 0, 5);
  dev.Cycles(20);
  EXPECT_EQ(GetDigitalOutput(100, 1), 0);
}
