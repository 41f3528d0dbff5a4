// The block page manager and the operating pages of the display blocks.
//
// A page-capable block keeps a display area (BlockDisplayArea.h) in its
// private words, fills it in calc and registers it with its instance. The
// manager opens the page of a block by the area's type, installs the page's
// layout, entry table and functions, and then runs once per display cycle as
// the current page function (BlockPageHandler): it moves the cursor over the
// entries, starts and ends value edits, follows links, serves page requests
// and calls the page's draw function. Pages never write block data: they
// write the area's value records and set their committed bytes.
//
// Page types (the area's type; a controller's secondary page is type + 1000):
//
//   type          page                  layout  entries
//   96  VWERT     value page              8     arrows 1, 8; lines 2..7
//   97  VBAR      horizontal / vertical   4 / 3 two bar numbers
//   99  VTREND    trend page              5     none (own keys)
//   109 VALARM    alarm list              7     none (own keys)
//   90 CONTR, 93 DUROV, 91 CONTR+: controller main page, layout 1;
//   1090, 1091, 1093: their secondary pages, layout 7
//   24 APROG, 27 DPROG: program page, layout 2 (program editor: layout 7)
//   19 VL_AI+, 77 R_INP, 110 AINP1, 115 AINP6: analog input page, layout 7
//
// Entry kinds:
//
//   kind  entry                          value record          OK
//   0     link to the secondary page     flag byte (0: none)   opens it when 0
//   2     enumeration shown as text      PageEnumValue         edit
//   3     number                         PageFloatValue        edit
//   6     integer                        PageIntValue          edit
//   11    minutes and seconds            PageFloatValue        edit
//   13    hours, minutes and seconds     PageFloatValue        edit
//   100   VWERT push button              line's digital record AH acts
//   101   VWERT toggle                   line's digital record AH acts
//   102   VWERT choice button            line's digital record AH acts
//   103   record number shown by name    PageFloatValue        edit by names
//   104   VWERT link line                line's digital record follows the link
//   110   VWERT previous / next page     none                  goes there
#pragma once

#include <cstdint>

#include "runtime/display/DisplayTypes.h"
#include "runtime/engine/Hook.h"

// ---------------------------------------------------------------------------
// Entry tables.

// One page field: its width in characters and its buffer.
struct PageFieldRef {
  std::int16_t width;
  DisplayLine* line;
};

// A VWERT value line: its number (1..6), the value field over its right
// part, and what writes the whole line anew from a value once an edit of it
// has ended.
struct PageLineRef {
  std::int16_t line;
  const PageFieldRef* valueField;
  void (*format)(int line, const unsigned char* value);
};

constexpr std::uint8_t ENTRY_SECONDARY_LINK = 0;
constexpr std::uint8_t ENTRY_ENUM = 2;
constexpr std::uint8_t ENTRY_NUMBER = 3;
constexpr std::uint8_t ENTRY_INTEGER = 6;
constexpr std::uint8_t ENTRY_MIN_SEC = 11;
constexpr std::uint8_t ENTRY_HOUR_MIN_SEC = 13;
constexpr std::uint8_t ENTRY_PUSH_BUTTON = 100;
constexpr std::uint8_t ENTRY_TOGGLE = 101;
constexpr std::uint8_t ENTRY_CHOICE = 102;
constexpr std::uint8_t ENTRY_RECORD_NAME = 103;
constexpr std::uint8_t ENTRY_LINK_LINE = 104;
constexpr std::uint8_t ENTRY_PAGE_LINK = 110;

// Row 0 is the head: its field's width is the number n of entries, its kind
// what OK on the title does (0 leave the page, 1 back to the main page).
// Rows 1..n are the entries in cursor order. valueOffset is the byte offset
// of the value record inside the display area (0: none).
struct PageEntry {
  const PageFieldRef* field;
  const PageLineRef* line;
  std::uint32_t valueOffset;
  std::uint8_t kind;
  std::uint16_t textId;
};

constexpr int PAGE_MAX_ENTRIES = 8;
using PageEntryTable = PageEntry[PAGE_MAX_ENTRIES + 1];

// The type -> page table. Each type with an operating page puts its rows in
// at start-up with a BlockPageRegistrar in its own file, beside its
// BlockTypeRegistrar; a controller puts in its secondary page too.
using PageSkipFunction = std::int16_t (*)(std::int16_t selection, std::int16_t count);
using PageKeyFunction = std::uint8_t (*)();

// What the manager and the block lists ask of a page row.
enum BlockPageFlags : std::uint8_t {
  PAGE_PLAIN = 0,
  PAGE_VALUE = 0x01,               // the value page: push buttons and link lines
  PAGE_PROGRAM = 0x02,             // the program page: record names, the program editor
  PAGE_CALIBRATION = 0x04,         // an analog input: listed among the calibration blocks
  PAGE_NOT_OPERATING_LIST = 0x08,  // left out of the operating list
};

// A controller's secondary page is its type + SECONDARY_PAGE_TYPE.
constexpr std::int16_t SECONDARY_PAGE_TYPE = 1000;

struct BlockPageRow {
  std::int16_t type;
  std::uint8_t layout;
  PageEntry* table;
  PageCallFunction build;
  PageCallFunction draw;
  PageEntryAction action;
  PageSkipFunction skip;  // nullptr: SkipHiddenEntries
  PageKeyFunction keys;   // trend and alarm pages handle all keys themselves
  std::uint8_t flags;     // BlockPageFlags
};

// Puts a page row into the table during static initialisation. A second row
// of one type and layout, or more rows than the table holds, stops the
// program at start-up.
struct BlockPageRegistrar {
  explicit BlockPageRegistrar(const BlockPageRow& row);
};

// The row of a page type, or nullptr. VBAR picks its vertical row when the
// area's orientation byte is set.
const BlockPageRow* FindBlockPageRow(std::int16_t type, const unsigned char* area);
// The flags of a type's page, 0 for a type without a page.
std::uint8_t BlockPageFlagsOf(std::int16_t type);

// ---------------------------------------------------------------------------
// The manager (declared with the menus too).
void InitBlockPages();
void OpenBlockPage(std::int16_t block, unsigned char* area);
std::uint8_t BlockPageHandler();
EditItem* SetUpEntryEdit(const PageEntry* entry);
void SkipHiddenEntries();
float SavedEditMaximum(std::int16_t block);
void ReturnFromRequestedPage();

// What the manager asks of the program editor and of the menu, which stand
// above it: ProgramPages.cpp and MenuPage.cpp fill these.
//   ProgramEditorPageHook     runs the editor in place of the program page
//                             while Display.menu.programEditorActive is set
//   ProgramEditorEditingHook  true while the editor edits a line: a page
//                             request waits
//   ProgramNameBlocksHook     the TEXT blocks naming the programs of a program
//                             area and their number (ProgramNameBlocks)
//   MainMenuHook              opens the main menu (OpenMainMenu), with mode 1
//                             when the page hands a page request or a link
//                             over to the menu page
extern Hook<void (*)()> ProgramEditorPageHook;
extern Hook<bool (*)()> ProgramEditorEditingHook;
extern Hook<const std::uint16_t* (*)(const unsigned char* area, int* count)> ProgramNameBlocksHook;
extern Hook<void (*)(int mode)> MainMenuHook;

constexpr std::int16_t PAGE_EDIT_HOLD = 15;
constexpr std::uint16_t PAGE_CURSOR_TIMEOUT = 600;
constexpr std::uint16_t PAGE_REQUEST_IDLE = 10;

// ---------------------------------------------------------------------------
// Helpers of the pages.

// The buffer of field `field` of a layout (layout 7's lines are fields
// 12..19); a spare line for a field the layout does not have.
DisplayLine& PageLine(int layout, int field);
// Writes text into a field (cut at the buffer) and marks it changed.
void SetPageText(DisplayLine& line, const char* text);
void SetPageTextBytes(DisplayLine& line, const unsigned char* text, int length);
// Every character's attribute := level, the field marked changed.
void MarkPageField(DisplayLine& line, signed char level);
// True while the field is edited or the edit hold protects it.
bool PageFieldEdited(const DisplayLine& line);
// Clears the text, attribute and changed buffers of a layout's fields.
void ClearPageBuffers(int layout);
// The manager's state.
inline BlockPageState& Page() { return Display.blockPage; }

// ---------------------------------------------------------------------------
// The value page (VWERT).
void VwertPageBuild();
void VwertPageDraw();
void VwertButtonAction(int entry);
std::int16_t VwertSkipLines(std::int16_t selection, std::int16_t count);
void VwertFormatLine(int line, const unsigned char* value);
extern PageEntryTable VwertEntryTable;

// The bar pages (VBAR).
void HBarPageBuild();
void HBarPageDraw();
std::int16_t HBarSkipEntries(std::int16_t selection, std::int16_t count);
void VBarPageBuild();
void VBarPageDraw();
std::int16_t VBarSkipEntries(std::int16_t selection, std::int16_t count);
extern PageEntryTable HBarEntryTable;
extern PageEntryTable VBarEntryTable;

// The trend page (VTREND).
void TrendPageInit();
void TrendPageBuild();
void TrendPageDraw();
std::uint8_t TrendPageKeys();
extern PageEntryTable EmptyEntryTable;

// The analog input page (AINP1, AINP6, R_INP, VL_AI+).
void InputPageBuild();
void InputPageDraw();
extern PageEntryTable AinpEntryTable;
extern PageEntryTable RInpEntryTable;
extern PageEntryTable VlAiEntryTable;

// The controller pages (CONTR, CONTR+, DUROV).
void ControllerPageBuild();
void ControllerPageDraw();
void ControllerSecondaryBuild();
void ContrSecondaryDraw();
void DurovSecondaryDraw();
extern PageEntryTable ContrEntryTable;
extern PageEntryTable ContrPlusEntryTable;
extern PageEntryTable ContrSecondaryTable;
extern PageEntryTable ContrPlusSecondaryTable;
// DUROV's secondary page has the entries of CONTR's.
inline PageEntryTable& DurovSecondaryTable = ContrSecondaryTable;

// The program page (APROG, DPROG) and the program editor.
void ProgramPageBuild();
void ProgramPageDraw();
extern PageEntryTable ProgramEntryTable;
void InitProgramEditor();
void OpenProgramEditor();
// Runs instead of the program page while the editor is active.
void ProgramEditorPage();
// Formats text line 0..7 from its row.
void ProgramEditorLine(int line);
// Builds row 1..9 for program item n (-1: the start value); false when the
// item does not exist (the row is then empty).
bool BuildProgramItem(int row, std::int32_t n);
// Rows first..last from item `item` on, the end row after the last item, and
// their lines formatted.
void FillProgramRows(int first, int last, std::int32_t item);
void GoToFirstFreeSegment();
float RateMinimum();
// True while the editor edits a line.
bool ProgramEditorEditing();
// The TEXT blocks naming the programs of a program area (RAM copy, at most
// 25) and their number.
const std::uint16_t* ProgramNameBlocks(const unsigned char* area, int* count);

// The alarm list (VALARM).
void AlarmListBuild();
void AlarmListRedraw();
std::uint8_t AlarmListKey();
