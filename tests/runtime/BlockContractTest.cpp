/*
 * Checks the path of a parameter write from its limits and shape to the active value and the
 * stored image. A stopped engine takes a valid value at once. A running one puts it into the
 * pending copy and sets a flag; the cycle then computes with the old value, makes the new one
 * active and queues it for the image. The flag is the link between these steps and stays set until
 * the queue has accepted the write.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/EngineHarness.h"
#include "engineering/EngineeringBuilder.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/NvImage.h"
#include "runtime/device/DeviceRunStates.h"

namespace {

ParamRequest FloatWrite(std::int16_t block, std::int16_t code, float value) {
  ParamRequest r{};
  r.block = block;
  r.code = code;
  le::StoreF32(r.data, 0, value);
  return r;
}

// The word count W includes the type word, so ints {7} give W = 2. The floats start behind those
// words, so their offset depends on W.
ParamRequest MultiWrite(std::int16_t block, std::int16_t code, std::int16_t type, std::vector<std::int16_t> ints,
                        std::vector<float> floats, int wordsOverride = -1) {
  ParamRequest r{};
  r.block = block;
  r.code = code;
  const std::uint32_t W = static_cast<std::uint32_t>(ints.size() + 1);
  r.data[0] = static_cast<unsigned char>(wordsOverride >= 0 ? wordsOverride : W);
  r.data[1] = static_cast<unsigned char>(floats.size());
  le::StoreI16(r.data, 2, type);
  for (std::size_t i = 0; i < ints.size(); ++i) le::StoreI16(r.data, MultiWordOffset(1 + i), ints[i]);
  for (std::size_t i = 0; i < floats.size(); ++i) le::StoreF32(r.data, MultiFloatOffset(W, i), floats[i]);
  return r;
}

// Calls the para function of the block's own type. The request is taken by value, so the caller's
// copy stays as it was.
std::uint8_t Para(ParamRequest r, std::uint16_t* out) { return BlockTypeTable[BlockTypeOf(r.block)].para(&r, out); }

float Active(std::int16_t b, std::uint8_t n) { return GetFloatParam(b, n); }
// The pending floats follow all active ones, 4 * F bytes further; with F = 2 that is 8 bytes. The
// block must exist and n must lie within F, since p is used directly.
float Pending(std::int16_t b, std::uint8_t n) {
  unsigned char* p = nullptr;
  GetFloatParamPtr(b, n, &p);
  return le::LoadF32(p, 4u * BlockRow(b)->F);
}

int BusyNvWrites() {
  int n = 0;
  for (const NvWriteEntry& e : NvWriteQueue.entries) n += e.busy;
  return n;
}

// ---- limit checks -------------------------------------------------------------

float MinusTen(std::int16_t) { return -10.0f; }
float Hundred(std::int16_t) { return 100.0f; }

TEST(LimitChecks, FloatRows) {
  // A static minimum of -32000 admits that value as "no value" beside the normal range. It still
  // passes when a function supplies the lower limit: with -10 from MinusTen, -32000 is accepted,
  // -11 refused and -10 accepted.
  const FloatParamRow noValueRow{-32000.0f, 999999.0f, nullptr, nullptr, 3};
  const FloatParamRow noValueWithFn{-32000.0f, 999999.0f, MinusTen, nullptr, 3};
  const FloatParamRow usual = USUAL_FLOAT_ROW;
  // The function's 100 takes the place of the static maximum, and the limit itself is still
  // accepted.
  const FloatParamRow withMax{-29999.0f, 999999.0f, nullptr, Hundred, 3};
  struct Case {
    const FloatParamRow* row;
    float value;
    bool accepted;
  };
  const Case cases[] = {
      {&noValueRow, -32000.0f, true},
      {&noValueWithFn, -32000.0f, true},
      {&noValueWithFn, -11.0f, false},
      {&noValueWithFn, -10.0f, true},
      {&usual, -32000.0f, false},
      {&usual, -29999.0f, true},
      {&usual, 999999.0f, true},
      {&usual, 1000000.0f, false},
      {&withMax, 100.0f, true},
      {&withMax, 100.5f, false},
      {&usual, std::numeric_limits<float>::quiet_NaN(), false},
  };
  // A NaN compares false with every limit, so the check has to be written in such a way that a
  // failed comparison refuses the value.
  for (const Case& c : cases) EXPECT_EQ(CheckFloatLimits(c.value, *c.row, 100), c.accepted) << c.value;
}

std::int16_t AlwaysThree(std::int16_t, std::int16_t) { return 3; }
std::int16_t AlwaysZero(std::int16_t, std::int16_t) { return 0; }
std::int16_t FiveFn(std::int16_t) { return 5; }

TEST(LimitChecks, IntegerAndEnumerationRows) {
  // The two functions name single permitted values and not the ends of a range: 0 and 3 pass,
  // while 1 and 2 between them do not.
  const IntParamRow enumRow{ENUM_LIMITS, 0, nullptr, nullptr, AlwaysZero, AlwaysThree};
  for (int v = -5; v <= 10; ++v)
    EXPECT_EQ(CheckIntLimits(static_cast<std::int16_t>(v), enumRow, 0), v == 0 || v == 3) << v;
  // -31000 in the minimum is never a range.
  EXPECT_FALSE(CheckIntLimits(ENUM_LIMITS, enumRow, 0));

  // NO_VALUE passes just where the row has it as its minimum; the plain row treats it as a number
  // below 0.
  const IntParamRow noValue{NO_VALUE, 10, nullptr, nullptr, nullptr, nullptr};
  const IntParamRow plain{0, 10, nullptr, FiveFn, nullptr, nullptr};
  EXPECT_TRUE(CheckIntLimits(NO_VALUE, noValue, 0));
  EXPECT_FALSE(CheckIntLimits(NO_VALUE, plain, 0));
  EXPECT_TRUE(CheckIntLimits(5, plain, 0));
  EXPECT_FALSE(CheckIntLimits(6, plain, 0)) << "the maximum function replaces the static maximum";
  EXPECT_FALSE(CheckIntLimits(-1, plain, 0));
}

TEST(RequestShape, WordsBeforeFloats) {
  ParamRequest r{};
  r.data[0] = 2;
  r.data[1] = 3;
  EXPECT_EQ(CheckRequestShape(&r, 2, 3), 0);
  // Both counts are wrong here, and the answer is the letter for the words, so they are checked
  // first.
  EXPECT_EQ(CheckRequestShape(&r, 1, 2), 'y');
  EXPECT_EQ(CheckRequestShape(&r, 2, 2), 'z');
}

// ---- standard para and staging --------------------------------------------------

class StandardParaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Block 101 supplies 3 to the input of 100, whose parameter 1 acts as a factor: the output is
    // 3 with factor 1 and 6 with factor 2. The build result is kept for the record offsets in the
    // image.
    ASSERT_EQ(BootFrom(EngineeringBuilder().Blocks("101 ADSU g1 f5=3; 100 ABSV g1 p101 x1=101.1"), &built_), 0);
  }
  void TearDown() override { ResetEngine(); }
  BuiltEngineering built_;
};

TEST_F(StandardParaTest, StoppedWriteTakesEffectAtOnce) {
  std::uint16_t out = 9;
  // The engine has been booted but not started, so nothing is staged.
  EXPECT_EQ(Para(FloatWrite(100, 1000, 2.0f), &out), 0);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(Active(100, 1), 2.0f);
  EXPECT_EQ(PendingParamFlags.floatFlag[100], 0);
}

TEST_F(StandardParaTest, RefusalsChangeNothing) {
  std::uint16_t out = 9;
  EXPECT_EQ(Para(FloatWrite(100, 1000, 1e7f), &out), 'l');
  EXPECT_EQ(out, 0);
  // Code 1000 is parameter 1, so 1002 asks for a third one while ABSV has two.
  EXPECT_EQ(Para(FloatWrite(100, 1002, 1.0f), &out), 'i') << "beyond F";
  EXPECT_EQ(Para(FloatWrite(100, 1250, 1.0f), &out), 'i');
  EXPECT_EQ(Para(FloatWrite(100, 4010, 1.0f), &out), 'i');
  EXPECT_EQ(Para(FloatWrite(100, -1000, 1.0f), &out), 'i') << "reads never reach the type";
  EXPECT_EQ(Para(MultiWrite(100, 4000, 1, {}, {5.0f, 1e7f}), &out), 'l');
  // The out value is the position of the refused float. All values are checked before the first is
  // stored.
  EXPECT_EQ(out, 2);
  EXPECT_EQ(Active(100, 1), 1.0f) << "the first value is not taken either";
  // The extra integer makes two words where this type expects just the type word; the next request
  // has one float too few.
  EXPECT_EQ(Para(MultiWrite(100, 4000, 1, {7}, {5.0f, 6.0f}), &out), 'y');
  EXPECT_EQ(Para(MultiWrite(100, 4000, 1, {}, {5.0f}), &out), 'z');
  EXPECT_EQ(Active(100, 1), 1.0f);
  // A para handed a block of another type refuses it.
  ParamRequest r = FloatWrite(101, 1000, 2.0f);
  // The function is called through row 1 because Para would choose the row that matches block 101.
  EXPECT_EQ(BlockTypeTable[1].para(&r, &out), 'j');
  EXPECT_EQ(Active(101, 1), 1.0f);
}

TEST_F(StandardParaTest, RunningWriteIsStagedCommittedAndPersisted) {
  ASSERT_TRUE(StartEngineering());
  EngineCycle();
  EXPECT_EQ(GetAnalogOutput(100, 1), 3.0f);
  std::uint16_t out = 0;
  ASSERT_EQ(Para(FloatWrite(100, 1000, 2.0f), &out), 0);
  EXPECT_EQ(PendingParamFlags.floatFlag[100], 1);
  EXPECT_EQ(Active(100, 1), 1.0f);
  EXPECT_EQ(Pending(100, 1), 2.0f);

  EngineCycle();
  // Staged values become active after the calculation, so the blocks of one cycle do not see a
  // parameter change halfway.
  EXPECT_EQ(GetAnalogOutput(100, 1), 3.0f) << "computed with the old value";
  EXPECT_EQ(Active(100, 1), 2.0f);
  EXPECT_EQ(PendingParamFlags.floatFlag[100], 0);
  ASSERT_EQ(BusyNvWrites(), 1);
  const std::uint32_t record = built_.recordOffsets[100];
  EXPECT_EQ(BlockInstanceTable[100].record, record);
  // The entry queued last lies just before writePos in the ring of 16; adding 15 steps back by one
  // without going below 0.
  const NvWriteEntry& e = NvWriteQueue.entries[(NvWriteQueue.writePos + 15) % 16];
  // 9 + 3 + 4 = 16, where the record keeps its first float. The 8 bytes cover both float
  // parameters although one was changed.
  EXPECT_EQ(e.offset, record + 9 + 3 * 1 + 4);
  EXPECT_EQ(e.length, 8);
  EXPECT_EQ(le::LoadF32(NvImage, record + 16), 2.0f);

  EngineCycle();
  EXPECT_EQ(GetAnalogOutput(100, 1), 6.0f);
  EXPECT_EQ(BusyNvWrites(), 0);
}

TEST_F(StandardParaTest, FullQueueKeepsTheFlagAndRetries) {
  ASSERT_TRUE(StartEngineering());
  std::uint16_t out = 0;
  ASSERT_EQ(Para(FloatWrite(100, 1001, 4.0f), &out), 0);
  // The queue is emptied first so that exactly its full number of entries can be filled in.
  ClearNvWriteQueue();
  for (int i = 0; i < NV_WRITE_QUEUE_ENTRIES; ++i) ASSERT_EQ(QueueNvWrite(0, 0, 1), 0);
  // Runs the commit step while the queue has no free entry: the value becomes active, but the set
  // flag remembers that the image still lacks it.
  DeviceRunStates();
  EXPECT_EQ(Active(100, 2), 4.0f) << "already active";
  EXPECT_EQ(PendingParamFlags.floatFlag[100], 1);
  // A full cycle makes room in the queue and tries the store again; parameter 2 then stands at
  // record + 20.
  EngineCycle();
  EXPECT_EQ(PendingParamFlags.floatFlag[100], 0);
  EXPECT_EQ(le::LoadF32(NvImage, built_.recordOffsets[100] + 20), 4.0f);
}

TEST_F(StandardParaTest, WritingTheActiveValue) {
  ASSERT_TRUE(StartEngineering());
  std::uint16_t out = 0;
  // Nothing staged: the same value changes nothing.
  EXPECT_EQ(Para(FloatWrite(100, 1000, 1.0f), &out), 0);
  EXPECT_EQ(PendingParamFlags.floatFlag[100], 0);
  EngineCycle();
  // An unchanged value costs no write to the image.
  EXPECT_EQ(BusyNvWrites(), 0);
  // Staged 5, then the active 1 again: the later write wins.
  ASSERT_EQ(Para(FloatWrite(100, 1000, 5.0f), &out), 0);
  // Comparing with the active value alone would drop this write as unchanged and let the staged 5
  // become active.
  ASSERT_EQ(Para(FloatWrite(100, 1000, 1.0f), &out), 0);
  EXPECT_EQ(Pending(100, 1), 1.0f);
  EngineCycle();
  EXPECT_EQ(Active(100, 1), 1.0f);
  EngineCycle();
  EXPECT_EQ(GetAnalogOutput(100, 1), 3.0f);
  // The same for a write-all.
  ASSERT_EQ(Para(MultiWrite(100, 4000, 1, {}, {5.0f, 0.0f}), &out), 0);
  ASSERT_EQ(Para(MultiWrite(100, 4000, 1, {}, {1.0f, 0.0f}), &out), 0);
  // The first cycle makes the staged values active, the second computes with them.
  EngineCycles(2);
  EXPECT_EQ(Active(100, 1), 1.0f);
}

TEST_F(StandardParaTest, StandardReadsComeFromThePendingCopy) {
  ASSERT_TRUE(StartEngineering());
  std::uint16_t out = 0;
  ASSERT_EQ(Para(FloatWrite(100, 1001, 7.5f), &out), 0);
  ParamRequest r = FloatWrite(100, -1001, 0.0f);
  EXPECT_EQ(StandardParamRead(&r, &out), 0);
  // No cycle has run since the write, so the read returns the staged value. The out value is now
  // the number of data bytes, 4 for one float.
  EXPECT_EQ(out, 4);
  EXPECT_EQ(le::LoadF32(r.data, 0), 7.5f);
  r = FloatWrite(100, -4000, 0.0f);
  EXPECT_EQ(StandardParamRead(&r, &out), 0);
  // 12 bytes: two count bytes, the type word and two floats of 4 bytes.
  EXPECT_EQ(out, 12);
  EXPECT_EQ(r.data[0], 1);
  EXPECT_EQ(r.data[1], 2);
  EXPECT_EQ(le::LoadI16(r.data, 2), 1);
  EXPECT_EQ(le::LoadF32(r.data, 4), 1.0f);
  EXPECT_EQ(le::LoadF32(r.data, 8), 7.5f);
  r = FloatWrite(100, -1002, 0.0f);
  EXPECT_EQ(StandardParamRead(&r, &out), 'i');
  r = FloatWrite(102, -1000, 0.0f);
  EXPECT_EQ(StandardParamRead(&r, &out), 'j');
}

TEST(NoParaStub, RefusesEveryCode) {
  ParamRequest r{};
  // Starts at 7 so that the 0 has to come from the stub.
  std::uint16_t out = 7;
  for (std::int16_t code : {0, 1000, 4000, -1000}) {
    r.code = code;
    EXPECT_EQ(BlockNoParaStub(&r, &out), 'i');
    EXPECT_EQ(out, 0);
  }
}

}  // namespace
