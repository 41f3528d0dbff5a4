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
#include "interfaces/LeBytes.h"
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
// The slot record the private words `priv` of a module block name, or
// nullptr.
inline unsigned char* ModuleRecordOf(const unsigned char* priv) {
  return VlSlotRecordAt(le::LoadI16(priv, COUPLER), le::LoadI16(priv, RECORD_INDEX));
}
// The reading state's step once the coupler is downloading: judges the
// module code in the record and accepts or refuses the slot.
void JudgeModule(const ModuleType& t, std::int16_t block, unsigned char* priv, unsigned char* record);
// The common calc before the commit (nothing while "et-err" is 1), with the
// type's template T for its element offsets.
template <const BlockTemplate& T>
void RunModule(const ModuleType& t, std::int16_t block) {
  const auto pins = BlockPins<T>::Of(block);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr || pins.DigitalOutput(ET_ERR) != 0) return;
  unsigned char* record = ModuleRecordOf(w);
  if (record == nullptr) {
    // The coupler left the engineering without a start pass: nothing to
    // exchange with until the next one.
    pins.SetDigitalOutput(ET_ERR, 1);
    pins.SetDigitalOutput(VALID, 0);
    return;
  }
  const bool slotOk = pins.DigitalOutput(SLOTID) == 0;
  pins.SetDigitalOutput(VALID, slotOk ? record[VL_SLOT_VALID] : 0);
  const std::int16_t last = le::LoadI16(w, LAST_STATE);
  if (last == COUPLER_RESTARTED) {
    const int n = EntryCount(w, t.list, t.maxEntries);
    for (int i = 0; i < n; ++i) Entry(w, t.list, i)[VL_ENTRY_SEND] = 1;
  } else if (last == COUPLER_READING) {
    if (record[VL_SLOT_STATE] == COUPLER_DOWNLOADING) JudgeModule(t, block, w, record);
  } else if (slotOk && (last == COUPLER_RUNNING || (t.outputModule && last == COUPLER_DOWNLOADING))) {
    t.exchange(block, w, record);
  }
  le::StoreI16(w, LAST_STATE, record[VL_SLOT_STATE]);
}

// Sets the sub-index of every entry to sub.
void SetAllSubIndexes(unsigned char* priv, const ModuleType& t, std::uint8_t sub);

// Para of a module type: configuration codes 3000 + i and 3050 + i, the
// write-all 4010 (refused as a whole, earlier accepted writes kept) and,
// where the type has float parameters, 1000 + i and 4000; 'i' for anything
// else.
std::uint8_t ModulePara(int type, ParamRequest* request, std::uint16_t* out);

}  // namespace vlmod
