#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "blocks/IoTexts.h"
#include "interfaces/LeBytes.h"
#include "runtime/AnalogInputDisplayArea.h"
#include "runtime/BlockAdmission.h"
#include "runtime/BlockContract.h"
#include "runtime/BlockTypes.h"
#include "runtime/RunStates.h"
#include "support/EngineHarness.h"
#include "support/EngineeringBuilder.h"

namespace {

struct TypeRowCase {
  int type;
  const char* name;
  std::int16_t block;
  std::uint16_t key;
  std::uint16_t I, J, A, D, F, P, C, K;
  std::uint16_t size, M;
  const IoTextRun* texts;
};

const TypeRowCase kRows[] = {
    {110, "AINP1", 61, 1, 1, 2, 1, 4, 4, 0, 5, 5, 153, 71, &Ainp1Texts},
    {112, "AINP3", 63, 2, 0, 0, 1, 1, 4, 0, 4, 3, 72, 7, &Ainp3Texts},
    {113, "AINP4", 64, 3, 0, 0, 1, 1, 4, 0, 4, 3, 72, 7, &Ainp4Texts},
    {114, "AINP5", 65, 4, 0, 0, 1, 1, 4, 0, 4, 3, 72, 7, &Ainp5Texts},
    {115, "AINP6", 66, 5, 1, 2, 1, 4, 4, 0, 4, 3, 145, 71, &Ainp6Texts},
    {116, "OUT1", 81, 103, 1, 1, 0, 0, 0, 0, 2, 3, 44, 2, &Out1Texts},
    {117, "OUT2", 82, 104, 1, 1, 0, 0, 0, 0, 2, 3, 44, 2, &Out2Texts},
    {118, "OUT3", 83, 105, 1, 1, 0, 0, 0, 0, 2, 3, 45, 3, &Out3Texts},
    {119, "OUT4", 84, 106, 1, 1, 0, 0, 0, 0, 2, 2, 42, 2, &Out4Texts},
    {120, "OUT5", 85, 107, 1, 1, 0, 0, 0, 0, 2, 2, 42, 2, &Out5Texts},
    {121, "DINPUT", 91, 6, 0, 0, 0, 12, 0, 0, 0, 12, 72, 12, &DinputTexts},
    {122, "DIGOUT", 95, 108, 0, 6, 0, 0, 0, 0, 0, 6, 48, 0, &DigoutTexts},
    {123, "LED", 96, 101, 0, 4, 0, 0, 0, 4, 0, 0, 40, 0, &LedTexts},
};

TEST(IoCatalogue, RowsTemplatesAndNumbers) {
  for (const TypeRowCase& c : kRows) {
    SCOPED_TRACE(c.name);
    const BlockTypeRow& r = BlockTypeTable[c.type];
    ASSERT_NE(r.tmpl, nullptr);
    EXPECT_NE(r.calc, nullptr);
    EXPECT_NE(r.init, nullptr);
    EXPECT_NE(r.para, nullptr);
    const std::uint16_t counts[] = {r.I, r.J, r.A, r.D, r.F, r.P, r.C, r.K, r.T};
    const std::uint16_t expected[] = {c.I, c.J, c.A, c.D, c.F, c.P, c.C, c.K, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(counts[i], expected[i]) << "count " << i;
    EXPECT_EQ(r.fixedKey, c.key);
    EXPECT_GE(r.cost, 1);
    EXPECT_LE(r.cost, 115);
    EXPECT_GE(r.group, 101);
    EXPECT_LE(r.group, 107);
    const BlockTemplate& t = *r.tmpl;
    EXPECT_EQ(t.type, c.type);
    EXPECT_EQ(t.size, c.size);
    EXPECT_EQ(t.M, c.M);
    EXPECT_EQ(TemplateSizeWords(t), t.size);
    EXPECT_EQ(std::string(t.texts, 16), (std::string(c.name) + "                ").substr(0, 16));
    EXPECT_TRUE(CheckBlockNumberAllowed(c.block, static_cast<std::int16_t>(c.type)));
    EXPECT_FALSE(CheckBlockNumberAllowed(static_cast<std::int16_t>(c.block + 1), static_cast<std::int16_t>(c.type)));
    EXPECT_FALSE(CheckBlockNumberAllowed(static_cast<std::int16_t>(c.block - 1), static_cast<std::int16_t>(c.type)));
    EXPECT_TRUE(CheckTimeGroupAllowed(static_cast<std::int16_t>(c.type), 0));
    EXPECT_FALSE(CheckTimeGroupAllowed(static_cast<std::int16_t>(c.type), 1));
  }
  EXPECT_EQ(BlockTypeTable[111].tmpl, nullptr) << "input 2 has no block type";
  EXPECT_EQ(BlockTypeTable[116].cost, 5);
  EXPECT_EQ(BlockTypeTable[116].group, 102);
}

TEST(IoCatalogue, AllElevenBlocksLoadIntoOneEngineering) {
  EngineeringBuilder b;
  b.Blocks(
      "61 AINP1\n63 AINP3\n64 AINP4\n65 AINP5\n66 AINP6\n81 OUT1 x1=61.1\n82 OUT2\n83 OUT3\n84 OUT4\n"
      "85 OUT5\n91 DINPUT\n95 DIGOUT d1=91.1\n96 LED d4=91.12");
  EXPECT_EQ(BootFrom(b), 0);
  EXPECT_TRUE(EngineeringFlags & ENG_LINKED);
  for (const TypeRowCase& c : kRows) EXPECT_EQ(BlockTypeOf(c.block), c.type) << c.name;
  ResetEngine();
}

// Characters of a UTF-8 text.
std::size_t Characters(const char* s) {
  std::size_t n = 0;
  for (; *s; ++s)
    if ((static_cast<unsigned char>(*s) & 0xC0) != 0x80) ++n;
  return n;
}

TEST(IoCatalogue, LabelsFollowTheElementCounts) {
  for (const TypeRowCase& c : kRows) {
    SCOPED_TRACE(c.name);
    const BlockTypeRow& r = BlockTypeTable[c.type];
    const IoTextRun& run = *c.texts;
    EXPECT_EQ(run.type, c.type);
    ASSERT_EQ(run.size, 1u + r.I + r.J + r.A + r.D + r.F + r.P + r.C + r.K);
    EXPECT_STREQ(run.entries[0].en, c.name);
    for (std::size_t i = 0; i < run.size; ++i) {
      const IoText& e = run.entries[i];
      for (const char* text : {e.en, e.de, e.fr}) {
        ASSERT_NE(text, nullptr);
        EXPECT_LE(Characters(text), 6u) << text;
        EXPECT_GT(Characters(text), 0u);
      }
    }
    // Only the input type (integer configuration 1 of the analog inputs)
    // carries value texts: one per value up to the largest allowed.
    const std::size_t inputType = 1u + r.I + r.J + r.A + r.D + r.F + r.P + r.C;
    const bool isInput = c.type >= 110 && c.type <= 115;
    for (std::size_t i = 0; i < run.size; ++i) {
      const IoText& e = run.entries[i];
      if (!isInput || i != inputType) {
        EXPECT_EQ(e.valueCount, 0) << i;
        continue;
      }
      ASSERT_NE(e.values, nullptr);
      ASSERT_GE(e.valueCount, 1);
      ASSERT_LE(e.valueCount, 100);
      const IntParamRow& row = r.descriptors->intConfig[0];
      for (int v = 0; v < e.valueCount + 5; ++v) {
        if (!CheckIntLimits(static_cast<std::int16_t>(v), row, c.block)) continue;
        ASSERT_LT(v, e.valueCount) << "an allowed value beyond the texts";
        EXPECT_GT(std::strlen(e.values[v].en), 0u) << v;
        for (const char* text : {e.values[v].en, e.values[v].de, e.values[v].fr}) EXPECT_LE(std::strlen(text), 26u);
      }
    }
  }
  EXPECT_EQ(Ainp1Texts.entries[1 + 1 + 2 + 1 + 4 + 4 + 5].valueCount, 47);
}

TEST(IoCatalogue, AnalogInputAreaLayout) {
  unsigned char bytes[analog_input_area::kSize + 1] = {};
  const AnalogInputDisplayArea a{bytes + 1};  // at an odd address, as in pool words
  a.Head().SetType(110);
  a.X0().SetValue(1.5f);
  a.X100().SetDecimals(2);
  a.X().SetLocked(1);
  a.Y().SetCommitted(1);
  a.SetFailed(1);
  a.SetManual(1);
  a.Calibration().SetValue(CAL_END_DONE);
  a.Channel().SetCommitted(1);
  a.SetUpSeen(1);
  a.SetDownSeen(2);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(le::LoadI16(bytes + 1, 4), 110);
  EXPECT_EQ(le::LoadF32(bytes + 1, 22), 1.5f);
  EXPECT_EQ(bytes[1 + 37 + 12], 2);
  EXPECT_EQ(bytes[1 + 52 + 13], 1);
  EXPECT_EQ(bytes[1 + 67 + 14], 1);
  EXPECT_EQ(bytes[1 + 82], 1);
  EXPECT_EQ(bytes[1 + 83], 1);
  EXPECT_EQ(le::LoadI16(bytes + 1, 84), 5);
  EXPECT_EQ(bytes[1 + 96 + 11], 1);
  EXPECT_EQ(bytes[1 + 108], 1);
  EXPECT_EQ(bytes[1 + 109], 2);
}

}  // namespace
