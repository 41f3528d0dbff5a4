/*
 * Runs the digital input, digital output and LED blocks one init or calc at a time and compares
 * the block outputs or the device image with expected bits. Stored capability bytes decide which
 * inputs and outputs are fitted, and inversion parameters flip single channels. The LED cases also
 * follow an inversion written during run from the pending flag through the commit to the NV image.
 */
#include "IoBlockFixture.h"

namespace {

// These numbers have to match the ones in the Load strings, since the helpers address blocks by
// them.
constexpr std::int16_t kDinput = 91, kDigout = 95, kLed = 96;

class DigitalBlocksTest : public IoBlockTest {
 protected:
  static std::uint16_t Outputs(std::int16_t block, std::uint8_t count) {
    std::uint16_t bits = 0;
    for (std::uint8_t n = 1; n <= count; ++n)
      if (GetDigitalOutput(block, n)) bits |= static_cast<std::uint16_t>(1u << (n - 1));
    return bits;
  }
  static void SetInputs(std::uint16_t bits) {
    for (int i = 0; i < 12; ++i) DeviceIoImage.digitalInput[i] = (bits >> i) & 1u;
  }
};

TEST_F(DigitalBlocksTest, DinputPutsOutFittedInputsOnly) {
  Load("91 DINPUT k2=1 k9=1");
  NvImage[24] = 3;   // inputs 1 and 2
  // Six inputs per byte: bit 0 here is input 7, so 62, bits 1 to 5, leaves it out.
  NvImage[25] = 62;  // inputs 8..12
  for (std::uint8_t n = 1; n <= 12; ++n) SetDigitalOutput(kDinput, n, 1);
  Init(kDinput);
  EXPECT_EQ(Outputs(kDinput, 12), 0x0F83) << "init clears the outputs of missing inputs only";
  SetInputs(0x0FFF);
  Calc(kDinput);
  // 0x0F83 without bits 1 and 8 is 0x0E81; with all signals low only those two remain, 0x0102.
  EXPECT_EQ(Outputs(kDinput, 12), 0x0E81) << "inputs 2 and 9 inverted, 3..7 missing";
  SetInputs(0);
  Calc(kDinput);
  EXPECT_EQ(Outputs(kDinput, 12), 0x0102);
}

TEST_F(DigitalBlocksTest, DinputSubstituteStates) {
  Load("91 DINPUT k1=1");
  NvImage[24] = 0x3F;
  NvImage[25] = 0x01;  // inputs 1..7
  Init(kDinput);
  std::uint16_t out = 99;
  EXPECT_EQ(WriteMulti(kDinput, 4101, {1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1}, {}, &out), 0);
  EXPECT_EQ(out, 0);
  SetInputs(0x0FFF);
  Calc(kDinput);
  EXPECT_EQ(Outputs(kDinput, 12), 0x007E) << "without simulation the inputs count";
  // Calc reads this byte itself, so the substitutes take over without a new init. Of the set ones,
  // 1, 2, 8, 9 and 12, only 1 and 2 are fitted.
  NvImage[34] = 0x40;
  Calc(kDinput);
  EXPECT_EQ(Outputs(kDinput, 12), 0x0003) << "substitutes only for fitted inputs, not inverted";

  for (int k = 0; k < 12; ++k) {
    std::int16_t values[12] = {};
    values[k] = 2;
    ParamRequest r{};
    r.block = kDinput;
    r.code = 4101;
    // The type word plus twelve values. The refusal reports the one-based position of the bad
    // value.
    r.data[0] = 13;
    r.data[1] = 0;
    for (int i = 0; i < 12; ++i) le::StoreI16(r.data, MultiWordOffset(1 + i), values[i]);
    EXPECT_EQ(Para(r, &out), PARAM_LIMITS);
    EXPECT_EQ(out, k + 1);
  }
  Calc(kDinput);
  EXPECT_EQ(Outputs(kDinput, 12), 0x0003) << "a refused write changes nothing";
  EXPECT_EQ(WriteMulti(kDinput, 4101, {1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0}, {}, &out), PARAM_WORD_COUNT);
  EXPECT_EQ(WriteMulti(kDinput, 4101, {1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1}, {1.0f}, &out), PARAM_FLOAT_COUNT);
  EXPECT_EQ(WriteInt(kDinput, 3011, 2), PARAM_LIMITS);
  EXPECT_EQ(WriteInt(kDinput, 3012, 1), PARAM_UNDEFINED_CODE);
}

TEST_F(DigitalBlocksTest, DigoutDrivesFittedOutputs) {
  Load("95 DIGOUT k2=1 k3=1 d1=100.1 d2=100.2 d3=100.3 d4=100.4");
  NvImage[27] = 0x07;  // outputs 1..3
  for (auto& b : DeviceIoImage.digitalOutput) b = 1;
  Init(kDigout);
  const std::uint8_t afterInit[6] = {1, 1, 1, 0, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(DeviceIoImage.digitalOutput[i], afterInit[i]) << i;
  // Outputs 2 and 3 are inverted, so inputs 1, 1, 0 drive 1, 0, 1.
  SetSource({}, {1, 1, 0, 1});
  Calc(kDigout);
  const std::uint8_t afterCalc[6] = {1, 0, 1, 0, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(DeviceIoImage.digitalOutput[i], afterCalc[i]) << i;
  DeviceIoImage.digitalOutput[4] = 1;
  Calc(kDigout);
  EXPECT_EQ(DeviceIoImage.digitalOutput[3], 0) << "an unfitted output stays 0 whatever its input";
  EXPECT_EQ(DeviceIoImage.digitalOutput[4], 1) << "and calc leaves its byte alone";
  EXPECT_EQ(WriteInt(kDigout, 3005, 1), 0);
  EXPECT_EQ(WriteInt(kDigout, 3006, 1), PARAM_UNDEFINED_CODE);
}

TEST_F(DigitalBlocksTest, LedLightsFromItsInputs) {
  Load("96 LED i2=1 d1=100.1 d3=100.3");
  DeviceIoImage.ledByte = 0xF0;
  Init(kLed);
  EXPECT_EQ(DeviceIoImage.ledByte, 0xF0) << "init does nothing";
  // LED 1 follows its input and inverted LED 2 lights, giving 3 in the low half; the upper four
  // bits have to survive.
  SetSource({}, {1, 0, 0, 0});
  Calc(kLed);
  EXPECT_EQ(DeviceIoImage.ledByte, 0xF3) << "LED 2 is inverted with its input open";
  SetSource({}, {0, 0, 1, 0});
  Calc(kLed);
  EXPECT_EQ(DeviceIoImage.ledByte, 0xF6);
}

TEST_F(DigitalBlocksTest, LedInversionIsStagedWhileRunning) {
  Load("96 LED d1=100.1");
  Start();
  SetSource({}, {1});
  Calc(kLed);
  ASSERT_EQ(DeviceIoImage.ledByte & 1, 1);
  EXPECT_EQ(WriteInt(kLed, 1250, 2), PARAM_LIMITS);
  EXPECT_EQ(WriteInt(kLed, 1250, 1), 0);
  EXPECT_EQ(PendingParamFlags.intFlag[kLed], 1);
  // With no free queue entry the commit activates the value but cannot store it, so the flag stays
  // set until a later calc finds room.
  FillNvQueue();
  Calc(kLed);
  EXPECT_EQ(DeviceIoImage.ledByte & 1, 1) << "the calc computes with the old value";
  EXPECT_EQ(PendingParamFlags.intFlag[kLed], 1) << "a full queue repeats the commit";
  Calc(kLed);
  EXPECT_EQ(DeviceIoImage.ledByte & 1, 0) << "the new value is active after the commit";
  ClearNvWriteQueue();
  Calc(kLed);
  EXPECT_EQ(PendingParamFlags.intFlag[kLed], 0);
  // The stored copy sits at the block's record base plus the offset of its first integer
  // parameter.
  const std::uint32_t stored = BlockInstanceTable[kLed].record + RecordIntParamOffset(*BlockRow(kLed), 1);
  EXPECT_EQ(NvImage[stored], 1);

  std::uint16_t out = 0;
  EXPECT_EQ(WriteMulti(kLed, 4000, {0, 0, 3, 0}, {}, &out), PARAM_LIMITS);
  EXPECT_EQ(out, 3);
  EXPECT_EQ(WriteMulti(kLed, 4000, {0, 0, 0, 0}, {}, &out), 0);
  EXPECT_EQ(PendingParamFlags.intFlag[kLed], 1);
}

TEST_F(DigitalBlocksTest, LedInversionActsAtOnceWhileStopped) {
  Load("96 LED");
  EXPECT_EQ(WriteInt(kLed, 1253, 1), 0);
  EXPECT_EQ(PendingParamFlags.intFlag[kLed], 0);
  // LED 4 has no input wired, so inverting it sets bit 3, 0x08.
  Calc(kLed);
  EXPECT_EQ(DeviceIoImage.ledByte, 0x08);
}

}  // namespace
