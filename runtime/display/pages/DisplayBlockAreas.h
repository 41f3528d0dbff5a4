// Byte layouts of the display areas of the display blocks, shared by the
// blocks that fill them and the pages that show them. Every area starts with
// the common head (BlockDisplayArea.h, 22 bytes); offsets are from the area's
// start. References to other blocks are block numbers, resolved before use.
//
// VwertDisplayArea (VWERT, 524 bytes; line k = 1..6):
//   off  size      field
//   22   6 x u8    line type (1 switch, 2 time, 3 choice, 4 toggle, 5 push
//                  button, 6 record name, 7 page link; else a number line)
//   28   6 x u16   digital value
//   40   6 x f32   analog value
//   64   6 x 8     digital record (PageIntValue; locked = line state 0, 1, 2)
//   112  6 x 16    edit record (PageFloatValue and a spare byte)
//   208  6 x 16    first text (name, or the text of value 0)
//   304  6 x 16    second text (unit, or the text of value 1)
//   400  i16       previous page (block number of a VWERT, 0 none)
//   402  i16       next page
//   404  6 x 10 x i16  TEXT blocks naming a record-name line's values; a
//                  list shorter than ten ends with 0
//
// BarDisplayArea (VBAR, 201 bytes; bar b = 1, 2):
//   22   4 x 16    texts: left and right of bar 1, left and right of bar 2
//   86   2 x 16    shown number (PageFloatValue shape: value, two floats,
//                  decimals @12, state @13 (2 hidden), a byte, a spare)
//   118  2 x 13    bar: f32 value, f32 scale start, f32 scale end, i8 decimals
//   144  2 x f32   zero point
//   152  2 x 16    edit record (PageFloatValue and a spare byte)
//   184  u8        orientation: 0 horizontal (layout 4), else vertical (3)
//   185  2 x 2 x f32  limit marks (999999: none)
//
// TrendDisplayArea (VTREND, 89 bytes):
//   22   16        unit text (6 characters shown)
//   38   f32       current value
//   42   f32       scale start          46  f32  scale end
//   50   i8        decimals
//   51   u32       pool reference of the 125 plot positions (BarPosition bytes)
//   55   u32       pool reference of the 125 samples (f32)
//   59   i16       capacity (125)       61  i16  samples held (0..125)
//   63   i16       index of the newest sample (0..124)
//   65   f32       sample interval      69  u8   time unit (0 samples, 1 s,
//                                                2 min, 3 h)
//   70   u8        stopped              71  u8   reset
//   72   u8        newest index seen (page)
//   73   u32       block of the next older segment (0 none)
//   77   i32       scroll offset (page)
//   81   i16       page mode 0..5 (page)
//   83   u32       block of the segment shown (page)
//   87   i16       zoom (page): 1..7 a quarter of the scale, else the whole
//
// AlarmRecord (VALARM, 80 bytes; alarm n = 1..8):
//   22   8 x u8    state (0 off, 1 active, 2 active and acknowledged, 3 gone)
//   30   8 x u8    sequence number in the common list, 0 while off
//   38   8 x u8    changed (set by the page when it acknowledges a gone alarm)
//   46   6 x u32   VALARM blocks 41..46 (block number, 0 absent)
//   70   u8        alarm count of the common list
//   71   u8        list-seen flag
//   72   u16       page marker
//   74   u16       highest VALARM block present
//   76   u16       TEXT block feeding analog input 1
//   78   u16       TEXT block feeding that block's analog input 2
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/LeBytes.h"
#include "runtime/display/BlockDisplayArea.h"

namespace vwert_area {
constexpr std::int16_t kType = 96;
constexpr int kLines = 6;
constexpr int kTextBlocks = 10;
constexpr std::size_t kLineType = 22;
constexpr std::size_t kDigital = 28;
constexpr std::size_t kAnalog = 40;
constexpr std::size_t kIntRecord = 64;
constexpr std::size_t kFloatRecord = 112;
constexpr std::size_t kFloatRecordSize = 16;
constexpr std::size_t kText1 = 208;
constexpr std::size_t kText2 = 304;
constexpr std::size_t kPrevious = 400;
constexpr std::size_t kNext = 402;
constexpr std::size_t kTextLists = 404;
constexpr std::size_t kSize = 524;
constexpr std::size_t LineType(int k) { return kLineType + (k - 1); }
constexpr std::size_t Digital(int k) { return kDigital + 2 * (k - 1); }
constexpr std::size_t Analog(int k) { return kAnalog + 4 * (k - 1); }
constexpr std::size_t IntRecord(int k) { return kIntRecord + PageIntValue::kSize * (k - 1); }
constexpr std::size_t FloatRecord(int k) { return kFloatRecord + kFloatRecordSize * (k - 1); }
constexpr std::size_t Text1(int k) { return kText1 + 16 * (k - 1); }
constexpr std::size_t Text2(int k) { return kText2 + 16 * (k - 1); }
constexpr std::size_t TextList(int k) { return kTextLists + 2 * kTextBlocks * (k - 1); }
// Line types.
constexpr std::uint8_t kSwitch = 1, kTime = 2, kChoice = 3, kToggle = 4, kPushButton = 5, kRecordName = 6, kLink = 7;
}  // namespace vwert_area

static_assert(vwert_area::kDigital == vwert_area::kLineType + vwert_area::kLines);
static_assert(vwert_area::kIntRecord == vwert_area::kAnalog + 4 * vwert_area::kLines);
static_assert(vwert_area::kFloatRecord == vwert_area::kIntRecord + PageIntValue::kSize * vwert_area::kLines);
static_assert(vwert_area::kText1 == vwert_area::kFloatRecord + vwert_area::kFloatRecordSize * vwert_area::kLines);
static_assert(vwert_area::kPrevious == vwert_area::kText2 + 16 * vwert_area::kLines);
static_assert(vwert_area::kSize == vwert_area::TextList(vwert_area::kLines + 1));

namespace bar_area {
constexpr std::int16_t kType = 97;
constexpr std::size_t kTexts = 22;
constexpr std::size_t kShown = 86;
constexpr std::size_t kBar = 118;
constexpr std::size_t kBarSize = 13;
constexpr std::size_t kZero = 144;
constexpr std::size_t kEdit = 152;
constexpr std::size_t kOrientation = 184;
constexpr std::size_t kMarks = 185;
constexpr std::size_t kSize = 201;
constexpr std::size_t Text(int n) { return kTexts + 16 * (n - 1); }  // n = 1..4
constexpr std::size_t Shown(int b) { return kShown + 16 * (b - 1); }
constexpr std::size_t BarValue(int b) { return kBar + kBarSize * (b - 1); }
constexpr std::size_t BarStart(int b) { return BarValue(b) + 4; }
constexpr std::size_t BarEnd(int b) { return BarValue(b) + 8; }
constexpr std::size_t BarDecimals(int b) { return BarValue(b) + 12; }
constexpr std::size_t Zero(int b) { return kZero + 4 * (b - 1); }
constexpr std::size_t Edit(int b) { return kEdit + 16 * (b - 1); }
constexpr std::size_t Mark(int b, int m) { return kMarks + 8 * (b - 1) + 4 * (m - 1); }
constexpr float kNoMark = 999999.0f;
}  // namespace bar_area

static_assert(bar_area::kShown == bar_area::Text(5));
static_assert(bar_area::kZero == bar_area::BarValue(3));
static_assert(bar_area::kOrientation == bar_area::Edit(3));
static_assert(bar_area::kSize == bar_area::Mark(3, 1));

namespace trend_area {
constexpr int kSamples = 125;
constexpr std::size_t kUnit = 22;
constexpr std::size_t kCurrent = 38;
constexpr std::size_t kStart = 42;
constexpr std::size_t kEnd = 46;
constexpr std::size_t kDecimals = 50;
constexpr std::size_t kPositionsRef = 51;
constexpr std::size_t kSamplesRef = 55;
constexpr std::size_t kCapacity = 59;
constexpr std::size_t kCount = 61;
constexpr std::size_t kNewest = 63;
constexpr std::size_t kInterval = 65;
constexpr std::size_t kTimeUnit = 69;
constexpr std::size_t kStopped = 70;
constexpr std::size_t kReset = 71;
constexpr std::size_t kNewestSeen = 72;
constexpr std::size_t kOlder = 73;
constexpr std::size_t kOffset = 77;
constexpr std::size_t kMode = 81;
constexpr std::size_t kShown = 83;
constexpr std::size_t kZoom = 87;
constexpr std::size_t kSize = 89;
constexpr std::int16_t kType = 99;
}  // namespace trend_area

static_assert(trend_area::kSize == trend_area::kZoom + 2);

// VTREND: the plot positions and samples of a trend area, when its references
// lie in a live VTREND; else nullptr.
const unsigned char* TrendPositions(const unsigned char* area);
const unsigned char* TrendSamples(const unsigned char* area);
// The area of the next older segment, or nullptr.
unsigned char* TrendOlderSegment(const unsigned char* area);

namespace alarm_area {
constexpr int kAlarms = 8;
constexpr int kBlocks = 6;
constexpr std::int16_t kFirstBlock = 41;
constexpr std::int16_t kType = 109;
constexpr std::size_t kState = 22;
constexpr std::size_t kSequence = 30;
constexpr std::size_t kChanged = 38;
constexpr std::size_t kRecords = 46;
constexpr std::size_t kCount = 70;
constexpr std::size_t kListSeen = 71;
constexpr std::size_t kPageMarker = 72;
constexpr std::size_t kHighest = 74;
constexpr std::size_t kText1 = 76;
constexpr std::size_t kText2 = 78;
constexpr std::size_t kSize = 80;
}  // namespace alarm_area

static_assert(alarm_area::kRecords == alarm_area::kChanged + alarm_area::kAlarms);
static_assert(alarm_area::kCount == alarm_area::kRecords + 4 * alarm_area::kBlocks);
static_assert(alarm_area::kSize == alarm_area::kText2 + 2);

// The display area of a live block of the given type, or nullptr.
unsigned char* DisplayAreaOfType(std::int32_t block, int type);

// VWERT: the previous (or next) page link when it names a live VWERT,
// else 0; the f32 value of line k; line k's TEXT block list copied into RAM
// for the editor (ten entries, read up to the first 0).
std::int16_t VwertPageLink(const unsigned char* area, bool previous);
float VwertLineValue(const unsigned char* area, int k);
const std::uint16_t* VwertEditorTextList(const unsigned char* area, int k);
void VwertTextList(const unsigned char* area, int k, std::uint16_t out[vwert_area::kTextBlocks]);

// VALARM: the alarm record of block 41..46, or nullptr.
unsigned char* AlarmRecordOf(std::int32_t block);
