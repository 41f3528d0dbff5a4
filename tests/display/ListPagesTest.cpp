// Block entry lists and list lines, built directly on a booted device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "interfaces/LeBytes.h"
#include "support/DeviceHarness.h"
#include "engineering/EngineeringBuilder.h"
#include "support/ProbeTypes.h"
#include "support/UnitText.h"
#include "runtime/system/DeviceTexts.h"
#include "runtime/io/OptionCard.h"
#include "runtime/protocols/FieldbusData.h"
#include "runtime/can/CanManager.h"
#include "runtime/io/OptionCard.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/device/DeviceRunStates.h"
#include "runtime/engine/NvImage.h"
#include "runtime/display/EditItems.h"
#include "runtime/display/Menus.h"

namespace {

// Calls the list builders, the line formatter and the edit check directly, with no keys and no
// menu cycle in between. A typical test boots a small engineering, has a builder fill its shared
// list storage, then reads rows from it or lets LineOf format one into Layout7Lines. The display
// state, NvImage, the lock flags and BlockInstanceTable are globals, so the tests write them
// straight before the call under test. A display area is a local array hooked into
// BlockInstanceTable and is unhooked before the test returns. Texts come out in the language
// selected last, which Boot sets to English.
std::string Text(std::uint16_t id) { return reinterpret_cast<const char*>(GetText(id)); }

// Row 0 is the list's header and is skipped. The walk ends at the first row with MENU_LAST, whose
// own label is left out, so "End" is absent from the result and a list without such a row must not
// be passed in.
std::vector<std::string> Labels(const MenuEntry* list) {
  std::vector<std::string> out;
  for (const MenuEntry* r = list + 1; (r->kind & MENU_LAST) == 0; ++r) out.push_back(Text(r->textId));
  return out;
}

// Opens a list as the menu would and returns line i.
std::string LineOf(const MenuEntry* list, std::uint16_t kind, int line, int firstRow = 1) {
  Display.menu.pageKind = kind;
  OpenMenuList(list);
  Display.menu.selected = list + firstRow;
  Display.menu.cursorLine = 0;
  BuildPageLines(line);
  return reinterpret_cast<const char*>(Layout7Lines[line].text);
}

// Inputs and outputs share one list storage, the F and P parameters a second, the C and K
// configuration data a third. A new block type whose sums exceed these sizes has to fail here,
// before its list is ever built.
TEST(BlockEntryLists, EveryTypeFitsTheListStorages) {
  for (int type = 0; type < BLOCK_TYPE_COUNT; ++type) {
    const BlockTypeRow& r = BlockTypeTable[type];
    SCOPED_TRACE(type);
    EXPECT_LE(r.I + r.J + r.A + r.D, IO_LIST_ELEMENTS);
    EXPECT_LE(r.F + r.P, PARAM_LIST_ELEMENTS);
    EXPECT_LE(r.C + r.K, CONFIG_LIST_ELEMENTS);
  }
}

TEST(BlockEntryLists, LabelWalkGivesEveryElementAText) {
  for (int type = 0; type < BLOCK_TYPE_COUNT; ++type) {
    // Types with no label base or no template have no labels to walk.
    if (ElementLabelBase[type] == 0 || !TypeHasTemplate(type)) continue;
    const BlockTypeRow& r = BlockTypeTable[type];
    const int n = ElementCount(r);
    for (int i = 0; i < n; ++i) {
      const std::uint16_t id = ElementLabel(type, i);
      SCOPED_TRACE(testing::Message() << "type " << type << " element " << i << " id " << id);
      ASSERT_NE(id, 0);
      // A count other than 0 marks the entry that heads an enumeration's value texts. Reaching one
      // here would mean that the walk had not stepped over the values of an earlier element.
      EXPECT_EQ(GetTextCount(id), 0);
      EXPECT_NE(Text(id), "null");
    }
  }
  // The system block: Year, Month (a count of 13 and its values), Day.
  const BlockTypeRow& s = BlockTypeTable[0];
  // Elements are numbered in the order I, J, A, D, F, P, so this is Year. Month has text 3, its
  // count sits at 4 and its 13 values at 5 to 17, which puts Day at 18.
  const int firstIntParam = s.I + s.J + s.A + s.D + s.F;
  EXPECT_EQ(ElementLabel(0, firstIntParam + 1), 3);
  EXPECT_EQ(ElementLabel(0, firstIntParam + 2), 18);
}

// GoogleTest creates a new fixture for each test, so every test gets its own device and must call
// Boot before it touches a list.
class EntryListTest : public ::testing::Test {
 protected:
  void Boot(const std::string& blocks, const DeviceOptions& options = {}) {
    dev_.Boot(EngineeringBuilder().Blocks(blocks), options);
    // A failed ASSERT leaves Boot but not the calling test, which then runs on with a device that
    // is not ready.
    ASSERT_TRUE(dev_.RunUntilRunning());
    SelectTextLanguageByte(1);
  }
  DeviceHarness dev_;
};

TEST_F(EntryListTest, SystemBlockConfigurationRowsFollowTheOptions) {
  Boot("100 ABSV g1");
  struct Case {
    std::uint8_t interfaces, can;
    std::vector<std::string> labels;
  };
  // The interface byte decides on "Addr." and "Frequ.": 0x09 drops the first, 0x11 drops both. A
  // CAN byte of 0 drops "CAN-Bd" and "Freeze" but keeps "CAN-Nd".
  const Case cases[] = {
      {0x01, 1, {"Protoc", "Baud", "Addr.", "Frequ.", "Lang.", "CAN-Nd", "CAN-Bd", "Freeze", "Delay"}},
      {0x09, 1, {"Protoc", "Baud", "Frequ.", "Lang.", "CAN-Nd", "CAN-Bd", "Freeze", "Delay"}},
      {0x11, 1, {"Protoc", "Baud", "Lang.", "CAN-Nd", "CAN-Bd", "Freeze", "Delay"}},
      {0x01, 0, {"Protoc", "Baud", "Addr.", "Frequ.", "Lang.", "CAN-Nd", "Delay"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.interfaces) * 10 + c.can);
    NvImage[28] = c.interfaces;
    NvImage[29] = c.can;
    BuildConfigEntryList(0);
    EXPECT_EQ(Labels(ConfigEntryList()), c.labels);
  }
  // A left-out datum keeps the access codes of the others.
  NvImage[28] = 0x11;
  BuildConfigEntryList(0);
  // With two rows gone, "Lang." moves up to row 3 but keeps code 3000 + 4. A code counted from the
  // row position would be 3002 and would address another datum.
  EXPECT_EQ(ConfigEntryList()[3].parameter, 3004);  // "Lang.", datum 5
}

TEST_F(EntryListTest, ParameterListShowsThePendingValueAndVparaTheActiveOne) {
  // Declared before Boot, because the engineering below already uses the type for block 200.
  ProbeType vpara(VPARA_TYPE, "VPARA", ProbeCounts{}, {{100, 450}}, 0);
  Boot("100 ABSV g1 f1=2; 200 #98 g1 p100");
  unsigned char* p = nullptr;
  ASSERT_TRUE(GetFloatParamPtr(100, 1, &p));
  // The pending value lies two floats behind the active one, at byte 8. Afterwards the active copy
  // still holds 2 and the pending one 5, so the two lists can be told apart by the number they
  // show.
  le::StoreF32(p, 4u * 2, 5.0f);  // written, not yet taken over

  unsigned char area[VPARA_AREA_TEXTS + 6 * 16] = {};
  // Entry i becomes row i + 1 of the VPARA list. The rows cover a valid parameter, an empty line,
  // a block number above 450, an element above F + P = 2, a second valid parameter and an empty
  // last entry.
  const std::int16_t blocks[6] = {100, 0, 451, 100, 100, 0};
  const std::int16_t elements[6] = {1, 0, 1, 3, 2, 0};  // ABSV: F = 2, P = 0
  for (int i = 0; i < 6; ++i) {
    le::StoreI16(area, VPARA_AREA_BLOCKS + 2 * i, blocks[i]);
    le::StoreI16(area, VPARA_AREA_ELEMENTS + 2 * i, elements[i]);
    // Sixteen bytes without a terminator: the label comes from the front and the unit from byte 10
    // on, here "%" and five blanks.
    std::memcpy(area + VPARA_AREA_TEXTS + 16 * i, "Gain      %     ", 16);
  }
  // The table keeps a pointer to this local array, so it is cleared at the end of the test.
  BlockInstanceTable[200].displayArea = area;

  std::int16_t result = 0;
  // The result is 1 for a list that was built, -1 for block 321, which is not in the engineering,
  // and -2 for list number 7. The rows are read after the two refused calls, so a refusal must
  // also leave the lists built before it intact.
  BuildBlockEntryList(1, 100, result);
  EXPECT_EQ(result, 1);
  BuildBlockEntryList(3, 200, result);
  EXPECT_EQ(result, 1);
  BuildBlockEntryList(3, 321, result);
  EXPECT_EQ(result, -1);
  BuildBlockEntryList(7, 200, result);
  EXPECT_EQ(result, -2);

  EXPECT_EQ(le::LoadF32(ParamEntryList()[1].item->value, 0), 5.0f);
  const MenuEntry* v = VparaEntryList();
  EXPECT_EQ(le::LoadF32(v[1].item->value, 0), 2.0f);
  // Float parameter codes count from 1000, so element 1 has code 1000.
  EXPECT_EQ(v[1].parameter, 1000);
  EXPECT_EQ(v[1].item->block, 100);
  EXPECT_EQ(Text(v[1].textId), "a");
  EXPECT_EQ(v[2].kind, 0);  // block 0: an empty line
  EXPECT_EQ(v[2].item, nullptr);
  for (int i : {3, 4}) {  // block 451, element F + P + 1: shown, not edited
    SCOPED_TRACE(i);
    EXPECT_EQ(v[i].flags, MENU_FLAG_NO_TAKEOVER);
    EXPECT_EQ(v[i].kind, MENU_VALUE);
    EXPECT_EQ(v[i].item->kind, 0);
    EXPECT_EQ(v[i].item->value, nullptr);
  }
  EXPECT_EQ(Text(v[5].textId), "a0");
  // The sixth entry closes the list even though its block number is 0.
  EXPECT_EQ(v[6].kind, MENU_LAST);

  // The lines: the list's own label and value, the VPARA line's label and unit.
  EXPECT_EQ(LineOf(ParamEntryList(), KIND_PARAMETER_LIST, 0), "a      = " + std::string(12, ' ') + "5.000");
  EXPECT_EQ(LineOf(VparaEntryList(), KIND_BLOCK_PAGE_MENU, 0), "Gain   =      2.000 %     ");
  EXPECT_EQ(LineOf(VparaEntryList(), KIND_BLOCK_PAGE_MENU, 2), "Gain   =     ?????? %     ");
  BlockInstanceTable[200].displayArea = nullptr;
}

TEST_F(EntryListTest, IoListLineShowsDirectionLabelAndValue) {
  Boot("100 ABSV g1; 101 ABSV g1 p100 x1=100.1");
  // Input x1 of block 101 is wired to output 1 of block 100, so the row for the input must show
  // this value. It is set by hand and no device cycle runs before the line is built.
  SetAnalogOutput(100, 1, 12.5f);
  BuildIoEntryList(101);
  EXPECT_EQ(LineOf(IoEntryList(), KIND_IO_LIST, 0), "i: X 1    =         12.500");
  EXPECT_EQ(LineOf(IoEntryList(), KIND_IO_LIST, 1).substr(0, 13), "o: Y 1    =  ");
  EXPECT_EQ(LineOf(IoEntryList(), KIND_IO_LIST, 2), "End");
}

TEST_F(EntryListTest, EnumerationParameterShowsItsValueText) {
  Boot("100 ABSV g1");
  BuildParamEntryList(0);  // the clock: Year, Month, Day, Hour, Minute
  const MenuEntry* month = ParamEntryList() + 2;
  ASSERT_EQ(month->textId, 3);
  // Value texts count from 0 and Month has 13 of them, so 12 picks the last one, "december".
  le::StoreI16(month->item->value, 0, 12);
  EXPECT_EQ(LineOf(ParamEntryList(), KIND_DATE_TIME, 1), "Month  = " + std::string(9, ' ') + "december");
  // An enumeration row's minimum is the marker itself; its functions are the
  // steppers and are not called.
  std::uint8_t noValue = 1;
  // Both functions return 7, so a limit of 7 would show that one of them had been called as an
  // ordinary limit function.
  const IntParamRow row{ENUM_LIMITS,
                        ENUM_LIMITS,
                        [](std::int16_t) -> std::int16_t { return 7; },
                        [](std::int16_t) -> std::int16_t { return 7; },
                        nullptr,
                        nullptr};
  EditItem item{};
  item.kind = EDIT_INTEGER;
  item.intLimits = &row;
  EXPECT_EQ(EditItemIntMin(&item, 0, noValue), ENUM_LIMITS);
  EXPECT_EQ(noValue, 0);
  EXPECT_EQ(EditItemIntMax(&item, 0), ENUM_LIMITS);
}

// Characters of a UTF-8 text (every unit character is one).
std::size_t Chars(const std::string& utf8) {
  // Skips UTF-8 continuation bytes, which have the form 10xxxxxx: "°F" is three bytes but counts
  // as two.
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Settings whose values the device names show the name on their list line in
// every language, not the number.
TEST_F(EntryListTest, NamedValuesShowTheirWordInEveryLanguage) {
  struct Case {
    const char* type;
    std::int16_t block;
    std::int16_t code;    // 3000..: integer configuration datum, 1250..: integer parameter
    std::int16_t value;   // one the template does not start with
    const char* word[3];  // English, German, French
  };
  // Block numbers from 100 on must appear in ascending order, since the chain links follow this
  // table while the description is written in map order. Several rows for one block add their
  // values to the same description line.
  const Case cases[] = {
      {"Device", 0, 3006, 6, {"500 kBd", "500 kBd", "500 kBd"}},
      {"TC_INP", 67, 3003, 2, {"°F", "°F", "°F"}},
      {"TC_INP", 67, 3008, 2, {"°F", "°F", "°F"}},
      {"R_INP", 68, 3003, 2, {"°F", "°F", "°F"}},
      {"R_INP", 68, 3007, 2, {"°F", "°F", "°F"}},
      {"AINP1", 61, 3003, 2, {"°F", "°F", "°F"}},
      {"AINP1", 61, 3004, 2, {"ext.CJC", "ext.VST", "SF ext."}},
      {"AINP1", 61, 3001, 0, {"Disabled", "Aus", "Inactif"}},
      {"AINP3", 63, 3001, 2, {"Downscale", "Untergr.", "Bas"}},
      {"AINP4", 64, 3001, 3, {"Subst.val", "Ersatzw.", "Val.rempl"}},
      {"AINP5", 65, 3001, 2, {"Downscale", "Untergr.", "Bas"}},
      {"AINP6", 66, 3001, 3, {"Subst.val", "Ersatzw.", "Val.rempl"}},
      {"OUT1", 81, 3000, 1, {"Analog", "Analog", "Analog."}},
      {"OUT2", 82, 3000, 1, {"Analog", "Analog", "Analog."}},
      {"OUT3", 83, 3000, 0, {"Digital", "Digital", "Numér."}},
      {"OUT4", 84, 3000, 1, {"Analog", "Analog", "Analog."}},
      {"OUT5", 85, 3000, 1, {"Analog", "Analog", "Analog."}},
      {"OUT1", 81, 3002, 2, {"Live zero", "Live Zero", "Zéro vif"}},
      {"OUT2", 82, 3002, 0, {"Switching", "Schaltend", "Tout/rien"}},
      {"OUT3", 83, 3002, 2, {"Live zero", "Live Zero", "Zéro vif"}},
      {"ALLP", 100, 3000, 1, {"Rate", "Gradient", "Gradient"}},
      {"ALLV", 101, 3000, 2, {"Deviation", "Abweich.", "Écart"}},
      {"ALARM", 102, 3000, 1, {"Lim.+fail", "Gr.+Fehl.", "Lim.+déf."}},
      {"LIMIT", 103, 3000, 1, {"Minimum", "Minimum", "Minimum"}},
      {"LIMIT", 103, 3001, 1, {"Minimum", "Minimum", "Minimum"}},
      {"LIMIT", 103, 3002, 1, {"Minimum", "Minimum", "Minimum"}},
      {"LIMIT", 103, 3003, 1, {"Minimum", "Minimum", "Minimum"}},
      {"LIMIT", 103, 3004, 1, {"Minimum", "Minimum", "Minimum"}},
      {"LIMIT", 103, 3005, 1, {"Minimum", "Minimum", "Minimum"}},
      {"LIMIT", 103, 3006, 1, {"Minimum", "Minimum", "Minimum"}},
      {"LIMIT", 103, 3007, 1, {"Minimum", "Minimum", "Minimum"}},
      {"EQUAL", 104, 1250, 1, {"Input Tol", "Eing. Tol", "Entr. Tol"}},
  };
  // One engineering holds every block with its values, the chain blocks in
  // one chain; the system block's setting comes with the device (a unit with
  // the CAN interface).
  std::map<int, std::string> blocks;
  // The "CAN-Bd" row, code 3006, is listed only with the CAN interface.
  DeviceOptions options{.tqx = 4};
  int lastInChain = 0;
  for (const Case& c : cases) {
    if (c.block == 0) {
      options.canRate = c.value;
      continue;
    }
    std::string& line = blocks[c.block];
    // operator[] has just created an empty line for a new block, so the type and chain link are
    // written once. Block 101 starts as "101 ALLV g1 p100".
    if (line.empty()) {
      line = std::to_string(c.block) + " " + c.type;
      if (c.block >= 100) {
        line += " g1";
        if (lastInChain != 0) line += " p" + std::to_string(lastInChain);
        lastInChain = c.block;
      }
    }
    const bool config = c.code >= 3000;
    // Element numbers count from 1 and codes from 0 above their base: code 3008 with value 2
    // becomes " k9=2", code 1250 with value 1 becomes " i1=1".
    line += std::string(config ? " k" : " i") + std::to_string(c.code - (config ? 3000 : 1250) + 1) + "=" +
            std::to_string(c.value);
  }
  std::string description;
  for (const auto& [block, line] : blocks) description += line + "\n";
  Boot(description, options);

  const std::uint8_t languages[3] = {1, 0, 2};  // the byte of English, German, French
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.block << " code " << c.code << " value " << c.value);
    const bool config = c.code >= 3000;
    if (config) {
      BuildConfigEntryList(c.block);
    } else {
      BuildParamEntryList(c.block);
    }
    MenuEntry* list = config ? ConfigEntryList() : ParamEntryList();
    int row = 1;
    while ((list[row].kind & MENU_LAST) == 0 && list[row].parameter != c.code) ++row;
    ASSERT_EQ(list[row].parameter, c.code) << "no row";
    // Confirms that the value from the engineering arrived. Otherwise a wrong word below could
    // come from the setup and not from the text lookup.
    ASSERT_EQ(le::LoadI16(list[row].item->value, 0), c.value);
    const std::uint16_t kind = c.block == 0 ? KIND_DEVICE_DATA : config ? KIND_CONFIG_LIST : KIND_PARAMETER_LIST;
    for (int l = 0; l < 3; ++l) {
      SelectTextLanguageByte(languages[l]);
      const std::string label = UnitTextToUtf8(Text(list[row].textId));
      const std::string word = c.word[l];
      // A line is 6 + 3 + 17 = 26 characters, with the word right-aligned: "Downscale" gets 8
      // blanks before it. Padding counts characters, not UTF-8 bytes, or words with "°" or "é"
      // would come out short. A label longer than 6 would make the unsigned subtraction wrap.
      const std::string expected =
          label + std::string(6 - Chars(label), ' ') + " = " + std::string(17 - Chars(word), ' ') + word;
      EXPECT_EQ(UnitTextToUtf8(LineOf(list, kind, 0, row)), expected) << "language byte " << int(languages[l]);
      // Each of the field's words fits the nine characters the editor steps
      // the value in.
      const std::uint16_t textId = list[row].textId;
      // An enumeration's texts follow its label: first the count, then the words. Value v is
      // therefore text textId + 2 + v, and a valid value is below the count. The word length is
      // taken from the unit's own text, where one byte is one character.
      const int count = GetTextCount(static_cast<std::uint16_t>(textId + 1));
      EXPECT_GT(count, c.value);
      for (int v = 0; v < count; ++v)
        EXPECT_LE(Text(static_cast<std::uint16_t>(textId + 2 + v)).size(), 9u)
            << "language byte " << int(languages[l]) << " value " << v;
    }
  }
  SelectTextLanguageByte(1);
}

TEST_F(EntryListTest, StatusLines) {
  Boot("100 ABSV g1");
  // Makes node 7 the device itself, which its line reports as "it's me".
  NvImage[246] = 7;
  // The first name ends with a 0 and is padded to ten characters. The second fills all ten bytes
  // without a terminator, so the line builder must stop at the field's length.
  CanNodeTable[5] = CanNodeRow{3, 3, 3, 0, 0, 6, {'B', 'O', 'X', ' ', 'I', '/', 'O', 0}, 0, 0, {0, 0}};
  CanNodeTable[9] = CanNodeRow{9, 1, 2, 0, 0, 9, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J'}, 0, 0, {0, 0}};
  BuildCanStatusList();
  EXPECT_EQ(Display.menu.pageKind, KIND_CAN_STATUS);
  // 42 nodes, then "Node Reset" and "End".
  EXPECT_EQ(MenuRowCount(), 44);
  const MenuEntry* can = MenuStorage.canStatusList;
  EXPECT_EQ(LineOf(can, KIND_CAN_STATUS, 4), " 5: OK-Op-OK-BOX I/O ");
  EXPECT_EQ(LineOf(can, KIND_CAN_STATUS, 6), " 7: NC-NA-NU-it's me ");
  EXPECT_EQ(LineOf(can, KIND_CAN_STATUS, 7, 2),
            " 9: ?"
            "?-PO-Pa-ABCDEFGHIJ");  // state 9 is in no table
  BuildCanResetList();
  const MenuEntry* reset = MenuStorage.canResetList;
  EXPECT_EQ(MenuRowCount(), 3);
  EXPECT_EQ(LineOf(reset, KIND_CAN_RESET, 0), "Reset  5: BOX I/O ");
  EXPECT_EQ(LineOf(reset, KIND_CAN_RESET, 1), "Reset  9: ABCDEFGHIJ");

  // Slot 0 holds a marked thermocouple card, slot 1 an unmarked current
  // output card, slot 3 an unknown marked card.
  SetCardId(0, 0x6005);
  SetCardModule(0, 0x7FFF);
  SetCardId(1, 0x5004);
  SetCardModule(3, 0x0010);
  // Line i stands for slot i and block 67 + i. A marked slot shows its block number even if the
  // card is unknown, as slot 3 does with 70; an unmarked one shows dashes there, with the card's
  // name if it is known.
  EXPECT_EQ(LineOf(ModCStatusList, KIND_MODC, 0), "67: TC_INP = O.K.");
  EXPECT_EQ(LineOf(ModCStatusList, KIND_MODC, 1), "--- I_OUT  ");
  EXPECT_EQ(LineOf(ModCStatusList, KIND_MODC, 2), "--- ----");
  EXPECT_EQ(LineOf(ModCStatusList, KIND_MODC, 3), "70: ----");
  EXPECT_EQ(LineOf(ModCStatusList, KIND_MODC, 4), "    Power  = O.K.");

  struct Bus {
    std::uint8_t diag;
    const char* lines[4];
  };
  for (const Bus& b :
       {Bus{0x00, {"O.K.", "O.K.", "RUN", "off"}}, Bus{0x1A, {"O.K.", "O.K.", "RDY", "on"}},
        Bus{0x0C, {"O.K.", "error", "unknw.", "off"}}, Bus{0x01, {"unknw.", "error", "unknw.", "off"}}}) {
    SCOPED_TRACE(int(b.diag));
    // No device cycle runs between this store and the four lines, so the bus handling cannot
    // replace the byte.
    BusDiagnosticBytes()[0] = b.diag;
    for (int i = 0; i < 4; ++i) {
      const std::string line = LineOf(InterbusStatusList, KIND_INTERBUS, i);
      // Skips the 13-character label and the "= " behind it.
      EXPECT_EQ(line.substr(15), b.lines[i]);
    }
  }
}

TEST_F(EntryListTest, EditRefusedByListKindRunStateAndLocks) {
  Boot("100 ABSV g1");
  unsigned char area[32] = {};
  BlockInstanceTable[100].displayArea = area;
  // Selects the block whose display area the edit check reads; byte 1 of that area locks the
  // page's keys.
  Display.blockPage.currentBlock = 100;
  struct Case {
    std::uint16_t kind;
    std::uint16_t runState;
    std::uint8_t byte33, lock, keysLocked, refused;
  };
  // The parameter list obeys bit 0x01 and the first lock flag, the configuration list bit 0x02 and
  // the second flag, and the latter also refuses in run state 2. A block page looks at its own key
  // lock alone, and the date and time stay editable under all of them.
  const Case cases[] = {
      {KIND_PARAMETER_LIST, 2, 0, 0, 0, 0},    {KIND_PARAMETER_LIST, 2, 0x01, 0, 0, 1},
      {KIND_PARAMETER_LIST, 2, 0x02, 0, 0, 0}, {KIND_PARAMETER_LIST, 2, 0, 1, 0, 1},
      {KIND_PARAMETER_LIST, 2, 0, 2, 0, 0},    {KIND_CONFIG_LIST, 2, 0, 0, 0, 1},
      {KIND_CONFIG_LIST, 1, 0, 0, 0, 0},       {KIND_CONFIG_LIST, 1, 0x02, 0, 0, 1},
      {KIND_CONFIG_LIST, 1, 0, 2, 0, 1},       {KIND_BLOCK_PAGE_MENU, 2, 0x03, 1, 0, 0},
      {KIND_BLOCK_PAGE_MENU, 2, 0, 0, 1, 1},   {KIND_DATE_TIME, 2, 0x03, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.kind << " run " << c.runState << " byte33 " << int(c.byte33)
                                    << " lock " << int(c.lock) << " keys " << int(c.keysLocked));
    Display.menu.pageKind = c.kind;
    DisplayRunState = c.runState;
    NvImage[33] = c.byte33;
    // Both flags are rewritten for every case, so no lock carries over into the next one.
    DeviceLockFlags[0] = c.lock == 1;
    DeviceLockFlags[1] = c.lock == 2;
    area[1] = c.keysLocked;
    EXPECT_EQ(EditRefused(), c.refused);
  }
  BlockInstanceTable[100].displayArea = nullptr;
}

TEST_F(EntryListTest, TextsFitTheirFieldsInAllLanguages) {
  Boot("100 ABSV g1");
  // Text 4520 is both a title and a status label, so the tighter limit of 13 applies to it.
  // Lengths are in bytes, which equal characters in the unit's own text.
  const std::uint16_t titles[] = {4511, 4512, 4515, 4516, 4519, 4520, 4521, 4522, 4524,
                                  4525, 4526, 4527, 4528, 4529, 4589, 4633, 4636};
  const std::uint16_t infoLabels[] = {4531, 4532, 4533, 4537, 4608};
  const std::uint16_t statusLabels[] = {4538, 4520, 4588, 4603, 4604, 4605, 4606, 4607};
  const std::uint16_t values[] = {4562, 4563, 4617, 4618, 4625, 4626, 4627, 4628, 4629, 4630, 4631};
  for (std::uint8_t language : {0, 1, 2}) {
    SelectTextLanguageByte(language);
    SCOPED_TRACE(int(language));
    for (auto id : titles) EXPECT_LE(Text(id).size(), 21u) << id;
    for (auto id : infoLabels) EXPECT_LE(Text(id).size(), 6u) << id;
    for (auto id : statusLabels) EXPECT_LE(Text(id).size(), 13u) << id;
    for (std::uint16_t id = 4534; id <= 4536; ++id) EXPECT_LE(Text(id).size(), 14u) << id;
    for (auto id : values) EXPECT_LE(Text(id).size(), 9u) << id;
  }
}

}  // namespace
