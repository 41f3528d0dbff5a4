/*
 * Checks how block instances are laid out in the data pool and how the type table, the templates
 * and the lookup functions agree on it. Instances are created from table types and from probe
 * types installed for one test, and the pointers returned by the accessors are compared with byte
 * offsets worked out by hand. Other tests walk the whole table for consistency or resolve pool
 * words back to the block that owns them. A probe type has to be installed before an instance of
 * it is created.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/EngineeringLinker.h"
#include "runtime/engine/EngineeringStore.h"
#include "support/ProbeTypes.h"

namespace {

// Each test starts with an empty pool, so the first instance created begins at word 0; the
// resolver test relies on that.
class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDevice();
    ClearEngineering();
  }
  void TearDown() override { ResetDevice(); }

  // The pointer must lie inside the instance of the given block, or the unsigned result means
  // nothing.
  static std::uint32_t Offset(std::int16_t block, const unsigned char* p) {
    return static_cast<std::uint32_t>(p - InstanceBytes(block));
  }
};

// An OUT1-like probe type with every area non-empty.
constexpr float kProbeFloatConfig[] = {1.0f, 2.0f};
constexpr std::int16_t kProbeIntConfig[] = {0, 1, 2};
constexpr IntParamRow kProbeIntRows[] = {{0, 1, nullptr, nullptr, nullptr, nullptr},
                                         {0, 1, nullptr, nullptr, nullptr, nullptr},
                                         {0, 2, nullptr, nullptr, nullptr, nullptr}};
constexpr FloatParamRow kProbeFloatRows[] = {USUAL_FLOAT_ROW, USUAL_FLOAT_ROW};
constexpr ParamDescriptor kProbeDescriptors{nullptr, nullptr, kProbeIntRows, kProbeFloatRows};
constexpr char kProbeTexts[] = "OUT1            ";
// The size is computed from the counts in the order A, D, I, J, F, P, C, K, T, N, M, which differs
// from the order of the fields below.
constexpr BlockTemplate kProbeTemplate{
    .size = static_cast<std::uint16_t>(InstanceSizeWords(0, 0, 1, 1, 0, 0, 2, 3, 1, 0, 0)),
    .type = 4,
    .A = 0,
    .D = 0,
    .I = 1,
    .J = 1,
    .F = 0,
    .floatParams = nullptr,
    .P = 0,
    .intParams = nullptr,
    .C = 2,
    .floatConfig = kProbeFloatConfig,
    .K = 3,
    .intConfig = kProbeIntConfig,
    .T = 1,
    .texts = kProbeTexts,
    .N = 0,
    .dataWords = nullptr,
    .M = 0};
constexpr BlockNumberRange kProbeNumbers[] = {{100, 450}, {0, 0}};
void ProbeCalc() {}

// Replaces a table row for the lifetime of the object and puts the previous row back at the end of
// the scope, so that a failed assertion cannot leave the probe in the table for later tests.
class ScopedProbeType {
 public:
  ScopedProbeType(int type, const BlockTypeRow& row) : type_(type), old_(InstallBlockTypeForTest(type, row)) {}
  ~ScopedProbeType() { InstallBlockTypeForTest(type_, old_); }

 private:
  int type_;
  BlockTypeRow old_;
};

TEST_F(CatalogueTest, AbsvInstanceLayout) {
  ASSERT_EQ(CreateBlockInstance(1, 100), 0);
  unsigned char* p = nullptr;
  EXPECT_EQ(le::LoadU16(InstanceBytes(100), 2), 36);
  ASSERT_TRUE(GetAnalogOutputPtr(100, 1, &p));
  EXPECT_EQ(Offset(100, p), 10u);
  ASSERT_TRUE(GetAnalogInputSlot(100, 1, &p));
  EXPECT_EQ(Offset(100, p), 18u);
  ASSERT_TRUE(GetFloatParamPtr(100, 1, &p));
  EXPECT_EQ(Offset(100, p), 26u);
  EXPECT_EQ(le::LoadF32(p, 0), 1.0f);
  EXPECT_EQ(le::LoadF32(p, 8), 1.0f) << "pending copy of float parameter 1 at byte 34";
  ASSERT_TRUE(GetFloatParamPtr(100, 2, &p));
  // Parameter 2 is active at byte 30 and pending at 38, because the two active floats lie together
  // in front of the two pending ones.
  EXPECT_EQ(le::LoadF32(p, 8), 0.0f);
  ASSERT_TRUE(GetBlockTextPtr(100, 1, &p));
  EXPECT_EQ(Offset(100, p), 50u);
  EXPECT_EQ(std::memcmp(p, "ABSV            ", 16), 0);
  // The text link is the last word, byte 70.
  EXPECT_EQ(LayoutOf(BlockTypeTable[1]).mCount + 2, 70u);
}

TEST_F(CatalogueTest, EveryAreaNonEmptyLayout) {
  const ScopedProbeType probe(4, RowFromTemplate(kProbeTemplate, ProbeCalc, ProbeCalc, BlockNoParaStub,
                                                 &kProbeDescriptors, kProbeNumbers, 103, 5, 102));
  ASSERT_EQ(CreateBlockInstance(4, 120), 0);
  // A 0, D 0, I 1, J 1, F 0, P 0, C 2, K 3, T 1: O = 8.
  struct Case {
    bool (*get)(std::int16_t, std::uint8_t, unsigned char**);
    std::uint8_t n;
    std::uint32_t offset;
  };
  // The formulas give the byte of element n. Integer configuration 1 is at 22 + 8 + 8 * 2 + 2 =
  // 48, and the text at 10 + 8 + 8 * 2 + 4 * 3 + 16 = 62. C counts 8 bytes and K counts 4 because
  // their values exist twice.
  const Case cases[] = {
      {GetAnalogInputSlot, 1, 14},                             // 10 + 4A + 2D + 4n
      {GetDigitalInputSlot, 1, 20},                            // 12 + 4A + 2D + 4I + 4n
      {GetFloatConfigPtr, 1, 30},                              // 18 + O + 8F + 4P + 4n
      {GetFloatConfigPtr, 2, 34},   {GetIntConfigPtr, 1, 48},  // 22 + O + 8F + 4P + 8C + 2n
      {GetIntConfigPtr, 3, 52},     {GetBlockTextPtr, 1, 62},  // 10 + O + 8F + 4P + 8C + 4K + 16n
  };
  for (const Case& c : cases) {
    unsigned char* p = nullptr;
    ASSERT_TRUE(c.get(120, c.n, &p));
    EXPECT_EQ(Offset(120, p), c.offset);
  }
  unsigned char* p = nullptr;
  ASSERT_TRUE(GetFloatConfigPtr(120, 2, &p));
  EXPECT_EQ(le::LoadF32(p, 8), 2.0f) << "new copy 4C bytes further";
  ASSERT_TRUE(GetIntConfigPtr(120, 3, &p));
  EXPECT_EQ(le::LoadI16(p, 6), 2) << "new copy 2K bytes further";
  // The text ends at byte 78; the N count, the M count and the text link take three more words,
  // which makes 84 bytes or 42 words.
  EXPECT_EQ(kProbeTemplate.size, 42);
}

TEST_F(CatalogueTest, EveryCountNonZeroLayout) {
  const ProbeType probe(
      29, "ALL", ProbeCounts{.I = 1, .J = 2, .A = 2, .D = 3, .F = 2, .P = 3, .C = 2, .K = 1, .T = 2, .N = 2, .M = 1},
      {{100, 450}}, 0);
  ASSERT_EQ(CreateBlockInstance(29, 130), 0);
  // O = 4(A + I + J) + 2D = 26.
  struct Case {
    bool (*get)(std::int16_t, std::uint8_t, unsigned char**);
    std::uint8_t n;
    std::uint32_t offset;
  };
  // Asks for the last element of most areas. For example, the F count at 42 puts float parameter 2
  // at 48; its pending copies end at 60, the P count follows, and integer parameter 3 is at 66.
  const Case cases[] = {
      {GetAnalogOutputPtr, 2, 14},    {GetDigitalOutputPtr, 3, 24}, {GetAnalogInputSlot, 1, 28},
      {GetDigitalInputSlot, 2, 38},   {GetFloatParamPtr, 2, 48},    {GetIntParamPtr, 3, 66},
      {GetFloatConfigPtr, 2, 80},     {GetIntConfigPtr, 1, 94},     {GetBlockTextPtr, 2, 116},
      {GetPersistentWordPtr, 2, 136},
  };
  for (const Case& c : cases) {
    unsigned char* p = nullptr;
    ASSERT_TRUE(c.get(130, c.n, &p));
    EXPECT_EQ(Offset(130, p), c.offset);
    // One element past the count is other data of the same instance, such as a pending copy or the
    // next count word, so the accessor has to refuse by count.
    EXPECT_FALSE(c.get(130, static_cast<std::uint8_t>(c.n + 1), &p));
  }
  unsigned char* p = nullptr;
  std::uint16_t m = 0;
  ASSERT_TRUE(GetPrivateWords(130, &p, &m));
  EXPECT_EQ(Offset(130, p), 140u);
  EXPECT_EQ(m, 1);
  // The link word at 142 follows the single private word at 140, so the instance ends at 144
  // bytes, which is 72 words.
  EXPECT_EQ(le::LoadU16(InstanceBytes(130), 2), 72);
  EXPECT_EQ(le::LoadU16(InstanceBytes(130), 138), 1) << "the M count word";
}

TEST_F(CatalogueTest, AccessorsRefuseZeroAndBeyondCount) {
  ASSERT_EQ(CreateBlockInstance(1, 100), 0);
  using Getter = bool (*)(std::int16_t, std::uint8_t, unsigned char**);
  struct Case {
    Getter get;
    std::uint8_t count;
  };
  // These are the counts of ABSV. Where the count is 0, element 1 is already one too many.
  const Case cases[] = {{GetAnalogOutputPtr, 1},  {GetDigitalOutputPtr, 0}, {GetAnalogInputSlot, 1},
                        {GetDigitalInputSlot, 0}, {GetFloatParamPtr, 2},    {GetIntParamPtr, 0},
                        {GetFloatConfigPtr, 0},   {GetIntConfigPtr, 0},     {GetBlockTextPtr, 1}};
  // A refused call must leave the caller's pointer as it was, which the address of this byte makes
  // visible.
  unsigned char sentinel = 0;
  for (const Case& c : cases) {
    unsigned char* p = &sentinel;
    EXPECT_FALSE(c.get(100, 0, &p));
    EXPECT_FALSE(c.get(100, static_cast<std::uint8_t>(c.count + 1), &p));
    EXPECT_EQ(p, &sentinel);
    if (c.count) {
      EXPECT_TRUE(c.get(100, c.count, &p));
    }
    // The successful call above moved p, so it is set back before the next refusal is checked.
    p = &sentinel;
    EXPECT_FALSE(c.get(101, 1, &p)) << "no instance";
    EXPECT_EQ(p, &sentinel);
  }
}

TEST_F(CatalogueTest, EveryTemplateMatchesItsRow) {
  for (int type = 0; type < BLOCK_TYPE_COUNT; ++type) {
    const BlockTypeRow& row = BlockTypeTable[type];
    // The system row and unused types have no template to compare with.
    if (row.tmpl == nullptr) continue;
    SCOPED_TRACE(type);
    const BlockTemplate& t = *row.tmpl;
    EXPECT_EQ(t.type, type);
    // Sets the size worked out from the template's counts against the size field, so a changed
    // count with an old size shows up here.
    EXPECT_EQ(TemplateSizeWords(t), t.size);
    EXPECT_EQ(t.I, row.I);
    EXPECT_EQ(t.J, row.J);
    EXPECT_EQ(t.A, row.A);
    EXPECT_EQ(t.D, row.D);
    EXPECT_EQ(t.F, row.F);
    EXPECT_EQ(t.P, row.P);
    EXPECT_EQ(t.C, row.C);
    EXPECT_EQ(t.K, row.K);
    EXPECT_EQ(t.T, row.T);
    EXPECT_NE(row.calc, nullptr);
    EXPECT_NE(row.init, nullptr);
    EXPECT_NE(row.para, nullptr);
    EXPECT_NE(row.allowed, nullptr);
  }
}

// The store keeps only the low byte of an integer parameter.
TEST_F(CatalogueTest, EveryIntegerParameterRowLiesWithinAByte) {
  for (int type = 1; type < BLOCK_TYPE_COUNT; ++type) {
    const BlockTypeRow& row = BlockTypeTable[type];
    if (row.P == 0) continue;
    SCOPED_TRACE(type);
    ASSERT_NE(row.descriptors, nullptr);
    ASSERT_NE(row.descriptors->intParams, nullptr);
    for (int i = 0; i < row.P; ++i) {
      const IntParamRow& r = row.descriptors->intParams[i];
      // An enumeration row holds a marker in its minimum instead of a limit, and the marker would
      // fail the check against 0.
      if (IsEnumerationRow(r)) continue;
      EXPECT_GE(r.min, 0);
      EXPECT_LE(r.max, 255);
    }
  }
}

TEST_F(CatalogueTest, EmptyRowsAndSystemRow) {
  // These numbers have no block type of their own, which is why the probe types of the tests can
  // borrow some of them, such as 4 and 29.
  for (int type : {4, 23, 29, 95, 105, 106, 107, 108, 111}) {
    const BlockTypeRow& row = BlockTypeTable[type];
    EXPECT_EQ(row.calc, nullptr) << type;
    EXPECT_EQ(row.tmpl, nullptr) << type;
  }
  const BlockTypeRow& sys = BlockTypeTable[0];
  EXPECT_EQ(sys.P, 5);
  EXPECT_EQ(sys.K, 9);
  EXPECT_EQ(sys.tmpl, nullptr);
  EXPECT_EQ(sys.I + sys.J + sys.A + sys.D + sys.F + sys.C + sys.T, 0);
  // Block 0 is reached through its fixed record.
  unsigned char* p = nullptr;
  ASSERT_TRUE(GetIntConfigPtr(0, 9, &p));
  // The usual formula for integer configuration 9 with P = 5 and the other counts in front at 0:
  // 22 + 20 + 18 = 60.
  EXPECT_EQ(p - InstanceBytes(0), 22 + 4 * 5 + 2 * 9);
}

TEST_F(CatalogueTest, CheckedResolverRefusesForeignAndMissingBlocks) {
  ASSERT_EQ(CreateBlockInstance(1, 100), 0);
  ASSERT_EQ(CreateBlockInstance(1, 101), 0);
  // Type -1 accepts a live block of whatever type; a number outside the block range is refused
  // even then.
  EXPECT_TRUE(LiveBlockOfType(100, 1));
  EXPECT_FALSE(LiveBlockOfType(100, 3));
  EXPECT_TRUE(LiveBlockOfType(100, -1));
  EXPECT_FALSE(LiveBlockOfType(102, -1));
  EXPECT_FALSE(LiveBlockOfType(451, -1));
  EXPECT_FALSE(LiveBlockOfType(-1, -1));
  const std::uint32_t w101 = static_cast<std::uint32_t>(InstanceWord(101));
  EXPECT_EQ(w101, 36u);
  // A word anywhere inside an instance leads to its block: 100 holds words 0 to 35 and 101 holds
  // 36 to 71, so 71 still gives 101 and 72 gives 0.
  EXPECT_EQ(LiveBlockAtPoolWord(w101, 1), 101);
  EXPECT_EQ(LiveBlockAtPoolWord(w101 + 35, 1), 101);
  EXPECT_EQ(LiveBlockAtPoolWord(w101 + 36, 1), 0) << "behind the last instance";
  EXPECT_EQ(LiveBlockAtPoolWord(w101, 3), 0) << "another type";
  EXPECT_EQ(LiveBlockAtPoolWord(35, 1), 100);
  EXPECT_EQ(LiveBlockAtCell(PoolCell(35), 1), 100);
  // The cell for an unconnected input belongs to no block, so it resolves to 0.
  EXPECT_EQ(LiveBlockAtCell(UnconnectedOne, -1), 0);
  // The pool size is itself the first word number behind the pool.
  EXPECT_EQ(LiveBlockAtPoolWord(BLOCK_DATA_POOL_WORDS, -1), 0);
}

}  // namespace
