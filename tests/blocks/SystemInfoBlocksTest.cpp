// INFO, STATUS, CONST, CALLPG and SAFE.
#include <limits>

#include "BlockFixture.h"
#include "runtime/engine/DeviceStatus.h"
#include "blocks/StatusBlock.h"
#include "runtime/display/DisplayTypes.h"
#include "runtime/engine/NvImage.h"

namespace {

// Block type numbers as Place expects them; the tests address the placed blocks by separate block
// numbers such as 90 or 98.
constexpr int INFO = 124, STATUS = 125, CONST = 126, CALLPG = 127, SAFE = 94;

class SystemInfoBlocksTest : public BlockFixture {};

// The request follows the rising edge of the command. Clearing requestedBlock by hand shows that
// five more cycles with the command held do not write it again.
TEST_F(SystemInfoBlocksTest, CallpgRequestsOnceForAHeldCommand) {
  Place(96, 120);
  Init(120);
  Place(CALLPG, 90, 0);
  FeedAnalog(90, 1, 120.0f);
  const std::int16_t cmd = FeedDigital(90, 1, 1);
  Calc(90);
  EXPECT_EQ(Display.pageRequest.requestedBlock, 120);
  Display.pageRequest.requestedBlock = 0;
  Calc(90, 5);
  EXPECT_EQ(Display.pageRequest.requestedBlock, 0);
  SetDigitalOutput(cmd, 1, 0);
  // This cycle with the command at 0 is needed: without it the block would not see a new edge and
  // would make no second request.
  Calc(90);
  SetDigitalOutput(cmd, 1, 1);
  Calc(90);
  EXPECT_EQ(Display.pageRequest.requestedBlock, 120);
}

TEST_F(SystemInfoBlocksTest, CallpgAddressesOnlyBlocksWithAPage) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float value;
    // The input is cut to an integer, so 450.9 addresses 450. NaN, negative and huge values
    // request nothing, and neither does 120, whose page is already on display.
    std::int16_t requested;
  } cases[] = {{450.9f, 450}, {451.0f, 0}, {-1.0f, 0}, {nan, 0}, {1e30f, 0}, {250.0f, 0}, {120.0f, 0}};
  // 250 is an ABSV: its type is stored, no page requested.
  for (const Case& c : cases) {
    // Starting each case from a reset device gives the command a fresh edge and keeps an earlier
    // request from being mistaken for this one.
    ResetDevice();
    ClearEngineering();
    Place(96, 450);
    Init(450);
    Place(1, 250);
    Place(96, 120);
    Init(120);
    Display.cycle.shownPageBlock = 120;  // its page is shown already
    Place(CALLPG, 90, 0);
    FeedAnalog(90, 1, c.value);
    FeedDigital(90, 1, 1);
    Calc(90);
    EXPECT_EQ(Display.pageRequest.requestedBlock, c.requested) << c.value;
    unsigned char* w = nullptr;
    std::uint16_t count = 0;
    ASSERT_TRUE(GetPrivateWords(90, &w, &count));
    // The word at byte 4 becomes 1 in every case, including those that leave requestedBlock at 0,
    // so it does not tell whether a page was called.
    EXPECT_EQ(le::LoadU16(w, 4), 1) << c.value;              // request made
    if (c.value == 250.0f) {
      EXPECT_EQ(le::LoadU16(w, 6), 1);  // ABSV's type stored
    }
  }
}

TEST_F(SystemInfoBlocksTest, ConstWriteAllTakesTheWiderRangeSingleWritesTheNarrower) {
  Place(CONST, 99, 0);
  Init(99);
  EXPECT_EQ(GetDigitalOutput(99, 1), 0);
  EXPECT_EQ(GetDigitalOutput(99, 2), 1);
  std::uint16_t out = 0;
  EXPECT_EQ(WriteAll(99, 4000, {}, {1, 2, 3, -30000, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, &out), 0);
  EXPECT_EQ(GetFloatParam(99, 4), -30000.0f);
  // The same -30000 that WriteAll took as value 4 is refused as a single write, while -32000
  // passes, so the single-write check is not a plain lower bound.
  EXPECT_EQ(WriteFloat(99, 1000, -30000.0f), 'l');
  EXPECT_EQ(WriteFloat(99, 1000, -32000.0f), 0);
  EXPECT_EQ(WriteAll(99, 4000, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 1e7f, 16}, &out), 'l');
  // The position counts from 1 and names the refused value, 1e7 in place 15.
  EXPECT_EQ(out, 15);
  EXPECT_EQ(GetFloatParam(99, 15), 15.0f);  // nothing written
}

TEST_F(SystemInfoBlocksTest, ConstValueWrittenWhileRunningReachesItsOutputAtTheCommit) {
  Place(CONST, 99, 0);
  Init(99);
  RunSwitch = SWITCH_RUN;
  ASSERT_EQ(WriteFloat(99, 1002, 7.5f), 0);  // value 3, staged
  // In run mode the write only stages the value; the next Calc commits it and copies it to output
  // 3.
  EXPECT_EQ(GetAnalogOutput(99, 3), 0.0f);
  Calc(99);
  EXPECT_EQ(GetFloatParam(99, 3), 7.5f);
  EXPECT_EQ(GetAnalogOutput(99, 3), 7.5f);
  EXPECT_EQ(GetAnalogOutput(99, 4), 0.0f);
}

TEST_F(SystemInfoBlocksTest, StatusWithoutClockKeepsTheClockOutputsAtZero) {
  NvImage[NV_OPTION_BITS] = 0;
  Place(STATUS, 98, 0);
  // Non-zero values are planted first so that the zeros below must come from the block writing
  // them, not from outputs left alone.
  for (std::uint8_t n = 1; n <= 6; ++n) SetAnalogOutput(98, n, 7.0f);
  SetDigitalOutput(98, 11, 1);
  Init(98);
  Calc(98);
  for (std::uint8_t n = 1; n <= 6; ++n) EXPECT_EQ(GetAnalogOutput(98, n), 0.0f);
  EXPECT_EQ(GetDigitalOutput(98, 11), 0);
}

TEST_F(SystemInfoBlocksTest, StatusLocksAreTheFixedBitsOrTheInputs) {
  NvImage[NV_LOCKS] = 0x02;  // fixed lock 2
  Place(STATUS, 98, 0);
  Init(98);
  FeedDigital(98, 4, 1);
  FeedAnalog(98, 1, 1.9f);
  Calc(98);
  EXPECT_EQ(GetDigitalOutput(98, 1), 0);
  EXPECT_EQ(GetDigitalOutput(98, 2), 1);
  EXPECT_EQ(GetDigitalOutput(98, 4), 1);
  // The fixed lock 2 shows on output 2 but does not raise its device flag; the input-driven lock 4
  // does both. The flags are indexed from 0, so lock 4 is entry 3.
  EXPECT_EQ(DeviceLockFlags[1], 0);
  EXPECT_EQ(DeviceLockFlags[3], 1);
  // The analog input selects the text set and is truncated: 1.9 gives 1.
  EXPECT_EQ(StatusTextSetSelector(), 1);
}

TEST_F(SystemInfoBlocksTest, InfoInputThirteenBlocksEveryTrigger) {
  Place(INFO, 97, 0);
  Init(97);
  FeedDigital(97, 3, 1);
  const std::int16_t block = FeedDigital(97, 13, 1);
  Calc(97);
  unsigned char* area = BlockInstanceTable[97].displayArea;
  ASSERT_NE(area, nullptr);
  // Entry 2, counted from 0 after byte 22, belongs to trigger 3.
  EXPECT_EQ(area[22 + 2], 0);
  SetDigitalOutput(block, 1, 0);
  Calc(97);
  // Trigger 3 stayed at 1 while blocked, and releasing input 13 is enough to let it through.
  EXPECT_EQ(area[22 + 2], 1);
  // Texts are 16 characters each from byte 34, so the third starts at 34 + 2 * 16.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(area + 34 + 32), 16), ">INFORMATION  3<");
}

TEST_F(SystemInfoBlocksTest, SafeSubstitutesBySelectOrTheDeviceBit) {
  Place(SAFE, 200);
  Init(200);
  FeedAnalog(200, 1, 5.0f);
  const std::int16_t select = FeedDigital(200, 9, 0);
  ASSERT_EQ(WriteFloat(200, 1000, 42.0f), 0);
  Calc(200);
  EXPECT_EQ(GetAnalogOutput(200, 1), 5.0f);
  SetDigitalOutput(select, 1, 1);
  Calc(200);
  EXPECT_EQ(GetAnalogOutput(200, 1), 42.0f);
  SetDigitalOutput(select, 1, 0);
  // Bit 0x20 of the stored locks forces the substitute value even though the select input is back
  // at 0.
  NvImage[NV_LOCKS] = 0x20;
  Calc(200);
  EXPECT_EQ(GetAnalogOutput(200, 1), 42.0f);
}

}  // namespace
