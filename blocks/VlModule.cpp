// The module mechanism shared by the remote-I/O module blocks (VlModule.h).
#include "blocks/VlModule.h"

#include <cstring>

#include "interfaces/FloatToInt.h"
#include "interfaces/LeBytes.h"

namespace vlmod {
namespace {
// Ties a module block to its coupler's slot record and judges the module found there. StartModule
// clears private words and outputs, claims the record and puts the list reference into it; the
// caller then fills the list with AppendEntry, and JudgeModule later accepts or refuses. The
// private words hold the list, while the record carries claim and acceptance, so both sides must
// stay in step.
void ClearOutputs(std::int16_t b) {
  const BlockTypeRow* row = BlockRow(b);
  if (row == nullptr) return;
  for (std::uint8_t n = 1; n <= row->A; ++n) SetAnalogOutput(b, n, 0.0f);
  for (std::uint8_t n = 1; n <= row->D; ++n) SetDigitalOutput(b, n, 0);
}
}  // namespace

// A negative count is read as an empty list, so loops over the entries stay inside the list even
// with a damaged word.
int EntryCount(const unsigned char* priv, std::uint32_t list, int max) {
  const std::int16_t n = le::LoadI16(priv, list);
  return n < 0 ? 0 : (n > max ? max : n);
}

bool AppendEntry(unsigned char* priv, std::uint32_t list, int max, std::uint16_t object, std::uint16_t size,
                 std::uint32_t data) {
  const int n = EntryCount(priv, list, max);
  if (n >= max) return false;
  unsigned char* e = Entry(priv, list, n);
  std::memset(e, 0, VL_ENTRY_BYTES);
  le::StoreU16(e, VL_ENTRY_INDEX, object);
  le::StoreU16(e, VL_ENTRY_SIZE, size);
  le::StoreU32(e, VL_ENTRY_DATA, data);
  // The count is raised only once the entry is complete; a full list is left unchanged.
  le::StoreI16(priv, list, static_cast<std::int16_t>(n + 1));
  return true;
}

std::uint8_t FilterByte(float tf) {
  // 0.1 and 255 as the unit's 32-bit constants; a stored filter time below
  // -0.1 or not a number gives the byte of the conversion helper, never UB.
  constexpr double tenth = 0.1f;
  // A filter time of 0 gives 255, 0.1 gives 127 and 0.5 gives 42; very long times give 0.
  const double v = 255.0 * tenth / (static_cast<double>(tf) + tenth);
  return static_cast<std::uint8_t>(fconv::TruncToInt16Low(v) & 0xFF);
}

unsigned char* StartModule(const ModuleType& t, std::int16_t b) {
  TakeOverNewConfig(b);
  unsigned char* w = nullptr;
  std::uint16_t m = 0;
  if (!GetPrivateWords(b, &w, &m)) return nullptr;
  // Also sets the list's count to 0, which the appending of entries relies on.
  std::memset(w, 0, 2u * m);
  ClearOutputs(b);
  if (!AnalogInputConnected(b, IN_SLOT)) {
    SetDigitalOutput(b, ET_ERR, 1);
    return nullptr;
  }
  const std::uint16_t locator = fconv::TruncToUInt16Low(ReadAnalogInput(b, IN_SLOT));
  // Locator 21003 means coupler block 21 and record index 3.
  le::StoreI16(w, COUPLER, static_cast<std::int16_t>(locator / 1000));
  le::StoreI16(w, RECORD_INDEX, static_cast<std::int16_t>(locator % 1000));
  unsigned char* record = VlSlotRecordAt(locator / 1000, locator % 1000);
  if (record == nullptr || record[VL_SLOT_CLAIMED] != 0) {
    SetDigitalOutput(b, ET_ERR, 1);
    return nullptr;
  }
  record[VL_SLOT_CLAIMED] = 1;
  le::StoreU32(record, VL_SLOT_PARAM_LIST, VlListRefOf(w + t.list));
  // Makes the first calc treat the coupler as restarted and mark all entries for sending.
  le::StoreI16(w, LAST_STATE, COUPLER_RESTARTED);
  return record;
}

void JudgeModule(const ModuleType& t, std::int16_t b, unsigned char* w, unsigned char* record) {
  const int n = EntryCount(w, t.list, t.maxEntries);
  if (t.matches(b, record)) {
    SetDigitalOutput(b, SLOTID, 0);
    // The entries get their sub-indexes before the record is marked as accepted.
    t.accept(b, w, record);
    record[VL_SLOT_ACCEPTANCE] = VL_ACCEPTED;
  } else {
    SetDigitalOutput(b, SLOTID, 1);
    record[VL_SLOT_ACCEPTANCE] = VL_REFUSED;
    // Takes back the send marks set in the restart step, so nothing goes to a refused module.
    for (int i = 0; i < n; ++i) Entry(w, t.list, i)[VL_ENTRY_SEND] = 0;
  }
}

void SetAllSubIndexes(unsigned char* priv, const ModuleType& t, std::uint8_t sub) {
  const int n = EntryCount(priv, t.list, t.maxEntries);
  for (int i = 0; i < n; ++i) Entry(priv, t.list, i)[VL_ENTRY_SUB_INDEX] = sub;
}

std::uint8_t ModulePara(int type, ParamRequest* request, std::uint16_t* out) {
  *out = 0;
  // Checked before the type table and the write-all helpers are used; the output word is already 0
  // by then.
  if (!LiveBlockOfType(request->block, type)) return PARAM_NO_BLOCK;
  if (request->code == CODE_ALL_CONFIG) return WriteThenCheckConfig(type, request, out);
  if (request->code == CODE_ALL_PARAMS) {
    if (BlockTypeTable[type].F == 0) return PARAM_UNDEFINED_CODE;
    return WriteThenCheckFloatParams(type, request, out);
  }
  return StandardBlockPara(type, request, out);
}

}  // namespace vlmod
