// The SDO server: the device's blocks as objects 0x2010..0x3C2F.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "blocks/BlockSupport.h"
#include "runtime/can/CanManager.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/protocols/ParamDispatch.h"
#include "support/DeviceHarness.h"
#include "support/ScriptedCanStack.h"

namespace {

// Each block has 16 object indexes, one per area. Block 100, area 5 is 0x2000 + 1600 + 5 = 0x2645.
// Block 1 starts at 0x2010, and block 450 ends at 0x3C2F.
constexpr std::uint16_t Object(int block, int area) { return static_cast<std::uint16_t>(0x2000 + 16 * block + area); }

class SdoServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dev_.Boot(EngineeringBuilder().Blocks("100 ADSU g1 f1=2.5 f5=5000"), {.tqx = 4, .canNode = 5});
    ASSERT_TRUE(dev_.RunUntilRunning());
    dev_.Cycles(2);
  }
  // The server returns the number of bytes it wrote to out, so the vector's length is checked
  // along with its contents; a refused read gives an empty one.
  std::vector<int> Read(std::uint16_t index, std::uint8_t sub) {
    unsigned char out[4] = {};
    const std::uint32_t n = SdoServerRead(index, sub, out);
    return std::vector<int>(out, out + n);
  }
  // Sends the value high byte first. The cast to unsigned before the shift keeps negative values
  // right: -3200 is 0xF380 and goes out as 0xF3, 0x80.
  std::uint32_t WriteI16(std::uint16_t index, std::uint8_t sub, std::int16_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(static_cast<std::uint16_t>(v) >> 8),
                                static_cast<unsigned char>(v & 0xFF)};
    return SdoServerWrite(index, sub, b, 2);
  }
  std::uint32_t WriteF32(std::uint16_t index, std::uint8_t sub, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    const unsigned char b[4] = {static_cast<unsigned char>(bits >> 24), static_cast<unsigned char>(bits >> 16),
                                static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits)};
    return SdoServerWrite(index, sub, b, 4);
  }
  DeviceHarness dev_;
};

TEST_F(SdoServerTest, ReadsElementsAndCounts) {
  EXPECT_EQ(Read(Object(100, 5), 1), (std::vector<int>{0x40, 0x20, 0, 0}));  // 2.5, MSB first
  EXPECT_EQ(Read(Object(100, 5), 0), (std::vector<int>{5, 0}));              // F, LSB first
  EXPECT_EQ(Read(Object(100, 0), 0), (std::vector<int>{BlockTypeOf(100), 0}));
  EXPECT_EQ(Read(Object(100, 1), 0), (std::vector<int>{4, 0}));
  EXPECT_EQ(GetAnalogOutput(100, 1), 5000.0f);
  // Area 10 gives outputs in tenths as 16 bits: 5000.0 would be 50000, beyond 32767, so it stops
  // at 0x7FFF. Area 11 does the same for float parameters, where 2.5 becomes 25.
  EXPECT_EQ(Read(Object(100, 10), 1), (std::vector<int>{0x7F, 0xFF}));  // 50000 tenths saturate
  EXPECT_EQ(Read(Object(100, 11), 1), (std::vector<int>{0, 25}));
  SetFloatParam(100, 2, -32000.0f);
  // -32000 is passed unscaled as 0x8300; as tenths it would have been far out of range and lost
  // its special meaning.
  EXPECT_EQ(Read(Object(100, 11), 2), (std::vector<int>{0x83, 0x00}));  // -32000 passes as it is
  SetFloatParam(100, 2, NAN);
  EXPECT_EQ(Read(Object(100, 11), 2), (std::vector<int>{0, 0}));
}

TEST_F(SdoServerTest, Refusals) {
  // The write flag is part of the case because the same object can answer differently for reading
  // and writing. Index 0x2000 would be block 0 and 0x3C30 block 451, both just outside the served
  // range.
  struct Case {
    std::uint16_t index;
    std::uint8_t sub;
    int write;
    std::uint32_t code;
  } cases[] = {
      {0x2000, 1, 0, SDO_ABORT_NO_OBJECT},
      {Object(101, 5), 1, 0, SDO_ABORT_NO_OBJECT},
      {0x3C30, 1, 0, SDO_ABORT_NO_OBJECT},
      {Object(100, 5), 6, 0, SDO_ABORT_NO_SUB_INDEX},
      {Object(100, 0), 1, 0, SDO_ABORT_NO_SUB_INDEX},
      {Object(100, 13), 0, 0, SDO_ABORT_NO_SUB_INDEX},
      {Object(100, 7), 1, 1, SDO_ABORT_NO_SUB_INDEX},
      {Object(100, 0), 0, 1, SDO_ABORT_GENERAL},
      {Object(100, 3), 1, 1, SDO_ABORT_READ_ONLY},
      {Object(100, 5), 0, 1, SDO_ABORT_READ_ONLY},
      {Object(100, 12), 0, 1, SDO_ABORT_NOT_WRITABLE},
      {Object(100, 14), 200, 0, SDO_ABORT_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.index << "/" << int(c.sub) << " w" << c.write);
    EXPECT_EQ(SdoServerCheck(c.index, c.sub, c.write), c.code);
  }
  // An area 13 read is never the write code 1 of the block.
  unsigned char out[4];
  EXPECT_EQ(SdoServerRead(Object(100, 13), 0, out), 0u);
}

TEST_F(SdoServerTest, WritesGoThroughTheDispatchAndLeaveTheLastResult) {
  // Marker values stand in for the result of an earlier write by someone else. The server uses the
  // same write path, which sets these two, so it must put them back after accepted and refused
  // writes alike.
  LastWriteResult = 'l';
  LastErrorIndex = 3;
  EXPECT_EQ(WriteI16(Object(100, 11), 3, 123), 0u);
  EXPECT_FLOAT_EQ(GetPendingFloatParam(100, 3), 12.3f);
  // -32000 passes as -32000.0 (below the limit), not as the -3200.0 it allows.
  EXPECT_EQ(WriteI16(Object(100, 11), 4, -32000), SDO_ABORT_REFUSED);
  EXPECT_EQ(WriteI16(Object(100, 11), 4, -3200), 0u);
  // The 16-bit area counts in tenths, so -3200 is staged as -320.0.
  EXPECT_EQ(GetPendingFloatParam(100, 4), -320.0f);
  EXPECT_EQ(WriteF32(Object(100, 5), 2, 7.25f), 0u);
  EXPECT_EQ(GetPendingFloatParam(100, 2), 7.25f);
  EXPECT_EQ(WriteF32(Object(100, 5), 1, 5e6f), SDO_ABORT_REFUSED);  // above the limit
  EXPECT_EQ(LastWriteResult, 'l');
  EXPECT_EQ(LastErrorIndex, 3);
  // The server only stages a value; it becomes the active parameter when the next cycle takes it
  // over.
  dev_.Cycle();
  EXPECT_EQ(GetFloatParam(100, 2), 7.25f);
}

// Sizes other than the area's width and non-finite floats are refused with
// nothing written.
TEST_F(SdoServerTest, BadValuesWriteNothing) {
  const unsigned char three[3] = {0, 0, 1};
  EXPECT_EQ(SdoServerWrite(Object(100, 5), 1, three, 3), SDO_ABORT_GENERAL);
  EXPECT_EQ(SdoServerWrite(Object(100, 11), 1, three, 4), SDO_ABORT_GENERAL);
  EXPECT_EQ(WriteF32(Object(100, 5), 1, NAN), SDO_ABORT_REFUSED);
  EXPECT_EQ(WriteF32(Object(100, 5), 1, INFINITY), SDO_ABORT_REFUSED);
  EXPECT_EQ(GetPendingFloatParam(100, 1), 2.5f);
  // Besides the unchanged staged value, the mark must stay clear, or the next cycle would run a
  // take-over for a refused write.
  EXPECT_EQ(PendingParamFlags.floatFlag[100], 0);
}

TEST_F(SdoServerTest, ServerTransfersThroughTheEventLoop) {
  ScopedCanStack scripted;
  ScriptedCanStack& s = scripted.stack;
  const std::uint16_t index = Object(100, 5);
  const int lo = index & 0xFF, hi = index >> 8;
  s.Queue(13, {0x11, 1, lo, hi});                                // read float parameter 1
  // A write needs two events with the same transfer id. The first, with size 0, announces it; the
  // second brings the 4 bytes 0x41200000, which is 10.0. Together they lead to one confirm.
  s.Queue(11, {0x22, 2, lo, hi, 0, 0, 0, 0, 0, 0});              // announce a write
  s.Queue(11, {0x22, 2, lo, hi, 0, 0, 0, 0, 4, 0, 0x41, 0x20});  // 10.0
  s.Queue(11, {0x33, 2, lo, hi, 0, 0, 0, 0, 4, 0, 0x41, 0x20});  // another transfer id
  s.Queue(13, {0x44, 9, lo, hi});
  canman::CanEventLoop();
  ASSERT_EQ(s.readAnswers.size(), 1u);
  EXPECT_EQ(s.readAnswers[0], (std::vector<unsigned char>{0x40, 0x20, 0, 0}));
  ASSERT_EQ(s.confirms.size(), 1u);
  EXPECT_EQ(GetPendingFloatParam(100, 2), 10.0f);
  ASSERT_EQ(s.aborts.size(), 2u);
  // Transfer 0x33 was not announced, so its data is refused even though it is well formed.
  // Transfer 0x44 fails on sub-index 9, as block 100 has five float parameters.
  EXPECT_EQ(s.aborts[0].second, SDO_ABORT_GENERAL);
  EXPECT_EQ(s.aborts[1].second, SDO_ABORT_NO_SUB_INDEX);
}

}  // namespace
