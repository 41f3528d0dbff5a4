// The display record of a controller block (CONTR, CONTR+, DUROV).
//
// It ends the block's private words and is registered as the block's display
// area: the controller pages read its values and write operator input into
// it, and a cascade slave reaches its master's record through `master`. The
// record is byte-exact device memory shared with those readers, so it is
// never copied: every field is read and written in place at its offset.
//
//   off  size field            content
//   0    1    hideInput        `hide` input (page closed)
//   1    1    lockInput        `lock` input (keys locked)
//   2    1    calcDone         0 after init, 1 after every calc
//   3    1    manualState      manual operation as shown (flipped by the AH key)
//   4    2    blockType        90, 91 or 93
//   6    16   title            the block's first text
//   22   8    paramSetField    PageIntValue: active set 1..6 (locked 2: none)
//   32   2    pageStatus       status bits of the pages (below)
//   34   16   unitText         second text; its first 7 bytes are the status text
//   50   16   xField           process value (PageFloatValue + 1 reserved byte)
//   66   16   weffField        effective setpoint
//   82   16   setpointField    internal setpoint, editable
//   98   2    barKind          what the bar shows (below)
//   100  6    reserved         cleared by SelectDisplayBar
//   106  16   barField         the bar
//   122  4    barZero          bar zero point (f32), cleared by SelectDisplayBar
//   126  16   barValueField    the number beside the bar
//   142  1    pageKeyInc       one-shot increase from the page
//   143  1    pageKeyDec       one-shot decrease from the page
//   144  12   selectField      PageEnumValue: 1 We, 2 Wi, 3 W2 on, 4 W2 off
//   156  12   cascadeField     PageEnumValue: 0 closed, 1 open (locked 2: no slave)
//   168  2    status           status word (below)
//   170  16   yField           output value Y
//   186  4    master           block number of the cascade master, 0 none
//   190  8    poptField        PageIntValue: set the self-tuning works on
//   198  12   optimiseField    PageEnumValue: tuning state; 10 start, 11 stop
//   210  2    infoWord1        tuneResultHeat
//   212  4    infoValue1       heatDelay
//   216  4    infoValue2       heatRise
//   220  2    infoWord2        tuneResultCool
//   222  4    infoValue3       coolDelay
//   226  4    infoValue4       coolRise
//   230  4    yValue           output Y of the core
//   234  1    optHide          `o_hide` input (no secondary page)
//   235  1    reserved
//   236  16   weffField2       effective setpoint, second page
//   252  16   setpointField2   internal setpoint, second page, editable
//   268  2    reserved
//   270  1    coreType         DUROV only
//
// pageStatus bits: 0 ramp running "Grw", 1 manual "Man.", 2 stopped "Stp",
// 3 tracking "Trk" (never set), 4 W2, 5 external setpoint "We", 6 "XFail",
// 7 "Y2", 8 "Yhm", 9 "YpFail", 10 "Coff", 11 "Orun", 12 "Oerr".
//
// status bits: 0 cascade slave, 2 cascade open, 3 cascade closed, 4 cascade
// input wired wrongly ("C Err", the block does not compute), 5 display kind
// to be refreshed (set by the pages), 8 cascade master, 9..12 allowed
// operating selections (0x0200 Wi, 0x0400 We, 0x0800 W2 on, 0x1000 W2 off),
// 13 slave shows XW, 14 slave shows Xeff, 15 setpoint operation locked.
//
// barKind bits: 0 a kind is set, 1 Xeff, 2 XW, 3 Y, 4 OVC+ acting, 5 OVC-
// acting, 6 belongs to the page (never written here).
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/LeBytes.h"
#include "runtime/display/BlockDisplayArea.h"

namespace ctl_display {
constexpr std::size_t kHideInput = 0;
constexpr std::size_t kLockInput = 1;
constexpr std::size_t kCalcDone = 2;
constexpr std::size_t kManualState = 3;
constexpr std::size_t kBlockType = 4;
constexpr std::size_t kTitle = 6;
constexpr std::size_t kParamSetField = 22;
constexpr std::size_t kPageStatus = 32;
constexpr std::size_t kUnitText = 34;
constexpr std::size_t kXField = 50;
constexpr std::size_t kWeffField = 66;
constexpr std::size_t kSetpointField = 82;
constexpr std::size_t kBarKind = 98;
constexpr std::size_t kBarReserved = 100;
constexpr std::size_t kBarField = 106;
constexpr std::size_t kBarZero = 122;
constexpr std::size_t kBarValueField = 126;
constexpr std::size_t kPageKeyInc = 142;
constexpr std::size_t kPageKeyDec = 143;
constexpr std::size_t kSelectField = 144;
constexpr std::size_t kCascadeField = 156;
constexpr std::size_t kStatus = 168;
constexpr std::size_t kYField = 170;
constexpr std::size_t kMaster = 186;
constexpr std::size_t kPoptField = 190;
constexpr std::size_t kOptimiseField = 198;
constexpr std::size_t kInfoWord1 = 210;
constexpr std::size_t kInfoValue1 = 212;
constexpr std::size_t kInfoValue2 = 216;
constexpr std::size_t kInfoWord2 = 220;
constexpr std::size_t kInfoValue3 = 222;
constexpr std::size_t kInfoValue4 = 226;
constexpr std::size_t kYValue = 230;
constexpr std::size_t kOptHide = 234;
constexpr std::size_t kWeffField2 = 236;
constexpr std::size_t kSetpointField2 = 252;
constexpr std::size_t kCoreType = 270;
constexpr std::size_t kSize = 271;
// Room the record has at the end of a controller's private words.
constexpr std::size_t kRoom = 308;
// A value field: PageFloatValue and one reserved byte.
constexpr std::size_t kValueFieldSize = 16;
}  // namespace ctl_display

static_assert(ctl_display::kTitle == display_area::kName);
static_assert(ctl_display::kParamSetField == display_area::kHeadSize);
static_assert(ctl_display::kPageStatus == ctl_display::kParamSetField + PageIntValue::kSize + 2);
static_assert(ctl_display::kXField == ctl_display::kUnitText + 16);
static_assert(ctl_display::kBarField == ctl_display::kBarReserved + 6);
static_assert(ctl_display::kSelectField == ctl_display::kPageKeyDec + 1);
static_assert(ctl_display::kCascadeField == ctl_display::kSelectField + PageEnumValue::kSize);
static_assert(ctl_display::kStatus == ctl_display::kCascadeField + PageEnumValue::kSize);
static_assert(ctl_display::kMaster == ctl_display::kYField + ctl_display::kValueFieldSize);
static_assert(ctl_display::kOptimiseField == ctl_display::kPoptField + PageIntValue::kSize);
static_assert(ctl_display::kInfoWord1 == ctl_display::kOptimiseField + PageEnumValue::kSize);
static_assert(ctl_display::kWeffField2 == ctl_display::kOptHide + 2);
static_assert(ctl_display::kCoreType == ctl_display::kSetpointField2 + ctl_display::kValueFieldSize + 2);
static_assert(ctl_display::kSize == 271 && ctl_display::kSize <= ctl_display::kRoom);

// pageStatus, status and barKind bits.
constexpr std::uint16_t CTL_STATUS_SLAVE = 0x0001;
constexpr std::uint16_t CTL_STATUS_OPEN = 0x0004;
constexpr std::uint16_t CTL_STATUS_CLOSED = 0x0008;
constexpr std::uint16_t CTL_STATUS_CASC_ERROR = 0x0010;
constexpr std::uint16_t CTL_STATUS_REFRESH = 0x0020;
constexpr std::uint16_t CTL_STATUS_MASTER = 0x0100;
constexpr std::uint16_t CTL_STATUS_WI_ALLOWED = 0x0200;
constexpr std::uint16_t CTL_STATUS_WE_ALLOWED = 0x0400;
constexpr std::uint16_t CTL_STATUS_W2ON_ALLOWED = 0x0800;
constexpr std::uint16_t CTL_STATUS_W2OFF_ALLOWED = 0x1000;
constexpr std::uint16_t CTL_STATUS_SHOW_XW = 0x2000;
constexpr std::uint16_t CTL_STATUS_SHOW_X = 0x4000;
constexpr std::uint16_t CTL_STATUS_W_LOCKED = 0x8000;

constexpr std::uint16_t CTL_BAR_SET = 0x0001;
constexpr std::uint16_t CTL_BAR_X = 0x0002;
constexpr std::uint16_t CTL_BAR_XW = 0x0004;
constexpr std::uint16_t CTL_BAR_Y = 0x0008;
constexpr std::uint16_t CTL_BAR_OVC_PLUS = 0x0010;
constexpr std::uint16_t CTL_BAR_OVC_MINUS = 0x0020;
constexpr std::uint16_t CTL_BAR_PAGE = 0x0040;

// A controller display record at a byte address in device memory.
struct ControllerDisplayRecord : DisplayRecordView {
  std::uint16_t Status() const { return U16(ctl_display::kStatus); }
  void SetStatus(std::uint16_t v) const { SetU16(ctl_display::kStatus, v); }
  void SetStatusBits(std::uint16_t bits, bool on) const {
    SetStatus(static_cast<std::uint16_t>(on ? (Status() | bits) : (Status() & ~bits)));
  }
  std::uint16_t BarKind() const { return U16(ctl_display::kBarKind); }
  void SetBarKind(std::uint16_t v) const { SetU16(ctl_display::kBarKind, v); }

  // A whole value field: value, limits, decimals and locked; the changed byte
  // is left to the caller, the reserved byte cleared.
  void SetValueField(std::size_t off, float value, float low, float high, std::uint8_t decimals,
                     std::uint8_t locked) const {
    const PageFloatValue f = Value(off);
    f.SetValue(value);
    f.SetMinimum(low);
    f.SetMaximum(high);
    f.SetDecimals(decimals);
    f.SetLocked(locked);
    SetU8(off + PageFloatValue::kSize, 0);
  }
};
