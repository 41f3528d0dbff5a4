/*
 * Checks the storage layers that the block engine and the display build on: little-endian byte
 * access at any alignment, float-to-integer conversion, cells that address either fixed values or
 * words of the data pool, and a table that swaps function pointers for small indices. The last
 * tests check the field order of the shared record and the packed display records, which are read
 * back as raw bytes. Pool tests reset the device on both sides, since the pool is global.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "interfaces/FloatToInt.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/CellSpace.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/FunctionTable.h"

TEST(LeBytes, RoundTripsAtOddAndEvenOffsets) {
  for (std::size_t off : {0u, 1u, 2u, 3u, 7u}) {
    unsigned char buf[16] = {};
    le::StoreU8(buf, off, 0xA5);
    EXPECT_EQ(le::LoadU8(buf, off), 0xA5);
    le::StoreU16(buf, off, 0xBEEF);
    EXPECT_EQ(le::LoadU16(buf, off), 0xBEEF);
    // The single bytes are checked besides the round trip, because a store and a load with the
    // same wrong byte order would still agree with each other.
    EXPECT_EQ(buf[off], 0xEF);
    EXPECT_EQ(buf[off + 1], 0xBE);
    le::StoreI16(buf, off, -2);
    EXPECT_EQ(le::LoadI16(buf, off), -2);
    le::StoreU32(buf, off, 0x12345678u);
    EXPECT_EQ(le::LoadU32(buf, off), 0x12345678u);
    EXPECT_EQ(buf[off], 0x78);
    EXPECT_EQ(buf[off + 3], 0x12);
    le::StoreI32(buf, off, -123456);
    EXPECT_EQ(le::LoadI32(buf, off), -123456);
    le::StoreF32(buf, off, -1.25f);
    EXPECT_EQ(le::LoadF32(buf, off), -1.25f);
    EXPECT_EQ(le::LoadU32(buf, off), 0xBFA00000u);
  }
}

TEST(LeBytes, WordArrayAndTypedView) {
  std::uint16_t words[8] = {};
  // The offset counts bytes, not words: 2 means the float covers words[1] and words[2]. 3.5f is
  // 0x40600000, so its low half 0x0000 comes first and 0x4060 follows.
  auto f = le::LeAt<float>(words, 2);  // an f32 at 2-byte alignment
  f = 3.5f;
  EXPECT_EQ(le::LoadF32(words, 2), 3.5f);
  EXPECT_EQ(words[1], 0x0000);
  EXPECT_EQ(words[2], 0x4060);
  EXPECT_EQ(static_cast<float>(f), 3.5f);
}

TEST(FloatToInt, TruncationAndSaturation) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double x;
    std::int32_t trunc32;
    std::int16_t low16;
    std::int16_t sat16;
    std::uint16_t satU16;
    std::int32_t sat32;
  };
  // Columns two and three do not saturate: NaN and values outside int32 give INT32_MIN, and the
  // 16-bit form keeps the low half of that result, so 65537 gives 1 and 2147483647 gives -1. The
  // other columns clamp to the target's range and turn NaN into 0. Fractions are cut before the
  // range counts: -2147483648.9 is a regular INT32_MIN.
  const Case cases[] = {
      {nan, INT32_MIN, 0, 0, 0, 0},
      {inf, INT32_MIN, 0, 32767, 65535, INT32_MAX},
      {-inf, INT32_MIN, 0, -32768, 0, INT32_MIN},
      {1.5e37, INT32_MIN, 0, 32767, 65535, INT32_MAX},
      {-1.5e37, INT32_MIN, 0, -32768, 0, INT32_MIN},
      {32767.9, 32767, 32767, 32767, 32767, 32767},
      {-32768.5, -32768, -32768, -32768, 0, -32768},
      {65537.0, 65537, 1, 32767, 65535, 65537},
      {-1.9, -1, -1, -1, 0, -1},
      {2147483647.5, 2147483647, -1, 32767, 65535, 2147483647},
      {-2147483648.9, INT32_MIN, 0, -32768, 0, INT32_MIN},
      {2147483648.0, INT32_MIN, 0, 32767, 65535, INT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(fconv::TruncToInt32(c.x), c.trunc32);
    EXPECT_EQ(fconv::TruncToInt16Low(c.x), c.low16);
    EXPECT_EQ(fconv::SatToInt16(c.x), c.sat16);
    EXPECT_EQ(fconv::SatToUInt16(c.x), c.satU16);
    EXPECT_EQ(fconv::SatToInt32(c.x), c.sat32);
  }
  EXPECT_EQ(fconv::SatToUInt32(-5.0), 0u);
  EXPECT_EQ(fconv::SatToUInt32(5e10), UINT32_MAX);
  EXPECT_EQ(fconv::SatToUInt32(nan), 0u);
}

class CellSpaceTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetDevice(); }
  void TearDown() override { ResetDevice(); }
};

TEST_F(CellSpaceTest, FixedCellsReadTheirValuesAndRefuseWrites) {
  EXPECT_TRUE(IsUnconnectedAnalogSlot(0));
  EXPECT_FALSE(IsUnconnectedAnalogSlot(PoolCell(0)));
  EXPECT_EQ(ReadAnalogCell(UnconnectedAnalog), 0.0f);
  EXPECT_EQ(ReadDigitalCell(UnconnectedDigital), 0);
  EXPECT_EQ(ReadAnalogCell(UnconnectedOne), 1.0f);
  EXPECT_EQ(ReadDigitalCell(UnconnectedDigitalOne), 1);
  EXPECT_EQ(ReadAnalogCell(PlusOverflowCell), OverflowValue);
  EXPECT_EQ(ReadAnalogCell(MinusOverflowCell), -OverflowValue);
  // Cells below POOL_CELL_BASE are constants shared by whatever is unconnected, so a write must be
  // refused in both the analog and the digital form; a stored 7 would change the input of every
  // user of that cell.
  for (std::uint32_t cell = 0; cell < POOL_CELL_BASE; ++cell) {
    EXPECT_FALSE(WriteAnalogCell(cell, 7.0f));
    EXPECT_FALSE(WriteDigitalCell(cell, 7));
  }
  EXPECT_EQ(ReadAnalogCell(PlusOverflowCell), OverflowValue);
}

TEST_F(CellSpaceTest, ValueBytesShowWhatACellReads) {
  WriteAnalogCell(PoolCell(5), 2.5f);
  WriteDigitalCell(PoolCell(9), 1);
  // Covers the fixed cells and the first twelve pool words, with the two written cells among them.
  // Some reads straddle a written float, but no bit pattern here is a NaN, which would fail the
  // comparison even when the bytes agree.
  for (std::uint32_t cell = 0; cell < POOL_CELL_BASE + 12; ++cell) {
    SCOPED_TRACE(cell);
    const unsigned char* a = CellValueBytes(cell, false);
    const unsigned char* d = CellValueBytes(cell, true);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(le::LoadF32(a, 0), ReadAnalogCell(cell));
    EXPECT_EQ(le::LoadU16(d, 0), ReadDigitalCell(cell));
  }
  // An analog value needs two words, so the pool's last word has no valid analog view. The largest
  // index checks that the bounds test does not wrap around.
  EXPECT_EQ(CellValueBytes(PoolCell(BLOCK_DATA_POOL_WORDS - 1), false), nullptr);
  EXPECT_EQ(CellValueBytes(0xFFFFFFFFu, true), nullptr);
}

TEST_F(CellSpaceTest, PoolCellsAddressWordsOfThePool) {
  EXPECT_TRUE(WriteAnalogCell(PoolCell(5), 2.5f));  // odd word: 2-byte alignment
  // Pool word 5 starts at byte 10.
  EXPECT_EQ(le::LoadF32(BlockDataPool, 10), 2.5f);
  EXPECT_EQ(ReadAnalogCell(PoolCell(5)), 2.5f);
  EXPECT_TRUE(WriteDigitalCell(PoolCell(9), 1));
  EXPECT_EQ(BlockDataPool[9], 1);
  EXPECT_EQ(ReadDigitalCell(PoolCell(9)), 1);
  // The last word holds a u16 but no f32; beyond the pool nothing.
  EXPECT_TRUE(WriteDigitalCell(PoolCell(BLOCK_DATA_POOL_WORDS - 1), 3));
  EXPECT_FALSE(WriteAnalogCell(PoolCell(BLOCK_DATA_POOL_WORDS - 1), 1.0f));
  // A read outside the pool gives 0 instead of an error, while a write reports false.
  EXPECT_EQ(ReadAnalogCell(PoolCell(BLOCK_DATA_POOL_WORDS)), 0.0f);
  EXPECT_EQ(ReadAnalogCell(0xFFFFFFFFu), 0.0f);
  EXPECT_FALSE(WriteDigitalCell(0xFFFFFFFFu, 1));
}

TEST_F(CellSpaceTest, ResetDeviceClearsThePool) {
  BlockDataPool[100] = 77;
  ResetDevice();
  EXPECT_EQ(BlockDataPool[100], 0);
}

namespace {
int Twice(int x) { return 2 * x; }
int Thrice(int x) { return 3 * x; }
}  // namespace

TEST(FunctionTableTest, IndicesAreStableAndZeroIsNone) {
  // Room for four functions. Index 0 is kept for null, so zeroed memory means no function, and
  // asking again for a known pointer returns its old index instead of using another slot.
  FunctionTable<int (*)(int), 4> table;
  EXPECT_EQ(table.IndexOf(nullptr), 0u);
  const std::uint32_t a = table.IndexOf(&Twice);
  const std::uint32_t b = table.IndexOf(&Thrice);
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(table.IndexOf(&Twice), a);
  EXPECT_EQ(table.Get(a)(5), 10);
  EXPECT_EQ(table.Get(b)(5), 15);
  EXPECT_EQ(table.Get(0), nullptr);
  // An index beyond the capacity gives null instead of reading past the table.
  EXPECT_EQ(table.Get(99), nullptr);
}

#include "runtime/display/BlockDisplayArea.h"
#include "runtime/engine/SharedState.h"

TEST(SharedStateRecord, FieldOrderAndAliases) {
  // The record is compared field by field with its previous copy, in the
  // order the host reads it; check the order, not absolute offsets.
  EXPECT_LT(offsetof(SharedState, mainWindow), offsetof(SharedState, commandLine));
  EXPECT_LT(offsetof(SharedState, optSwProg), offsetof(SharedState, ledState));
  EXPECT_LT(offsetof(SharedState, requestTelegram), offsetof(SharedState, answerTelegram));
  EXPECT_LT(offsetof(SharedState, controllerTrend), offsetof(SharedState, projectImage));
  EXPECT_LT(offsetof(SharedState, controllerTrend2), offsetof(SharedState, lcdColour));
  EXPECT_LT(offsetof(SharedState, lcdRows), offsetof(SharedState, lcdRowChanged));
  // Equal offsets mean that both names share the same storage: a 7 written as displayPage is read
  // back as displayLayout.
  EXPECT_EQ(offsetof(SharedState, displayLines), offsetof(SharedState, displayTexts));
  EXPECT_EQ(offsetof(SharedState, displayPage), offsetof(SharedState, displayLayout));
  SharedState s{};
  s.displayPage = 7;
  EXPECT_EQ(s.displayLayout, 7);
}

namespace {
// Ignores its first argument, so the 100 passed below has no effect and 2 becomes 3.
std::int16_t StepUp(std::int16_t, std::int16_t v) { return static_cast<std::int16_t>(v + 1); }
}  // namespace

TEST(BlockDisplayAreaRecords, PackedLayoutsInWordMemory) {
  std::uint16_t words[40] = {};
  unsigned char* area = reinterpret_cast<unsigned char*>(words);
  BlockDisplayArea head{area};
  head.SetAhToggle(1);
  head.SetType(90);
  // Sixteen bytes, the unused ones zero. Placed at byte 6 they end at byte 21, the last of the
  // 22-byte head; '1' is the seventh character and lands on byte 12.
  const unsigned char name[16] = {'C', 'O', 'N', 'T', 'R', ' ', '1'};
  head.SetName(name);
  EXPECT_EQ(area[3], 1);
  EXPECT_EQ(le::LoadI16(area, 4), 90);
  EXPECT_EQ(area[6], 'C');
  EXPECT_EQ(area[12], '1');

  // A float record right behind the 22-byte head sits at 2-byte alignment.
  PageFloatValue f{area + display_area::kHeadSize};
  f.SetValue(12.5f);
  f.SetMinimum(-29999.0f);
  f.SetMaximum(999999.0f);
  f.SetDecimals(3);
  f.SetCommitted(1);
  // Offsets count from the start of the area. The float record begins at 22 and its 15 bytes end
  // with the committed flag at 36, which puts the next record at 37.
  EXPECT_EQ(le::LoadF32(area, 22), 12.5f);
  EXPECT_EQ(le::LoadF32(area, 30), 999999.0f);
  EXPECT_EQ(area[34], 3);
  EXPECT_EQ(area[36], 1);

  // An odd address after the 15-byte record.
  PageEnumValue e{area + display_area::kHeadSize + PageFloatValue::kSize};
  e.SetValue(2);
  e.SetNext(&StepUp);
  // The area started as zeros and no previous function was set, so the getter must return null and
  // not a pointer made from neighbouring bytes.
  EXPECT_EQ(e.Previous(), nullptr);
  ASSERT_NE(e.Next(), nullptr);
  EXPECT_EQ(e.Next()(100, e.Value()), 3);
  EXPECT_NE(le::LoadU32(area, 37 + PageEnumValue::kNext), 0u);

  PageIntValue i{area + 60};
  i.SetValue(-5);
  i.SetMaximum(255);
  i.SetLocked(1);
  EXPECT_EQ(le::LoadI16(area, 60), -5);
  EXPECT_EQ(le::LoadI16(area, 64), 255);
  EXPECT_EQ(area[66], 1);
}
