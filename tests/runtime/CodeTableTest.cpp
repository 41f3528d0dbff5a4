/*
 * Checks the table that ties pairs of function and interface code to internal codes, in both
 * directions, and the value kind of an internal code. The fixture resets the device and sorts the
 * table before each of its tests, because lookups find nothing until that sort has run. The value
 * kind test works without the fixture.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/protocols/CodeTable.h"
#include "runtime/engine/DeviceState.h"

namespace {

class CodeTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset has to come first: after it the lookups find nothing, so a reset behind the sort
    // would undo the set-up.
    ResetDevice();
    SortCodeTable();
  }
  void TearDown() override { ResetDevice(); }
};

TEST_F(CodeTableTest, SortsAllRowsByKey) {
  ASSERT_EQ(CodeTableCount, CODE_TABLE_ROWS);
  // Strictly rising keys also rule out two rows with the same key.
  for (std::uint32_t i = 1; i < CodeTableCount; ++i) EXPECT_LT(CodeTable[i - 1].key, CodeTable[i].key) << i;
  // The entry behind the last row carries CODE_NOT_FOUND as an end mark, so the array needs one
  // entry more than its rows.
  EXPECT_EQ(CodeTable[CodeTableCount].key, CODE_NOT_FOUND);
}

// The map must give what a scan of the sorted table in key order gives, for
// every internal code and a margin around them.
TEST_F(CodeTableTest, InterfaceCodeOfEveryInternalCodeIsThatOfItsFirstRow) {
  for (std::int32_t internal = -2; internal <= 4400; ++internal) {
    std::uint16_t expected = 0;
    for (std::uint32_t i = 0; i < CodeTableCount; ++i) {
      if (CodeTable[i].code == internal) {
        // The low 12 bits of a key are the interface code; an internal code without a row keeps
        // the expected 0.
        expected = static_cast<std::uint16_t>(CodeTable[i].key & 0xFFF);
        break;
      }
    }
    ASSERT_EQ(InterfaceCodeOf(internal), expected) << internal;
  }
  EXPECT_EQ(InterfaceCodeOf(1000), 0x41);
  ResetDevice();
  EXPECT_EQ(InterfaceCodeOf(1000), 0) << "nothing before the table is set up";
}

TEST_F(CodeTableTest, LooksUpTheRuleAtItsCorners) {
  struct Case {
    std::uint32_t function, code;
    std::uint16_t internal;
  };
  // Functions are BCD: 25 is 0x19, read as 19, and with nine codes each 25/0x09 gives 19 * 9 + 8 =
  // 179. From 0x20 on a function has 27 codes (0x41..0x49, 0x51..0x59, 0x61..0x69), so 0x23/0x61
  // gives 1000 + 3 * 27 + 18 = 1099.
  const Case cases[] = {
      {0, 0x01, 0},       {0, 0x09, 8},       {1, 0x01, 9},       {9, 0x09, 89},      {16, 0x01, 90},
      {25, 0x09, 179},    {0, 0x31, 300},     {1, 0x31, 309},     {1, 0x37, 315},     {25, 0x39, 479},
      {0, 0x21, 500},     {0, 0x23, 502},     {25, 0x29, 679},    {0x20, 0x41, 1000}, {0x20, 0x69, 1026},
      {0x21, 0x41, 1027}, {0x23, 0x61, 1099}, {0x25, 0x41, 1250}, {0x26, 0x65, 1299}, {0x27, 0x41, 2000},
      {0x27, 0x69, 2026}, {0x35, 0x71, 3000}, {0x36, 0x95, 3049}, {0x30, 0x71, 3050}, {0x31, 0x95, 3099},
      {0, 0xB1, 4100},    {1, 0xB1, 4101},    {132, 0xB1, 4184},  {0, 0xB2, 4000},    {137, 0xB2, 4089},
      {9, 0xB3, 4019},    {0, 0xB4, 4200},    {1, 0xB4, 4201},
  };
  for (const Case& c : cases) EXPECT_EQ(LookupIntCode(c.function, c.code), c.internal) << c.function << "/" << c.code;
}

TEST_F(CodeTableTest, PairsOutsideTheRuleAreNotFound) {
  struct Case {
    std::uint32_t function, code;
  };
  // Function 10 is 0x0A and so no BCD number; 0x23/0x62 and 0x26/0x66 lie one code past the end of
  // their ranges.
  const Case cases[] = {{10, 0x01},   {0, 0x0A},    {0, 0x10}, {0, 0x00},  {0x23, 0x62}, {0x26, 0x66},
                        {0x24, 0x41}, {0x36, 0x96}, {2, 0xB1}, {10, 0xB2}, {2, 0xB4},    {0, 0x9A}};
  for (const Case& c : cases)
    EXPECT_EQ(LookupIntCode(c.function, c.code), CODE_NOT_FOUND) << c.function << "/" << c.code;
}

TEST_F(CodeTableTest, NothingIsFoundBeforeTheSetUpSortsTheTable) {
  ResetDevice();
  EXPECT_EQ(LookupIntCode(0x20, 0x41), CODE_NOT_FOUND);
}

TEST(CodeValueKind, FollowsTheCodeRanges) {
  struct Case {
    std::int32_t code;
    std::uint8_t kind;
  };
  // The sign of a code does not matter: -1000 is a float as 1000 would be. Codes 9 and 10 are
  // letters again because a new group of nine starts at 9.
  const Case cases[] = {{0, VALUE_LETTER},   {1, VALUE_LETTER},     {2, VALUE_FLOAT},     {9, VALUE_LETTER},
                        {-10, VALUE_LETTER}, {11, VALUE_FLOAT},     {179, VALUE_FLOAT},   {180, VALUE_NONE},
                        {300, VALUE_FLOAT},  {500, VALUE_INTEGER},  {-1000, VALUE_FLOAT}, {1250, VALUE_INTEGER},
                        {2026, VALUE_TEXT},  {3000, VALUE_INTEGER}, {3099, VALUE_FLOAT},  {4000, VALUE_NONE},
                        {-4200, VALUE_NONE}};
  for (const Case& c : cases) EXPECT_EQ(CodeValueKind(c.code), c.kind) << c.code;
}

}  // namespace
