/*
 * Drives the analog input blocks from configuration text and parameter requests through start and
 * calc passes, then checks the outputs, channel table, display area and nonvolatile image they
 * leave. A typical test loads block lines with LoadInputs, runs Init, and calls Measure, which
 * feeds one channel, runs the calc and returns analog output 1. Blocks, NvImage,
 * AnalogChannelConfig and DeviceErrorBytes are shared global state, so what a test plants there
 * must be in place before the pass that reads it. Tests that follow a stored value into its record
 * in NvImage call Start rather than Init.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "IoBlockFixture.h"
#include "blocks/AinpCommon.h"
#include "runtime/display/AnalogInputDisplayArea.h"
#include "runtime/engine/SharedState.h"

namespace {

// Block numbers run in step with channel numbers, 61 for channel 0 up to 66 for channel 5. Block
// 62 has no constant because no test here uses it.
constexpr std::int16_t kAinp1 = 61, kAinp3 = 63, kAinp4 = 64, kAinp5 = 65, kAinp6 = 66;
// The character is a bit mask with bit 0 for input 1: '=' is 0x3D, binary 111101, so bit 1, for
// input 2, is the one missing among the six.
constexpr std::uint8_t kAllInputs = '=';  // inputs 1, 3, 4, 5 and 6 fitted
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class AinpTest : public IoBlockTest {
 protected:
  // Writes the equipment byte after Load, so whatever Load leaves there does not count. The byte
  // has to be set before Init, which skips an input that is not fitted.
  void LoadInputs(const std::string& blocks, std::uint8_t fitted = kAllInputs) {
    Load(blocks);
    NvImage[ainp::NV_EQUIPMENT] = fitted;
  }
  static int ChannelOf(std::int16_t block) { return block - kAinp1; }
  // Feeds the block's channel and runs its calc; returns analog output 1.
  static float Measure(std::int16_t block, float v, std::uint8_t fail = 0) {
    // Value and fail flag are both written on each call, so a failure fed earlier does not carry
    // over when fail is left at its default of 0.
    AnalogInputValue[ChannelOf(block)] = v;
    AnalogInputFail[ChannelOf(block)] = fail;
    Calc(block);
    return GetAnalogOutput(block, 1);
  }
  // The area lies inside the block's private words, kArea bytes from their start. The result is a
  // view holding a pointer, so setters called on it change what the next calc sees, and later
  // reads show what the calc wrote.
  static AnalogInputDisplayArea AreaOf(std::int16_t block) {
    unsigned char* p = nullptr;
    std::uint16_t count = 0;
    EXPECT_TRUE(GetPrivateWords(block, &p, &count));
    return {p + ainp::kArea};
  }
  // Callers pass the write code negated: -500 reads the request that a write to 500 sets. The
  // answer is a little-endian 16-bit word at the start of r.data.
  static std::uint16_t ReadRequest(std::int16_t block, std::int16_t code) {
    ParamRequest r{};
    r.block = block;
    r.code = code;
    std::uint16_t out = 0;
    EXPECT_EQ(Para(r, &out), 0);
    EXPECT_EQ(out, 2);
    return le::LoadU16(r.data, 0);
  }
  // Float configuration is kept twice, and this reads the second copy. It lies C values of four
  // bytes behind the first, hence the step of 4 * C from the pointer to value n.
  static float NewFloatConfig(std::int16_t block, std::uint8_t n) {
    unsigned char* p = nullptr;
    EXPECT_TRUE(GetFloatConfigPtr(block, n, &p));
    return le::LoadF32(p, 4u * BlockRow(block)->C);
  }
  // The result is an offset into NvImage: where the instance's record begins plus the place of
  // float n within it. Entries in the write queue carry the same kind of offset.
  static std::uint32_t RecordFloatConfig(std::int16_t block, std::uint8_t n) {
    return BlockInstanceTable[block].record + RecordFloatConfigOffset(*BlockRow(block), n);
  }
};

// Correction is the line through (f1, f2) and (f3, f4). With f2=10 and f4=210 over inputs 0 to 100
// the gain is 200 / 100 = 2, so 37.5 gives 75 + 10 = 85. Percent scaling comes first: 350 in the
// range 100 to 600 is 250 / 500 = 50 percent, and a correction with gain 1 and offset 10 makes it
// 60. Equal points or equal range ends pass the value through instead of dividing by zero.
TEST_F(AinpTest, CorrectionAndPercentScaling) {
  struct Case {
    const char* blocks;
    float v;
    float expected;
  };
  const Case cases[] = {
      {"61 AINP1 k1=31 k3=1", 37.5f, 37.5f},                              // points (0,0) (100,100)
      {"61 AINP1 k1=31 k3=1 f1=5 f2=7 f3=5 f4=300", 37.5f, 37.5f},        // equal inputs: identity
      {"61 AINP1 k1=31 k3=1 f2=10 f4=210", 37.5f, 85.0f},                 // gain 2, offset 10
      {"61 AINP1 k1=31 k3=0 f2=10 f4=210", 37.5f, 37.5f},                 // correction off
      {"61 AINP1 k1=40 c1=100 c2=600", 350.0f, 50.0f},                    // percent of the range
      {"61 AINP1 k1=40 c1=100 c2=100", 350.0f, 350.0f},                   // equal range ends
      {"61 AINP1 k1=40 c1=100 c2=600 k3=1 f2=10 f4=110", 350.0f, 60.0f},  // scaled, then corrected
      {"66 AINP6 k1=40 c2=1000", 250.0f, 25.0f},
      {"63 AINP3 k3=1 f2=1 f4=101", 3.0f, 4.0f},
      {"65 AINP5 k1=40 c1=100 c2=600", 350.0f, 350.0f},  // only AINP1 and AINP6 scale type 40
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocks);
    LoadInputs(c.blocks);
    // atoi stops at the first character that is not a digit, so it picks the block number off the
    // front of the text.
    const std::int16_t block = static_cast<std::int16_t>(std::atoi(c.blocks));
    Init(block);
    EXPECT_FLOAT_EQ(Measure(block, c.v), c.expected);
    EXPECT_EQ(GetDigitalOutput(block, 1), 0);
  }
}

TEST_F(AinpTest, FailedChannelPassesItsValueUncorrectedAndSetsItsErrorBit) {
  LoadInputs("61 AINP1 k1=31 k3=1 f2=10 f4=110\n65 AINP5");
  Init(kAinp1);
  Init(kAinp5);
  // Correction would have made this 42 + 10 = 52, as the good measurement further down shows.
  EXPECT_EQ(Measure(kAinp1, 42.0f, 1), 42.0f);
  EXPECT_EQ(GetDigitalOutput(kAinp1, 1), 1);
  EXPECT_EQ(Measure(kAinp5, 7.0f, 1), 7.0f);
  // The error bit is 1 shifted by the channel: AINP1 on channel 0 gives 0x01, AINP5 on channel 4
  // gives 0x10. A good measurement clears its own bit and leaves the others.
  EXPECT_EQ(DeviceErrorBytes[0], 0x01 | 0x10);
  EXPECT_EQ(Measure(kAinp1, 42.0f, 0), 52.0f);
  EXPECT_EQ(GetDigitalOutput(kAinp1, 1), 0);
  EXPECT_EQ(DeviceErrorBytes[0], 0x10);
}

TEST_F(AinpTest, UnfittedInputStaysAtZero) {
  // '1' is 0x31, binary 110001: bit 2, for input 3, is clear.
  LoadInputs("63 AINP3", '1');  // a unit with inputs 1, 5 and 6 only
  // The outputs start nonzero, so the zeros expected below can come only from the calc writing
  // them.
  SetAnalogOutput(kAinp3, 1, 5.0f);
  SetDigitalOutput(kAinp3, 1, 1);
  AnalogChannelConfig.inputType[2] = 99;
  Init(kAinp3);
  EXPECT_EQ(AnalogChannelConfig.inputType[2], 99) << "the channel of a missing input is left alone";
  // 0x04 is the bit of channel 2. The calc has to clear it even though the channel is fed with a
  // failure, because a missing input reports no error.
  DeviceErrorBytes[0] = 0x04;
  EXPECT_EQ(Measure(kAinp3, 12.0f, 1), 0.0f);
  EXPECT_EQ(GetDigitalOutput(kAinp3, 1), 0);
  EXPECT_EQ(DeviceErrorBytes[0], 0);
}

TEST_F(AinpTest, InitFillsTheChannelTable) {
  LoadInputs("61 AINP1 k1=2 k2=3 k4=2 k5=2 c1=-10 c2=500 c3=7 c4=2 c5=25\n64 AINP4 k1=31 k2=2 c1=1 c2=2 c3=3 c4=4");
  // AINP4 is given no unit or cold junction, and the 9s prove that Init writes 0 there rather than
  // leaving old values.
  AnalogChannelConfig.unit[3] = 9;
  AnalogChannelConfig.coldJunction[3] = 9;
  Init(kAinp1);
  Init(kAinp4);
  const AnalogChannelConfigRecord& c = AnalogChannelConfig;
  EXPECT_EQ(c.inputType[0], 2);
  EXPECT_EQ(c.failMode[0], 3);
  EXPECT_EQ(c.unit[0], 2);
  EXPECT_EQ(c.coldJunction[0], 2);
  EXPECT_EQ(c.rangeStart[0], -10.0f);
  EXPECT_EQ(c.rangeEnd[0], 500.0f);
  EXPECT_EQ(c.substituteValue[0], 7.0f);
  EXPECT_EQ(c.filterTime[0], 2.0f);
  EXPECT_EQ(c.externalColdJunction[0], 25.0f);
  EXPECT_EQ(c.inputType[3], 31);
  EXPECT_EQ(c.failMode[3], 2);
  EXPECT_EQ(c.unit[3], 0);
  EXPECT_EQ(c.coldJunction[3], 0);
  EXPECT_EQ(c.rangeStart[3], 1.0f);
  EXPECT_EQ(c.rangeEnd[3], 2.0f);
  EXPECT_EQ(c.substituteValue[3], 3.0f);
  EXPECT_EQ(c.filterTime[3], 4.0f);
}

TEST_F(AinpTest, TransmitterUnitMeasuresInput3OnItsFixedRange) {
  LoadInputs("63 AINP3");
  // With this option character AINP3 takes type 50 and refuses 30, so it must be set before the
  // writes that follow.
  NvImage[NV_OPTION_CODE + 3] = '2';
  EXPECT_EQ(WriteInt(kAinp3, 3000, 30), PARAM_LIMITS);
  EXPECT_EQ(WriteInt(kAinp3, 3000, 50), 0);
  Init(kAinp3);
  // The configured type 50 reaches the channel table as type 30, together with a fixed range that
  // does not come from the block's own configuration.
  EXPECT_EQ(AnalogChannelConfig.inputType[2], 30);
  EXPECT_EQ(AnalogChannelConfig.rangeStart[2], -50.0f);
  EXPECT_EQ(AnalogChannelConfig.rangeEnd[2], 1300.0f);
  SharedState state{};
  // ScaleShellInput needs the shared state. It is a local here, so the pointer is set back to null
  // before the test ends.
  Shared = &state;
  state.inputHash[2] = 1;
  state.inputValue[2] = 10.0f;
  AnalogInputFail[2] = 0;
  const float v = ScaleShellInput(2);
  Shared = nullptr;
  // 625 is the middle of the fixed range: -50 + 1350 / 2. The block adds no scaling of its own to
  // what ScaleShellInput returned.
  EXPECT_EQ(Measure(kAinp3, v), 625.0f);
}

TEST_F(AinpTest, InputTypeRowsAcceptTheirListsOnly) {
  LoadInputs("61 AINP1\n63 AINP3\n64 AINP4\n65 AINP5\n66 AINP6");
  struct Case {
    std::int16_t block;
    std::initializer_list<std::int16_t> accepted;
    std::initializer_list<std::int16_t> refused;
  };
  const Case cases[] = {
      {kAinp1, {0, 5, 9, 20, 21, 25, 26, 30, 31, 32, 33, 40, 45, 46}, {-1, 10, 19, 22, 27, 34, 41, 47, 50, 32767}},
      {kAinp3, {30, 31}, {29, 32, 50}},
      {kAinp4, {30, 31}, {0, 32, 40}},
      {kAinp5, {30, 31, 32, 33}, {29, 34, 40}},
      {kAinp6, {30, 31, 40}, {32, 33, 39, 41}},
  };
  for (const Case& c : cases) {
    for (std::int16_t v : c.accepted) EXPECT_EQ(WriteInt(c.block, 3000, v), 0) << c.block << " " << v;
    for (std::int16_t v : c.refused) EXPECT_EQ(WriteInt(c.block, 3000, v), PARAM_LIMITS) << c.block << " " << v;
  }
  NvImage[NV_OPTION_CODE + 3] = '2';
  EXPECT_EQ(WriteInt(kAinp3, 3000, 50), 0);
  // The option replaces the list instead of extending it: 30 and 31, accepted above, are now
  // refused.
  for (std::int16_t v : {30, 31, 49, 51}) EXPECT_EQ(WriteInt(kAinp3, 3000, v), PARAM_LIMITS) << v;

  // The walk stays at the ends and skips the gaps.
  const IntParamRow& row = BlockTypeTable[110].descriptors->intConfig[0];
  // The minimum holds a marker instead of a bound, since a list with gaps cannot be described by
  // two limits. Stepping goes through nextFn and prevFn: from 9 the next type is 20, and 46 stays
  // at 46.
  EXPECT_EQ(row.min, ENUM_LIMITS);
  EXPECT_EQ(row.nextFn(kAinp1, 9), 20);
  EXPECT_EQ(row.prevFn(kAinp1, 20), 9);
  EXPECT_EQ(row.nextFn(kAinp1, 46), 46);
  EXPECT_EQ(row.prevFn(kAinp1, 0), 0);
  const IntParamRow& row6 = BlockTypeTable[115].descriptors->intConfig[0];
  EXPECT_EQ(row6.nextFn(kAinp6, 31), 40);
  EXPECT_EQ(row6.prevFn(kAinp6, 40), 31);
}

// The reported index counts from 1 through the words and on into the floats: a bad first word
// gives 1, and a bad fifth float after five words gives 5 + 5 = 10. A wrong number of words is
// refused with its own code.
TEST_F(AinpTest, WriteAllConfigurationIndexesTheFirstBadValue) {
  LoadInputs("61 AINP1");
  std::uint16_t out = 0;
  EXPECT_EQ(WriteMulti(kAinp1, 4010, {40, 1, 0, 1, 1}, {0, 100, 0, 0.5f, 0}, &out), 0);
  EXPECT_EQ(WriteMulti(kAinp1, 4010, {10, 1, 0, 1, 1}, {0, 100, 0, 0.5f, 0}, &out), PARAM_LIMITS);
  EXPECT_EQ(out, 1);
  EXPECT_EQ(WriteMulti(kAinp1, 4010, {40, 1, 0, 1, 1}, {0, 100, 0, 0.5f, 141}, &out), PARAM_LIMITS);
  EXPECT_EQ(out, 10);
  EXPECT_EQ(WriteMulti(kAinp1, 4010, {40, 1, 0, 1}, {0, 100, 0, 0.5f, 0}, &out), PARAM_WORD_COUNT);
}

TEST_F(AinpTest, SimulationRecordReplacesTheChannel) {
  LoadInputs("65 AINP5");
  // 0x10 is the bit of channel 4, so AINP5 takes its value and flag from the simulation record and
  // ignores what Measure feeds, including the failure.
  NvImage[ainp::NV_SIMULATION] = 0x10;
  Init(kAinp5);
  EXPECT_EQ(Measure(kAinp5, 42.0f, 1), 0.0f) << "the record is 0 after a start pass";
  EXPECT_EQ(GetDigitalOutput(kAinp5, 1), 0);
  EXPECT_EQ(WriteMulti(kAinp5, 4101, {1}, {12.5f}), 0);
  EXPECT_EQ(Measure(kAinp5, 42.0f), 12.5f);
  EXPECT_EQ(GetDigitalOutput(kAinp5, 1), 1);
  // The simulated flag raises the device error bit just as a real failure would.
  EXPECT_EQ(DeviceErrorBytes[0], 0x10);

  struct Refusal {
    std::initializer_list<std::int16_t> words;
    std::initializer_list<float> floats;
    std::uint8_t result;
    std::uint16_t index;
  };
  // Index 1 is the flag word and index 2 the float behind it. Wrong counts report index 0, because
  // no single value is to blame.
  const Refusal refusals[] = {
      {{2}, {1.0f}, PARAM_LIMITS, 1},      {{0}, {1e7f}, PARAM_LIMITS, 2},        {{0}, {kNaN}, PARAM_LIMITS, 2},
      {{0}, {-30000.0f}, PARAM_LIMITS, 2}, {{0, 0}, {1.0f}, PARAM_WORD_COUNT, 0}, {{0}, {}, PARAM_FLOAT_COUNT, 0},
  };
  for (const Refusal& r : refusals) {
    // Starting from 99 shows that the index is written even when it is 0.
    std::uint16_t out = 99;
    EXPECT_EQ(WriteMulti(kAinp5, 4101, r.words, r.floats, &out), r.result);
    EXPECT_EQ(out, r.index);
  }
  EXPECT_EQ(Measure(kAinp5, 42.0f), 12.5f) << "a refusal writes nothing";
  EXPECT_EQ(GetDigitalOutput(kAinp5, 1), 1);

  // The start pass clears this block's record, so the simulated 12.5 is gone.
  Init(kAinp5);
  EXPECT_EQ(Measure(kAinp5, 42.0f), 0.0f);
}

TEST_F(AinpTest, Ainp1SimulationRecordCarriesFourFlags) {
  LoadInputs("61 AINP1 k1=31");
  // 0x01 selects channel 0. Type 31 keeps the page step out of the way, so the four flags reach
  // digital outputs 1 to 4 unchanged.
  NvImage[ainp::NV_SIMULATION] = 0x01;
  std::uint16_t out = 0;
  EXPECT_EQ(WriteMulti(kAinp1, 4101, {1, 0, 2, 1}, {7.0f}, &out), PARAM_LIMITS);
  EXPECT_EQ(out, 3);
  EXPECT_EQ(WriteMulti(kAinp1, 4101, {1, 0, 1, 1}, {1e9f}, &out), PARAM_LIMITS);
  // The float follows four flag words, so it is value number 5.
  EXPECT_EQ(out, 5);
  EXPECT_EQ(WriteMulti(kAinp1, 4101, {1}, {7.0f}, &out), PARAM_WORD_COUNT);
  EXPECT_EQ(WriteMulti(kAinp1, 4101, {1, 0, 1, 1}, {7.0f}), 0);
  Init(kAinp1);  // only AINP3..AINP5 clear their record at a start pass
  EXPECT_EQ(Measure(kAinp1, 42.0f), 7.0f);
  const std::uint16_t expected[] = {1, 0, 1, 1};
  for (std::uint8_t n = 1; n <= 4; ++n) EXPECT_EQ(GetDigitalOutput(kAinp1, n), expected[n - 1]) << int(n);
}

TEST_F(AinpTest, PageStepOverwritesSimulatedPageOutputs) {
  // Type 40 can be calibrated, so the page step runs after the simulation and sets outputs 2 to 4
  // from the page, which has seen no key. The analog value and output 1 still come from the
  // record.
  LoadInputs("61 AINP1 k1=40");
  NvImage[ainp::NV_SIMULATION] = 0x01;
  ASSERT_EQ(WriteMulti(kAinp1, 4101, {1, 1, 1, 1}, {7.0f}), 0);
  Init(kAinp1);
  EXPECT_EQ(Measure(kAinp1, 42.0f), 7.0f);
  EXPECT_EQ(GetDigitalOutput(kAinp1, 1), 1);
  for (std::uint8_t n = 2; n <= 4; ++n) EXPECT_EQ(GetDigitalOutput(kAinp1, n), 0) << "from the page, " << int(n);
  EXPECT_EQ(DeviceErrorBytes[0], 0x01);
}

// Code 500 asks for the range start and 501 for the range end. The only value a write accepts is
// 1; the request goes back to 0 when the block has acted on it. Requests are kept per block and
// per code, and AINP3 has neither.
TEST_F(AinpTest, CalibrationRequestCodes) {
  LoadInputs("61 AINP1 k1=40\n63 AINP3\n66 AINP6");
  EXPECT_EQ(WriteInt(kAinp1, 500, 2), PARAM_LIMITS);
  EXPECT_EQ(WriteInt(kAinp1, 500, 0), PARAM_LIMITS);
  EXPECT_EQ(ReadRequest(kAinp1, -500), 0);
  EXPECT_EQ(WriteInt(kAinp1, 500, 1), 0);
  EXPECT_EQ(WriteInt(kAinp6, 501, 1), 0);
  EXPECT_EQ(ReadRequest(kAinp1, -500), 1);
  EXPECT_EQ(ReadRequest(kAinp1, -501), 0);
  EXPECT_EQ(ReadRequest(kAinp6, -501), 1);
  EXPECT_EQ(WriteInt(kAinp3, 500, 1), PARAM_UNDEFINED_CODE);
  EXPECT_EQ(WriteInt(kAinp3, 502, 1), PARAM_UNDEFINED_CODE);
  EXPECT_EQ(WriteInt(kAinp1, 502, 1), PARAM_UNDEFINED_CODE);
}

TEST_F(AinpTest, StartRequestTakesTheValueAndStoresIt) {
  LoadInputs("61 AINP1 k1=40 c1=100 c2=600");
  Start();
  const std::uint32_t record = RecordFloatConfig(kAinp1, 1);
  ASSERT_NE(BlockInstanceTable[kAinp1].record, 0u);
  ASSERT_EQ(WriteInt(kAinp1, 500, 1), 0);
  // Emptying the queue first makes writePos the slot that the calibration's own write will take.
  ClearNvWriteQueue();
  const std::uint16_t slot = NvWriteQueue.writePos;
  Measure(kAinp1, 150.0f);
  // One calc carries the request through: the measured 150 goes into both configuration copies and
  // the NvImage record, a four-byte write is queued for that record, and the request is cleared.
  EXPECT_EQ(AreaOf(kAinp1).Calibration().Value(), CAL_START_DONE);
  EXPECT_EQ(GetFloatConfig(kAinp1, 1), 150.0f);
  EXPECT_EQ(NewFloatConfig(kAinp1, 1), 150.0f);
  EXPECT_EQ(le::LoadF32(NvImage, record), 150.0f);
  EXPECT_EQ(NvWriteQueue.entries[slot].busy, 1);
  EXPECT_EQ(NvWriteQueue.entries[slot].offset, record);
  EXPECT_EQ(NvWriteQueue.entries[slot].length, 4);
  EXPECT_EQ(ReadRequest(kAinp1, -500), 0);
  // AINP1's channel and page follow at once; the scale is derived again.
  EXPECT_EQ(AnalogChannelConfig.rangeStart[0], 150.0f);
  EXPECT_EQ(AreaOf(kAinp1).X0().Value(), 150.0f);
  // With the new start the scale runs from 150 to 600: (375 - 150) / 450 is 50 percent.
  EXPECT_FLOAT_EQ(Measure(kAinp1, 375.0f), 50.0f);

  // A value outside the row keeps the range but still ends the request.
  ClearNvWriteQueue();
  ASSERT_EQ(WriteInt(kAinp1, 501, 1), 0);
  // 2e6 is above the row's maximum of 999999, so the end stays at 600 and nothing is queued.
  Measure(kAinp1, 2e6f);
  EXPECT_EQ(AreaOf(kAinp1).Calibration().Value(), CAL_END_DONE);
  EXPECT_EQ(GetFloatConfig(kAinp1, 2), 600.0f);
  EXPECT_EQ(ReadRequest(kAinp1, -501), 0);
  EXPECT_EQ(NvWritePending(), 0);
}

// The new start is taken only if its write can be queued. Otherwise both copies, the record and
// the channel stay at 100, so running values and stored values agree after a restart. The request
// is used up all the same, and the done state therefore does not prove that the range changed.
TEST_F(AinpTest, FullWriteQueueKeepsInstanceAndRecord) {
  LoadInputs("61 AINP1 k1=40 c1=100 c2=600");
  Start();
  const std::uint32_t record = RecordFloatConfig(kAinp1, 1);
  ASSERT_EQ(le::LoadF32(NvImage, record), 100.0f);
  ASSERT_EQ(WriteInt(kAinp1, 500, 1), 0);
  FillNvQueue();
  Measure(kAinp1, 150.0f);
  EXPECT_EQ(GetFloatConfig(kAinp1, 1), 100.0f);
  EXPECT_EQ(NewFloatConfig(kAinp1, 1), 100.0f);
  EXPECT_EQ(le::LoadF32(NvImage, record), 100.0f) << "a restart must not bring the refused value back";
  EXPECT_EQ(AnalogChannelConfig.rangeStart[0], 100.0f);
  EXPECT_EQ(AreaOf(kAinp1).Calibration().Value(), CAL_START_DONE);
  EXPECT_EQ(ReadRequest(kAinp1, -500), 0);
}

TEST_F(AinpTest, RequestOnAnUncalibratableTypeWaitsAndDiesAtTheStartPass) {
  LoadInputs("61 AINP1 k1=31 c1=100 c2=600");
  Start();
  ASSERT_EQ(WriteInt(kAinp1, 500, 1), 0);
  Measure(kAinp1, 150.0f);
  EXPECT_EQ(GetFloatConfig(kAinp1, 1), 100.0f);
  EXPECT_EQ(ReadRequest(kAinp1, -500), 1) << "nothing acts on it";
  // The type changes to a calibratable one: the old request must not act.
  ASSERT_EQ(WriteInt(kAinp1, 3000, 40), 0);
  // The start pass has to drop the waiting request; otherwise the next calc, now with type 40,
  // would store 150 as the range start.
  Init(kAinp1);
  EXPECT_EQ(ReadRequest(kAinp1, -500), 0);
  Measure(kAinp1, 150.0f);
  EXPECT_EQ(GetFloatConfig(kAinp1, 1), 100.0f);
  EXPECT_EQ(AreaOf(kAinp1).Calibration().Value(), CAL_IDLE);
}

TEST_F(AinpTest, Ainp6RefreshesItsChannelAtTheNextStartPass) {
  LoadInputs("66 AINP6 k1=40 c2=1000");
  Start();
  ASSERT_EQ(WriteInt(kAinp6, 500, 1), 0);
  Measure(kAinp6, 200.0f);
  EXPECT_EQ(GetFloatConfig(kAinp6, 1), 200.0f);
  EXPECT_EQ(AnalogChannelConfig.rangeStart[5], 0.0f);
  EXPECT_EQ(AreaOf(kAinp6).X0().Value(), 0.0f);
  // The scale now runs from 200 to 1000: (600 - 200) / 800 is 50 percent. Unlike with AINP1, the
  // channel table and X0 wait for the next Init.
  EXPECT_FLOAT_EQ(Measure(kAinp6, 600.0f), 50.0f) << "its own scale follows at once";
  Init(kAinp6);
  EXPECT_EQ(AnalogChannelConfig.rangeStart[5], 200.0f);
  EXPECT_EQ(AreaOf(kAinp6).X0().Value(), 200.0f);
}

TEST_F(AinpTest, AreaIsFilledAndRegisteredForCalibratableTypesOnly) {
  LoadInputs("61 AINP1 k1=25 x1=100.1 d1=100.1 d2=100.2\n66 AINP6 k1=31");
  // The area's inputs are wired to the source block: x1 feeds Y, d1 feeds KeysLocked and d2 feeds
  // PageClosed, hence 33, 1 and 0 below.
  SetSource({33.0f}, {1, 0});
  Init(kAinp1);
  Init(kAinp6);
  const AnalogInputDisplayArea a = AreaOf(kAinp1);
  EXPECT_EQ(BlockInstanceTable[kAinp1].displayArea, a.p);
  EXPECT_EQ(a.Head().Type(), 110);
  // The name is padded with spaces to 16 characters, so it is compared by length rather than as a
  // terminated string.
  EXPECT_EQ(std::memcmp(a.Head().Name(), "AINP1           ", 16), 0);
  EXPECT_EQ(a.Head().PageClosed(), 0);
  EXPECT_EQ(a.Head().KeysLocked(), 1);
  EXPECT_EQ(a.X0().Value(), 0.0f);
  EXPECT_EQ(a.X100().Value(), 100.0f);
  EXPECT_EQ(a.X100().Maximum(), 999999.0f);
  EXPECT_EQ(a.X0().Decimals(), 3);
  EXPECT_EQ(a.X().Locked(), 1);
  EXPECT_EQ(a.Y().Value(), 33.0f);
  EXPECT_EQ(a.Y().Decimals(), 1);
  EXPECT_EQ(a.Y().Locked(), 0);
  EXPECT_EQ(a.Calibration().Value(), CAL_IDLE);
  EXPECT_NE(a.Calibration().Next(), nullptr);
  EXPECT_EQ(a.Channel().Value(), 0);

  // Type 31 cannot be calibrated: no area is registered for the display, and the page is marked
  // closed.
  EXPECT_EQ(BlockInstanceTable[kAinp6].displayArea, nullptr);
  EXPECT_EQ(AreaOf(kAinp6).Head().PageClosed(), 1);
  // Planted marks: a page step would consume UpSeen and rewrite output 3, so finding both still at
  // 1 shows that it did not run.
  SetDigitalOutput(kAinp6, 3, 1);
  AreaOf(kAinp6).SetUpSeen(1);
  Measure(kAinp6, 1.0f);
  EXPECT_EQ(GetDigitalOutput(kAinp6, 3), 1) << "the calc never touches the area of such a type";
  EXPECT_EQ(AreaOf(kAinp6).UpSeen(), 1);
}

TEST_F(AinpTest, PageStepPassesRequestsAndShowsValues) {
  LoadInputs("61 AINP1 k1=40 c1=0 c2=200 x1=100.1 d1=100.1 d2=100.2");
  Init(kAinp1);
  const AnalogInputDisplayArea a = AreaOf(kAinp1);
  SetSource({33.0f}, {0, 1});
  // A key seen by the display becomes a pulse of one cycle: UpSeen sets output 3 and DownSeen
  // output 4, and the calc clears the mark as it passes it on. The toggle request switches to
  // manual, which output 2 reports.
  a.SetUpSeen(1);
  a.Head().SetAhToggle(1);
  a.Head().SetRefreshRequest(0);
  // 50 in the range 0 to 200 is 25 percent, while X below keeps the unscaled 50.
  EXPECT_EQ(Measure(kAinp1, 50.0f, 0), 25.0f);
  EXPECT_EQ(GetDigitalOutput(kAinp1, 2), 1);
  EXPECT_EQ(GetDigitalOutput(kAinp1, 3), 1);
  EXPECT_EQ(GetDigitalOutput(kAinp1, 4), 0);
  EXPECT_EQ(a.UpSeen(), 0);
  EXPECT_EQ(a.Manual(), 1);
  EXPECT_EQ(a.Head().PageClosed(), 1);
  EXPECT_EQ(a.Head().KeysLocked(), 0);
  EXPECT_EQ(a.Head().RefreshRequest(), 1);
  EXPECT_EQ(a.X().Value(), 50.0f) << "X is the value before scaling";
  EXPECT_EQ(a.Y().Value(), 33.0f);
  a.SetDownSeen(1);
  Measure(kAinp1, 50.0f, 1);
  EXPECT_EQ(GetDigitalOutput(kAinp1, 3), 0) << "one-cycle pulses";
  EXPECT_EQ(GetDigitalOutput(kAinp1, 4), 1);
  EXPECT_EQ(a.Failed(), 1);

  // A committed command acts once.
  a.Calibration().SetValue(CAL_SET_END);
  // The command value acts only together with the committed flag. The calc clears that flag and
  // replaces the command with its done state, so the next pass does not repeat it.
  a.Calibration().SetCommitted(1);
  Measure(kAinp1, 180.0f);
  EXPECT_EQ(GetFloatConfig(kAinp1, 2), 180.0f);
  EXPECT_EQ(a.Calibration().Value(), CAL_END_DONE);
  EXPECT_EQ(a.Calibration().Committed(), 0);
  a.Calibration().SetValue(CAL_SET_DIFFERENCE);
  a.Calibration().SetCommitted(1);
  // With a range of 0 to 180 and 180 measured, the difference command leaves both ends at 0. The
  // next calc then has no span to divide by and returns the value itself.
  Measure(kAinp1, 180.0f);
  EXPECT_EQ(GetFloatConfig(kAinp1, 1), 0.0f);
  EXPECT_EQ(GetFloatConfig(kAinp1, 2), 0.0f);
  EXPECT_EQ(a.Calibration().Value(), CAL_DIFFERENCE_DONE);
  EXPECT_EQ(Measure(kAinp1, 180.0f), 180.0f) << "equal range ends: the value itself";
}

TEST_F(AinpTest, CalibrationSteppingTable) {
  LoadInputs("61 AINP1 k1=40\n66 AINP6 k1=40");
  Init(kAinp1);
  Init(kAinp6);
  const PageEnumValue one = AreaOf(kAinp1).Calibration();
  const PageEnumValue six = AreaOf(kAinp6).Calibration();
  // Both blocks share the function for stepping back; stepping forward differs, as from 1, where
  // AINP1 goes to 2 and AINP6 to 0.
  ASSERT_EQ(one.Previous(), six.Previous());
  struct Row {
    // next1Poti applies to AINP1 with type 40 and next1Other to AINP1 with type 25.
    std::int16_t value, previous, next1Poti, next1Other, next6;
  };
  const Row rows[] = {{0, 0, 2, 1, 2}, {1, 0, 2, 1, 0}, {2, 0, 3, 3, 3}, {3, 2, 3, 3, 3},
                      {4, 0, 0, 0, 0}, {5, 0, 0, 0, 0}, {6, 0, 0, 0, 0}, {-7, 0, 0, 0, 0}};
  // Values without a step of their own, 4 to 6 and even -7, lead back to 0 in both directions.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.value);
    EXPECT_EQ(one.Previous()(kAinp1, r.value), r.previous);
    EXPECT_EQ(one.Next()(kAinp1, r.value), r.next1Poti);
    EXPECT_EQ(six.Next()(kAinp6, r.value), r.next6);
  }
  ASSERT_EQ(WriteInt(kAinp1, 3000, 25), 0);
  // With type 25 the walk from 0 goes to 1 and stays there, where type 40 went to 2.
  Init(kAinp1);
  for (const Row& r : rows) EXPECT_EQ(one.Next()(kAinp1, r.value), r.next1Other) << r.value;
}

// A written parameter can be read back at once, but the gain is derived from it only after its
// commit has been queued. While the queue is full the flag stays set and the block keeps working
// with gain 1.
TEST_F(AinpTest, FloatParameterCommitWaitsForTheQueue) {
  LoadInputs("63 AINP3 k3=1");
  Start();
  ASSERT_EQ(WriteFloat(kAinp3, 1003, 200.0f), 0);  // point 2 -> (100, 200): gain 2
  EXPECT_EQ(PendingParamFlags.floatFlag[kAinp3], 1);
  FillNvQueue();
  EXPECT_EQ(Measure(kAinp3, 10.0f), 10.0f);
  EXPECT_EQ(Measure(kAinp3, 10.0f), 10.0f) << "derived only once the commit is queued";
  EXPECT_EQ(GetFloatParam(kAinp3, 4), 200.0f);
  EXPECT_EQ(PendingParamFlags.floatFlag[kAinp3], 1);
  ClearNvWriteQueue();
  // This pass queues the commit and clears the flag but still answers with the old gain. The next
  // one uses (200 - 0) / (100 - 0) = 2 and turns 10 into 20.
  EXPECT_EQ(Measure(kAinp3, 10.0f), 10.0f);
  EXPECT_EQ(PendingParamFlags.floatFlag[kAinp3], 0);
  EXPECT_EQ(Measure(kAinp3, 10.0f), 20.0f);
}

TEST_F(AinpTest, OutputsStayBoundedForExtremeConfiguration) {
  // Stored values reach init unchecked: points a float step apart give a
  // huge gain, which must not turn the output into an infinity or a NaN.
  LoadInputs("64 AINP4 k3=1 f1=0 f2=0 f3=1e-38 f4=1000");
  // The plain quotient 1000 / 1e-38 would be 1e41, above the largest float of about 3.4e38, so
  // deriving the gain without a bound would give infinity.
  Init(kAinp4);
  const float y = Measure(kAinp4, 5.0f);
  EXPECT_FALSE(std::isnan(y));
  EXPECT_LE(std::fabs(y), 1.5e37f);
}

}  // namespace
