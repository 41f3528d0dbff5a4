// The display area of a page-capable block and the value records in it.
//
// A block with an operating page keeps a BlockDisplayArea inside its private
// words, fills it in its calc and registers it with its instance; the page
// reads values from it and writes operator input back, which the block takes
// over in its next calc. The area lies in byte-exact pool memory, so its
// records are packed byte layouts reached only through the offsets and
// accessors below.
//
// Common head (22 bytes):
//   off size field
//   0   u8   pageClosed      non-zero: the page must not be shown
//   1   u8   keysLocked      non-zero: no selection, no edit, AH does not toggle
//   2   u8   refreshRequest  set by the block: redraw all lines
//   3   u8   ahToggle        flipped by the page at every AH release
//   4   i16  type            block type number; selects the page
//   6   u8[16] name          the block's first text, the page title
//
// PageFloatValue (15 bytes): f32 value @0, f32 minimum @4, f32 maximum @8,
//   u8 decimals @12 (0..3), u8 locked @13, u8 committed @14.
// PageIntValue (8 bytes): i16 value @0, i16 minimum @2, i16 maximum @4,
//   u8 locked @6, u8 committed @7.
// PageEnumValue (12 bytes): i16 value @0, u32 previous function @2, u32 next
//   function @6 (indices into EnumStepFunctions, 0 = none), u8 locked @10,
//   u8 committed @11.
//
// "committed" is set to 1 by the value editor when it stores a new value; the
// block clears it when it has taken the value over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "interfaces/LeBytes.h"
#include "runtime/engine/FunctionTable.h"

namespace display_area {
constexpr std::size_t kPageClosed = 0;
constexpr std::size_t kKeysLocked = 1;
constexpr std::size_t kRefreshRequest = 2;
constexpr std::size_t kAhToggle = 3;
constexpr std::size_t kType = 4;
constexpr std::size_t kName = 6;
constexpr std::size_t kNameLength = 16;
constexpr std::size_t kHeadSize = 22;
}  // namespace display_area

// Stepping function of an enumeration value: DN calls the previous, UP the
// next function, each with the block number and the current value; the
// result is the new value.
using EnumStepFn = std::int16_t (*)(std::int16_t block, std::int16_t value);

// The table the 32-bit function references of PageEnumValue index.
FunctionTable<EnumStepFn, 128>& EnumStepFunctions();

// The display area a block registered with its instance, or nullptr (no such
// block, or a block without a page).
unsigned char* BlockDisplayAreaOf(std::int16_t block);

// A view of the common head at a byte address in device memory.
struct BlockDisplayArea {
  unsigned char* p;

  std::uint8_t PageClosed() const { return le::LoadU8(p, display_area::kPageClosed); }
  void SetPageClosed(std::uint8_t v) const { le::StoreU8(p, display_area::kPageClosed, v); }
  std::uint8_t KeysLocked() const { return le::LoadU8(p, display_area::kKeysLocked); }
  void SetKeysLocked(std::uint8_t v) const { le::StoreU8(p, display_area::kKeysLocked, v); }
  std::uint8_t RefreshRequest() const { return le::LoadU8(p, display_area::kRefreshRequest); }
  void SetRefreshRequest(std::uint8_t v) const { le::StoreU8(p, display_area::kRefreshRequest, v); }
  std::uint8_t AhToggle() const { return le::LoadU8(p, display_area::kAhToggle); }
  void SetAhToggle(std::uint8_t v) const { le::StoreU8(p, display_area::kAhToggle, v); }
  std::int16_t Type() const { return le::LoadI16(p, display_area::kType); }
  void SetType(std::int16_t v) const { le::StoreI16(p, display_area::kType, v); }
  unsigned char* Name() const { return p + display_area::kName; }
  void SetName(const unsigned char name[16]) const { std::memcpy(p + display_area::kName, name, 16); }
};

// A PageFloatValue at a byte address in device memory.
struct PageFloatValue {
  static constexpr std::size_t kValue = 0, kMinimum = 4, kMaximum = 8, kDecimals = 12, kLocked = 13, kCommitted = 14;
  static constexpr std::size_t kSize = 15;
  unsigned char* p;

  float Value() const { return le::LoadF32(p, kValue); }
  void SetValue(float v) const { le::StoreF32(p, kValue, v); }
  float Minimum() const { return le::LoadF32(p, kMinimum); }
  void SetMinimum(float v) const { le::StoreF32(p, kMinimum, v); }
  float Maximum() const { return le::LoadF32(p, kMaximum); }
  void SetMaximum(float v) const { le::StoreF32(p, kMaximum, v); }
  std::uint8_t Decimals() const { return le::LoadU8(p, kDecimals); }
  void SetDecimals(std::uint8_t v) const { le::StoreU8(p, kDecimals, v); }
  std::uint8_t Locked() const { return le::LoadU8(p, kLocked); }
  void SetLocked(std::uint8_t v) const { le::StoreU8(p, kLocked, v); }
  std::uint8_t Committed() const { return le::LoadU8(p, kCommitted); }
  void SetCommitted(std::uint8_t v) const { le::StoreU8(p, kCommitted, v); }
};

// A PageIntValue at a byte address in device memory.
struct PageIntValue {
  static constexpr std::size_t kValue = 0, kMinimum = 2, kMaximum = 4, kLocked = 6, kCommitted = 7;
  static constexpr std::size_t kSize = 8;
  unsigned char* p;

  std::int16_t Value() const { return le::LoadI16(p, kValue); }
  void SetValue(std::int16_t v) const { le::StoreI16(p, kValue, v); }
  std::int16_t Minimum() const { return le::LoadI16(p, kMinimum); }
  void SetMinimum(std::int16_t v) const { le::StoreI16(p, kMinimum, v); }
  std::int16_t Maximum() const { return le::LoadI16(p, kMaximum); }
  void SetMaximum(std::int16_t v) const { le::StoreI16(p, kMaximum, v); }
  std::uint8_t Locked() const { return le::LoadU8(p, kLocked); }
  void SetLocked(std::uint8_t v) const { le::StoreU8(p, kLocked, v); }
  std::uint8_t Committed() const { return le::LoadU8(p, kCommitted); }
  void SetCommitted(std::uint8_t v) const { le::StoreU8(p, kCommitted, v); }
};

// A PageEnumValue at a byte address in device memory.
struct PageEnumValue {
  static constexpr std::size_t kValue = 0, kPrevious = 2, kNext = 6, kLocked = 10, kCommitted = 11;
  static constexpr std::size_t kSize = 12;
  unsigned char* p;

  std::int16_t Value() const { return le::LoadI16(p, kValue); }
  void SetValue(std::int16_t v) const { le::StoreI16(p, kValue, v); }
  std::uint32_t PreviousRef() const { return le::LoadU32(p, kPrevious); }
  std::uint32_t NextRef() const { return le::LoadU32(p, kNext); }
  EnumStepFn Previous() const { return EnumStepFunctions().Get(PreviousRef()); }
  EnumStepFn Next() const { return EnumStepFunctions().Get(NextRef()); }
  void SetPrevious(EnumStepFn fn) const { le::StoreU32(p, kPrevious, EnumStepFunctions().IndexOf(fn)); }
  void SetNext(EnumStepFn fn) const { le::StoreU32(p, kNext, EnumStepFunctions().IndexOf(fn)); }
  std::uint8_t Locked() const { return le::LoadU8(p, kLocked); }
  void SetLocked(std::uint8_t v) const { le::StoreU8(p, kLocked, v); }
  std::uint8_t Committed() const { return le::LoadU8(p, kCommitted); }
  void SetCommitted(std::uint8_t v) const { le::StoreU8(p, kCommitted, v); }
};

// The typed reads and writes every view of a display record shares (the
// controller's, the program page's, the analog input's): p is the record's
// first byte in device memory, off a byte offset in the record.
struct DisplayRecordView {
  unsigned char* p;

  std::uint8_t U8(std::size_t off) const { return le::LoadU8(p, off); }
  void SetU8(std::size_t off, std::uint8_t v) const { le::StoreU8(p, off, v); }
  std::uint16_t U16(std::size_t off) const { return le::LoadU16(p, off); }
  void SetU16(std::size_t off, std::uint16_t v) const { le::StoreU16(p, off, v); }
  std::uint32_t U32(std::size_t off) const { return le::LoadU32(p, off); }
  void SetU32(std::size_t off, std::uint32_t v) const { le::StoreU32(p, off, v); }
  float F32(std::size_t off) const { return le::LoadF32(p, off); }
  void SetF32(std::size_t off, float v) const { le::StoreF32(p, off, v); }

  PageFloatValue Value(std::size_t off) const { return PageFloatValue{p + off}; }
  PageIntValue Number(std::size_t off) const { return PageIntValue{p + off}; }
  PageEnumValue Choice(std::size_t off) const { return PageEnumValue{p + off}; }
};

static_assert(display_area::kHeadSize == display_area::kName + display_area::kNameLength);
static_assert(PageFloatValue::kSize == PageFloatValue::kCommitted + 1);
static_assert(PageIntValue::kSize == PageIntValue::kCommitted + 1);
static_assert(PageEnumValue::kSize == PageEnumValue::kCommitted + 1);
