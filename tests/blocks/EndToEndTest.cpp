// General blocks running in the whole device: built engineerings, the device
// cycle and its scheduler.
#include <gtest/gtest.h>

#include <vector>

#include "support/DeviceHarness.h"
#include "engineering/EngineeringBuilder.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/NvImage.h"
#include "runtime/device/DeviceRunStates.h"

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

// A recipe is stored only on a rising edge of "store" seen with a set number
// in 1..5: holding "store" while the set number is out of range and then
// moving it into range stores nothing.
TEST(GeneralBlocksEndToEnd, RezeptStoresOnlyOnARisingEdgeOfStore) {
  DeviceHarness dev;
  SharedState& s = dev.State();
  dev.Boot(
      EngineeringBuilder().Blocks("101 ABSV g1 f2=11\n"
                                  "61 AINP1\n"
                                  "91 DINPUT\n"
                                  "100 REZEPT g1 p101 x1=101.1 x5=61.1 d1=91.1"));
  s.inputGiven[0] = 1;
  s.inputValue[0] = 7.0f;  // SetNo beyond the five sets
  ASSERT_TRUE(dev.RunUntilRunning());
  dev.Cycles(5);
  ASSERT_EQ(GetAnalogOutput(100, 5), 2.0f) << "Casc = SetNo - 5";
  s.digitalInput[0] = 1;  // store held
  dev.Cycles(5);
  const std::vector<unsigned char> image(NvImage, NvImage + NV_IMAGE_BYTES);
  s.inputValue[0] = 2.0f;
  dev.Cycles(5);
  ASSERT_EQ(GetAnalogOutput(100, 5), -3.0f);
  EXPECT_EQ(GetFloatParam(100, 5), 0.0f) << "Set2.1 is not overwritten";
  EXPECT_EQ(GetAnalogOutput(100, 1), 0.0f);
  EXPECT_TRUE(image == std::vector<unsigned char>(NvImage, NvImage + NV_IMAGE_BYTES)) << "nothing persisted";

  // A real edge stores the inputs into set 2.
  s.digitalInput[0] = 0;
  dev.Cycles(5);
  s.digitalInput[0] = 1;
  dev.Cycles(5);
  EXPECT_EQ(GetFloatParam(100, 5), 11.0f);
  EXPECT_EQ(GetAnalogOutput(100, 1), 11.0f);
}
