// The tables that name codes once: each row agrees with the places that
// still spell the same fact (the Modbus register map, the code table's value
// kinds and access levels, the text runs and the page rows).
#include <gtest/gtest.h>

#include <set>

#include "runtime/system/AccessLevels.h"
#include "runtime/system/DeviceTexts.h"
#include "runtime/system/PasswordDigest.h"
#include "runtime/system/SystemCodes.h"
#include "runtime/display/pages/BlockPages.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/protocols/CodeTable.h"
#include "runtime/protocols/Modbus.h"

namespace {

class CodeTables : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDevice();
    SortCodeTable();
  }
  void TearDown() override { ResetDevice(); }
};

// The system registers of the Modbus map (local numbers 0..79) are exactly
// the rows' registers, each run one register per code.
TEST_F(CodeTables, SystemRegistersAreTheRowsRegisters) {
  constexpr int kSystemRegisters = 80;
  std::int16_t expected[kSystemRegisters];
  for (std::int16_t& c : expected) c = -1;
  for (std::size_t i = 0; i < SYSTEM_CODE_TABLE_ROWS; ++i) {
    const SystemCodeRow& row = SYSTEM_CODE_TABLE[i];
    if (row.modbus == NO_MODBUS_REGISTER) continue;
    for (int code = row.first; code <= row.last; ++code) {
      const int reg = row.modbus + code - row.first;
      ASSERT_LT(reg, kSystemRegisters) << code;
      ASSERT_EQ(expected[reg], -1) << "register " << reg << " claimed twice";
      expected[reg] = static_cast<std::int16_t>(code);
    }
  }
  for (int reg = 0; reg < kSystemRegisters; ++reg) EXPECT_EQ(ModbusCodeTable[reg], expected[reg]) << "register " << reg;
}

// The access group of a row is what the access table gives the code's
// interface code on block 0, for every level, reading and writing.
TEST_F(CodeTables, SystemAccessGroupsFollowTheAccessTable) {
  for (std::size_t i = 0; i < SYSTEM_CODE_TABLE_ROWS; ++i) {
    const SystemCodeRow& row = SYSTEM_CODE_TABLE[i];
    for (int code = row.first; code <= row.last; ++code) {
      const std::uint16_t iface = InterfaceCodeOf(code);
      ASSERT_NE(iface, 0) << "code " << code << " has no interface code";
      for (std::uint8_t level = 0; level <= 3; ++level) {
        for (bool write : {false, true}) {
          bool allowed = true;
          switch (row.access) {
            case ACCESS_OPEN: allowed = true; break;
            case ACCESS_LEVEL1: allowed = level < 1; break;
            case ACCESS_LEVEL2: allowed = level < 2; break;
            case ACCESS_WRITE_LEVEL3: allowed = !write || level < 3; break;
          }
          EXPECT_EQ(AccessAllowedFor(iface, 0, write, level, true), allowed)
              << "code " << code << " level " << int{level} << (write ? " write" : " read");
        }
      }
    }
  }
}

// A plain read answers the value kind the code table gives its code.
TEST_F(CodeTables, SystemValueKindsFollowTheCodeTable) {
  for (std::size_t i = 0; i < SYSTEM_CODE_TABLE_ROWS; ++i) {
    const SystemCodeRow& row = SYSTEM_CODE_TABLE[i];
    for (int code = row.first; code <= row.last; ++code) {
      std::uint8_t kind = VALUE_NONE;
      if (row.kind == SYSTEM_BYTE) kind = VALUE_LETTER;
      if (row.kind == SYSTEM_WORD || row.kind == SYSTEM_OWN) kind = VALUE_INTEGER;
      EXPECT_EQ(CodeValueKind(code), kind) << code;
      EXPECT_EQ(row.value != nullptr, row.kind == SYSTEM_BYTE || row.kind == SYSTEM_WORD) << code;
      EXPECT_EQ(row.read != nullptr, row.kind == SYSTEM_MULTI || row.kind == SYSTEM_OWN) << code;
      EXPECT_EQ(FindSystemCode(code), &row);
      EXPECT_EQ(FindSystemCode(-code), &row);
    }
  }
  EXPECT_EQ(FindSystemCode(2), nullptr);
  EXPECT_EQ(FindSystemCode(-508), nullptr);
}

// Every type that can be placed has its text run: its name and element labels.
TEST_F(CodeTables, EveryRegisteredTypeHasItsTextRun) {
  int types = 0;
  for (int type = 1; type < BLOCK_TYPE_COUNT; ++type) {
    if (!TypeHasTemplate(type)) continue;
    ++types;
    EXPECT_NE(ElementLabelBase[type], 0) << "type " << type << " has no text run";
  }
  EXPECT_GT(types, 100);
}

// Every page row belongs to a registered type; a secondary page to a type
// that has a main page.
TEST_F(CodeTables, EveryPageRowBelongsToARegisteredType) {
  std::set<int> mainPages;
  for (int type = 1; type < BLOCK_TYPE_COUNT; ++type) {
    if (FindBlockPageRow(static_cast<std::int16_t>(type), nullptr) == nullptr) continue;
    EXPECT_TRUE(TypeHasTemplate(type)) << "page of unregistered type " << type;
    mainPages.insert(type);
  }
  EXPECT_EQ(mainPages, (std::set<int>{19, 24, 27, 77, 90, 91, 93, 96, 97, 99, 109, 110, 115}));
  for (int type = 1; type < BLOCK_TYPE_COUNT; ++type) {
    const bool secondary =
        FindBlockPageRow(static_cast<std::int16_t>(type + SECONDARY_PAGE_TYPE), nullptr) != nullptr;
    EXPECT_TRUE(!secondary || mainPages.count(type) == 1) << "secondary page of type " << type;
  }
}

}  // namespace
