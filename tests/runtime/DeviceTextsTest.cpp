#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/engine/BlockTypes.h"
#include "runtime/system/CharacterSet.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/system/DeviceTexts.h"

namespace {

std::string Text(std::uint16_t id) { return reinterpret_cast<const char*>(GetText(id)); }

class DeviceTexts : public ::testing::Test {
 protected:
  void SetUp() override { ResetDevice(); }
};

TEST_F(DeviceTexts, NullForZeroOutOfRangeAndCounts) {
  for (std::uint8_t lang : {0, 1, 2}) {
    SelectTextLanguageByte(lang);
    EXPECT_EQ(Text(0), "null");
    EXPECT_EQ(Text(4659), "null");
    EXPECT_EQ(Text(5000), "null");
    EXPECT_EQ(Text(0xFFFF), "null");
    EXPECT_EQ(Text(4), "null") << "a count entry reads as null";
    EXPECT_EQ(GetTextCount(4), 13);
    EXPECT_EQ(Text(5), "");
    EXPECT_EQ(GetTextCount(22), 4);
    EXPECT_EQ(GetTextCount(2), 0);
    EXPECT_EQ(GetTextCount(5000), 0);
  }
}

TEST_F(DeviceTexts, LanguageByteSelectsTheTable) {
  struct Case {
    std::uint8_t byte;
    const char* year;
  } cases[] = {{0, "Jahr"}, {1, "Year"}, {2, "An"}, {3, "Jahr"}, {255, "Jahr"}};
  for (const Case& c : cases) {
    SelectTextLanguageByte(c.byte);
    EXPECT_EQ(Text(2), c.year) << int(c.byte);
  }
  SelectTextLanguageByte(2);
  EXPECT_EQ(Text(TXT_END), "Fin");
  SelectTextLanguageByte(1);
  EXPECT_EQ(Text(21), "Protoc");
  EXPECT_EQ(Text(23), "ISO 1745");
  EXPECT_EQ(Text(26), "Modbus");
  EXPECT_EQ(Text(6), "january");
  EXPECT_EQ(Text(TXT_MAIN_MENU), "Main menu");
}

TEST_F(DeviceTexts, UmlautsAreUnitCodesNotLatin1) {
  SelectTextLanguageByte(0);
  const unsigned char* device = GetText(TXT_DEVICE);
  ASSERT_EQ(std::strlen(reinterpret_cast<const char*>(device)), 5u);
  EXPECT_EQ(device[3], UnicodeToUnitChar(U'\u00E4'));
  EXPECT_NE(device[3], 0xE4);
  EXPECT_EQ(UnitCharToUnicode[device[3]], U'\u00E4');
}

// The count entries of every field whose values the device names (260 of
// the 289 ids the tables hold once complete; the rest are plain flags, shown
// as numbers), as the generator reports them.
TEST_F(DeviceTexts, CountEntriesOfTheNamedFields) {
  int counts = 0;
  for (int id = 0; id < TEXT_TABLE_SIZE; ++id) counts += TextCountTable[id] != 0;
  EXPECT_EQ(counts, TEXT_COUNT_IDS_PRESENT);
  EXPECT_EQ(counts, 260);
}

TEST_F(DeviceTexts, EveryByteIsDefinedAndFitsALine) {
  for (int lang = 0; lang < TEXT_LANGUAGES; ++lang) {
    for (int id = 0; id < TEXT_TABLE_SIZE; ++id) {
      const unsigned char* t = TextTable[lang][id];
      if (t == nullptr) {
        EXPECT_GE(TextCountTable[id], 1) << id;
        continue;
      }
      EXPECT_EQ(TextCountTable[id], 0) << id;
      std::size_t n = 0;
      for (; t[n]; ++n) EXPECT_TRUE(IsUnitCharDefined(t[n])) << "id " << id << " byte " << int(t[n]);
      EXPECT_LE(n, 26u) << id;
    }
  }
}

TEST_F(DeviceTexts, SystemBlockLabelWalkReachesDayAndProtocol) {
  // The label of each element follows the previous one, jumping over a count
  // and its value texts.
  std::uint16_t id = ElementLabelBase[0];
  EXPECT_EQ(id, 1);
  auto next = [&] {
    std::uint16_t c = GetTextCount(id + 1);
    id = c ? id + 2 + c : id + 1;
    return id;
  };
  EXPECT_EQ(next(), 2);   // year
  EXPECT_EQ(next(), 3);   // month
  EXPECT_EQ(next(), 18);  // day
  EXPECT_EQ(next(), 19);  // hour
  EXPECT_EQ(next(), 20);  // minute
  EXPECT_EQ(next(), 21);  // protocol
  EXPECT_EQ(next(), TXT_BAUD);
  SelectTextLanguageByte(1);
  EXPECT_EQ(Text(TXT_BAUD), "Baud");
  EXPECT_EQ(Text(TXT_ADDRESS), "Addr.");
}

// Every type that has a run gets a text for each of its elements; the walk
// jumps over counts and their value texts and never reads past the run into a
// count or a "null".
TEST_F(DeviceTexts, EveryElementOfATypeWithARunHasALabel) {
  SelectTextLanguageByte(1);
  int typesWithRuns = 0;
  for (int type = 0; type < BLOCK_TYPE_COUNT; ++type) {
    const std::uint16_t base = ElementLabelBase[type];
    if (base == 0) continue;
    ++typesWithRuns;
    const BlockTypeRow& row = BlockTypeTable[type];
    const int elements = ElementCount(row);
    ASSERT_GT(elements, 0) << "type " << type << " has a run but no elements";
    std::uint16_t id = base;
    for (int e = 0; e < elements; ++e) {
      const std::uint16_t c = GetTextCount(id + 1);
      id = static_cast<std::uint16_t>(c ? id + 2 + c : id + 1);
      ASSERT_EQ(GetTextCount(id), 0) << "type " << type << " element " << e + 1;
      ASSERT_LT(id, TEXT_NULL_ID) << "type " << type;
      EXPECT_NE(Text(id), "null") << "type " << type << " element " << e + 1;
      EXPECT_LE(Text(id).size(), 6u) << "type " << type << " label " << Text(id);
    }
  }
  EXPECT_GE(typesWithRuns, 6);
  EXPECT_EQ(Text(ElementLabelBase[1]), "ABSV");
  EXPECT_EQ(Text(ElementLabelBase[9] + 5), "Exp");
}

TEST(CharacterSet, EveryDefinedCodeRoundTripsAndFixedRolesStay) {
  int defined = 0;
  for (int c = 0; c < 256; ++c) {
    if (!IsUnitCharDefined(static_cast<std::uint8_t>(c))) continue;
    ++defined;
    EXPECT_EQ(UnicodeToUnitChar(UnitCharToUnicode[c]), c) << "code " << c << " is not the only one for its character";
  }
  EXPECT_EQ(defined, 95 + 29 + 6 + 3);
  for (int c = 32; c < 127; ++c) EXPECT_EQ(UnitCharToUnicode[c], static_cast<char32_t>(c));
  for (int c : {0xA0, 0xA1, 0xA2, 0xA3, 0xA6, 0xA7, 0xEC, 0xED, 0xFD}) EXPECT_TRUE(IsUnitCharDefined(c)) << c;
  // National letters and unit signs never sit at their Latin-1 codes.
  for (char32_t u : {U'\u00C4', U'\u00D6', U'\u00DC', U'\u00E4', U'\u00F6', U'\u00FC', U'\u00DF', U'\u00E9', U'\u00E8',
                     U'\u00E0', U'\u00E7', U'\u00B0', U'\u00B5', U'\u00B2', U'\u00B3'}) {
    const std::uint8_t code = UnicodeToUnitChar(u);
    EXPECT_NE(code, 0);
    EXPECT_NE(code, static_cast<std::uint8_t>(u));
  }
}

}  // namespace
