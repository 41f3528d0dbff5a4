// The program page (layout 2) of APROG and DPROG and the program editor
// (layout 7) that lists the segments of the shown program.
//
// Both read the generator's page record (runtime/display/pages/ProgramPageRecord.h).
// The page shows the running program and takes operator input through the
// record's value records; the editor is a scrolling list of program items
// whose edits go through the data blocks' parameter operations.
//
// Program items (n; k is the entry of the block lists, e the element):
//
//   n = -1        start value: float parameter 1 of the start block, code 1000
//   without type blocks (20 items a data block):
//     k = n / 20, e = n mod 20 + 1; even n the time, odd n the setpoint,
//     code 999 + e
//   with type blocks (APROG on APRGD2, 30 items a data block):
//     k = n / 30, r = n mod 30
//     n mod 3 = 0  segment type, integer parameter r / 3 + 1, code 1250 + r / 3
//     n mod 3 = 1  time, or a rate for segment types 1 and 5, float (2r) / 3 + 1
//     n mod 3 = 2  setpoint, float parameter (2r) / 3 + 1; codes 999 + element
//
// The block lists are read through their pool references only when the whole
// list lies in a live generator, and an entry that is not a live data block
// of the program's data type ends the list: a stale entry never reaches a
// foreign block's parameter operation.
//
// Editor rows (the storage of ParamEntryList): row 0 the head, row r + 1 is
// text line r (fields 12..19), row 9 a look-ahead line that is not shown. A
// row's textId holds its label number t (1 the selection, 2 the start value,
// n + 3 item n) while it has an item; without item its text id.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/display/BlockDisplayArea.h"
#include "runtime/display/pages/ProgramPageRecord.h"
#include "runtime/system/DeviceTexts.h"
#include "runtime/display/DisplayLayouts.h"
#include "runtime/display/EditItems.h"
#include "runtime/display/Menus.h"
#include "runtime/display/NumberFormat.h"
#include "runtime/display/PageCalls.h"
#include "runtime/display/ValueEditor.h"
#include "runtime/display/pages/BlockPages.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/CellSpace.h"
#include "runtime/engine/DeviceState.h"

namespace {

constexpr int kPageLayout = 2;
constexpr int kEditorLayout = 7;
constexpr std::uint16_t kStateTexts = TXT_PROGRAM_STATES, kModeTexts = TXT_PROGRAM_MODES,
                        kControlTexts = TXT_PROGRAM_CONTROLS, kSegmentTypeTexts = TXT_SEGMENT_TYPES;
constexpr int kStateCount = 10, kModeCount = 2, kControlCount = 5, kSegmentTypeCount = 8;
constexpr std::uint16_t kTextEnd = TXT_END, kTextError = TXT_PROGRAM_ERROR, kTextPv = TXT_PV,
                        kTextSegment = TXT_SEGMENT;
constexpr int kLastRow = 9;       // the look-ahead row
constexpr int kLastLine = 7;      // text lines 0..7
constexpr int kValueColumn = 10;  // the editor edits a line from its eleventh character
constexpr int kListEntries = PROGRAM_LIST_SLOTS;
constexpr int kNameBlocks = TEXT_SLOTS;
constexpr std::int32_t kWalkLimit = 9999;
constexpr std::uint8_t kRowLocked = MENU_FLAG_NO_TAKEOVER;  // 0x40: the row cannot be edited

struct ProgramEditorState {
  unsigned char* area;
  std::uint8_t editing;
  std::int16_t line;
  std::int32_t scroll;
  std::int16_t rebuildCountdown;
  std::int16_t rebuildRow;
  std::int32_t rebuildItem;
  std::uint8_t linkLatch;  // program page: the page link's committed byte was seen set
  EditLimitRow timeRow, rateRow, setpointRow, selectionRow;
  IntParamRow typeRow;
  std::uint16_t nameBlocks[kNameBlocks];
};
DEVICE_STATE(ProgramEditorState, Editor);

LayoutBuffers& B() { return Display.buffers; }
MenuEntry* Rows() { return MenuStorage.param.rows; }
EditItem* Items() { return MenuStorage.param.items; }

const PageFieldRef kHead7{7, nullptr};
const PageFieldRef kLink{2, &B().layout2[17]};
const PageFieldRef kChoice{16, &B().layout2[3]};
const PageFieldRef kValue{6, &B().layout2[2]};
const PageFieldRef kSegment{3, &B().layout2[5]};
const PageFieldRef kRunTime{8, &B().layout2[11]};
const PageFieldRef kMode{8, &B().layout2[14]};
const PageFieldRef kState{8, &B().layout2[16]};

unsigned char* PageArea() { return Page().area; }
std::int16_t AreaType(const unsigned char* a) { return BlockDisplayArea{const_cast<unsigned char*>(a)}.Type(); }
bool Digital(const unsigned char* a) {
  return PageFloatValue{const_cast<unsigned char*>(a) + program_page::kShownValue}.Maximum() == LIMIT_PATTERN;
}

// The bytes of a block list of `entries` i16 the record references by pool
// word, when the whole list lies in one live program generator; else nullptr.
const unsigned char* GeneratorList(const unsigned char* a, std::size_t refOffset, int entries) {
  if (a == nullptr) return nullptr;
  const std::uint32_t word = le::LoadU32(a, refOffset);
  if (word == 0 || word >= BLOCK_DATA_POOL_WORDS || entries <= 0) return nullptr;
  const std::uint32_t last = word + static_cast<std::uint32_t>(entries) - 1;
  const std::int16_t block = LiveBlockAtPoolWord(word, -1);
  const int type = BlockTypeOf(block);
  if (block == 0 || (type != APROG_TYPE && type != DPROG_TYPE) || LiveBlockAtPoolWord(last, type) != block)
    return nullptr;
  return PoolCellBytes(PoolCell(word), static_cast<std::uint32_t>(2 * entries));
}

// The data block type of the shown program: DPROGD for DPROG; for APROG
// APRGD2 with type blocks, else APROGD.
bool Typed(const unsigned char* a) {
  return AreaType(a) == APROG_TYPE && le::LoadU32(a, program_page::kTypedBlockList) != 0;
}
int DataType(const unsigned char* a) {
  if (AreaType(a) == DPROG_TYPE) return DPROGD_TYPE;
  return Typed(a) ? APRGD2_TYPE : APROGD_TYPE;
}

// Entry k of a block list: a live block of the program's data type, else 0.
std::int16_t ListBlock(const unsigned char* a, std::size_t refOffset, std::int32_t k) {
  if (k < 0 || k >= kListEntries) return 0;
  const unsigned char* list = GeneratorList(a, refOffset, kListEntries);
  if (list == nullptr) return 0;
  const std::int16_t b = le::LoadI16(list, static_cast<std::size_t>(2 * k));
  return LiveBlockOfType(b, DataType(a)) ? b : 0;
}

// The generator named by the start block: a live block of the area's type.
std::int16_t StartBlock(const unsigned char* a) {
  const std::int16_t b = le::LoadI16(a, program_page::kShownBlock);
  const int type = AreaType(a);
  return (type == APROG_TYPE || type == DPROG_TYPE) && LiveBlockOfType(b, type) ? b : 0;
}

// The TEXT blocks naming the programs, copied into RAM for the formatter and
// the editor (at most 25; entries past the stored length are 0).
int NameBlocks(const unsigned char* a) {
  ProgramEditorState& ed = Editor;
  std::memset(ed.nameBlocks, 0, sizeof ed.nameBlocks);
  if (a == nullptr) return 0;
  const int count = std::min<int>(le::LoadU16(a, program_page::kTextListLength), kNameBlocks);
  const unsigned char* list = GeneratorList(a, program_page::kTextList, count);
  if (list == nullptr) return 0;
  for (int i = 0; i < count; ++i) ed.nameBlocks[i] = le::LoadU16(list, static_cast<std::size_t>(2 * i));
  return count;
}

const char* TextOr(std::uint16_t first, int count, int value) {
  const unsigned char* t = value >= 0 && value < count ? GetText(static_cast<std::uint16_t>(first + value)) : nullptr;
  return t != nullptr ? reinterpret_cast<const char*>(t) : "??????";
}

void Field(int field, const char* text) { SetPageText(PageLine(kPageLayout, field), text); }

void NumberText(char* out, std::size_t size, float value, int decimals, std::int16_t align) {
  unsigned char number[32] = {};
  FormatDeviceNumber(number, value, static_cast<std::int16_t>(std::clamp(decimals, 0, 3)), align, 0);
  std::snprintf(out, size, "%s", reinterpret_cast<const char*>(number));
}

void MinSecText(char* out, std::size_t size, float seconds) {
  unsigned char text[32] = {};
  FormatMinSec(text, seconds, 8);
  std::snprintf(out, size, "%s", reinterpret_cast<const char*>(text));
}

void DecimalsOf(EditLimitRow& row, unsigned kind) { row.decimals = kind <= 3 ? EditDecimalsTable + 2 * kind : nullptr; }

float RateMinimumOf(std::int16_t) { return RateMinimum(); }
// The fixed maximum of the edited program's time row (APRGD2's has no
// function).
float TimeRowMaximum(std::int16_t) {
  return BlockTypeTable[DataType(Editor.area)].descriptors->floatParams[0].max;
}
// An APRGD2 time line belongs to a segment that is no rate: its own row's
// minimum is 0 (the row's function reads the type of one segment only).
float TimeSegmentMinimum(std::int16_t) { return 0.0f; }

// The five limit rows of the editor, from the data block types' descriptor
// rows and the page record.
void PrepareLimitRows(const unsigned char* a) {
  ProgramEditorState& ed = Editor;
  // The time row's maximum carries the min:sec mark; its bound is the data
  // row's maximum function or else the row's fixed maximum.
  const int dataType = DataType(a);
  const FloatParamRow& time = BlockTypeTable[dataType].descriptors->floatParams[0];
  ed.timeRow = EditLimitRow{time.min, LIMIT_MIN_SEC, dataType == APRGD2_TYPE ? &TimeSegmentMinimum : time.minFn,
                            time.maxFn != nullptr ? time.maxFn : &TimeRowMaximum, nullptr};
  DecimalsOf(ed.timeRow, time.kind);
  const FloatParamRow& rate = BlockTypeTable[APRGD2_TYPE].descriptors->floatParams[0];
  ed.rateRow = EditLimitRow{rate.min, rate.max, &RateMinimumOf, rate.maxFn, nullptr};
  DecimalsOf(ed.rateRow, rate.kind);
  if (AreaType(a) == DPROG_TYPE) {
    const FloatParamRow& pattern = BlockTypeTable[DPROGD_TYPE].descriptors->floatParams[1];
    ed.setpointRow = EditLimitRow{pattern.min, pattern.max, pattern.minFn, pattern.maxFn, nullptr};
    DecimalsOf(ed.setpointRow, pattern.kind);
  } else {
    ed.setpointRow = EditLimitRow{le::LoadF32(a, program_page::kLimitLow), le::LoadF32(a, program_page::kLimitHigh),
                                  nullptr, nullptr, nullptr};
    DecimalsOf(ed.setpointRow, std::min<unsigned>(le::LoadU16(a, program_page::kDecimals), 3));
  }
  const IntParamRow& type = BlockTypeTable[APRGD2_TYPE].descriptors->intParams[0];
  ed.typeRow = IntParamRow{type.min, type.max, nullptr, nullptr, nullptr, nullptr};
  const PageFloatValue selection{const_cast<unsigned char*>(a) + program_page::kListedProgram};
  ed.selectionRow = EditLimitRow{selection.Minimum(), selection.Maximum(), nullptr, nullptr, EditDecimalsTable};
}

bool SegmentTypeRow(const MenuEntry& r) { return r.item != nullptr && r.item->kind == EDIT_INTEGER; }
bool EndRow(const MenuEntry& r) { return (r.kind & MENU_LAST) != 0; }
bool EmptyRow(const MenuEntry& r) { return r.item == nullptr && !EndRow(r) && r.textId == 0; }

void MarkLine(int line, signed char level) {
  if (line >= 0 && line <= kLastLine) MarkPageField(Layout7Lines[line], level);
}

// The selection line: the program the editor lists.
void BuildSelectionRow(const unsigned char* a) {
  MenuEntry& r = Rows()[1];
  EditItem& item = Items()[1];
  const PageFloatValue selection{const_cast<unsigned char*>(a) + program_page::kListedProgram};
  item = EditItem{};
  item.kind = EDIT_RECORD_NAME;
  item.value = selection.p + PageFloatValue::kValue;
  item.floatLimits = &Editor.selectionRow;
  item.block = StartBlock(a);
  r = MenuEntry{};
  r.kind = MENU_VALUE;
  r.flags = selection.Locked() != 0 ? kRowLocked : 0;
  r.item = &item;
  r.textId = 1;
}

// Moves row `from` with its item to row `to`.
void MoveRow(int to, int from) {
  Rows()[to] = Rows()[from];
  Items()[to] = Items()[from];
  if (Rows()[to].item != nullptr) Rows()[to].item = &Items()[to];
}
void CopyLineText(int to, int from) {
  std::memcpy(Layout7Lines[to].text, Layout7Lines[from].text, sizeof Layout7Lines[to].text);
  Layout7Lines[to].changed = 1;
}

void ScrollUp() {
  ProgramEditorState& ed = Editor;
  for (int r = kLastRow; r >= 3; --r) MoveRow(r, r - 1);
  for (int l = kLastLine; l >= 2; --l) CopyLineText(l, l - 1);
  --ed.scroll;
  // Row r shows item scroll + r - 3.
  if (!BuildProgramItem(2, ed.scroll - 1)) Rows()[2] = MenuEntry{};
  ProgramEditorLine(1);
}

void ScrollDown() {
  ProgramEditorState& ed = Editor;
  for (int r = 2; r < kLastRow; ++r) MoveRow(r, r + 1);
  for (int l = 1; l < kLastLine; ++l) CopyLineText(l, l + 1);
  ++ed.scroll;
  FillProgramRows(7, kLastRow, ed.scroll + 4);
  ProgramEditorLine(kLastLine);
}

void StartEditorEdit(int line) {
  ProgramEditorState& ed = Editor;
  MenuEntry& r = Rows()[line + 1];
  if (!StartValueEdit(r.item, r.item->block)) return;
  ValueEditorState& e = Display.editor;
  e.accessCode = static_cast<std::int16_t>(r.parameter);
  e.committedByte = ed.area + program_page::kListRequest;
  e.recordBlocks = nullptr;
  e.recordBlockCount = 0;
  if (r.textId == 1) {
    e.recordBlockCount = static_cast<std::uint8_t>(NameBlocks(ed.area));
    e.recordBlocks = ed.nameBlocks;
  }
  DisplayLine& l = Layout7Lines[line];
  SetEditField(l.text + kValueColumn, l.attribute + kValueColumn, DISPLAY_LINE_CHARS - 1 - kValueColumn, &l.changed,
               SegmentTypeRow(r) ? kSegmentTypeTexts : 0, nullptr, nullptr);
  ed.editing = 1;
  MarkPageField(l, ATTR_NORMAL);
}

void EditorKeys() {
  ProgramEditorState& ed = Editor;
  const FrontKeyState& k = Display.keys;
  MenuEntry* rows = Rows();
  const MenuEntry& row = rows[ed.line + 1];
  if (k.lastOkPressLength >= 1 && k.lastOkPressLength <= 29) {
    if (row.item == nullptr) {
      Display.menu.programEditorLeave = 1;
    } else if (BlockDisplayArea{ed.area}.KeysLocked() == 0 && (row.flags & kRowLocked) == 0) {
      StartEditorEdit(ed.line);
    }
    return;
  }
  const int old = ed.line;
  if (k.upStepEvent != 0 || k.upHoldCount >= 8) {
    if (ed.line == 0) {
      // The selection line never scrolls: a fresh UP jumps to the first free
      // segment (after the redraw the deferred call makes).
      if (k.upStepEvent != 0) {
        MarkLine(0, ATTR_NORMAL);
        RedrawDisplayFields(0);
        DeferPageCall(&GoToFirstFreeSegment);
      }
      return;
    }
    if (ed.line <= 2 && ed.scroll > 0)
      ScrollUp();
    else
      --ed.line;
  } else if (k.dnStepEvent != 0 || k.dnHoldCount >= 8) {
    if (EndRow(row)) {
      if (k.dnStepEvent != 0) le::StoreU8(ed.area, program_page::kProgramChanged, 1);
      return;
    }
    const MenuEntry& next = rows[ed.line + 2];
    if ((ed.line == kLastLine && !EmptyRow(next)) || (ed.line == kLastLine - 1 && next.item != nullptr))
      ScrollDown();
    else if (ed.line < kLastLine && !EmptyRow(next))
      ++ed.line;
  }
  if (ed.line != old) {
    MarkLine(old, ATTR_NORMAL);
    MarkLine(ed.line, ATTR_SELECTED);
  }
}

}  // namespace

PageEntryTable ProgramEntryTable = {
    PageEntry{&kHead7, nullptr, 0, 0, 0},
    PageEntry{&kLink, nullptr, program_page::kPageLink, ENTRY_ENUM, 0},
    PageEntry{&kChoice, nullptr, program_page::kProgramNumber, ENTRY_RECORD_NAME, 0},
    PageEntry{&kValue, nullptr, program_page::kShownValue, ENTRY_NUMBER, 0},
    PageEntry{&kSegment, nullptr, program_page::kSegmentNumber, ENTRY_INTEGER, 0},
    PageEntry{&kRunTime, nullptr, program_page::kNetTime, ENTRY_MIN_SEC, 0},
    PageEntry{&kMode, nullptr, program_page::kManualShown, ENTRY_INTEGER, kModeTexts},
    PageEntry{&kState, nullptr, program_page::kProgramStatus, ENTRY_ENUM, kStateTexts},
};

const std::uint16_t* ProgramNameBlocks(const unsigned char* area, int* count) {
  const int n = NameBlocks(area);
  if (count != nullptr) *count = n;
  return Editor.nameBlocks;
}

namespace {
// The manager below reaches the editor and the program names through these.
const HookRegistrar EditorPage(ProgramEditorPageHook, &ProgramEditorPage);
const HookRegistrar EditorEditing(ProgramEditorEditingHook, &ProgramEditorEditing);
const HookRegistrar ProgramNames(ProgramNameBlocksHook, &ProgramNameBlocks);
}  // namespace

// ---------------------------------------------------------------------------
// The program page.

void ProgramPageBuild() {
  BlockPageState& s = Page();
  unsigned char* a = PageArea();
  if (a == nullptr) return;
  ClearPageBuffers(kPageLayout);
  s.lineCounter = 0;
  SetPageTextBytes(PageLine(kPageLayout, 0), a + display_area::kName, display_area::kNameLength);
  std::memset(Display.menu.savedTitle, 0, DISPLAY_LINE_CHARS);
  std::memcpy(Display.menu.savedTitle, a + display_area::kName, display_area::kNameLength);
  if (PageEnumValue{a + program_page::kPageLink}.Locked() == 0) {
    const char link[3] = {static_cast<char>(GLYPH_MARKER), static_cast<char>(GLYPH_MARKER), 0};
    Field(17, link);
  }
  const bool hours = le::LoadU8(a, program_page::kTimeUnit) == 0;
  Field(8, reinterpret_cast<const char*>(GetText(hours ? TXT_SEG_REST_H : TXT_SEG_REST_MIN)));
  Field(10, reinterpret_cast<const char*>(GetText(hours ? TXT_RUN_H : TXT_RUN_MIN)));
  Field(12, reinterpret_cast<const char*>(GetText(hours ? TXT_REST_H : TXT_REST_MIN)));
  if (le::LoadF32(a, program_page::kProcessValue) != static_cast<float>(NO_VALUE))
    Field(18, reinterpret_cast<const char*>(GetText(kTextPv)));
  if (Digital(a)) Field(7, "6 . . . . . 1");
  Field(4, reinterpret_cast<const char*>(GetText(kTextSegment)));
  Display.menu.programEditorActive = 0;
  Display.menu.programEditorLeave = 0;
  Editor.linkLatch = 0;
  SelectDisplayLayout(kPageLayout, 0);
}

void ProgramPageDraw() {
  BlockPageState& s = Page();
  unsigned char* a = PageArea();
  if (a == nullptr) return;
  if (le::LoadU8(a, program_page::kProgramSelected) != 0) {
    le::StoreU8(a, program_page::kProgramSelected, 0);
    OpenProgramEditor();
    return;
  }
  ProgramEditorState& ed = Editor;
  if (PageEnumValue{a + program_page::kPageLink}.Committed() != 0) {
    ed.linkLatch = 1;
  } else if (ed.linkLatch != 0) {
    ed.linkLatch = 0;
    unsigned char* area = BlockDisplayAreaOf(s.currentBlock);
    if (area == nullptr) return;
    s.area = area;
    ProgramPageBuild();
    return;
  }
  char text[96], from[32], to[32];
  switch (s.lineCounter) {
    case 0:
      BlockDisplayArea{a}.SetRefreshRequest(0);
      if (!PageFieldEdited(*kChoice.line)) {
        int count = 0;
        const std::uint16_t* names = ProgramNameBlocks(a, &count);
        unsigned char name[RECORD_NAME_CHARS + 1] = {};
        FormatRecordName(name, PageFloatValue{a + program_page::kProgramNumber}.Value(), names,
                         static_cast<std::int8_t>(count));
        Field(3, reinterpret_cast<const char*>(name));
      }
      break;
    case 1: {
      const PageFloatValue value{a + program_page::kShownValue};
      const float pv = le::LoadF32(a, program_page::kProcessValue);
      if (pv != static_cast<float>(NO_VALUE)) {
        NumberText(text, sizeof text, pv, value.Decimals(), 1);
        Field(19, text);
      }
      if (!PageFieldEdited(*kSegment.line)) {
        std::snprintf(text, sizeof text, "%3d", PageIntValue{a + program_page::kSegmentNumber}.Value());
        Field(5, text);
      }
      if (!PageFieldEdited(*kValue.line)) {
        if (Digital(a))
          std::snprintf(text, sizeof text, "%06.0f", static_cast<double>(value.Value()));
        else
          NumberText(text, sizeof text, value.Value(), value.Decimals(), 1);
        text[kValue.width] = 0;
        Field(2, text);
      }
      break;
    }
    case 2:
      if (!Digital(a)) {
        const int decimals = le::LoadU16(a, program_page::kDecimals);
        NumberText(from, sizeof from, le::LoadF32(a, program_page::kSegStartValue), decimals, 1);
        NumberText(to, sizeof to, le::LoadF32(a, program_page::kSegEndValue), decimals, 0);
        std::snprintf(text, sizeof text, "%s...%s", from, to);
        Field(6, text);
      }
      break;
    case 3: {
      const float segment = le::LoadF32(a, program_page::kSegRemaining);
      if (segment == static_cast<float>(NO_VALUE)) {
        Field(9, "");
      } else {
        MinSecText(text, sizeof text, std::ceil(segment));
        Field(9, text);
      }
      if (!PageFieldEdited(*kRunTime.line)) {
        MinSecText(text, sizeof text, std::floor(PageFloatValue{a + program_page::kNetTime}.Value()));
        Field(11, text);
      }
      break;
    }
    case 4:
      MinSecText(text, sizeof text, std::ceil(le::LoadF32(a, program_page::kRemaining)));
      Field(13, text);
      break;
    case 5:
      if (!PageFieldEdited(*kMode.line))
        Field(14, TextOr(kModeTexts, kModeCount, PageIntValue{a + program_page::kManualShown}.Value()));
      Field(15, TextOr(kControlTexts, kControlCount, le::LoadI16(a, program_page::kHaltEnd)));
      if (!PageFieldEdited(*kState.line))
        Field(16, TextOr(kStateTexts, kStateCount, PageEnumValue{a + program_page::kProgramStatus}.Value()));
      break;
    default:
      if (BlockDisplayArea{a}.RefreshRequest() != 0) s.lineCounter = -1;
      break;
  }
  if (s.lineCounter < 6) ++s.lineCounter;
}

// ---------------------------------------------------------------------------
// The program editor.

void InitProgramEditor() {
  Display.menu.programEditorActive = 0;
  Display.menu.programEditorLeave = 0;
  ProgramEditorState& ed = Editor;
  ed.rebuildCountdown = 0;
  ed.editing = 0;
}

float RateMinimum() { return 0.001f; }

void OpenProgramEditor() {
  ProgramEditorState& ed = Editor;
  unsigned char* a = PageArea();
  if (a == nullptr) return;
  ed.area = a;
  ed.editing = 0;
  ed.rebuildCountdown = 0;
  Display.menu.programEditorActive = 1;
  ClearPageBuffers(kEditorLayout);
  SetPageTextBytes(PageLine(kEditorLayout, 0), a + display_area::kName, display_area::kNameLength);
  SelectDisplayLayout(kEditorLayout, 2);
  SelectDisplayLayout(kEditorLayout, 0);
  PrepareLimitRows(a);
}

bool BuildProgramItem(int row, std::int32_t n) {
  if (row < 1 || row > kLastRow) return false;
  MenuEntry& r = Rows()[row];
  EditItem& item = Items()[row];
  r = MenuEntry{};
  item = EditItem{};
  const unsigned char* a = Editor.area;
  if (a == nullptr || n < -1) return false;
  ProgramEditorState& ed = Editor;
  unsigned char* value = nullptr;
  if (n == -1) {
    const std::int16_t start = StartBlock(a);
    if (start == 0 || !GetFloatParamPtr(start, 1, &value)) return false;
    item.kind = EDIT_NUMBER;
    item.value = value;
    item.para = BlockTypeTable[AreaType(a)].para;
    item.floatLimits = &ed.setpointRow;
    item.block = start;
    r.kind = MENU_VALUE;
    r.parameter = CODE_FLOAT_PARAM;
    r.item = &item;
    r.textId = 2;
    return true;
  }
  const int dataType = DataType(a);
  item.para = BlockTypeTable[dataType].para;
  item.kind = EDIT_NUMBER;
  std::int16_t block = 0;
  int element = 0;
  if (!Typed(a)) {
    const std::int32_t k = n / 20;
    element = static_cast<int>(n % 20) + 1;
    if (ListBlock(a, program_page::kBlockList1, k) == 0) return false;
    const bool time = n % 2 == 0;
    block = ListBlock(a, time ? program_page::kBlockList2 : program_page::kBlockList1, k);
    item.floatLimits = time ? &ed.timeRow : &ed.setpointRow;
  } else {
    const std::int32_t k = n / 30;
    const int r30 = static_cast<int>(n % 30);
    const std::int16_t typeBlock = ListBlock(a, program_page::kTypedBlockList, k);
    unsigned char* typeValue = nullptr;
    if (typeBlock == 0 || !GetIntParamPtr(typeBlock, static_cast<std::uint8_t>(r30 / 3 + 1), &typeValue)) return false;
    element = (2 * r30) / 3 + 1;
    if (n % 3 == 0) {
      item.kind = EDIT_INTEGER;
      item.value = typeValue;
      item.intLimits = &ed.typeRow;
      item.block = typeBlock;
      r.parameter = static_cast<std::uint16_t>(CODE_INT_PARAM + r30 / 3);
    } else if (n % 3 == 1) {
      block = ListBlock(a, program_page::kBlockList2, k);
      const std::int16_t segmentType = le::LoadI16(typeValue, 0);
      const bool rate = segmentType == 1 || segmentType == 5;
      item.floatLimits = rate ? &ed.rateRow : &ed.timeRow;
      if (rate) block = typeBlock;
    } else {
      block = ListBlock(a, program_page::kBlockList1, k);
      item.floatLimits = &ed.setpointRow;
    }
  }
  if (item.kind == EDIT_NUMBER) {
    if (block == 0 || !GetFloatParamPtr(block, static_cast<std::uint8_t>(element), &value)) {
      item = EditItem{};
      return false;
    }
    item.value = value;
    item.block = block;
    r.parameter = static_cast<std::uint16_t>(CODE_FLOAT_PARAM - 1 + element);
  }
  r.kind = MENU_VALUE;
  r.item = &item;
  r.textId = static_cast<std::uint16_t>(n + 3);
  return true;
}

void ProgramEditorLine(int line) {
  if (line < 0 || line > kLastLine) return;
  const unsigned char* a = Editor.area;
  const MenuEntry& r = Rows()[line + 1];
  char text[64];
  if (r.item == nullptr || a == nullptr) {
    const unsigned char* t = r.textId != 0 ? GetText(r.textId) : nullptr;
    std::snprintf(text, sizeof text, "%s", t != nullptr ? reinterpret_cast<const char*>(t) : "");
  } else {
    const EditItem& item = *r.item;
    const int t = r.textId;
    const bool digital = AreaType(a) == DPROG_TYPE;
    char label[16];
    if (t == 1) {
      std::snprintf(label, sizeof label, "RecEdt");
    } else if (t == 2) {
      std::snprintf(label, sizeof label, "%s", digital ? "D 0" : "Wp 0");
    } else if (!Typed(a)) {
      if (t % 2 == 1)
        std::snprintf(label, sizeof label, "Tp %d", (t - 1) / 2);
      else
        std::snprintf(label, sizeof label, digital ? "D %d" : "Wp %d", (t - 2) / 2);
    } else if (t % 3 == 0) {
      std::snprintf(label, sizeof label, "Typ %d", t / 3);
    } else if (t % 3 == 1) {
      std::snprintf(label, sizeof label, item.floatLimits == &Editor.rateRow ? "Rt %d" : "Tp %d", (t - 1) / 3);
    } else {
      std::snprintf(label, sizeof label, "Wp %d", (t - 2) / 3);
    }
    char value[64] = "??????";
    if (item.value != nullptr) {
      if (item.kind == EDIT_RECORD_NAME) {
        int count = 0;
        const std::uint16_t* names = ProgramNameBlocks(a, &count);
        unsigned char name[RECORD_NAME_CHARS + 1] = {};
        FormatRecordName(name, le::LoadF32(item.value, 0), names, static_cast<std::int8_t>(count));
        std::snprintf(value, sizeof value, "%s", reinterpret_cast<const char*>(name));
      } else if (item.kind == EDIT_INTEGER) {
        const std::int16_t v = le::LoadI16(item.value, 0);
        if (t == 1)
          std::snprintf(value, sizeof value, "%d", v);
        else
          std::snprintf(value, sizeof value, "%s", TextOr(kSegmentTypeTexts, kSegmentTypeCount, v));
      } else {
        const float v = le::LoadF32(item.value, 0);
        const float maximum = item.floatLimits != nullptr ? item.floatLimits->maximum : 0.0f;
        if (maximum == LIMIT_PATTERN) {
          std::snprintf(value, sizeof value, "%06.0f", static_cast<double>(v));
        } else if (maximum == LIMIT_MIN_SEC) {
          MinSecText(value, sizeof value, v);
        } else {
          NumberText(value, sizeof value, v, EditItemDecimals(&item), 1);
        }
      }
    }
    std::snprintf(text, sizeof text, "%-6.6s = %17.17s", label, value);
  }
  text[DISPLAY_LINE_CHARS - 1] = 0;
  SetPageText(Layout7Lines[line], text);
}

void FillProgramRows(int first, int last, std::int32_t item) {
  first = std::max(first, 2);
  last = std::min(last, kLastRow);
  if (first > last) return;
  MenuEntry* rows = Rows();
  int next = -1;  // the row after the last item, when it lies in first..last
  for (int row = first; row <= last; ++row, ++item) {
    if (!BuildProgramItem(row, item)) {
      next = row;
      break;
    }
    const EditItem& it = *rows[row].item;
    if (it.kind != EDIT_INTEGER && le::LoadF32(it.value, 0) == static_cast<float>(NO_VALUE)) {
      next = row + 1;  // the first free segment ends the list
      break;
    }
  }
  if (next >= first && next <= last) {
    rows[next] = MenuEntry{};
    rows[next].kind = MENU_LAST;
    rows[next].textId = kTextEnd;
    ++next;
    if (next <= last && ListBlock(Editor.area, program_page::kBlockList1, 0) == 0) {
      rows[next] = MenuEntry{};
      rows[next].textId = kTextError;
      ++next;
    }
    for (; next <= last; ++next) rows[next] = MenuEntry{};
  }
  for (int line = first - 1; line <= last - 1; ++line) ProgramEditorLine(line);
}

void GoToFirstFreeSegment() {
  ProgramEditorState& ed = Editor;
  const unsigned char* a = ed.area;
  if (a == nullptr) return;
  const bool typed = Typed(a);
  const int perBlock = typed ? 30 : 20;
  std::int32_t found = 0;
  for (std::int32_t n = typed ? 1 : 0; n <= kWalkLimit; n += typed ? 3 : 2) {
    found = n;
    const std::int16_t block = ListBlock(a, program_page::kBlockList2, n / perBlock);
    if (block == 0) {
      if (typed) found = n - 1;
      break;
    }
    const int element = typed ? (2 * (n % 30)) / 3 + 1 : n % 20 + 1;
    unsigned char* value = nullptr;
    // The cursor goes onto the free segment's time line, the list's last.
    if (!GetFloatParamPtr(block, static_cast<std::uint8_t>(element), &value) ||
        le::LoadF32(value, 0) == static_cast<float>(NO_VALUE))
      break;
  }
  const std::int32_t s = found - 5;
  if (s < 0) {
    if (ed.scroll != 0) {
      ed.scroll = 0;
      FillProgramRows(2, kLastRow, -1);
    }
    ed.line = static_cast<std::int16_t>(s + 7);
  } else {
    ed.scroll = s;
    ed.line = kLastLine;
    FillProgramRows(2, kLastRow, s - 1);
  }
  MarkLine(ed.line, ATTR_SELECTED);
}

void ProgramEditorPage() {
  ProgramEditorState& ed = Editor;
  unsigned char* a = ed.area;
  if (a == nullptr) {
    Display.menu.programEditorLeave = 1;
    return;
  }
  MenuEntry* rows = Rows();
  if (le::LoadU8(a, program_page::kProgramChanged) != 0 && ed.editing == 0) {
    le::StoreU8(a, program_page::kProgramChanged, 0);
    ed.line = 0;
    ed.scroll = 0;
    ed.rebuildCountdown = 0;  // a rebuild from before would fill the new list from a stale item
    PrepareLimitRows(a);
    rows[0] = MenuEntry{};
    rows[0].kind = MENU_HEADER;
    rows[0].parameter = KIND_PARAMETER_LIST;
    BuildSelectionRow(a);
    ProgramEditorLine(0);
    FillProgramRows(2, kLastRow, -1);
    MarkLine(ed.line, ATTR_SELECTED);
  }
  if (ed.rebuildCountdown > 0 && --ed.rebuildCountdown == 0) FillProgramRows(ed.rebuildRow, kLastRow, ed.rebuildItem);
  if (ed.editing != 0) {
    const std::uint8_t ok = Display.keys.lastOkPressLength;
    if (ValueEditCycle() != 0) {
      // A value written through a data block marks the selection's committed
      // byte too (the selection line's own edit sets it itself).
      if (ok >= 1 && ok <= 29 && Display.editor.item.para != nullptr) le::StoreU8(a, program_page::kListRequest, 1);
      ed.editing = 0;
      MarkLine(ed.line, ATTR_SELECTED);
      if (ed.line >= 2 && ed.line <= kLastLine) {
        ed.rebuildCountdown = 2;
        ed.rebuildRow = static_cast<std::int16_t>(ed.line + 1);
        ed.rebuildItem = ed.scroll + ed.line - 2;
      }
    }
    return;
  }
  EditorKeys();
}

bool ProgramEditorEditing() { return Editor.editing != 0; }
