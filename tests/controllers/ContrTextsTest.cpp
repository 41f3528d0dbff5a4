// Device texts of CONTR (90), CONTR+ (91) and DUROV (93): the type name, a label for every
// element in text order, and the count and value texts of every integer
// element whose values are shown as texts.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "controllers/ControllerBlock.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/system/DeviceTexts.h"

namespace {

using Labels = std::vector<std::string>;

// The cast gives std::string the plain char pointer it takes. The result is a copy, so EXPECT_EQ
// compares characters and not addresses, and a text already read stays as it was when the language
// is switched.
std::string Text(std::uint16_t id) { return reinterpret_cast<const char*>(GetText(id)); }

Labels Concat(std::initializer_list<Labels> parts) {
  Labels all;
  for (const Labels& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The English labels of a type in text order: analog inputs, digital inputs,
// analog outputs, digital outputs, float parameters, integer parameters, float
// and integer configuration.
Labels DurovEnglishLabels() {
  // The position in this list identifies an element, not its name: "off", "a/m", "y/y2" and
  // "we/wi" occur twice, first among the digital inputs and then among the digital outputs.
  return {"X 1",    "X 2",    "X 3",    "Wext",   "OVC+",   "OVC-",   "Yp",     "Yhm",   "Yadd",  "Casc",  "hide",
          "lock",   "inc",    "dec",    "x f",    "yp f",   "a/m",    "w/w2",   "we/wi", "track", "y/y2",  "off",
          "sm/hm",  "ostart", "w stop", "gr off", "rstart", "o_hide", "oplock", "Weff",  "X",     "Y",     "XW",
          "W",      "Yout1",  "Yout2",  "Bl-no",  "y1",     "y2",     "c fail", "off",   "a/m",   "y/y2",  "we/wi",
          "o run",  "o err",  "xw sup", "W0",     "W100",   "W2",     "Grw+",   "Grw-",  "Grw2",  "N0",    "a",
          "Tpause", "Tpuls",  "Tm",     "thron",  "throff", "Y2",     "Ymin",   "Ymax",  "Y0",    "dYopt", "Xlimit",
          "Tdrift", "Tnoise", "Kp",     "Tn",     "Tv",     "Tp1",    "Tp2",    "VD",    "bW_p",  "cW_d",  "Tsat",
          "Xsh",    "PType",  "Drift",  "CSpeed", "WBlock", "Xn0",    "Xn100",  "SFac",  "CFunc", "CType", "WFunc",
          "CMode",  "CFail",  "COVC",   "WTrac",  "Ratio",  "XDp",    "Disp"};
}

Labels EnglishLabels(int type) {
  if (type == DUROV_TYPE) return DurovEnglishLabels();
  // CONTR+ shares the lists below with CONTR. It has "ParNo" ahead of "Casc" and again ahead of
  // "Bl-no", six numbered copies of the parameter set in place of one, and "POpt" ahead of
  // "WBlock". A type that is neither DUROV nor CONTR+ gets the CONTR list.
  const bool plus = type == CONTR_PLUS_TYPE;
  const Labels analogIn = {"X 1", "X 2", "X 3", "Wext", "OVC+", "OVC-", "Yp", "Yhm", "Yadd"};
  const Labels digitalIn = {"hide",   "lock",   "inc",    "dec",    "x f",    "yp f",  "a/m", "w/w2",
                            "we/wi",  "pi/p",   "d ovc+", "d ovc-", "track",  "y/y2",  "off", "sm/hm",
                            "ostart", "w stop", "gr off", "rstart", "o_hide", "oplock"};
  const Labels analogOut = {"Weff", "X", "Y", "XW", "W", "Yout1", "Yout2"};
  const Labels digitalOut = {"y1",    "y2",   "c fail", "off",    "a/m",   "y/y2",
                             "we/wi", "pi/p", "o run",  "o stab", "o err", "xw sup"};
  const Labels shared = {"W0",   "W100", "W2",   "Grw+", "Grw-", "Grw2", "N0",   "a",    "Xsh", "Tpuls", "Tm",
                         "Xsd1", "LW",   "Xsd2", "Xsh1", "Xsh2", "Y2",   "Ymin", "Ymax", "Y0",  "YOptm", "dYopt"};
  const Labels set = {"Xp1", "Xp2", "Tn", "Tv", "Tp1", "Tp2"};
  Labels sets;
  // The set number is the outer loop, so the six names of set 1 come before those of set 2, 36
  // labels in all. The name is taken by value because the padding changes it: "Tn" of set 1
  // becomes "Tn  1", and "Tp1" of set 6 becomes "Tp1 6".
  for (int s = 1; s <= 6; ++s)
    for (std::string name : set) {
      name.resize(3, ' ');
      sets.push_back(name + " " + std::to_string(s));
    }
  const Labels floatConfig = {"Xn0", "Xn100", "SFac"};
  const Labels intConfig = {"CFunc", "CType", "WFunc", "CMode", "CDiff", "CFail", "COVC",
                            "WTrac", "Ratio", "XDp",   "Disp",  "OMode", "OCond"};
  if (plus)
    return Concat({analogIn,
                   {"ParNo", "Casc"},
                   digitalIn,
                   analogOut,
                   {"ParNo", "Bl-no"},
                   digitalOut,
                   shared,
                   sets,
                   {"POpt", "WBlock"},
                   floatConfig,
                   intConfig});
  return Concat({analogIn,
                 {"Casc"},
                 digitalIn,
                 analogOut,
                 {"Bl-no"},
                 digitalOut,
                 shared,
                 set,
                 {"WBlock"},
                 floatConfig,
                 intConfig});
}

// The English value texts by label; every other element is shown as a number.
std::map<std::string, Labels> EnglishValues(int type) {
  if (type == DUROV_TYPE) {
    // The nested call does not take this branch, so it ends after one level, and its result is a
    // copy whose changes leave the static table alone. "CDiff", "OMode" and "OCond" stay in the
    // copy although DUROV has no such labels; lookups start from a label, so these entries are not
    // reached.
    std::map<std::string, Labels> durov = EnglishValues(CONTR_TYPE);
    durov["CFunc"] = {"2-point",   "Cont",     "3-point", "Cont/swi", "Swi/cont",
                      "splitRang", "Stepping", "Step+Yp", "Cont Yp"};
    // PType and CSpeed start at 1: their text 0 is never shown.
    durov["PType"] = {"-", "static", "integral"};
    durov["Drift"] = {"off", "on"};
    durov["CSpeed"] = {"-", "slow", "norm", "fast"};
    return durov;
  }
  static const std::map<std::string, Labels> values = {
      {"WBlock", {"Block All", "Block We", "Block W2", "None"}},
      {"CFunc",
       {"Signal 1", "Signal 2", "2-point", "3-point", "Cont/swi", "Swi/cont", "2P-DSO", "Stepping", "Step+Yp", "Cont",
        "splitRang", "Cont Yp"}},
      {"CType", {"Standard", "Ratio", "3-elem."}},
      {"WFunc", {"Set-point", "SP/Casc"}},
      {"CMode", {"Inverse", "Direct"}},
      {"CDiff", {"Xw", "X"}},
      {"CFail", {"Neutral", "Ymin", "Ymax", "Y2", "Y2/Yman"}},
      {"COVC", {"Off", "OVC+", "OVC-", "OVC+/OVC-"}},
      {"WTrac", {"Off", "SP-track", "PV-track"}},
      {"Ratio", {"Typ 1", "Typ 2", "Typ 3"}},
      {"Disp", {"Y", "XW", "Xeff"}},
      {"OMode", {"Standard"}},
      {"OCond", {"grad=0", "grad<0/>0", "grad<>0"}},
  };
  return values;
}

// One element's place in the text table.
struct Element {
  // Id of the label. When value texts follow, id + 1 holds their count and the text of value v
  // stands at id + 2 + v.
  std::uint16_t label;
  std::uint8_t count;  // 0: no value texts
};

// The label walk: from the type's name over every label, jumping over a count
// and its value texts.
std::vector<Element> Walk(int type) {
  const BlockTypeRow& r = BlockTypeTable[type];
  const int elements = ElementCount(r);
  std::vector<Element> walk;
  std::uint16_t id = ElementLabelBase[type];
  for (int k = 0; k < elements; ++k) {
    const std::uint8_t c = GetTextCount(static_cast<std::uint16_t>(id + 1));
    // Here c belongs to the entry at the old id. Without value texts the next label is the next
    // id; a label at 100 with c = 3 has its count at 101 and its texts at 102 to 104, so the walk
    // goes on at 105.
    id = static_cast<std::uint16_t>(c ? id + 2 + c : id + 1);
    walk.push_back({id, GetTextCount(static_cast<std::uint16_t>(id + 1))});
  }
  return walk;
}

class ContrTexts : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { ResetDevice(); }
  // The selected language outlasts a test, and the language loops here end on byte 2. Going back
  // to byte 0 keeps that from reaching the tests that follow.
  void TearDown() override { SelectTextLanguageByte(0); }
};

// One walk, made before the first language is selected, serves all three languages, so an id must
// mean the same element in each. The exact spelling is compared for byte 1; the other two are
// checked for presence and a length of 1 to 6 characters.
TEST_P(ContrTexts, EveryElementHasItsLabelInEveryLanguage) {
  const int type = GetParam();
  const BlockTypeRow& r = BlockTypeTable[type];
  ASSERT_NE(r.tmpl, nullptr);
  const std::uint16_t base = ElementLabelBase[type];
  ASSERT_NE(base, 0);
  const Labels english = EnglishLabels(type);
  const std::vector<Element> walk = Walk(type);
  ASSERT_EQ(walk.size(), english.size()) << "the row's counts and the element names differ";
  const char* name = type == CONTR_TYPE ? "CONTR" : type == CONTR_PLUS_TYPE ? "CONTR+" : "DUROV";
  for (std::uint8_t lang : {0, 1, 2}) {
    SCOPED_TRACE("language byte " + std::to_string(lang));
    SelectTextLanguageByte(lang);
    EXPECT_EQ(GetTextCount(base), 0);
    EXPECT_EQ(Text(base), name);
    for (std::size_t k = 0; k < walk.size(); ++k) {
      const std::uint16_t id = walk[k].label;
      ASSERT_LT(id, TEXT_NULL_ID);
      ASSERT_EQ(GetTextCount(id), 0) << "element " << k + 1;
      const std::string label = Text(id);
      EXPECT_NE(label, "null") << "element " << k + 1;
      EXPECT_GE(label.size(), 1u) << "element " << k + 1;
      EXPECT_LE(label.size(), 6u) << "element " << k + 1 << " " << label;
      if (lang == 1) {
        EXPECT_EQ(label, english[k]) << "element " << k + 1;
      }
    }
    // The run ends with the last label (or its value texts): the next id is
    // another type's name or unused.
    const Element& last = walk.back();
    // With the last label at 200 and three value texts, the run takes 200 to 204 and next is 205;
    // without value texts it is 201.
    const std::uint16_t next = static_cast<std::uint16_t>(last.label + 1 + (last.count ? 1 + last.count : 0));
    bool isName = false;
    for (int t = 0; t < BLOCK_TYPE_COUNT; ++t) isName = isName || ElementLabelBase[t] == next;
    EXPECT_TRUE(isName || (GetTextCount(next) == 0 && Text(next) == "null")) << "id " << next << " left over";
  }
}

TEST_P(ContrTexts, EnumerationsCarryACountAndValueTextsForTheirRows) {
  const int type = GetParam();
  const BlockTypeRow& r = BlockTypeTable[type];
  ASSERT_NE(r.descriptors, nullptr);
  const Labels english = EnglishLabels(type);
  const std::vector<Element> walk = Walk(type);
  ASSERT_EQ(walk.size(), english.size());
  const std::map<std::string, Labels> englishValues = EnglishValues(type);
  // Positions follow the text order: P integer parameters start here, then come C float
  // configuration entries, then the integer configuration up to the end of the walk. This is why
  // isConfig needs no upper limit.
  const std::size_t firstInt = r.I + r.J + r.A + r.D + r.F;  // integer parameters
  const std::size_t firstIntConfig = firstInt + r.P + r.C;
  int enumerations = 0;
  for (std::size_t k = 0; k < walk.size(); ++k) {
    SCOPED_TRACE(english[k]);
    const auto found = englishValues.find(english[k]);
    const bool isParam = k >= firstInt && k < firstInt + r.P;
    const bool isConfig = k >= firstIntConfig;
    // A name found in the table is not enough: the descriptor rows read below belong to the two
    // integer groups. An element outside them must have count 0.
    if (found == englishValues.end() || !(isParam || isConfig)) {
      EXPECT_EQ(walk[k].count, 0) << "element " << k + 1 << " is shown as a number";
      continue;
    }
    ++enumerations;
    const Labels& values = found->second;
    // Value v is shown as the v-th text after the count, for every value the
    // descriptor row lets through.
    const IntParamRow& row =
        isParam ? r.descriptors->intParams[k - firstInt] : r.descriptors->intConfig[k - firstIntConfig];
    EXPECT_GE(row.min, 0);
    EXPECT_LE(row.min, 1);
    // Values count from 0, so the largest is one less than the number of texts: the twelve "CFunc"
    // texts of CONTR need max 11. Where min is 1, as for "CSpeed", text 0 still takes its place so
    // that the index stays equal to the value.
    EXPECT_EQ(row.max + 1, static_cast<int>(values.size()));
    ASSERT_EQ(walk[k].count, values.size());
    for (std::uint8_t lang : {0, 1, 2}) {
      SelectTextLanguageByte(lang);
      std::set<std::string> seen;
      for (std::size_t v = 0; v < values.size(); ++v) {
        const std::uint16_t id = static_cast<std::uint16_t>(walk[k].label + 2 + v);
        ASSERT_EQ(GetTextCount(id), 0);
        const std::string text = Text(id);
        EXPECT_NE(text, "null") << "language byte " << int(lang) << " value " << v;
        EXPECT_GE(text.size(), 1u);
        EXPECT_LE(text.size(), 26u);
        EXPECT_TRUE(seen.insert(text).second) << "language byte " << int(lang) << " value " << text << " twice";
        if (lang == 1) {
          EXPECT_EQ(text, values[v]) << "value " << v;
        }
      }
    }
  }
  // Table names missing from a type's labels are passed over silently above, so the total is
  // checked too. CONTR and CONTR+ have 13 such elements; DUROV lacks three of them and adds
  // "PType", "Drift" and "CSpeed".
  EXPECT_EQ(enumerations, 13);
}

INSTANTIATE_TEST_SUITE_P(Types, ContrTexts, ::testing::Values(CONTR_TYPE, CONTR_PLUS_TYPE, DUROV_TYPE));

TEST(ContrTextsGerman, ControllerFunctionValues) {
  ResetDevice();
  SelectTextLanguageByte(0);
  const char* const german[] = {"Signal 1",  "Signal 2", "2-Punkt",   "3-Punkt", "Stet/Scha", "Scha/Stet",
                                "2P+Zusatz", "Schritt",  "SchrittYp", "stetig",  "splitRang", "stetig Yp"};
  for (int type : {CONTR_TYPE, CONTR_PLUS_TYPE}) {
    const BlockTypeRow& r = BlockTypeTable[type];
    // "CFunc" is the first integer configuration entry, so its position is the sum of the seven
    // counts before it.
    const std::uint16_t cfunc = Walk(type)[r.I + r.J + r.A + r.D + r.F + r.P + r.C].label;
    ASSERT_EQ(GetTextCount(static_cast<std::uint16_t>(cfunc + 1)), 12);
    for (int v = 0; v < 12; ++v)
      EXPECT_EQ(Text(static_cast<std::uint16_t>(cfunc + 2 + v)), german[v]) << type << " value " << v;
  }
}

}  // namespace
