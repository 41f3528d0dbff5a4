/*
 * Checks how shell signals become measured values, how the partial resets divide the device image
 * between them, and what the start pass leaves behind. The scaling cases write one channel's
 * configuration and signal, call the scaler, then read the returned value together with the
 * channel's failure flag. Configuration, failure flags and I/O image are globals, so both fixtures
 * and the two free-standing tests reset the device before and after their work.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/io/AnalogInputs.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/SharedState.h"

namespace {

class ShellInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDevice();
    Shared = &state_;
  }
  void TearDown() override {
    // Cleared because state_ ends with the fixture and the global pointer would dangle.
    Shared = nullptr;
    ResetDevice();
  }
  // Configures channel c and feeds one shell value; returns the measured value.
  float Measure(int c, std::uint16_t type, float start, float end, std::uint16_t failMode, bool hash, float value,
                bool failText = false) {
    AnalogChannelConfig.inputType[c] = type;
    AnalogChannelConfig.rangeStart[c] = start;
    AnalogChannelConfig.rangeEnd[c] = end;
    AnalogChannelConfig.failMode[c] = failMode;
    AnalogChannelConfig.substituteValue[c] = 42.0f;
    state_.inputValue[c] = value;
    state_.inputHash[c] = hash ? 1 : 0;
    // The flag is an input as well as a result: ScaleShellInput leaves its own verdict in the same
    // place, so the flag of the previous case has to be overwritten first.
    AnalogInputFail[c] = failText ? 1 : 0;  // as the device cycle sets it from the text
    return ScaleShellInput(c);
  }
  SharedState state_{};
};

TEST_F(ShellInputTest, ScalesSignalsByInputType) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int channel;
    std::uint16_t type;
    float start, end;
    std::uint16_t failMode;
    bool hash;
    float value;
    float expected;
    bool failed;
  };
  // Type 31 shows the arithmetic: (12 - 4) / 16 * 100 = 50, and 1.5 gives -15.625, which counts as
  // failed. The mode then decides: 0 keeps the computed value, 1 takes the range end, 2 the range
  // start, 3 the substitute 42. Type 2 fails to 1350 or -200 although its range is 0 to 100.
  // Without the hash flag the value passes unscaled, as -5000 does.
  const Case cases[] = {
      {0, 31, 0, 100, 0, true, 12.0f, 50.0f, false},    {0, 31, 0, 100, 2, true, 1.5f, 0.0f, true},
      {0, 31, 0, 100, 1, true, 1.5f, 100.0f, true},     {0, 31, 0, 100, 3, true, 1.5f, 42.0f, true},
      {0, 31, 0, 100, 0, true, 1.5f, -15.625f, true},   {0, 30, 0, 100, 0, true, 30.0f, 135.0f, false},
      {5, 40, 0, 100, 0, true, 500.0f, 50.0f, false},   {0, 40, 0, 100, 0, true, 500.0f, 100.0f, false},
      {2, 2, 0, 100, 1, true, 2600.0f, 1350.0f, true},  {2, 2, 0, 100, 2, true, 2600.0f, -200.0f, true},
      {2, 2, 0, 100, 0, true, 2600.0f, 2600.0f, true},  {3, 31, 0, 100, 0, false, -5000.0f, -5000.0f, false},
      {4, 20, 50, 50, 0, true, 120.0f, 120.0f, false},  // equal range ends: the clamped value
      {1, 15, 0, 100, 1, true, 10.0f, 10.0f, false},    {1, 15, 0, 100, 1, true, 2600.0f, 100.0f, true},
      {1, 300, 0, 100, 1, true, 4000.0f, 100.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " value " << c.value << " mode " << c.failMode);
    EXPECT_FLOAT_EQ(Measure(c.channel, c.type, c.start, c.end, c.failMode, c.hash, c.value), c.expected);
    EXPECT_EQ(AnalogInputFail[c.channel] != 0, c.failed);
  }
  // A NaN signal is a failure, not a measurement.
  EXPECT_EQ(Measure(0, 31, 0, 100, 2, true, nan), 0.0f);
  EXPECT_EQ(AnalogInputFail[0], 1);
}

TEST_F(ShellInputTest, FailTextForcesTheFailModeWithoutASignal) {
  // The preset failure flag alone brings the mode in here: mode 1 replaces 55 by the range end 90,
  // mode 0 lets 55 through.
  EXPECT_EQ(Measure(0, 31, 10, 90, 1, false, 55.0f, true), 90.0f);
  EXPECT_EQ(Measure(0, 31, 10, 90, 0, false, 55.0f, true), 55.0f);
  EXPECT_EQ(ScaleShellInput(6), 0.0f);
  EXPECT_EQ(ScaleShellInput(-1), 0.0f);
}

TEST(OptionChannelCodeTest, CodesByInputType) {
  ResetDevice();
  struct Case {
    std::uint16_t type;
    bool has;
    std::uint32_t code;
  };
  // Type 50 returns this channel's own entry, so the 777 expected below comes from here.
  AnalogChannelConfig.coldJunction[6] = 777;
  const Case cases[] = {{0, true, 6},     {7, true, 6},     {10, true, 6},  {4, true, 7},     {9, true, 7},
                        {27, true, 3},    {28, true, 2},    {29, true, 1},  {31, true, 1025}, {50, true, 777},
                        {71, true, 1281}, {70, true, 1280}, {12, false, 0}, {72, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    AnalogChannelConfig.inputType[6] = c.type;
    std::uint32_t code = 0;
    EXPECT_EQ(OptionChannelCode(6, &code), c.has);
    if (c.has) {
      EXPECT_EQ(code, c.code);
    }
  }
  ResetDevice();
}

TEST(DeviceIoResets, EachResetClearsExactlyItsOwnFields) {
  ResetDevice();
  DeviceIoImage.digitalInput[3] = 1;
  DeviceIoImage.converterWord[7] = 5;
  DeviceIoImage.converterWord9to10[1] = 6;
  DeviceIoImage.ledByte = 0x0F;
  DeviceIoImage.analogOutputWord[2] = 1000;
  DeviceIoImage.switchingOutput[0] = 1;
  DeviceIoImage.digitalOutput[5] = 1;
  // Checked only after both partial resets have run, so a clear by either one would show.
  DeviceIoImage.statusBits = 0x40;

  ResetDeviceInputs();
  EXPECT_EQ(DeviceIoImage.digitalInput[3], 0);
  EXPECT_EQ(DeviceIoImage.converterWord[7], 0);
  EXPECT_EQ(DeviceIoImage.converterWord9to10[1], 0);
  EXPECT_EQ(DeviceIoImage.ledByte, 0x0F);
  EXPECT_EQ(DeviceIoImage.digitalOutput[5], 1);

  ResetDeviceOutputs();
  EXPECT_EQ(DeviceIoImage.ledByte, 0);
  EXPECT_EQ(DeviceIoImage.analogOutputWord[2], 0);
  EXPECT_EQ(DeviceIoImage.switchingOutput[0], 0);
  EXPECT_EQ(DeviceIoImage.digitalOutput[5], 0);
  EXPECT_EQ(DeviceIoImage.statusBits, 0x40);
  ResetDevice();
}

}  // namespace

#include "interfaces/LeBytes.h"
#include "runtime/engine/NvImage.h"
#include "runtime/device/DeviceRunStates.h"

namespace {

class StartPassTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetDevice(); }
  void TearDown() override { ResetDevice(); }
};

TEST_F(StartPassTest, SetUpMarksEveryChannelFailedAndBoundsTheDeviceRecord) {
  for (int c = 0; c < ANALOG_CHANNELS; ++c) {
    AnalogInputValue[c] = 5.0f;
    AnalogInputFail[c] = 0;
  }
  FirstMeasurementFlag = 1;
  DeviceIoImage.digitalInput[0] = 1;
  struct Case {
    std::uint16_t stored, after;
    bool queued;
  };
  // The stored word may be at most 120: 121 and 0xFFFF become 0 and queue one write, 120 stays and
  // queues none. Emptying the queue for each case keeps the pending state from carrying over.
  for (const Case& k : {Case{121, 0, true}, Case{0xFFFF, 0, true}, Case{120, 120, false}}) {
    SCOPED_TRACE(k.stored);
    ClearNvWriteQueue();
    le::StoreU16(NvImage, 36, k.stored);
    SetUpInputChannels();
    EXPECT_EQ(le::LoadU16(NvImage, 36), k.after);
    EXPECT_EQ(NvWritePending(), k.queued ? 1 : 0);
  }
  for (int c = 0; c < ANALOG_CHANNELS; ++c) {
    EXPECT_EQ(AnalogInputValue[c], 0.0f);
    EXPECT_EQ(AnalogInputFail[c], 1);
  }
  EXPECT_EQ(FirstMeasurementFlag, 0);
  EXPECT_EQ(DeviceIoImage.digitalInput[0], 0);
}

// Both halves keep the stored delay of 5. Selection 0x83 with the switch at run yields 600;
// selection 0x01 with the switch at stop yields 50, clears WarmStart and sets the cold start flag.
TEST_F(StartPassTest, RunStateRestartChoosesTheStartDelay) {
  NvImage[NV_START_SELECTION] = 0x83;
  NvImage[NV_START_DELAY] = 5;
  RunSwitch = SWITCH_RUN;
  WarmStart = 1;
  DeviceIoImage.ledByte = 3;
  ResetRunState();
  EXPECT_EQ(StartDelayCounter, 600);
  EXPECT_EQ(RunState, RUN_STOPPED);
  EXPECT_EQ(DeviceIoImage.ledByte, 0);
  EXPECT_EQ(WarmStart, 1);  // a running engineering restarts warm

  NvImage[NV_START_SELECTION] = 0x01;
  RunSwitch = SWITCH_STOP;
  ResetRunState();
  EXPECT_EQ(StartDelayCounter, 50);
  EXPECT_EQ(WarmStart, 0);
  EXPECT_NE(DeviceStartFlags & START_COLD, 0);
}

}  // namespace
