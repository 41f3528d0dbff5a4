// The value editor over the block types' own rows: every worded integer row
// of every type's parameter and configuration lists, and of the system
// block's two lists, opened from its list line as the menu opens it. What DN
// and UP reach must be what the block's own para accepts, each value shown by
// its own word, and opening and closing the editor must leave the setting as
// it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engineering/EngineeringBuilder.h"
#include "interfaces/LeBytes.h"
#include "runtime/device/DeviceRunStates.h"
#include "runtime/display/DisplayTypes.h"
#include "runtime/display/Menus.h"
#include "runtime/display/PageCalls.h"
#include "runtime/display/ValueEditor.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/JobQueue.h"
#include "runtime/engine/NvImage.h"
#include "runtime/system/DeviceTexts.h"
#include "runtime/system/SystemCodes.h"
#include "support/DeviceHarness.h"
#include "support/MenuHarness.h"

namespace {

constexpr int kFieldColumn = 17;  // the value field of a list line: columns 17..25
constexpr int kFieldWidth = 9;
constexpr std::uint16_t kLanguageCode = 3004;  // the system block's "Lang."

std::string Word(std::uint16_t id) { return reinterpret_cast<const char*>(GetText(id)); }

// The decimal number n x 10^-d as the field shows it.
std::string Decimal(std::int32_t n, int d) {
  std::string digits = std::to_string(n < 0 ? -static_cast<std::int64_t>(n) : n);
  if (d > 0) {
    if (static_cast<int>(digits.size()) <= d) digits.insert(0, static_cast<std::size_t>(d + 1 - digits.size()), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(d), ".");
  }
  return n < 0 ? "-" + digits : digits;
}

bool Worded(std::uint16_t label) { return label != 0 && GetTextCount(static_cast<std::uint16_t>(label + 1)) != 0; }

// The first element index of a type's integer parameters and configuration
// data in its label run.
int FirstIntParam(const BlockTypeRow& r) { return r.I + r.J + r.A + r.D + r.F; }
int FirstIntConfig(const BlockTypeRow& r) { return FirstIntParam(r) + r.P + r.C; }

bool HasWordedIntegerRow(int type) {
  const BlockTypeRow& r = BlockTypeTable[type];
  for (int i = 0; i < r.P; ++i)
    if (Worded(ElementLabel(type, FirstIntParam(r) + i))) return true;
  for (int k = 0; k < r.K; ++k)
    if (Worded(ElementLabel(type, FirstIntConfig(r) + k))) return true;
  return false;
}

// What the block's own para answers to a single write of value.
std::uint8_t WriteThroughPara(const EditItem& item, std::int16_t code, std::int16_t value) {
  ParamRequest request{};
  request.block = item.block;
  request.code = code;
  le::StoreI16(request.data, 0, value);
  std::uint16_t out = 0;
  return item.para(&request, &out);
}

// One unit with one engineering, taken offline, and the checks of its rows.
class RowChecker {
 public:
  // Boots the engineering and takes it offline through the menu's own job,
  // so that configuration lists can be edited too.
  bool BootOffline(const std::string& blocks, const DeviceOptions& options) {
    dev_.Boot(EngineeringBuilder().Blocks(blocks), options);
    if (!dev_.RunUntilRunning()) return false;
    SelectTextLanguageByte(1);
    unsigned char stop[2];
    le::StoreU16(stop, 0, 1);
    std::uint8_t result = 0xFF;
    QueueJob(0, SYS_RUN_COMMAND, stop, 2, &SystemRowPara, &result);
    for (int i = 0; i < 100 && DisplayRunState == RUN_RUNNING; ++i) menu_.Cycle();
    menu_.Cycles(5);
    return DisplayRunState != RUN_RUNNING;
  }

  // Every worded integer row of the block's two lists; the number of rows
  // checked. offered narrows the expected values of a row, by its access
  // code (a row that offers fewer values than its block takes).
  using Offers = std::map<int, std::set<int>>;
  int CheckBlock(std::int16_t block, const Offers& offered = {}) {
    int rows = 0;
    for (const bool config : {false, true}) {
      MenuEntry* list = OpenList(block, config);
      for (int r = 1; (list[r].kind & MENU_LAST) == 0; ++r) {
        const EditItem* item = list[r].item;
        if (item == nullptr || item->kind != EDIT_INTEGER || !Worded(list[r].textId)) continue;
        ++rows;
        const auto offer = offered.find(list[r].parameter);
        // A new language starts the menu afresh: that row is walked, not
        // committed from its list.
        const bool commit = !(block == 0 && list[r].parameter == kLanguageCode);
        CheckRow(list, r, offer != offered.end() ? &offer->second : nullptr, commit);
      }
    }
    EXPECT_EQ(menu_.FrameError(), "");
    return rows;
  }

  // Every float row of the block's two lists: opened and closed it keeps its
  // value; the two ends the editor opens with, committed through the block's
  // own para, are taken and read back as the decimal number shown. The
  // number of rows checked.
  int CheckFloatEnds(std::int16_t block) {
    int rows = 0;
    for (const bool config : {false, true}) {
      MenuEntry* list = OpenList(block, config);
      for (int r = 1; (list[r].kind & MENU_LAST) == 0; ++r) {
        const EditItem* item = list[r].item;
        if (item == nullptr || item->kind != EDIT_NUMBER) continue;
        ++rows;
        const auto code = static_cast<std::int16_t>(list[r].parameter);
        SCOPED_TRACE(testing::Message() << "block " << item->block << " code " << code << " \""
                                        << Word(list[r].textId) << "\"");
        unsigned char original[4];
        std::memcpy(original, item->value, 4);
        // Opened as the menu opens a value row; the ends are what DN and UP
        // stop at.
        if (!StartValueEdit(item, item->block)) {
          ADD_FAILURE() << "not edited";
          continue;
        }
        ValueEditorState& e = Display.editor;
        // OK with no step writes back what is stored, whatever it shows.
        e.accessCode = code;
        CommitValueEdit();
        RunQueuedJobs();
        EXPECT_EQ(std::memcmp(item->value, original, 4), 0) << "opened and closed";
        StartValueEdit(item, item->block);
        const std::int32_t scaled[2] = {e.minimum, e.maximum};
        const std::uint8_t decimals[2] = {e.minDecimals, e.maxDecimals};
        for (int end = 0; end < 2; ++end) {
          // The end as the edit holds it after DN or UP reached it, then OK.
          StartValueEdit(item, item->block);
          e.editValue = scaled[end];
          e.currentDecimals = decimals[end];
          e.stepped = 1;
          e.accessCode = code;
          const std::string shown = Decimal(scaled[end], decimals[end]);
          CommitValueEdit();
          RunQueuedJobs();
          EXPECT_EQ(e.jobResult, PARAM_OK) << shown;
          EXPECT_EQ(le::LoadF32(item->value, 0), std::strtof(shown.c_str(), nullptr)) << shown;
          ParamRequest request{};
          request.block = item->block;
          request.code = code;
          std::memcpy(request.data, original, 4);
          std::uint16_t out = 0;
          EXPECT_EQ(item->para(&request, &out), PARAM_OK);
        }
        Display.menu.menuTaskFn = nullptr;
      }
    }
    return rows;
  }

  // Writes a float parameter through the block's para, opens its list row in
  // the editor and presses OK without a step, then with one step of key.
  // Returns the value stored after each.
  std::pair<float, float> OpenAndClose(std::int16_t block, std::int16_t code, float value, std::uint16_t key) {
    MenuEntry* list = OpenList(block, false);
    int r = 1;
    while ((list[r].kind & MENU_LAST) == 0 && list[r].parameter != code) ++r;
    const EditItem* item = list[r].item;
    EXPECT_NE(item, nullptr);
    if (item == nullptr) return {0.0f, 0.0f};
    ParamRequest request{};
    request.block = block;
    request.code = code;
    le::StoreF32(request.data, 0, value);
    std::uint16_t out = 0;
    EXPECT_EQ(item->para(&request, &out), PARAM_OK) << "the block takes " << value;
    menu_.Cycles(12);
    EXPECT_TRUE(SelectRow(list, r));
    OpenEditor();
    CommitEditor();
    const float kept = le::LoadF32(item->value, 0);
    OpenEditor();
    menu_.Press(key);
    CommitEditor();
    return {kept, le::LoadF32(item->value, 0)};
  }

  // Opens the configuration row with the given code in the editor and
  // returns its field; OK then closes the edit without a step.
  std::string FieldOnOpening(std::int16_t block, std::int16_t code, std::int16_t* kept) {
    MenuEntry* list = OpenList(block, true);
    int r = 1;
    while ((list[r].kind & MENU_LAST) == 0 && list[r].parameter != code) ++r;
    EXPECT_TRUE(SelectRow(list, r));
    OpenEditor();
    const std::string field = Field();
    CommitEditor();
    *kept = list[r].item != nullptr ? le::LoadI16(list[r].item->value, 0) : 0;
    return field;
  }

 private:
  // Opens a block's parameter (config false) or configuration list the way
  // its menu row does, and returns the list.
  MenuEntry* OpenList(std::int16_t block, bool config) {
    Display.blockPage.currentBlock = block;
    if (block == 0) {
      config ? OpenDeviceData() : OpenDateTime();
    } else {
      Display.menu.pageKind = config ? KIND_CONFIG_LIST : KIND_PARAMETER_LIST;
      DeferPageCall(config ? &OpenBlockConfigItems : &OpenBlockParamItems);
    }
    menu_.Cycles(12);
    return config ? ConfigEntryList() : ParamEntryList();
  }

  // Moves the menu's selection down to row r of the open list.
  bool SelectRow(const MenuEntry* list, int r) {
    for (int i = 0; i < 80 && Display.menu.selected != list + r; ++i) menu_.Press(KEY_DN);
    return Display.menu.selected == list + r;
  }

  static std::string Field() {
    const DisplayLine& l = Layout7Lines[Display.menu.cursorLine];
    return std::string(reinterpret_cast<const char*>(l.text + kFieldColumn), kFieldWidth);
  }
  static bool Editing() { return Display.menu.menuTaskRunning != 0; }

  // OK on the selected row: the editor starts and shows its first value.
  void OpenEditor() {
    menu_.ShortOk();
    menu_.Cycle();
  }
  // OK in the editor, then the cycles that run the queued write.
  void CommitEditor() {
    menu_.ShortOk();
    menu_.Cycles(3);
  }

  void ExpectWordShown(std::uint16_t label, int v) {
    const int count = GetTextCount(static_cast<std::uint16_t>(label + 1));
    if (v < 0 || v >= count) {
      ADD_FAILURE() << "value " << v << " has no word (" << count << " words)";
      return;
    }
    const std::string word = Word(static_cast<std::uint16_t>(label + 2 + v));
    EXPECT_FALSE(word.empty()) << "value " << v;
    if (word.size() > static_cast<std::size_t>(kFieldWidth)) {
      ADD_FAILURE() << "\"" << word << "\" is wider than the field";
      return;
    }
    EXPECT_EQ(Field(), std::string(kFieldWidth - word.size(), ' ') + word) << "value " << v;
  }

  // Presses key until the value stops moving; every value seen goes into
  // reached, and each must be shown by its word.
  void Walk(std::uint16_t key, std::uint16_t label, std::set<int>& reached) {
    int previous = Display.editor.editValue;
    for (int i = 0; i < 300; ++i) {
      menu_.Press(key);
      const int v = Display.editor.editValue;
      reached.insert(v);
      ExpectWordShown(label, v);
      if (v == previous) return;
      previous = v;
    }
    ADD_FAILURE() << "the value never stopped moving";
  }

  // The whole check of one row: the editor opens on the stored value, DN and
  // UP reach exactly the values the para accepts, each with its word; OK
  // after a walk stores the value shown, OK with no step the value it opened
  // on.
  void CheckRow(MenuEntry* list, int r, const std::set<int>* offered, bool commit) {
    const MenuEntry& row = list[r];
    const EditItem& item = *row.item;
    const auto code = static_cast<std::int16_t>(row.parameter);
    SCOPED_TRACE(testing::Message() << "block " << item.block << " code " << code << " \"" << Word(row.textId)
                                    << "\"");
    const std::int16_t original = le::LoadI16(item.value, 0);

    // The values the block takes, by its own para.
    std::set<int> accepted;
    for (int v = -2; v <= 260; ++v)
      if (WriteThroughPara(item, code, static_cast<std::int16_t>(v)) == PARAM_OK) accepted.insert(v);
    ASSERT_EQ(WriteThroughPara(item, code, original), PARAM_OK);
    ASSERT_TRUE(accepted.count(original)) << "the stored value " << original << " is one the block takes";
    std::set<int> expected = accepted;
    if (offered != nullptr) {
      expected.clear();
      std::set_intersection(accepted.begin(), accepted.end(), offered->begin(), offered->end(),
                            std::inserter(expected, expected.begin()));
    }

    ASSERT_TRUE(SelectRow(list, r));
    OpenEditor();
    ASSERT_TRUE(Editing());
    EXPECT_EQ(Display.editor.kind, IsEnumerationRow(*item.intLimits) ? EDIT_ENUMERATION : EDIT_INTEGER);
    EXPECT_EQ(Display.editor.editValue, original);
    ExpectWordShown(row.textId, original);
    std::set<int> reached{original};
    Walk(KEY_UP, row.textId, reached);
    const int top = Display.editor.editValue;
    Walk(KEY_DN, row.textId, reached);
    const int bottom = Display.editor.editValue;
    EXPECT_EQ(reached, expected);
    if (!commit) {
      // Left alone, the edit ends unwritten.
      menu_.Cycles(EDIT_TIMEOUT_CYCLES + 2);
      EXPECT_FALSE(Editing());
      EXPECT_EQ(le::LoadI16(item.value, 0), original);
      return;
    }

    CommitEditor();
    EXPECT_FALSE(Editing());
    EXPECT_EQ(le::LoadI16(item.value, 0), bottom) << "OK stores the value shown";
    OpenEditor();
    Walk(KEY_UP, row.textId, reached);
    CommitEditor();
    EXPECT_EQ(le::LoadI16(item.value, 0), top);
    // Opened on a value above the first, OK with no step keeps it.
    OpenEditor();
    EXPECT_EQ(Display.editor.editValue, top);
    ExpectWordShown(row.textId, top);
    CommitEditor();
    EXPECT_EQ(le::LoadI16(item.value, 0), top);

    ASSERT_EQ(WriteThroughPara(item, code, original), PARAM_OK);
    menu_.Cycles(2);
  }

  DeviceHarness dev_;
  MenuDriver menu_{dev_};
};

// Every block type with a worded integer row, each in an engineering of its
// own on a unit with the CAN interface and without the clock: there DPROG's
// "PwrUp" offers only 0, though the block takes its clock rule 2 as well.
TEST(EditorRows, EveryWordedRowOfEveryTypeStepsThroughTheValuesItsBlockTakes) {
  const std::map<int, RowChecker::Offers> offers = {{27, {{3000, {0}}}}};
  int types = 0;
  int rows = 0;
  for (int type = 1; type < BLOCK_TYPE_COUNT; ++type) {
    if (!TypeHasTemplate(type) || !HasWordedIntegerRow(type)) continue;
    const BlockTypeRow& r = BlockTypeTable[type];
    const int block = r.allowed[0].lo;
    SCOPED_TRACE(testing::Message() << "type " << type << " block " << block);
    RowChecker unit;
    std::string line = std::to_string(block) + " #" + std::to_string(type);
    if (r.fixedKey == 0) line += " g1";
    ASSERT_TRUE(unit.BootOffline(line, DeviceOptions{.tqx = 4}));
    const auto offer = offers.find(type);
    const int checked = unit.CheckBlock(static_cast<std::int16_t>(block),
                                        offer != offers.end() ? offer->second : RowChecker::Offers{});
    EXPECT_GT(checked, 0);
    rows += checked;
    ++types;
  }
  EXPECT_GT(types, 20);
  EXPECT_GT(rows, 100);
}

// A stored value without a word of its own (from an older file, say) shows
// its digits, never a neighbouring text, and OK keeps it.
TEST(EditorRows, AValueWithoutAWordShowsItsDigits) {
  RowChecker unit;
  ASSERT_TRUE(unit.BootOffline("61 AINP1 k1=99; 100 VL_AO g1 k2=-1", DeviceOptions{.tqx = 4}));
  std::int16_t kept = 0;
  EXPECT_EQ(unit.FieldOnOpening(61, 3000, &kept), "       99");
  EXPECT_EQ(kept, 99);
  EXPECT_EQ(unit.FieldOnOpening(100, 3001, &kept), "       -1");
  EXPECT_EQ(kept, -1);
}

// Some paras take values their row does not cover: MONO's times any positive
// value, 2OF3's "Diff" and BOUNCE's "Delay" any size. Opening and closing the
// editor keeps such a value; the first step brings it into the row.
TEST(EditorRows, OpeningAndClosingKeepsAValueBeyondItsRow) {
  struct Case {
    const char* type;
    std::int16_t code;
    float value;
    std::uint16_t key;
    float stepped;  // the value after one step and OK
  };
  const Case cases[] = {
      {"MONO", 1000, 0.05f, KEY_UP, 0.2f},   {"MONO", 1001, 0.05f, KEY_DN, 0.1f},
      {"2OF3", 1000, 2.0e6f, KEY_DN, 999999.0f}, {"BOUNCE", 1000, 2.0e6f, KEY_UP, 999999.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.code);
    RowChecker unit;
    ASSERT_TRUE(unit.BootOffline(std::string("100 ") + c.type + " g1", DeviceOptions{.tqx = 4}));
    const auto [kept, stepped] = unit.OpenAndClose(100, c.code, c.value, c.key);
    EXPECT_EQ(kept, c.value);
    EXPECT_EQ(stepped, c.stepped);
  }
}

// The ends the editor offers for a number are values the block takes: the
// commit writes the float nearest the decimal shown ("0.10" is 0.1f, not
// 10 x 0.01f), and an end with more decimals than shown rounds inwards. Every
// float row of every type as built, and partners that give an end of either
// kind: GAP "Low" below a "High" of 1.5 (1500 x 0.001f is above 1.5f), INTE
// "Min" below a "Max" of -1.5, PULS "X 0" below an "X 100" of 99.99, APROG's
// start value within a "W100" of 99.99, and COUN "y 0" within a "Max" of 12.5
// shown without decimals.
TEST(EditorRows, TheEndsOfEveryNumberAreValuesTheBlockTakes) {
  struct Engineering {
    std::string blocks;
    std::int16_t block;
  };
  std::vector<Engineering> engineerings;
  for (int type = 1; type < BLOCK_TYPE_COUNT; ++type) {
    if (!TypeHasTemplate(type)) continue;
    const BlockTypeRow& r = BlockTypeTable[type];
    if (r.F + r.C == 0) continue;
    const int block = r.allowed[0].lo;
    std::string line = std::to_string(block) + " #" + std::to_string(type);
    if (r.fixedKey == 0) line += " g1";
    engineerings.push_back({line, static_cast<std::int16_t>(block)});
  }
  engineerings.push_back({"100 GAP g1 f2=1.5", 100});
  engineerings.push_back({"100 INTE g1 f4=-1.5 f5=-3", 100});
  engineerings.push_back({"100 PULS g1 f2=99.99", 100});
  engineerings.push_back({"100 APROGD g1; 110 APROG g1 p100 x2=100.1 f3=99.99", 110});
  engineerings.push_back({"100 COUN g1 f2=12.5", 100});
  int rows = 0;
  for (const Engineering& g : engineerings) {
    SCOPED_TRACE(g.blocks);
    RowChecker unit;
    ASSERT_TRUE(unit.BootOffline(g.blocks, DeviceOptions{.tqx = 4}));
    rows += unit.CheckFloatEnds(g.block);
  }
  EXPECT_GT(rows, 500);
}

// The system block's settings on units with each interface option, and
// DPROG's "PwrUp", whose clock rule the lists offer only on a unit with the
// clock (the block takes it on any unit).
TEST(EditorRows, SystemBlockAndTheClockRuleFollowTheOptions) {
  struct Case {
    std::uint16_t modB;
    const char* blocks;
    std::int16_t block;
    RowChecker::Offers offered;
  };
  const Case cases[] = {
      {0, "100 ABSV g1", 0, {}},
      {2, "100 ABSV g1", 0, {}},
      {3, "100 ABSV g1", 0, {}},
      {4, "100 ABSV g1", 0, {}},
      {0, "100 DPROGD g1; 110 DPROG g1 p100 x2=100.1", 110, {{3000, {0}}}},
      {2, "100 DPROGD g1; 110 DPROG g1 p100 x2=100.1", 110, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "option B " << c.modB << ", block " << c.block);
    RowChecker unit;
    ASSERT_TRUE(unit.BootOffline(c.blocks, DeviceOptions{.tqx = 4, .modB = c.modB}));
    EXPECT_GT(unit.CheckBlock(c.block, c.offered), 0);
  }
}

}  // namespace
