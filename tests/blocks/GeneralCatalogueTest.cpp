// The catalogue rows of the 56 general computing block types.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BlockFixture.h"
#include "runtime/system/DeviceTexts.h"

namespace {
// Expected values of one type, compared with both its table row and its template. The size counts
// words, as TemplateSizeWords does.
struct CatalogueEntry {
  int type;
  const char* name;
  std::uint16_t size, cost, group;
};

// The order matters to DefaultsPassTheirRows, which places the types one after another from block
// 100; 56 entries end at block 155, well below 450.
constexpr CatalogueEntry Entries[] = {
    {2, "AOCTET", 48, 10, 9},   {6, "SELD", 41, 1, 13},    {7, "LINEAR", 119, 5, 3},  {10, "10EXP", 28, 20, 2},
    {11, "EEXP", 28, 10, 2},    {12, "LN", 28, 10, 2},     {13, "LG10", 28, 10, 2},   {20, "GAP", 36, 2, 3},
    {21, "CHAR", 138, 5, 3},    {30, "EXTR", 42, 3, 12},   {31, "PEAK", 38, 1, 12},   {32, "TRST", 30, 1, 12},
    {33, "SELC", 66, 1, 12},    {34, "SELP", 44, 1, 13},   {35, "SELV1", 38, 1, 13},  {36, "SOUT", 38, 1, 13},
    {37, "REZEPT", 129, 5, 13}, {38, "2OF3", 55, 7, 14},   {39, "SELV2", 38, 2, 14},  {40, "ALLP", 62, 6, 15},
    {41, "ALLV", 58, 6, 15},    {42, "EQUAL", 42, 3, 15},  {43, "VELO", 48, 4, 15},   {44, "LIMIT", 86, 8, 15},
    {45, "ALARM", 49, 4, 15},   {50, "LEAD", 52, 4, 10},   {51, "INTE", 66, 5, 10},   {52, "LAG1", 38, 3, 10},
    {53, "DELA1", 555, 4, 10},  {54, "DELA2", 554, 4, 11}, {55, "FILT", 42, 3, 11},   {60, "AND", 34, 1, 6},
    {61, "NOT", 27, 1, 6},      {62, "OR", 34, 1, 6},      {63, "BOUNCE", 36, 1, 7},  {64, "EXOR", 30, 1, 7},
    {65, "FLIP", 33, 1, 7},     {66, "MONO", 60, 5, 8},    {67, "TIMER", 55, 3, 11},  {68, "STEP", 57, 4, 8},
    {69, "TIME1", 49, 4, 8},    {70, "TIME2", 54, 2, 11},  {71, "ABIN", 54, 4, 9},    {72, "TRUNC", 28, 1, 9},
    {73, "PULS", 45, 5, 9},     {74, "COUN", 54, 3, 9},    {75, "MEAN", 256, 5, 9},   {79, "TEXT", 68, 1, 17},
    {80, "SIN", 30, 11, 4},     {81, "COS", 30, 12, 4},    {82, "TAN", 30, 11, 4},    {83, "COT", 30, 20, 4},
    {84, "ARCSIN", 30, 11, 5},  {85, "ARCCOS", 30, 11, 5}, {86, "ARCTAN", 30, 11, 5}, {87, "ARCCOT", 30, 12, 5},
};
static_assert(sizeof(Entries) / sizeof(Entries[0]) == 56);

// Names in a template fill a fixed field of 16 characters with trailing blanks, so the expected
// name is brought to the same length before the comparison.
std::string Padded(const char* name) {
  std::string s(name);
  s.resize(16, ' ');
  return s;
}

using GeneralCatalogue = BlockFixture;
}  // namespace

TEST_F(GeneralCatalogue, RowsMatchTheirTemplates) {
  for (const CatalogueEntry& e : Entries) {
    SCOPED_TRACE(e.name);
    const BlockTypeRow& r = BlockTypeTable[e.type];
    // An ASSERT guards each pointer before it is followed. It ends the whole test, so the types
    // after a failing one stay unchecked; the trace tells which type it was.
    ASSERT_NE(r.tmpl, nullptr);
    const BlockTemplate& t = *r.tmpl;
    EXPECT_EQ(t.type, e.type);
    EXPECT_EQ(t.size, e.size);
    // Works the size out anew from the template, so a changed element count without a matching
    // size field fails here. The lines below hold the row's own copies of the counts to the
    // template.
    EXPECT_EQ(TemplateSizeWords(t), t.size);
    EXPECT_EQ(r.I, t.I);
    EXPECT_EQ(r.J, t.J);
    EXPECT_EQ(r.A, t.A);
    EXPECT_EQ(r.D, t.D);
    EXPECT_EQ(r.F, t.F);
    EXPECT_EQ(r.P, t.P);
    EXPECT_EQ(r.C, t.C);
    EXPECT_EQ(r.K, t.K);
    EXPECT_EQ(r.T, t.T);
    EXPECT_EQ(t.N, 0);
    // The name is the first text, so at least one must exist before 16 characters are read from
    // it.
    ASSERT_GE(t.T, 1);
    EXPECT_EQ(std::string(t.texts, 16), Padded(e.name));
    EXPECT_EQ(r.fixedKey, 0);
    EXPECT_EQ(r.cost, e.cost);
    EXPECT_EQ(r.group, e.group);
    ASSERT_NE(r.allowed, nullptr);
    EXPECT_EQ(r.allowed[0].lo, 100);
    EXPECT_EQ(r.allowed[0].hi, 450);
    // A second entry starting at 0 means that there is no further range: these types may sit in
    // 100..450 only.
    EXPECT_EQ(r.allowed[1].lo, 0);
    ASSERT_NE(r.calc, nullptr);
    ASSERT_NE(r.init, nullptr);
    ASSERT_NE(r.para, nullptr);
    // Descriptors exist exactly when the type has a parameter or configuration value, and each
    // list inside exactly when its own count is above 0. Code that walks the lists, like the test
    // below, relies on the counts and makes no null check.
    if (r.P + r.F + r.K + r.C > 0) {
      ASSERT_NE(r.descriptors, nullptr);
      EXPECT_EQ(r.descriptors->intParams != nullptr, r.P > 0);
      EXPECT_EQ(r.descriptors->floatParams != nullptr, r.F > 0);
      EXPECT_EQ(r.descriptors->intConfig != nullptr, r.K > 0);
      EXPECT_EQ(r.descriptors->floatConfig != nullptr, r.C > 0);
    } else {
      EXPECT_EQ(r.descriptors, nullptr);
    }
  }
}

TEST_F(GeneralCatalogue, DefaultsPassTheirRows) {
  std::int16_t b = 100;
  for (const CatalogueEntry& e : Entries) {
    SCOPED_TRACE(e.name);
    // A freshly placed block still holds its template's defaults, so reading the values back
    // checks the defaults against the limits. The blocks stay in place, which is why the number
    // moves on for the next type.
    Place(e.type, b);
    const BlockTypeRow& r = BlockTypeTable[e.type];
    // Parameter numbers count from 1 and descriptor lists from 0. For a type without parameters
    // the descriptors are null, but then the loops do not run.
    for (std::uint8_t n = 1; n <= r.P; ++n)
      EXPECT_TRUE(CheckIntLimits(GetIntParam(b, n), r.descriptors->intParams[n - 1], b)) << "int param " << int(n);
    for (std::uint8_t n = 1; n <= r.F; ++n)
      EXPECT_TRUE(CheckFloatLimits(GetFloatParam(b, n), r.descriptors->floatParams[n - 1], b))
          << "float param " << int(n);
    for (std::uint8_t n = 1; n <= r.K; ++n)
      EXPECT_TRUE(CheckIntLimits(GetIntConfig(b, n), r.descriptors->intConfig[n - 1], b)) << "int config " << int(n);
    for (std::uint8_t n = 1; n <= r.C; ++n)
      EXPECT_TRUE(CheckFloatLimits(GetFloatConfig(b, n), r.descriptors->floatConfig[n - 1], b))
          << "float config " << int(n);
    // Init and calc of a block with nothing connected run without fault.
    Init(b);
    Calc(b, 3);
    ++b;
  }
}

TEST_F(GeneralCatalogue, EveryElementHasALabel) {
  SelectTextLanguageByte(1);
  for (const CatalogueEntry& e : Entries) {
    SCOPED_TRACE(e.name);
    const BlockTypeRow& r = BlockTypeTable[e.type];
    std::uint16_t id = ElementLabelBase[e.type];
    ASSERT_NE(id, 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(GetText(id)), e.name);
    const int elements = ElementCount(r);
    for (int k = 0; k < elements; ++k) {
      // An element with value texts takes more than one id: its label, a count entry and then the
      // texts. A label at 10 with 3 texts has its count at 11 and texts at 12..14, so the next
      // label is at 10 + 2 + 3 = 15. Without a count entry the next id is already the next label.
      const std::uint16_t candidate = static_cast<std::uint16_t>(id + 1);
      const std::uint8_t c = GetTextCount(candidate);
      id = c ? static_cast<std::uint16_t>(id + 2 + c) : candidate;
      // A count entry here would mean that the walk has lost step with the labels.
      ASSERT_EQ(GetTextCount(id), 0) << "element " << k + 1;
      EXPECT_STRNE(reinterpret_cast<const char*>(GetText(id)), "null") << "element " << k + 1;
    }
    // The run ends there: the next id is another type's name or unused.
    const std::uint16_t next = static_cast<std::uint16_t>(id + 1);
    // A count entry at this place belongs to the last element's own value texts, so it is not a
    // leftover label.
    if (GetTextCount(next) == 0) {
      bool isName = false;
      // Searches the name ids of all 128 type numbers, since the following run may belong to a
      // type outside this catalogue.
      for (int t = 0; t < 128; ++t) isName = isName || ElementLabelBase[t] == next;
      EXPECT_TRUE(isName || std::strcmp(reinterpret_cast<const char*>(GetText(next)), "null") == 0 ||
                  GetText(next)[0] == 0)
          << "label " << GetText(next) << " left over";
    }
  }
}

TEST_F(GeneralCatalogue, ValueTextsOfEnumerations) {
  SelectTextLanguageByte(1);
  struct Case {
    int type;
    int element;  // in label order, from 1
    std::uint8_t count;
    const char* first;
  } cases[] = {{80, 3, 2, "Ang.deg"},   {67, 12, 4, "Daily"},  {2, 12, 7, "Uint8"},      {75, 9, 3, "sec"},
               {66, 12, 2, "Para.Ti2"}, {50, 7, 3, "Default"}, {71, 19, 3, "ana<->bin"}, {74, 12, 2, "Para.y0"}};
  // Walks the labels with the same steps as EveryElementHasALabel and stops on the wanted element.
  // Its count then lies at id + 1 and its first text at id + 2. The two texts of type 80 agree
  // with its "Select", which accepts 0 and 1.
  for (const Case& c : cases) {
    std::uint16_t id = ElementLabelBase[c.type];
    for (int k = 0; k < c.element; ++k) {
      const std::uint8_t n = GetTextCount(static_cast<std::uint16_t>(id + 1));
      id = static_cast<std::uint16_t>(n ? id + 2 + n : id + 1);
    }
    EXPECT_EQ(GetTextCount(static_cast<std::uint16_t>(id + 1)), c.count) << c.type;
    EXPECT_STREQ(reinterpret_cast<const char*>(GetText(static_cast<std::uint16_t>(id + 2))), c.first) << c.type;
  }
}

TEST_F(GeneralCatalogue, StubTypesAnswerIToEveryCode) {
  for (int type : {6, 10, 11, 12, 13, 30, 31, 32, 35, 36, 39, 60, 61, 62, 64, 65, 68, 72, 79}) {
    // The handler is taken from the type row and this test places no block, so it must refuse by
    // the code alone, without needing block data.
    ParamRequest r{};
    r.block = 100;
    for (std::int16_t code : {1000, 1250, 3000, 4000, 4010, -1000, 0}) {
      r.code = code;
      // Starts at 77 to show that a refusal also sets the count to 0.
      std::uint16_t out = 77;
      EXPECT_EQ(BlockTypeTable[type].para(&r, &out), 'i') << type << " code " << code;
      EXPECT_EQ(out, 0);
    }
  }
}
