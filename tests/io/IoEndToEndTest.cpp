// The I/O blocks driven as the host drives the device: values typed into the
// inputs dialog go through SharedState and RunDeviceCycle into the blocks,
// and the outputs come back through SharedState.
#include <gtest/gtest.h>

#include "runtime/io/AnalogInputs.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/NvImage.h"
#include "runtime/device/DeviceRunStates.h"
#include "interfaces/Vl500Protocol.h"
#include "runtime/io/OptionCard.h"
#include "runtime/io/RemoteIoRecords.h"
#include "support/DeviceHarness.h"

namespace {

TEST(IoEndToEnd, InputsReachOutputsLedsAndErrors) {
  DeviceHarness dev;
  SharedState& s = dev.State();
  dev.Boot(EngineeringBuilder().Blocks("61 AINP1 k1=31 c1=0 c2=100\n"
                                       "81 OUT1 k1=1 k3=1 x1=61.1\n"
                                       "91 DINPUT\n"
                                       "96 LED d1=91.1\n"
                                       "95 DIGOUT d1=91.2"),
           {.modB = 2});
  s.inputGiven[0] = 1;
  s.inputHash[0] = 1;
  s.inputValue[0] = 12.0f;  // 12 mA of 4..20 mA: 50 % of 0..100
  ASSERT_TRUE(dev.RunUntilRunning());
  dev.Cycle();
  EXPECT_FLOAT_EQ(s.analogOutput[0], 10.0f);
  EXPECT_EQ(s.outputDigital[0], 0) << "50 % lies inside the hysteresis: the state stays off";
  EXPECT_EQ(s.ledState[0], 0);
  EXPECT_EQ(s.digitalOutput[0], 0);

  s.digitalInput[0] = 1;
  s.digitalInput[1] = 1;
  dev.Cycle();
  EXPECT_NE(s.ledState[0], 0);
  EXPECT_EQ(s.digitalOutput[0], 1);
  EXPECT_EQ(DeviceErrorSummary & 1, 0);

  s.inputFail[0] = 1;  // fail mode 1: the range end
  dev.Cycle();
  EXPECT_FLOAT_EQ(s.analogOutput[0], 20.0f);
  EXPECT_EQ(s.outputDigital[0], 1);
  EXPECT_EQ(DeviceErrorSummary & 1, 1);

  s.inputFail[0] = 0;
  s.digitalInput[0] = 0;
  dev.Cycle();
  EXPECT_EQ(DeviceErrorSummary & 1, 0) << "a failure lasts exactly as long as its cause";
  EXPECT_EQ(s.ledState[0], 0);
  EXPECT_FLOAT_EQ(s.analogOutput[0], 10.0f);
}

TEST(IoEndToEnd, TransmitterInput3OnAnOptionCUnit) {
  DeviceHarness dev;
  SharedState& s = dev.State();
  dev.Boot(EngineeringBuilder().Blocks("63 AINP3 k1=50"), {.modC = 3});
  ASSERT_EQ(NvImage[NV_OPTION_CODE + 3], '2');
  s.inputGiven[2] = 1;
  s.inputHash[2] = 1;
  s.inputValue[2] = 10.0f;
  ASSERT_TRUE(dev.RunUntilRunning());
  dev.Cycle();
  EXPECT_EQ(GetAnalogOutput(63, 1), 625.0f);
}

}  // namespace

namespace {

// An option C unit with a thermocouple/mA card in slot 0 and a current output
// card in slot 1 fed by it: the window's marked 12 mA reaches the output as
// 12 mA again.
TEST(IoEndToEnd, OptionCCardsThroughTheWindow) {
  DeviceHarness dev;
  FakeHost& host = dev.HostFake();
  dev.Boot(EngineeringBuilder().Blocks("67 TC_INP k1=31 c1=0 c2=100\n"
                                       "68 I_OUT k1=1 x1=67.1"),
           {.modC = 4});
  ASSERT_EQ(NvImage[NV_BOARD_OPTIONS] & BOARD_OPTION_C, BOARD_OPTION_C);
  host.optionCInputs[{0, 0}] = static_cast<std::int32_t>(12000u | VL_VALUE_MARKED);
  ASSERT_EQ(host.Calls("StartOptionCSimulator"), 0);
  int cycles = 0;
  while (host.Calls("StartOptionCSimulator") == 0 && cycles++ < 100) dev.Cycle();
  ASSERT_EQ(host.optionCStarts.size(), 1u);
  const OptionCConfig& c = host.optionCStarts[0];
  EXPECT_EQ(c.cardType[0], 46);
  EXPECT_EQ(c.cardType[1], 47);
  EXPECT_EQ(c.cardType[2], 0);
  EXPECT_EQ(c.cardType[3], 0);
  EXPECT_EQ(ReadCardModule(0), MODULE_ANALOG_INPUT) << "marked by the first exchange, at the end of the cycle";
  ASSERT_TRUE(dev.RunUntilRunning());
  dev.Cycles(2);
  EXPECT_FLOAT_EQ(GetAnalogOutput(67, 1), 50.0f);
  ASSERT_FALSE(host.optionCWrites.empty());
  EXPECT_EQ(host.optionCWrites.back(), std::make_tuple(1, 1, 0)) << "channel b unconnected, 0...20mA";
  const auto& a = host.optionCWrites[host.optionCWrites.size() - 2];
  EXPECT_EQ(a, std::make_tuple(1, 0, 12000));
  EXPECT_EQ(host.Calls("StartOptionCSimulator"), 1);
}

}  // namespace
