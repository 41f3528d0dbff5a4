// The slot records of a remote-I/O coupler, shared by the coupler block
// C_VL5x, its module blocks and the rack exchange.
//
// A C_VL5x keeps nine VlSlotRecords in its private words; the record of slot
// n (1..9) starts at instance word 47 + 27(n - 1). The coupler's output
// "Slot n" carries the slot locator 1000 x coupler block + that word index, by
// which a module block finds its record. Records are byte-exact and
// little-endian; read and write them only through the le:: helpers.
//
// VlSlotRecord (27 words, 53 bytes used, packed):
//
//   offset  size  content                                   written by
//   0       1     claimed: a module block has taken the slot module block
//   1       1     module code, low byte (0 = empty)         exchange, coupler
//   2       1     position among the node's modules         coupler
//   3       1     acceptance: 0 not judged, 1 match, 2 not  module block
//   4       4     parameter request list (VlListRef)        module block
//   8       4     runtime request entry (VlListRef)         module block
//   12      1     node variant                              coupler
//   13      1     index of the request being sent           coupler
//   14      1     configuration result: 0 ok, 2 failed      coupler
//   15      1     valid: the cyclic exchange serves it      coupler
//   16      4x2   raw input word per channel (i16)          exchange
//   24      4x1   channel input in failure                  exchange
//   28      1     sensor failure (never set)                -
//   29      4x2   raw output word per channel (i16)         module block
//   37      4x2   status bit per channel (u16)              coupler
//   45      2     status query: 1 wanted, 2 sent, 3 done    module, coupler
//   47      4x1   output failure (never set)                -
//   51      1     copy of the coupler state (1..7)          coupler
//   52      1     strain-gauge position (variant 20)        coupler
//
// A digital module uses only the low byte of the first input (output) word:
// bit k = channel k + 1.
//
// Request list (in the module block's private words): i16 count, then count
// entries of 12 bytes. The coupler copies bytes 2..11 of an entry into its
// SdoRequestRecord from the record's sub-index on.
//
//   offset  size  content
//   0       1     send flag: 1 = to be sent
//   1       1     done flag
//   2       1     sub-index
//   3       2     object index
//   5       2     size in bytes
//   7       1     spare
//   8       4     data (little-endian)
//
// A runtime request reference names one such entry directly (no count).
//
// VlListRef: byte offset of the list (of the entry) in BlockDataPool; 0 =
// none (byte 0 is an instance header, never a list). The resolvers below
// give the bytes only while the list lies wholly inside one live block's
// instance, so a stale or foreign reference reads as no list.
#pragma once

#include <cstdint>

#include "runtime/engine/Hook.h"

constexpr int VL_COUPLER_TYPE = 14;
constexpr int VL_SLOTS = 9;
constexpr std::int32_t VL_FIRST_COUPLER = 21;
constexpr std::int32_t VL_LAST_COUPLER = 25;

constexpr std::uint32_t VL_FIRST_SLOT_WORD = 47;  // instance word of slot 1's record
constexpr std::uint32_t VL_SLOT_RECORD_WORDS = 27;
constexpr std::uint32_t VL_SLOT_RECORD_BYTES = 2 * VL_SLOT_RECORD_WORDS;

// Field offsets of a VlSlotRecord.
enum : std::uint32_t {
  VL_SLOT_CLAIMED = 0,
  VL_SLOT_MODULE_CODE = 1,
  VL_SLOT_POSITION = 2,
  VL_SLOT_ACCEPTANCE = 3,
  VL_SLOT_PARAM_LIST = 4,
  VL_SLOT_RUNTIME_LIST = 8,
  VL_SLOT_VARIANT = 12,
  VL_SLOT_REQUEST_INDEX = 13,
  VL_SLOT_CONFIG_RESULT = 14,
  VL_SLOT_VALID = 15,
  VL_SLOT_INPUTS = 16,  // i16[4]
  VL_SLOT_FAIL = 24,    // u8[4]
  VL_SLOT_SENSOR_FAIL = 28,
  VL_SLOT_OUTPUTS = 29,  // i16[4]
  VL_SLOT_STATUS = 37,   // u16[4]
  VL_SLOT_STATUS_QUERY = 45,
  VL_SLOT_OUTPUT_FAIL = 47,  // u8[4]
  VL_SLOT_STATE = 51,
  VL_SLOT_STRAIN_POSITION = 52,
  VL_SLOT_USED_BYTES = 53,
};
static_assert(VL_SLOT_USED_BYTES <= VL_SLOT_RECORD_BYTES && VL_SLOT_RECORD_BYTES - VL_SLOT_USED_BYTES == 1);

// Acceptance values.
enum : std::uint8_t { VL_NOT_JUDGED = 0, VL_ACCEPTED = 1, VL_REFUSED = 2 };

// Request entries.
enum : std::uint32_t {
  VL_ENTRY_SEND = 0,
  VL_ENTRY_DONE = 1,
  VL_ENTRY_SUB_INDEX = 2,
  VL_ENTRY_INDEX = 3,
  VL_ENTRY_SIZE = 5,
  VL_ENTRY_SPARE = 7,
  VL_ENTRY_DATA = 8,
  VL_ENTRY_BYTES = 12,
};
constexpr std::uint32_t VL_LIST_COUNT_BYTES = 2;
constexpr std::int16_t VL_MAX_LIST_ENTRIES = 16;  // the longest list of a module type
constexpr std::uint32_t VL_NO_LIST = 0;

// Instance word of slot n's record (n 1..9) and the locator its output carries.
constexpr std::uint32_t VlSlotWord(int n) {
  return VL_FIRST_SLOT_WORD + VL_SLOT_RECORD_WORDS * static_cast<std::uint32_t>(n - 1);
}
constexpr std::int32_t VlSlotLocator(std::int32_t coupler, int n) {
  return 1000 * coupler + static_cast<std::int32_t>(VlSlotWord(n));
}
static_assert(VlSlotWord(9) == 263 && VlSlotLocator(23, 2) == 23074);

// Slot 1..9 of a record word index, 0 when the index names no record.
constexpr int VlSlotOfWord(std::int32_t wordIndex) {
  const std::int32_t d = wordIndex - static_cast<std::int32_t>(VL_FIRST_SLOT_WORD);
  if (d < 0 || d % static_cast<std::int32_t>(VL_SLOT_RECORD_WORDS) != 0) return 0;
  const std::int32_t n = d / static_cast<std::int32_t>(VL_SLOT_RECORD_WORDS) + 1;
  return n <= VL_SLOTS ? static_cast<int>(n) : 0;
}

// The record that (coupler, word index) names: a live C_VL5x at 21..25 and
// one of its nine record word indexes; nullptr for anything else (another
// type at 21..25 included). Defined in blocks/C_VL5x.cpp, as are
// VlSlotRecordOf and VlCouplerRequestRecord.
unsigned char* VlSlotRecordAt(std::int32_t coupler, std::int32_t wordIndex);
// The record of slot n (1..9) of a live coupler, or nullptr.
unsigned char* VlSlotRecordOf(std::int32_t coupler, int n);

struct CanNodeRow;
// The node row of a coupler's "NodeId", nullptr outside 2..42 (a stored value
// may be anything).
CanNodeRow* VlCouplerNodeRow(std::int16_t nodeId);

// The coupler's SdoRequestRecord (32 bytes), or nullptr when block is no
// live coupler at 21..25.
unsigned char* VlCouplerRequestRecord(std::int32_t coupler);

// The two above as the couplers' exchange reaches them: C_VL5x registers
// them, since only the coupler block knows where its records lie. Empty,
// they answer nullptr (no live coupler).
extern Hook<unsigned char* (*)(std::int32_t coupler, int n)> VlSlotRecordHook;
extern Hook<unsigned char* (*)(std::int32_t coupler)> VlCouplerRequestHook;

// The bytes [ref, ref + size) of BlockDataPool when they lie wholly inside
// one live block's instance, else nullptr.
unsigned char* VlPoolBytes(std::uint32_t ref, std::uint32_t size);
// The reference of a list inside BlockDataPool (VL_NO_LIST when p is not in
// the pool).
std::uint32_t VlListRefOf(const unsigned char* p);
// The entries of a parameter request list and their count (0..16); nullptr
// and count 0 when the reference is none, the count is outside 0..16 or the
// list does not lie wholly inside one live instance.
unsigned char* VlRequestList(std::uint32_t ref, std::int16_t* count);
// The one entry a runtime reference names, or nullptr.
unsigned char* VlRequestEntry(std::uint32_t ref);
