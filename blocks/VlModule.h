// What the remote-I/O module blocks share: VL_DI (15), VL_DO (16), VL_AI
// (17), VL_AO (18), VL_AI+ (19) and VL_DMS (22).
//
// A module block's analog input 1 ("Slot x") is wired to one of the nine
// slot outputs of a C_VL5x coupler (blocks 21..25); the output carries the
// slot locator 1000 x coupler block + word index of the slot's record in the
// coupler's instance. At every start pass the block claims that record, puts
// the reference of its parameter request list into it and builds the list.
// In its calc it follows the coupler's state as mirrored in the record:
//
//   last state  record state  what the block does
//   1           any           marks every entry to be sent (coupler restarted)
//   2           4             judges the module code the coupler read: on a
//                             match "slotid" 0, entry sub-indexes from the
//                             record's position, acceptance 1; else
//                             "slotid" 1, acceptance 2, nothing to be sent
//   7 (and 4 for output modules), "slotid" 0: exchanges its channel words
//
// then keeps the record's state as its last state and commits.
//
// Private words of every module type, in order:
//
//   offset  size  field
//   0       i16   coupler block (locator / 1000)
//   2       i16   record index (locator mod 1000)
//   4       i16   last coupler state (1 after the start step)
//   6             the type's own working values, then the parameter
//                 request list: i16 count, then the entries (the entry
//                 layout is in VlSlotRecord.h)
//
// Common digital outputs: 1 "et-err", 2 "slotid", 3 "valid".
#pragma once

#include <cstdint>

#include "blocks/BlockSupport.h"
#include "runtime/io/VlSlotRecord.h"

namespace vlmod {

// ---- private words ---------------------------------------------------------------
enum : std::uint32_t { COUPLER = 0, RECORD_INDEX = 2, LAST_STATE = 4, OWN = 6 };

// ---- request entries ---------------------------------------------------------------
// Bytes of a request list of n entries (the count word included).
constexpr std::uint32_t ListBytes(std::uint32_t n) { return VL_LIST_COUNT_BYTES + VL_ENTRY_BYTES * n; }

// Entry i (from 0) of the list at byte offset list of the private words.
inline unsigned char* Entry(unsigned char* priv, std::uint32_t list, int i) {
  return priv + list + VL_LIST_COUNT_BYTES + VL_ENTRY_BYTES * static_cast<std::uint32_t>(i);
}
// The list's count, never more than max (a count is only ever written by the
// block itself, but the words are device memory).
int EntryCount(const unsigned char* priv, std::uint32_t list, int max);
// Appends an entry (send and done flags and sub-index 0) when the list has
// fewer than max entries; false when it is full.
bool AppendEntry(unsigned char* priv, std::uint32_t list, int max, std::uint16_t object, std::uint16_t size,
                 std::uint32_t data);

// ---- outputs -------------------------------------------------------------------------
enum : std::uint8_t { ET_ERR = 1, SLOTID = 2, VALID = 3 };
enum : std::uint8_t { IN_SLOT = 1 };

// ---- the coupler states a module block acts on ------------------------------------------
enum : std::uint8_t { COUPLER_RESTARTED = 1, COUPLER_READING = 2, COUPLER_DOWNLOADING = 4, COUPLER_RUNNING = 7 };

// ---- conversions -----------------------------------------------------------------------
// The input filter byte of a filter time: 255 x 0.1 / (Tf + 0.1), truncated.
std::uint8_t FilterByte(float tf);

// ---- one module type ---------------------------------------------------------------------
struct ModuleType {
  int type;
  std::uint32_t list;  // byte offset of the parameter request list
  int maxEntries;
  bool outputModule;  // exchanges in the download state too
  // True when the module code in the record is the one the block asks for.
  bool (*matches)(std::int16_t block, const unsigned char* record);
  // After a match: the entries' sub-indexes (and what the node variant
  // changes in them).
  void (*accept)(std::int16_t block, unsigned char* priv, const unsigned char* record);
  // The data state: channel words between block and record.
  void (*exchange)(std::int16_t block, unsigned char* priv, unsigned char* record);
};

// The common start step: configuration taken over, private words and
// outputs cleared, then the slot claimed. Returns the claimed record, or
// nullptr with "et-err" 1 (input unconnected, no slot record of a live
// coupler, or the slot taken). The caller then builds its request list.
unsigned char* StartModule(const ModuleType& t, std::int16_t block);
// The slot record the block's private words name, or nullptr.
unsigned char* ModuleRecord(std::int16_t block);
// The common calc before the commit (nothing while "et-err" is 1).
void RunModule(const ModuleType& t, std::int16_t block);

// Sets the sub-index of every entry to sub.
void SetAllSubIndexes(unsigned char* priv, const ModuleType& t, std::uint8_t sub);

// Para of a module type: configuration codes 3000 + i and 3050 + i, the
// write-all 4010 (refused as a whole, earlier accepted writes kept) and,
// where the type has float parameters, 1000 + i and 4000; 'i' for anything
// else.
std::uint8_t ModulePara(int type, ParamRequest* request, std::uint16_t* out);

}  // namespace vlmod
