// Types and state shared by the device's LCD, key decoder, field layouts,
// value editor, menus and pages.
//
// The modules of the display call each other freely (the menu draws through
// the layouts, the editor writes layout fields, the layouts draw with the LCD
// primitives), so their records live in this one header and all their state
// is one record, Display, declared with DEVICE_STATE so that ResetDevice
// clears it with the rest of the unit. Nothing here lies in byte-exact device
// memory: these are ordinary RAM records; values in device memory are reached
// through the LE helpers by the code that reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "runtime/engine/BlockContract.h"
#include "runtime/engine/BlockTypes.h"

// ---------------------------------------------------------------------------
// LCD geometry (one bit a pixel, 160 x 80).
constexpr int LCD_WIDTH = 160;
constexpr int LCD_HEIGHT = 80;
constexpr int LCD_COLUMN_BYTES = 12;  // bytes 0..9 visible, 10..11 spare rows 80..95
constexpr int LCD_VISIBLE_BYTES = 10;
constexpr int LCD_BANDS = 10;  // bands of eight rows
constexpr int LCD_ROW_IMAGE_BYTES = 20;
constexpr std::size_t LCD_BITMAP_BYTES = 1600;

// Values of the operating software: NO_VALUE (-32000) and ENUM_LIMITS
// (-31000) come with the block contract.
constexpr float LIMIT_MIN_SEC = -31001.0f;  // maximum of a number shown as min:sec
constexpr float LIMIT_PATTERN = -31002.0f;  // maximum of a six-digit 0/1 pattern

// ---------------------------------------------------------------------------
// Front keys.
//
// FrontKeyBits, as the host writes SharedState.keyBits: 1 while held.
constexpr std::uint16_t KEY_AH = 1;
constexpr std::uint16_t KEY_DN = 2;
constexpr std::uint16_t KEY_UP = 4;
constexpr std::uint16_t KEY_OK = 8;

// The decoded keys, rewritten once per display cycle by DecodeFrontKeys. Hold
// counts saturate at 255; the DN and UP counts decay by 3 per key-free cycle
// and carry over between the two keys, so that accelerated stepping survives
// short releases and changes of direction.
struct FrontKeyState {
  std::uint8_t upHoldCount;
  std::uint8_t dnStepEvent;        // 1 in the cycle of a fresh DN press
  std::uint16_t idleCycles;        // key-free cycles, saturates at 65000
  std::uint8_t lastAhPressLength;  // AH hold count at its release, that cycle only
  std::uint8_t dnHoldCount;
  std::uint8_t lastOkPressLength;  // OK hold count at its release, that cycle only
  std::uint8_t ahHoldCount;
  std::uint8_t okHoldCount;
  std::uint8_t upStepEvent;  // 1 in the cycle of a fresh UP press
  std::uint8_t rawKeyBits;   // this cycle's four key bits
};

// ---------------------------------------------------------------------------
// Display fields.

// Alignment divisors of FieldStyle.
constexpr std::uint16_t ALIGN_LEFT = 0;
constexpr std::uint16_t ALIGN_RIGHT = 1;
constexpr std::uint16_t ALIGN_CENTRE = 2;

// Bar kinds: horizontal zero line, lower part, upper part; vertical ones.
constexpr std::uint16_t BAR_H_ZERO = 1, BAR_H_LOWER = 2, BAR_H_UPPER = 3;
constexpr std::uint16_t BAR_V_ZERO = 11, BAR_V_LOWER = 12, BAR_V_UPPER = 13;

// Bar value range: 0 below, 1..241 within, 242 and more above.
constexpr int BAR_MAX_POSITION = 241;
constexpr int BAR_ABOVE = 242;

// Bar arrows (font 2): below and above range, horizontal then vertical.
constexpr unsigned char GLYPH_ARROW_LEFT = 0xA0;
constexpr unsigned char GLYPH_ARROW_RIGHT = 0xA1;
constexpr unsigned char GLYPH_ARROW_UP = 0xA2;
constexpr unsigned char GLYPH_ARROW_DOWN = 0xA3;
// Page arrows of the trend page (font 1, 13 columns wide).
constexpr unsigned char GLYPH_PAGE_NEXT = 0xA6;
constexpr unsigned char GLYPH_PAGE_PREVIOUS = 0xA7;
// Choice marks and the link / alarm marker (font 1).
constexpr unsigned char GLYPH_CHOICE_1 = 0xEC;
constexpr unsigned char GLYPH_CHOICE_0 = 0xED;
constexpr unsigned char GLYPH_MARKER = 0xFD;

// Attribute levels (attribute byte / 4).
constexpr signed char ATTR_NORMAL = 0;
constexpr signed char ATTR_SELECTED = 5;  // inverse: selection mark, rules, frames
constexpr signed char ATTR_BLINK = 8;
constexpr signed char ATTR_BLINK_INVERSE = 13;

struct FieldStyle {
  std::uint16_t first;      // not used by the redraw
  std::uint16_t alignment;  // ALIGN_LEFT, ALIGN_RIGHT, ALIGN_CENTRE
  std::uint16_t font;       // 1..5
  std::int16_t repeat;      // 0, or minus the number of extra copies
  std::uint16_t barKind;    // read only for fields with a bar record
};

struct FieldGeometry {
  std::int16_t x, y, w, h;
  std::int16_t dx, dy;  // shift of each repeated copy
};

// One bar, shared by its three parts.
struct FieldBar {
  std::uint8_t zeroPoint;  // 0..241
  std::uint8_t value;      // 0 below, 1..241, 242+ above
};

// A line of text with one attribute byte per character and its changed flag:
// the buffer of every text field. The eight menu lines of layout 7 are such
// records (26 characters and the NUL).
constexpr int DISPLAY_LINE_CHARS = 27;
struct DisplayLine {
  unsigned char text[DISPLAY_LINE_CHARS];
  signed char attribute[DISPLAY_LINE_CHARS];
  std::uint16_t changed;
};
static_assert(sizeof(DisplayLine) == 56);

// The buffer of one bar: its record, the arrow text its two value parts
// share (the zero line has an empty text of its own, so that an arrow left
// by a value part is never drawn on the zero line), and per part an attribute
// array as long as the text and a changed flag.
struct BarBuffer {
  FieldBar bar;
  unsigned char arrow[2];
  unsigned char zeroLineText[2];
  signed char partAttribute[3][2];
  std::uint16_t partChanged[3];
};

// One row of a layout table. Text, attribute and changed flag point into the
// page buffers (Display.buffers); textSize is the length of both the text and
// the attribute array, so that no access leaves them.
struct DisplayField {
  unsigned char* text;  // nullptr ends a table
  std::uint16_t textSize;
  FieldStyle style;
  signed char* attribute;
  std::int8_t staticAttribute;  // -1: the page writes it; else written at install (rules, frames)
  FieldGeometry geometry;
  std::uint16_t* changed;
  FieldBar* bar;  // nullptr: no bar
};

constexpr int DISPLAY_MAX_FIELDS = 40;

// The trend the trend page attaches to layout 5: its sample bytes (125), the
// index of the newest sample, the number of samples and the zoom.
constexpr int TREND_COLUMNS = 125;
struct TrendPlotSource {
  const std::uint8_t* samples;
  const std::uint8_t* currentIndex;
  const std::uint8_t* sampleCount;
  const std::uint8_t* zoom;
};

// ---------------------------------------------------------------------------
// State.

struct LcdState {
  std::uint8_t frameBuffer[LCD_WIDTH][LCD_COLUMN_BYTES];  // LcdFrameBuffer, column-major
  std::uint32_t bandDirty[LCD_BANDS];                     // LcdBandDirty
  std::uint32_t fullCopy;                                 // LcdFullCopy
  std::uint32_t inverse;                                  // LcdInverse
  std::uint8_t rowCopy[LCD_HEIGHT][LCD_ROW_IMAGE_BYTES];  // LcdRowCopy
  std::uint32_t maskSingle[8];                            // LcdMaskTables
  std::uint32_t maskLow[8];
  std::uint32_t maskHigh[8];
};

// The field list now installed, in six parallel lists, plus the list the
// host's recorder reads (texts and attributes, null-ended).
struct FieldListState {
  int count;
  unsigned char* text[DISPLAY_MAX_FIELDS];
  std::uint16_t textSize[DISPLAY_MAX_FIELDS];
  FieldStyle style[DISPLAY_MAX_FIELDS];
  signed char* attribute[DISPLAY_MAX_FIELDS];
  FieldGeometry geometry[DISPLAY_MAX_FIELDS];  // private copies: bars adjust them
  std::uint16_t* changed[DISPLAY_MAX_FIELDS];
  FieldBar* bar[DISPLAY_MAX_FIELDS];
  unsigned char* hostTexts[DISPLAY_MAX_FIELDS + 1];
  unsigned char* hostAttributes[DISPLAY_MAX_FIELDS + 1];
};

// What a field's redraw paints, in its order: the background fill, its
// repeated copies, the bar's fill and the text (exclusive-or). Plain bytes
// without padding, so that two paints compare with memcmp.
struct FieldPaint {
  std::int32_t textX, textY;
  std::int32_t repeat;                  // extra copies of the background fill
  std::int16_t x, y, w, h;              // background fill
  std::int16_t dx, dy;                  // shift of each copy
  std::int16_t barX, barY, barW, barH;  // the bar's fill, made when barFill is 1
  std::uint16_t font;
  std::uint8_t dark;     // background dark (levels 1 and 3)
  std::uint8_t barDark;  // the bar's fill dark
  std::uint8_t barFill;
  unsigned char text[DISPLAY_LINE_CHARS];  // NUL-ended; empty: no text drawn
};
static_assert(std::has_unique_object_representations_v<FieldPaint>);

// The paint a field last put on the frame buffer and the pixels it covers
// (inclusive, on the display).
struct DrawnField {
  FieldPaint paint;
  std::int16_t left, top, right, bottom;
};

// The fields whose last paint is still on the frame buffer untouched: bit i
// for field i of the installed list. Any other drawing into a field's pixels,
// a cleared frame buffer, a new layout or a bitmap shown in the row image
// clears its bit (Lcd.h: ForgetDrawnFields). A field raised again with the
// same paint while its bit is set is not drawn again: the frame buffer and
// the row image already show exactly that.
struct DrawnFieldState {
  std::uint64_t intact;
  // Pixels (inclusive) no intact field reaches into: the area forgotten
  // last, until a field is kept again. A drawing inside it forgets nothing.
  std::int16_t clearLeft, clearTop, clearRight, clearBottom;
  DrawnField field[DISPLAY_MAX_FIELDS];
};
static_assert(DISPLAY_MAX_FIELDS <= 64);

struct LayoutState {
  FieldListState fields;
  DrawnFieldState drawn;
  std::uint16_t blinkPhase;  // BlinkPhase 0..7
  std::uint16_t blinkPresent;
  std::uint32_t redrawGuard;      // non-zero while RedrawDisplayFields runs
  std::uint16_t layoutDrawState;  // LayoutDrawState 0, 1, 2
  std::uint16_t currentLayout;
  std::uint8_t editWideCells;  // EditWideCells: 14-column cells for field 2
  // The attached trend and what was drawn last.
  std::uint8_t trendAttached;
  TrendPlotSource trendSource;  // TrendPlotSource, filled by the trend page
  int trendLastIndex;
  int trendLastCount;
  int trendLastZoom;
};

// The page buffers of the layouts: one DisplayLine per field (rules too, so
// that every row has a changed flag and an attribute of its own), and the bars.
struct LayoutBuffers {
  DisplayLine layout1[17];
  DisplayLine layout2[20];
  DisplayLine layout3[28];
  DisplayLine layout4[28];
  DisplayLine layout5[15];
  DisplayLine layout7[12];      // title, rule, value fields 2..11
  DisplayLine layout7Lines[8];  // fields 12..19: the eight menu and list lines
  DisplayLine layout8[16];
  BarBuffer bar1;     // layout 1
  BarBuffer bar3[2];  // layout 3
  BarBuffer bar4[2];  // layout 4
};

// ---------------------------------------------------------------------------
// Edit items: what a list row or a page entry lets the operator change.

// Limits of a number: fixed minimum and maximum, optional functions of the
// block number that replace them, and the decimals (a little-endian u16 in
// the decimals table or in the block's instance: low two bits used; nullptr
// for 3).
struct EditLimitRow {
  float minimum;
  float maximum;
  FloatLimitFn minFn;
  FloatLimitFn maxFn;
  const unsigned char* decimals;
};

// Kinds of EditItem (low seven bits); bit 7 marks an input or output listed
// without limits.
constexpr std::uint8_t EDIT_NUMBER = 3;
constexpr std::uint8_t EDIT_INTEGER = 6;
constexpr std::uint8_t EDIT_OUTPUT_REF = 9;
constexpr std::uint8_t EDIT_ENUMERATION = 10;
constexpr std::uint8_t EDIT_MIN_SEC = 11;
constexpr std::uint8_t EDIT_HOUR_MIN_SEC = 13;
constexpr std::uint8_t EDIT_RECORD_NAME = 103;
constexpr std::uint8_t EDIT_IO_FLAG = 0x80;

// The value is device memory (f32 for number kinds, i16 for integer kinds),
// reached through the LE helpers. Number kinds use floatLimits, integer kinds
// intLimits (a descriptor row of the block type; a row whose minimum is
// ENUM_LIMITS is an enumeration stepped by its prev and next functions).
struct EditItem {
  std::uint8_t kind;
  unsigned char* value;
  BlockParaFn para;  // writes the value back through the job queue; none: the page takes it
  const EditLimitRow* floatLimits;
  const IntParamRow* intLimits;
  std::int16_t block;
};

// The decimals table the limit rows of the pages point into: 0, 1, 2, 3 as
// little-endian u16.
extern const unsigned char EditDecimalsTable[8];

// The value editor (one edit at a time). Numbers are edited as scaled
// integers: value = editValue x 10^-currentDecimals.
struct ValueEditorState {
  EditItem item;
  std::uint8_t kind;  // 3 number, 6 integer, 10 enumeration, 11 min:sec, 13 h:min:s, 103 record name
  std::int16_t block;
  std::uint8_t jobResult;
  std::int32_t editValue;  // or NO_VALUE
  std::uint8_t currentDecimals;
  std::uint8_t minDecimals;
  std::uint8_t maxDecimals;
  std::uint8_t displayDecimals;
  std::int32_t minimum;  // scaled like editValue
  std::int32_t maximum;
  std::uint8_t noValueAllowed;
  // The field: text, one attribute a character, width, changed flag, the
  // text id of value 0 of an enumeration, texts for 0 and for non-zero.
  unsigned char* text;
  signed char* attributes;
  std::uint16_t width;
  std::uint16_t* changed;
  std::uint16_t enumTextId;
  const unsigned char* textZero;
  const unsigned char* textNonZero;
  std::uint8_t blinkAttribute;  // 13
  std::uint8_t blinkState;      // 0 or 13
  std::uint8_t firstCycle;
  std::uint8_t stepPacing;      // step pacing counter
  std::uint16_t timeout;        // key-free cycles that end the edit unwritten
  std::uint8_t digitCountdown;  // 0, or 6..1 while a six-digit 0/1 pattern is entered
  // The value as stored when the edit began (f32 or i16, little-endian) and
  // whether DN or UP has stepped it since: until the first step the limits
  // leave it alone and OK writes it back unchanged, so that opening and
  // closing the editor never changes a setting.
  unsigned char openedValue[4];
  std::uint8_t stepped;
  // The number of words of an enumeration field (0: not known, every value
  // from 0 has one); a value outside them shows as its digits.
  std::uint8_t enumWordCount;
  EnumStepFn previous;
  EnumStepFn next;
  // Hooks a page may set after SetEditField.
  std::uint8_t* dnSeen;
  std::uint8_t* upSeen;
  std::uint8_t cancelRequest;
  // Published by the menu or the page manager for the commit: the access
  // code of the write, the committed byte of a page record, and the TEXT
  // block list of a record-name entry.
  std::int16_t accessCode;
  std::uint8_t* committedByte;
  const std::uint16_t* recordBlocks;
  std::uint8_t recordBlockCount;  // entries of recordBlocks; 0: ten
};

// Rows of the operating menu's lists. A list is a header row followed by rows
// up to and including the row whose kind has MENU_LAST. The references are
// typed: an action row calls action, a submenu row opens submenu (its
// header), a value row edits item; block rows and VPARA lines show the
// 16-character text of text16.
using MenuActionFunction = void (*)();
using MenuCheckFunction = std::uint8_t (*)();
struct MenuEntry {
  std::uint8_t flags;
  std::uint8_t kind;
  std::uint16_t parameter;  // header: the list's PageKind; else item, access code, block or node
  MenuActionFunction action;
  const MenuEntry* submenu;
  EditItem* item;
  const unsigned char* text16;
  MenuCheckFunction check;
  std::uint16_t textId;  // 0: the line is formatted from the parameter alone
};

// MenuEntry.flags and .kind.
constexpr std::uint8_t MENU_FLAG_BLOCK = 0x04;        // line shows block number and text
constexpr std::uint8_t MENU_FLAG_NO_TAKEOVER = 0x40;  // the edit does not take over the menu
constexpr std::uint8_t MENU_ACTION = 0x01;
constexpr std::uint8_t MENU_VALUE = 0x02;
constexpr std::uint8_t MENU_LAST = 0x08;
constexpr std::uint8_t MENU_HEADER = 0x10;

// PageKind values.
constexpr std::uint16_t KIND_MAIN_MENU = 0x0901;
constexpr std::uint16_t KIND_BLOCK_PAGE = 9;
constexpr std::uint16_t KIND_BLOCK_PAGE_MENU = 19;
constexpr std::uint16_t KIND_OPERATING_LIST = 0x0802;
constexpr std::uint16_t KIND_PARAMETER_BLOCKS = 0x0F03;
constexpr std::uint16_t KIND_IO_BLOCKS = 0x0F04;
constexpr std::uint16_t KIND_CONFIG_BLOCKS = 0x0D05;
constexpr std::uint16_t KIND_CALIBRATION_BLOCKS = 0x0908;
constexpr std::uint16_t KIND_MISCELLANEOUS = 0x0907;
constexpr std::uint16_t KIND_PARAMETER_LIST = 0x030A;
constexpr std::uint16_t KIND_IO_LIST = 0x070B;
constexpr std::uint16_t KIND_CONFIG_LIST = 0x070C;
constexpr std::uint16_t KIND_DATE_TIME = 0x010E;
constexpr std::uint16_t KIND_DEVICE_DATA = 0x010F;
constexpr std::uint16_t KIND_ONLINE_OFFLINE = 0x0110;
constexpr std::uint16_t KIND_CALIBRATION_PAGE = 0x0111;
constexpr std::uint16_t KIND_INFO = 0x0912;
constexpr std::uint16_t KIND_PROFIBUS = 0x0914;
constexpr std::uint16_t KIND_INTERBUS = 0x0915;
constexpr std::uint16_t KIND_CAN_STATUS = 0x0916;
constexpr std::uint16_t KIND_MODC = 0x0917;
constexpr std::uint16_t KIND_CAN_RESET = 0x0918;

constexpr int MENU_STACK_DEPTH = 10;
struct MenuStackEntry {
  const MenuEntry* selected;
  const MenuEntry* header;
  const MenuEntry* last;
  std::uint8_t cursorLine;
};

// The menu, and what the editor needs of the menu and the page manager.
using MenuTaskFunction = std::uint8_t (*)();
struct MenuTaskState {
  std::uint16_t pageKind;    // PageKind: 9 while a block's operating page is shown
  std::uint16_t pageLayout;  // layout number of the block page shown
  std::uint8_t programEditorActive;
  std::uint8_t programEditorLeave;
  std::uint8_t menuTaskRunning;
  MenuTaskFunction menuTaskFn;  // MenuTaskFn
  // The shown list.
  const MenuEntry* header;
  const MenuEntry* selected;
  const MenuEntry* last;
  std::uint8_t cursorLine;  // MenuCursorLine 0..7
  std::uint8_t drawStep;    // MenuDrawStep
  std::uint8_t cursorHidden;
  MenuStackEntry stack[MENU_STACK_DEPTH];
  std::uint8_t depth;
  std::uint8_t userMenuMode;
  std::uint8_t rebuildRequest;
  std::uint16_t rebuildTimer;
  std::uint16_t runStateSeen;
  std::int16_t returnBlock;  // operating-list return block
  unsigned char savedTitle[DISPLAY_LINE_CHARS];
  // Published for the value editor: the selected row's parameter and the
  // block of its item.
  std::uint16_t publishedParameter;
  std::int16_t publishedBlock;
  std::uint8_t onlineJobResult;
};

// The block the menu and the block pages work on, and the page manager's
// state (runtime/display/pages/BlockPages.h).
struct PageEntry;
using PageCallFunction = void (*)();
using PageEntryAction = void (*)(int entry);
struct BlockPageState {
  std::int16_t currentBlock;
  unsigned char* area;  // the shown block's display area
  std::uint16_t layout;
  std::int16_t type;  // page type: the area's type, or type + 1000 for a secondary page
  PageEntry* table;   // row 0 the head, rows 1..n the entries
  std::int16_t selected;
  PageCallFunction build;
  PageCallFunction draw;
  PageEntryAction action;
  std::uint32_t editing;
  EditItem item;
  EditLimitRow limitRow;
  IntParamRow intRow;
  float savedMaximum;
  std::int16_t editHold;          // while non-zero the pages keep the edited value
  unsigned char* editedText;      // text buffer of the field last edited
  std::int16_t lineCounter;       // refresh phase of the page's draw
  const std::uint8_t* titleLink;  // secondary controller pages: back to the main page when set
};

// Page requests between the menu, the block pages and the CALLPG block:
// flag bits 0 opened on a request, 1 opened through a link, 2 the pending
// request is a return, 4 left for a request and to be returned to, 5 a link
// was followed, 6 a requested page was left for a further request.
struct PageRequest {
  std::int16_t returnBlock;     // page to go back to after a linked page
  std::int16_t requestedBlock;  // page asked for by CALLPG
  std::int16_t queuedBlock;     // page to go back to after a requested page
  std::uint16_t flags;
  std::int16_t linkedBlock;  // page asked for through a VWERT link line
};

// A page build postponed by one display cycle, then two quiet cycles.
struct DeferredPageCallState {
  std::uint8_t pending;
  PageCallFunction function;
  std::uint16_t pause;
};

// The display cycle's own state.
using PageFunction = std::uint8_t (*)();
struct DisplayCycleState {
  PageFunction currentPageFn;  // CurrentPageFn
  std::uint8_t seenOnline;
  std::uint8_t seenLinked;
  std::uint8_t seenLanguage;
  std::uint16_t onlineCounter;        // OnlineCounter
  std::uint16_t displayCycleCounter;  // DisplayCycleCounter
  std::uint16_t shownPageBlock;       // ShownPageBlock
  std::uint16_t rotationCounter;
  std::uint16_t rotationIndex;
};

struct DisplayState {
  LcdState lcd;
  FrontKeyState keys;
  LayoutState layout;
  LayoutBuffers buffers;
  ValueEditorState editor;
  MenuTaskState menu;
  BlockPageState blockPage;
  PageRequest pageRequest;
  DeferredPageCallState deferredCall;
  DisplayCycleState cycle;
};

extern DisplayState Display;

// Layout 7 under the names the menus, lists and the identification page use.
constexpr int LAYOUT7_LINES = 8;
constexpr int DISPLAY_LINE_BYTES = DISPLAY_LINE_CHARS;
inline DisplayLine& Layout7Title = Display.buffers.layout7[0];
inline DisplayLine (&Layout7Lines)[LAYOUT7_LINES] = Display.buffers.layout7Lines;
