/*
 * Holds the I/O block types' tables and device texts against literal expectations: type rows and
 * templates, admission rules, element labels and value texts in three languages, and the byte
 * layout of the analog input display area. kRows feeds the row test, the load test and the first
 * label test. LabelId is the common walk through the text table: it starts at a type's name and
 * depends on GetTextCount to jump over value texts. The language chosen with
 * SelectTextLanguageByte outlasts a test, so the label tests end by selecting 1; the two tests
 * that boot an engineering end with ResetEngine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "interfaces/LeBytes.h"
#include "runtime/display/AnalogInputDisplayArea.h"
#include "runtime/engine/BlockAdmission.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/system/DeviceTexts.h"
#include "runtime/device/DeviceRunStates.h"
#include "support/EngineHarness.h"
#include "support/UnitText.h"
#include "engineering/EngineeringBuilder.h"

namespace {

struct TypeRowCase {
  int type;
  const char* name;
  std::int16_t block;
  std::uint16_t key;
  std::uint16_t I, J, A, D, F, P, C, K;
  std::uint16_t size, M;
};

// Type 111 is left out on purpose: its table entry has no template, which the row test checks
// separately.
const TypeRowCase kRows[] = {
    {110, "AINP1", 61, 1, 1, 2, 1, 4, 4, 0, 5, 5, 153, 71},   {112, "AINP3", 63, 2, 0, 0, 1, 1, 4, 0, 4, 3, 72, 7},
    {113, "AINP4", 64, 3, 0, 0, 1, 1, 4, 0, 4, 3, 72, 7},     {114, "AINP5", 65, 4, 0, 0, 1, 1, 4, 0, 4, 3, 72, 7},
    {115, "AINP6", 66, 5, 1, 2, 1, 4, 4, 0, 4, 3, 145, 71},   {116, "OUT1", 81, 103, 1, 1, 0, 0, 0, 0, 2, 3, 44, 2},
    {117, "OUT2", 82, 104, 1, 1, 0, 0, 0, 0, 2, 3, 44, 2},    {118, "OUT3", 83, 105, 1, 1, 0, 0, 0, 0, 2, 3, 45, 3},
    {119, "OUT4", 84, 106, 1, 1, 0, 0, 0, 0, 2, 2, 42, 2},    {120, "OUT5", 85, 107, 1, 1, 0, 0, 0, 0, 2, 2, 42, 2},
    {121, "DINPUT", 91, 6, 0, 0, 0, 12, 0, 0, 0, 12, 72, 12}, {122, "DIGOUT", 95, 108, 0, 6, 0, 0, 0, 0, 0, 6, 48, 0},
    {123, "LED", 96, 101, 0, 4, 0, 0, 0, 4, 0, 0, 40, 0},
};

TEST(IoCatalogue, RowsTemplatesAndNumbers) {
  for (const TypeRowCase& c : kRows) {
    SCOPED_TRACE(c.name);
    const BlockTypeRow& r = BlockTypeTable[c.type];
    // An ASSERT here, not an EXPECT, because the template is dereferenced below; a null pointer
    // ends the whole test.
    ASSERT_NE(r.tmpl, nullptr);
    EXPECT_NE(r.calc, nullptr);
    EXPECT_NE(r.init, nullptr);
    EXPECT_NE(r.para, nullptr);
    // Both arrays must keep the same order, since a failure prints just the index: "count 3" is D
    // and "count 8" is T.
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
    // The stored size must agree with the one worked out from the template itself, so a changed
    // count needs a changed size too.
    EXPECT_EQ(TemplateSizeWords(t), t.size);
    // The name fills 16 characters with blanks and is read by length, not up to a terminating
    // zero: "AINP1" is followed by 11 blanks.
    EXPECT_EQ(std::string(t.texts, 16), (std::string(c.name) + "                ").substr(0, 16));
    EXPECT_TRUE(CheckBlockNumberAllowed(c.block, static_cast<std::int16_t>(c.type)));
    // Both neighbours must be refused, which ties a type to its one number: AINP3 may be block 63,
    // but neither 62 nor 64, although 64 is valid for AINP4.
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
  // The connections reach the upper ends of the counts: LED has 4 digital inputs and DINPUT 12
  // digital outputs, so d4=91.12 joins the last of each.
  b.Blocks(
      "61 AINP1\n63 AINP3\n64 AINP4\n65 AINP5\n66 AINP6\n81 OUT1 x1=61.1\n82 OUT2\n83 OUT3\n84 OUT4\n"
      "85 OUT5\n91 DINPUT\n95 DIGOUT d1=91.1\n96 LED d4=91.12");
  EXPECT_EQ(BootFrom(b), 0);
  EXPECT_TRUE(EngineeringFlags & ENG_LINKED);
  for (const TypeRowCase& c : kRows) EXPECT_EQ(BlockTypeOf(c.block), c.type) << c.name;
  // The booted engineering lives in globals such as EngineeringFlags, so it is reset here and not
  // left to the next test.
  ResetEngine();
}

// A device text back in UTF-8, so that it compares with the sources' texts.
std::string Utf8(std::uint16_t id) { return UnitTextToUtf8(reinterpret_cast<const char*>(GetText(id))); }

// The id of element k (from 1, in label order) of a type: the walk from the
// type's name jumps over a count and its value texts.
std::uint16_t LabelId(int type, int k) {
  // A label may be followed by a count n and n value texts. With n = 47 the texts lie at id + 2 to
  // id + 48 and the next label at id + 49; without a count the next label is simply id + 1. The
  // first step starts at the name, which has no count behind it.
  std::uint16_t id = ElementLabelBase[type];
  for (int e = 0; e < k; ++e) {
    const std::uint8_t n = GetTextCount(static_cast<std::uint16_t>(id + 1));
    id = static_cast<std::uint16_t>(n ? id + 2 + n : id + 1);
  }
  return id;
}

// Every element has a label of 1..6 characters in each language, the run ends
// after the last element, and exactly the integer configuration data whose
// values have names carry value texts: one per value up to the largest
// allowed.
TEST(IoCatalogue, LabelsFollowTheElementCounts) {
  // Integer configuration data with value texts, counted from 1: the analog
  // inputs' input type, fail mode and (AINP1) unit and cold junction; the
  // outputs' mode and (OUT1..OUT3) signal kind.
  const std::map<int, std::vector<int>> named = {
      {110, {1, 2, 4, 5}}, {112, {1, 2}}, {113, {1, 2}}, {114, {1, 2}}, {115, {1, 2}},
      {116, {1, 3}},       {117, {1, 3}}, {118, {1, 3}}, {119, {1}},    {120, {1}},
  };
  for (const TypeRowCase& c : kRows) {
    SCOPED_TRACE(c.name);
    const BlockTypeRow& r = BlockTypeTable[c.type];
    ASSERT_NE(ElementLabelBase[c.type], 0);
    const int elements = ElementCount(r);
    // The integer configuration data are the last K elements. AINP1 has 1+2+1+4+4+0+5+5 = 22
    // elements, so its five integers are elements 18 to 22.
    const int firstInt = elements - r.K + 1;
    const auto it = named.find(c.type);
    const std::vector<int> enumerated = it != named.end() ? it->second : std::vector<int>{};
    for (std::uint8_t language : {0, 1, 2}) {
      SelectTextLanguageByte(language);
      EXPECT_STREQ(reinterpret_cast<const char*>(GetText(ElementLabelBase[c.type])), c.name);
      for (int k = 1; k <= elements; ++k) {
        const std::uint16_t id = LabelId(c.type, k);
        ASSERT_LT(id, TEXT_NULL_ID) << "element " << k;
        // A count entry where a label is expected means that the walk is out of step with the
        // table, so the remaining checks of this type would compare the wrong texts.
        ASSERT_EQ(GetTextCount(id), 0) << "element " << k;
        const char* label = reinterpret_cast<const char*>(GetText(id));
        EXPECT_STRNE(label, "null") << "element " << k;
        EXPECT_GT(std::strlen(label), 0u) << "element " << k;
        EXPECT_LE(std::strlen(label), 6u) << "element " << k << " " << label;
        const std::uint8_t count = GetTextCount(static_cast<std::uint16_t>(id + 1));
        // Turns the element number into the integer's number from 1. For AINP1, element 21 is
        // integer 4 and listed, while element 20 is integer 3 and must have no count behind it.
        const bool isNamed =
            k >= firstInt && std::find(enumerated.begin(), enumerated.end(), k - firstInt + 1) != enumerated.end();
        if (!isNamed) {
          EXPECT_EQ(count, 0) << "element " << k;
          continue;
        }
        ASSERT_GE(count, 1) << "element " << k;
        ASSERT_LE(count, 100) << "element " << k;
        const IntParamRow& row = r.descriptors->intConfig[k - firstInt];
        // Probes five values on either side of the texts. With 47 texts v runs from -5 to 51, and
        // an allowed -1 or 47 fails the test. Refused values are skipped, so gaps inside the range
        // are accepted.
        for (int v = -5; v < count + 5; ++v) {
          if (!CheckIntLimits(static_cast<std::int16_t>(v), row, c.block)) continue;
          ASSERT_GE(v, 0) << "element " << k;
          ASSERT_LT(v, count) << "element " << k << ": an allowed value beyond the texts";
          // The label is at id and the count at id + 1, so the text of value 0 is at id + 2.
          const unsigned char* text = GetText(static_cast<std::uint16_t>(id + 2 + v));
          EXPECT_GT(std::strlen(reinterpret_cast<const char*>(text)), 0u) << "element " << k << " value " << v;
          EXPECT_LE(std::strlen(reinterpret_cast<const char*>(text)), 26u) << "element " << k << " value " << v;
        }
      }
      // The run ends there: the next id is another type's name, empty or unused.
      const std::uint16_t next = static_cast<std::uint16_t>(LabelId(c.type, elements) + 1);
      // A count above 0 here belongs to the last element's own value texts, as with AINP1's fifth
      // integer. Only a plain text can be a surplus label.
      if (GetTextCount(next) == 0) {
        bool isName = false;
        for (int t = 0; t < 128; ++t) isName = isName || ElementLabelBase[t] == next;
        EXPECT_TRUE(isName || Utf8(next) == "null" || Utf8(next).empty()) << "label " << Utf8(next) << " left over";
      }
    }
  }
  SelectTextLanguageByte(1);
  // 47 texts cover the input type codes 0 to 46 of AINP1.
  EXPECT_EQ(GetTextCount(static_cast<std::uint16_t>(LabelId(110, 18) + 1)), 47);
}

// Labels and value texts by language: 0 German, 1 English, 2 French.
TEST(IoCatalogue, LabelsAndValueTextsInEachLanguage) {
  struct Case {
    int type;
    int element;  // in label order, from 1
    int value;    // -1: the label itself, else the value text
    const char* text[3];
  } cases[] = {
      {110, 18, -1, {"Eingng", "Input", "Entrée"}},
      {110, 18, 0, {"TE L", "TC L", "TC L"}},
      {110, 18, 40, {"Poti", "Poti", "Potent."}},
      {110, 18, 45, {"Typ 45", "Type 45", "Type 45"}},
      {110, 19, -1, {"FehlMd", "FailMd", "ModDéf"}},
      {110, 21, -1, {"Einh.", "Unit", "Unité"}},
      {112, 11, 50, {"Pt100 850", "Pt100 850", "Pt100 850"}},
      {113, 11, 31, {"4-20mA", "4-20mA", "4-20mA"}},
      {114, 11, 33, {"2-10V", "2-10V", "2-10V"}},
      {115, 17, 20, {"Pt100 850", "Pt100 850", "Pt100 850"}},
      {115, 2, -1, {"TastSp", "KeyLck", "VerTch"}},
      {116, 2, -1, {"Schalt", "Switch", "Commut"}},
      {118, 7, -1, {"Signal", "Signal", "Signal"}},
      {121, 12, -1, {"Ein 12", "In 12", "Ent 12"}},
      {122, 6, -1, {"Aus 6", "Out 6", "Sor 6"}},
      {123, 8, -1, {"Inv 4", "Inv 4", "Inv 4"}},
  };
  // The language byte is also the index into text[], so the order of the three strings in a case
  // matters.
  for (std::uint8_t language : {0, 1, 2}) {
    SelectTextLanguageByte(language);
    for (const Case& c : cases) {
      const std::uint16_t label = LabelId(c.type, c.element);
      const std::uint16_t id = c.value < 0 ? label : static_cast<std::uint16_t>(label + 2 + c.value);
      if (c.value >= 0) {
        // Without this bound a value past the count would read a text that belongs to a later
        // label.
        ASSERT_GT(GetTextCount(static_cast<std::uint16_t>(label + 1)), c.value) << c.type;
      }
      EXPECT_EQ(Utf8(id), c.text[language]) << "type " << c.type << " element " << c.element << " value " << c.value;
    }
  }
  SelectTextLanguageByte(1);
}

TEST(IoCatalogue, AnalogInputAreaLayout) {
  // The extra byte in front belongs to no field and must still be 0 after all the setters have
  // run.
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
  a.SetTemperatureSensor(3);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(le::LoadI16(bytes + 1, 4), 110);
  // Offsets count from the start of the area. X0, X100, X and Y lie 15 bytes apart at 22, 37, 52
  // and 67, with decimals, lock and commit flag at 12, 13 and 14 inside each; the failed flag
  // follows directly at 67 + 15 = 82.
  EXPECT_EQ(le::LoadF32(bytes + 1, 22), 1.5f);
  EXPECT_EQ(bytes[1 + 37 + 12], 2);
  EXPECT_EQ(bytes[1 + 52 + 13], 1);
  EXPECT_EQ(bytes[1 + 67 + 14], 1);
  EXPECT_EQ(bytes[1 + 82], 1);
  EXPECT_EQ(bytes[1 + 83], 1);
  EXPECT_EQ(le::LoadI16(bytes + 1, 84), 5);
  // The channel entry starts at 96 and its commit flag is at 11 inside it, so the up flag follows
  // at 108.
  EXPECT_EQ(bytes[1 + 96 + 11], 1);
  EXPECT_EQ(bytes[1 + 108], 1);
  EXPECT_EQ(bytes[1 + 109], 2);
  EXPECT_EQ(bytes[1 + 110], 3);
  EXPECT_EQ(bytes[1 + 111], 0);
}

// The option C card blocks: every element has a label of 1..6 characters in
// each language; exactly the enumerated integer configuration data (counted
// from 1) carry value texts, one for every allowed value; the run ends after
// the last element.
TEST(IoCatalogue, OptionCardLabels) {
  struct Case {
    int type;
    std::int16_t block;
    std::vector<int> enumerated;  // integer configuration data with value texts
  };
  const Case cases[] = {
      {46, 67, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {78, 67, {1, 2, 3, 4, 5, 6}},
      {76, 67, {1, 2}},
      {47, 67, {1, 2}},
      {48, 67, {1, 2}},
      {49, 67, {1, 2, 3, 4, 5, 6}},
      {77, 67, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  EngineeringBuilder b;
  b.Blocks("67 R_INP");
  ASSERT_EQ(BootFrom(b), 0);  // R_INP's Mode row reads the block's types
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const BlockTypeRow& r = BlockTypeTable[c.type];
    ASSERT_NE(ElementLabelBase[c.type], 0);
    const int elements = ElementCount(r);
    const int firstInt = elements - r.K + 1;
    for (std::uint8_t language : {0, 1, 2}) {
      SelectTextLanguageByte(language);
      std::string name(r.tmpl->texts, 16);
      // The template's name is padded with blanks, the text table's name is not; "TC_INP" is
      // compared without its 10 blanks.
      name.erase(name.find_last_not_of(' ') + 1);
      EXPECT_EQ(Utf8(ElementLabelBase[c.type]), name);
      for (int k = 1; k <= elements; ++k) {
        const std::uint16_t id = LabelId(c.type, k);
        ASSERT_LT(id, TEXT_NULL_ID) << "element " << k;
        const std::string label = Utf8(id);
        EXPECT_GT(label.size(), 0u) << "element " << k;
        // Measured on the device text, because an accented letter takes two bytes in UTF-8 and
        // would count twice.
        EXPECT_LE(std::strlen(reinterpret_cast<const char*>(GetText(id))), 6u) << "element " << k << " " << label;
        const std::uint8_t count = GetTextCount(static_cast<std::uint16_t>(id + 1));
        const bool enumerated = k >= firstInt && std::find(c.enumerated.begin(), c.enumerated.end(),
                                                           k - firstInt + 1) != c.enumerated.end();
        if (!enumerated) {
          EXPECT_EQ(count, 0) << "element " << k;
          continue;
        }
        ASSERT_GE(count, 1) << "element " << k;
        const IntParamRow& row = r.descriptors->intConfig[k - firstInt];
        // Only the R_INP row needs a loaded block for its limits; the other types are checked with
        // -1 in place of a block number.
        const std::int16_t block = c.type == 77 ? c.block : -1;
        for (int v = -5; v < count + 5; ++v) {
          if (!CheckIntLimits(static_cast<std::int16_t>(v), row, block)) continue;
          ASSERT_GE(v, 0);
          ASSERT_LT(v, count) << "an allowed value beyond the texts";
          EXPECT_GT(Utf8(static_cast<std::uint16_t>(id + 2 + v)).size(), 0u) << "element " << k << " value " << v;
        }
      }
      const std::uint16_t next = static_cast<std::uint16_t>(LabelId(c.type, elements) + 1);
      if (GetTextCount(next) == 0) {
        bool isName = false;
        for (int t = 0; t < 128; ++t) isName = isName || ElementLabelBase[t] == next;
        EXPECT_TRUE(isName || Utf8(next) == "null" || Utf8(next).empty()) << "label " << Utf8(next) << " left over";
      }
    }
  }
  SelectTextLanguageByte(1);
  EXPECT_EQ(Utf8(static_cast<std::uint16_t>(LabelId(46, 24) + 2 + 31)), "4...20mA");
  EXPECT_EQ(Utf8(static_cast<std::uint16_t>(LabelId(77, 44) + 2 + 2)), "4-wire");
  ResetEngine();
}

}  // namespace
