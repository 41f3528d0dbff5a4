// The record a program generator (APROG, DPROG) shares with its program page
// and the program editor.
//
// It lies in the generator's private words and is registered as the block's
// display area. At the end of every calc the generator fills it; the page
// writes a value and sets a request byte, and the generator carries the
// request out at the start of its next calc and clears the byte. The page
// sees the same bytes as a BlockDisplayArea head followed by value records:
// each "request" byte is the committed byte of the record before it.
//
//   off  size field                 page's view
//   0    22   head: hideInput, lockInput, refresh, fkeyState, shownType, shownTitle[16]
//   22   i16  shownBlock            start block
//   24   f32  limitLow              setpoint minimum
//   28   f32  limitHigh             setpoint maximum
//   32   u16  decimals
//   34   u32  blockList1            setpoint block list (pool word offset, 0 none)
//   38   u32  blockList2            time block list
//   42   u32  typedBlockList        segment-type block list
//   46   15   listedProgram         PageFloatValue: program selection
//                                   (min programMin, max programMax,
//                                    locked = noSelector, committed = listRequest)
//   61   u8   programSelected       open-editor request
//   62   u8   programChanged        editor restart request
//   63   12   pageLink              PageEnumValue (locked = notHead,
//                                    committed = nextShownRequest)
//   75   15   programNumber         PageFloatValue: program choice (programMin2,
//                                    programMax2, locked = programLocked,
//                                    committed = programRequest)
//   90   15   shownValue            PageFloatValue: program value (shownMin,
//                                    shownMax (-31002 = digital program),
//                                    shownDecimals, locked = shownAuto,
//                                    committed = shownValueRequest)
//   105  f32  segStartValue
//   109  f32  segEndValue
//   113  f32  remaining             remaining program time
//   117  f32  segRemaining          remaining segment time (-32000 none)
//   121  f32  processValue          (-32000 none)
//   125  15   netTime               PageFloatValue: run time (presetTimeMin,
//                                    presetTimeMax, locked = presetTimeHidden,
//                                    committed = presetTimeRequest)
//   140  8    segmentNumber         PageIntValue (presetSegMin, presetSegMax,
//                                    locked = presetSegHidden,
//                                    committed = presetSegRequest)
//   148  12   programStatus         PageEnumValue: program state 0..9
//                                    (prevCommand, nextCommand,
//                                    committed = commandRequest)
//   160  u16  haltEnd               control state
//   162  8    manualShown           PageIntValue: operating mode (minimum 0 and
//                                    maximum 1 set at init, locked =
//                                    shownManualBlocked, committed = manualRequest)
//   170  u32  textList              TEXT block list naming the programs
//   174  u16  textListLength        25
//   176  u8   timeUnit              0 hours, else minutes
//   177  u16  manualState
//   179  u8   manualBlocked
//   180  u8   manualStateRequest
//   181  15   value                 PageFloatValue (valueMin, valueMax,
//                                    valueDecimals, locked = autoMode,
//                                    committed = valueRequest)
//   196       size
#pragma once

#include <cstddef>

#include "runtime/display/BlockDisplayArea.h"

// The generator and data block types the page tells apart.
constexpr int APROG_TYPE = 24;
constexpr int APROGD_TYPE = 25;
constexpr int APRGD2_TYPE = 26;
constexpr int DPROG_TYPE = 27;
constexpr int DPROGD_TYPE = 28;

// The generator's text blocks (program names) and its program block list.
constexpr int TEXT_SLOTS = 25;
constexpr int PROGRAM_LIST_SLOTS = 101;

namespace program_page {
constexpr std::size_t kHideInput = display_area::kPageClosed;
constexpr std::size_t kLockInput = display_area::kKeysLocked;
constexpr std::size_t kRefresh = display_area::kRefreshRequest;
constexpr std::size_t kFkeyState = display_area::kAhToggle;
constexpr std::size_t kShownType = display_area::kType;
constexpr std::size_t kShownTitle = display_area::kName;
constexpr std::size_t kShownBlock = 22;
constexpr std::size_t kLimitLow = 24;
constexpr std::size_t kLimitHigh = 28;
constexpr std::size_t kDecimals = 32;
constexpr std::size_t kBlockList1 = 34;
constexpr std::size_t kBlockList2 = 38;
constexpr std::size_t kTypedBlockList = 42;
constexpr std::size_t kListedProgram = 46;  // PageFloatValue
constexpr std::size_t kProgramMin = kListedProgram + PageFloatValue::kMinimum;
constexpr std::size_t kProgramMax = kListedProgram + PageFloatValue::kMaximum;
constexpr std::size_t kNoSelector = kListedProgram + PageFloatValue::kLocked;
constexpr std::size_t kListRequest = kListedProgram + PageFloatValue::kCommitted;
constexpr std::size_t kProgramSelected = 61;
constexpr std::size_t kProgramChanged = 62;
constexpr std::size_t kPageLink = 63;  // PageEnumValue
constexpr std::size_t kNotHead = kPageLink + PageEnumValue::kLocked;
constexpr std::size_t kNextShownRequest = kPageLink + PageEnumValue::kCommitted;
constexpr std::size_t kProgramNumber = 75;  // PageFloatValue
constexpr std::size_t kProgramMin2 = kProgramNumber + PageFloatValue::kMinimum;
constexpr std::size_t kProgramMax2 = kProgramNumber + PageFloatValue::kMaximum;
constexpr std::size_t kProgramLocked = kProgramNumber + PageFloatValue::kLocked;
constexpr std::size_t kProgramRequest = kProgramNumber + PageFloatValue::kCommitted;
constexpr std::size_t kShownValue = 90;  // PageFloatValue
constexpr std::size_t kShownMin = kShownValue + PageFloatValue::kMinimum;
constexpr std::size_t kShownMax = kShownValue + PageFloatValue::kMaximum;
constexpr std::size_t kShownDecimals = kShownValue + PageFloatValue::kDecimals;
constexpr std::size_t kShownAuto = kShownValue + PageFloatValue::kLocked;
constexpr std::size_t kShownValueRequest = kShownValue + PageFloatValue::kCommitted;
constexpr std::size_t kSegStartValue = 105;
constexpr std::size_t kSegEndValue = 109;
constexpr std::size_t kRemaining = 113;
constexpr std::size_t kSegRemaining = 117;
constexpr std::size_t kProcessValue = 121;
constexpr std::size_t kNetTime = 125;  // PageFloatValue
constexpr std::size_t kPresetTimeMin = kNetTime + PageFloatValue::kMinimum;
constexpr std::size_t kPresetTimeMax = kNetTime + PageFloatValue::kMaximum;
constexpr std::size_t kPresetTimeHidden = kNetTime + PageFloatValue::kLocked;
constexpr std::size_t kPresetTimeRequest = kNetTime + PageFloatValue::kCommitted;
constexpr std::size_t kSegmentNumber = 140;  // PageIntValue
constexpr std::size_t kPresetSegMin = kSegmentNumber + PageIntValue::kMinimum;
constexpr std::size_t kPresetSegMax = kSegmentNumber + PageIntValue::kMaximum;
constexpr std::size_t kPresetSegHidden = kSegmentNumber + PageIntValue::kLocked;
constexpr std::size_t kPresetSegRequest = kSegmentNumber + PageIntValue::kCommitted;
constexpr std::size_t kProgramStatus = 148;  // PageEnumValue
constexpr std::size_t kPrevCommand = kProgramStatus + PageEnumValue::kPrevious;
constexpr std::size_t kNextCommand = kProgramStatus + PageEnumValue::kNext;
constexpr std::size_t kCommandRequest = kProgramStatus + PageEnumValue::kCommitted;
constexpr std::size_t kHaltEnd = 160;
constexpr std::size_t kManualShown = 162;  // PageIntValue
constexpr std::size_t kManualShownMin = kManualShown + PageIntValue::kMinimum;
constexpr std::size_t kManualShownMax = kManualShown + PageIntValue::kMaximum;
constexpr std::size_t kShownManualBlocked = kManualShown + PageIntValue::kLocked;
constexpr std::size_t kManualRequest = kManualShown + PageIntValue::kCommitted;
constexpr std::size_t kTextList = 170;
constexpr std::size_t kTextListLength = 174;
constexpr std::size_t kTimeUnit = 176;
constexpr std::size_t kManualState = 177;
constexpr std::size_t kManualBlocked = 179;
constexpr std::size_t kManualStateRequest = 180;
constexpr std::size_t kValue = 181;  // PageFloatValue
constexpr std::size_t kValueMin = kValue + PageFloatValue::kMinimum;
constexpr std::size_t kValueMax = kValue + PageFloatValue::kMaximum;
constexpr std::size_t kValueDecimals = kValue + PageFloatValue::kDecimals;
constexpr std::size_t kAutoMode = kValue + PageFloatValue::kLocked;
constexpr std::size_t kValueRequest = kValue + PageFloatValue::kCommitted;
constexpr std::size_t kSize = 196;

static_assert(kListedProgram + PageFloatValue::kSize == kProgramSelected);
static_assert(kPageLink + PageEnumValue::kSize == kProgramNumber);
static_assert(kProgramNumber + PageFloatValue::kSize == kShownValue);
static_assert(kShownValue + PageFloatValue::kSize == kSegStartValue);
static_assert(kProcessValue + 4 == kNetTime);
static_assert(kNetTime + PageFloatValue::kSize == kSegmentNumber);
static_assert(kSegmentNumber + PageIntValue::kSize == kProgramStatus);
static_assert(kProgramStatus + PageEnumValue::kSize == kHaltEnd);
static_assert(kManualShown + PageIntValue::kSize == kTextList);
static_assert(kValue + PageFloatValue::kSize == kSize);
}  // namespace program_page

// A view of a ProgramPageRecord at a byte address in device memory.
struct ProgramPageRecord : DisplayRecordView {
  using DisplayRecordView::Value;

  BlockDisplayArea Head() const { return {p}; }
  PageFloatValue ListedProgram() const { return Value(program_page::kListedProgram); }
  PageEnumValue PageLink() const { return Choice(program_page::kPageLink); }
  PageFloatValue ProgramNumber() const { return Value(program_page::kProgramNumber); }
  PageFloatValue ShownValue() const { return Value(program_page::kShownValue); }
  PageFloatValue NetTime() const { return Value(program_page::kNetTime); }
  PageIntValue SegmentNumber() const { return Number(program_page::kSegmentNumber); }
  PageEnumValue ProgramStatus() const { return Choice(program_page::kProgramStatus); }
  PageIntValue ManualShown() const { return Number(program_page::kManualShown); }
  PageFloatValue Value() const { return Value(program_page::kValue); }
};
