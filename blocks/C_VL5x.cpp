// C_VL5x (type 14): master of one node of the modular remote-I/O system.
//
// Integer configuration "NodeId" (2..42). The coupler waits for its node in
// the node table, reads the node's software version and the module type of
// each of its nine slots, builds the process-data map, registers the CAN
// objects, downloads the module blocks' parameter requests and the node's
// supervision settings, then runs the cyclic exchange. Block numbers 21..25.
//
// Outputs "Slot 1".."Slot 9" carry the slot locators of the nine
// VlSlotRecords (VlSlotRecord.h); "et_err", "id_err", "valid".
//
// States: 1 wait for the node, 2 read node information, 3 error, 4 download
// parameters, 6 wait for operation, 7 cyclic exchange. One request is in
// flight at a time, in the block's SdoRequestRecord: its state 1 is busy, 2
// done, anything else failed. The step counter counts attempts (0..9, the
// tenth refusal restarts) and waiting cycles (11..19, the twentieth
// restarts).
//
// Errors of the start step stay until the next start step: no CAN interface,
// a node outside 2..42 or claimed by another coupler ("et_err"), the unit's
// own node ("id_err").
#include <cstring>

#include "blocks/BlockSupport.h"
#include "interfaces/LeBytes.h"
#include "runtime/can/CanManager.h"
#include "runtime/io/VlSlotRecord.h"

namespace {
constexpr int TYPE = VL_COUPLER_TYPE;

// Private-word byte offsets (the private words start at instance word 46).
constexpr std::uint32_t DIGITAL_IN_LIST = 0, ANALOG_IN_LIST = 8, DIGITAL_OUT_LIST = 16, ANALOG_OUT_LIST = 24;
constexpr std::uint32_t LIST_BYTES = 8;
enum : std::uint32_t {
  STATE = 0,
  STEP = 1,
  SLOTS = 2,
  PARAM_COUNTS = SLOTS + VL_SLOTS * VL_SLOT_RECORD_BYTES,  // i16[9]
  PARAM_ENTRIES = PARAM_COUNTS + 2 * VL_SLOTS,             // VlListRef[9]
  RUNTIME_LISTS = PARAM_ENTRIES + 4 * VL_SLOTS,            // VlListRef[9]
  SDO = RUNTIME_LISTS + 4 * VL_SLOTS,
  STEP_INDEX = SDO + SDO_RECORD_BYTES,
  // Outlives RestartCoupler, so the CAN objects are registered once per start; the memset in
  // CVl5xStart clears it.
  REGISTERED,
  STATUS_PHASE,
  RUNTIME_SLOT,
  RUNTIME_BUSY,
  STATUS_BUSY,
  VARIANT,
  // Starts at the odd offset 617, so these references must be read and written through the le::
  // helpers and not through a cast pointer.
  RX_BUFFERS,                           // CanRef[6]
  TX_BUFFERS = RX_BUFFERS + 4 * 6,      // CanRef[5]
  LISTS = TX_BUFFERS + 4 * 5,           // the four 8-entry lists, one after another
  IN_OBJECTS = LISTS + 4 * LIST_BYTES,  // (slot, full)[8]
  OUT_OBJECTS = IN_OBJECTS + 16,
  // Eight-byte buffers that stand in for process objects the module set does not need, so the
  // exchange can use its reference tables without special cases.
  DUMMY_RX = OUT_OBJECTS + 16,
  DUMMY_TX = DUMMY_RX + 8,
  PRIVATE_END = DUMMY_TX + 8,
};
static_assert(SDO == 578 && PRIVATE_END == 741);

constexpr std::int16_t IntConfigDefaults[1] = {32};
constexpr IntParamRow IntConfigRows[1] = {{2, 42, nullptr, nullptr, nullptr, nullptr}};
constexpr char Texts[] = "C_VL5x          ";
constexpr ParamDescriptor Descriptors{nullptr, nullptr, IntConfigRows, nullptr};
constexpr BlockNumberRange Numbers[] = {{21, 25}, {0, 0}};
constexpr BlockTemplate Template{.size = 418,
                                 .type = TYPE,
                                 .A = 9,
                                 .D = 3,
                                 .I = 0,
                                 .J = 0,
                                 .F = 0,
                                 .floatParams = nullptr,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 1,
                                 .intConfig = IntConfigDefaults,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 371};
static_assert(TemplateSizeWords(Template) == Template.size);
// The fields end at the odd offset 741; one padding byte completes the 371 words.
static_assert(PRIVATE_END + 1 == 2 * Template.M);
// The first private word is instance word 46, so slot 1's record is word 47.
static_assert(InstanceSizeWords(9, 3, 0, 0, 0, 0, 0, 1, 1, 0, 0) - 1 + SLOTS / 2 == VL_FIRST_SLOT_WORD);

enum : std::uint8_t { WAIT_NODE = 1, READ_INFO = 2, FAILED = 3, DOWNLOAD = 4, WAIT_OPERATION = 6, RUNNING = 7 };
enum : std::uint8_t { ET_ERR = 1, ID_ERR = 2, VALID = 3 };
// Lies above the highest slot index 8, so the test s < VL_SLOTS also rejects an empty list entry.
constexpr std::uint8_t NONE = 0xFF;
// STEP_INDEX holds a slot 0..8 while parameters are downloaded and 16..23 for the supervision
// writes. The gap lets one byte tell the two phases apart, and 9, reached after slot 8, is
// neither.
constexpr std::uint8_t FIRST_SUPERVISION_STEP = 16, END_OF_SUPERVISION = 24;
constexpr std::uint8_t VARIANT_DMS = 20;

using Pins = BlockPins<Template>;
// The slot records lie at a fixed word of every instance.
static_assert(Pins::Layout.mCount + 2 + SLOTS == 2 * VL_FIRST_SLOT_WORD);

// What the coupler works on in one calc.
struct Coupler {
  std::int16_t block;
  Pins pins;
  unsigned char* w;
  std::uint32_t node;
  CanNodeRow* row;  // nullptr when the node has no row
};

unsigned char* Slot(unsigned char* w, int s) {
  return w + SLOTS + VL_SLOT_RECORD_BYTES * static_cast<std::uint32_t>(s);
}
const unsigned char* Slot(const unsigned char* w, int s) {
  return w + SLOTS + VL_SLOT_RECORD_BYTES * static_cast<std::uint32_t>(s);
}
unsigned char* Sdo(unsigned char* w) { return w + SDO; }
std::uint32_t SdoStatus(unsigned char* w) { return le::LoadU32(Sdo(w), SDO_STATE); }
void SetSdoStatus(unsigned char* w, std::uint32_t v) { le::StoreU32(Sdo(w), SDO_STATE, v); }

bool IsDigitalOut(std::uint8_t c) { return c == 1 || c == 7; }
bool IsDigitalIn(std::uint8_t c) { return c == 2 || c == 6 || c == 9; }
// Code 8 counts here only below VARIANT_DMS; from that variant on it matches none of the module
// classes and stays unmapped.
bool IsFourChannelIn(std::uint8_t c, std::uint8_t variant) {
  return c == 4 || c == 11 || c == 68 || c == 75 || c == 132 || c == 139 || (c == 8 && variant < VARIANT_DMS);
}
// Codes 14 and 15 and code 10 exclude each other through the variant. As a node has one variant,
// its two-channel inputs either all share objects in pairs or all take their own.
bool IsHalfIn(std::uint8_t c, std::uint8_t variant) {
  return ((c == 14 || c == 15) && variant < VARIANT_DMS) || (c == 10 && variant >= VARIANT_DMS);
}
bool IsFourChannelOut(std::uint8_t c) { return c == 5 || c == 69 || c == 133; }
constexpr std::uint8_t HALF_OUT = 128;
constexpr std::uint8_t STRAIN_GAUGE = 10;

// The nine slot records get a copy of the state. STEP goes back to 0 so that attempts or waiting
// cycles from the old state do not count in the new one.
void SetCouplerState(unsigned char* w, std::uint8_t state) {
  w[STATE] = state;
  for (int s = 0; s < VL_SLOTS; ++s) Slot(w, s)[VL_SLOT_STATE] = state;
  w[STEP] = 0;
}

// Drops what was learned about the modules, so positions and codes count as unknown until the node
// is read again. VL_SLOT_CONFIG_RESULT stays, which is how a slot whose download timed out is left
// out next time.
void RestartCoupler(const Coupler& c) {
  SetCouplerState(c.w, WAIT_NODE);
  c.pins.SetDigitalOutput(ID_ERR, 1);
  c.pins.SetDigitalOutput(VALID, 0);
  c.w[STEP_INDEX] = 0;
  c.w[STATUS_PHASE] = 0;
  for (int s = 0; s < VL_SLOTS; ++s) {
    unsigned char* r = Slot(c.w, s);
    r[VL_SLOT_MODULE_CODE] = 0;
    r[VL_SLOT_POSITION] = 0;
    r[VL_SLOT_VALID] = 0;
    le::StoreU16(r, VL_SLOT_STATUS_QUERY, 0);
  }
}

// ---- lists handed over by the module blocks ----------------------------------------

void CollectParamLists(unsigned char* w) {
  // Takes a snapshot for the coming download; a list reference changed later is not seen before
  // the next pass through WaitForNode. The stored reference skips the count at the head and points
  // at the first entry.
  for (int s = 0; s < VL_SLOTS; ++s) {
    const std::uint32_t ref = le::LoadU32(Slot(w, s), VL_SLOT_PARAM_LIST);
    std::int16_t count = 0;
    const bool listed = VlRequestList(ref, &count) != nullptr;
    le::StoreI16(w, PARAM_COUNTS + 2u * s, listed ? count : 0);
    le::StoreU32(w, PARAM_ENTRIES + 4u * s, listed ? ref + VL_LIST_COUNT_BYTES : VL_NO_LIST);
  }
}

void CollectRuntimeLists(unsigned char* w) {
  // Copied unchecked; RuntimeEntry resolves the reference anew at each use.
  for (int s = 0; s < VL_SLOTS; ++s)
    le::StoreU32(w, RUNTIME_LISTS + 4u * s, le::LoadU32(Slot(w, s), VL_SLOT_RUNTIME_LIST));
}

// A count outside 0..VL_MAX_LIST_ENTRIES reads as 0, which makes the slot look as if it had no
// parameters.
std::int16_t ParamCount(const unsigned char* w, int s) {
  const std::int16_t n = le::LoadI16(w, PARAM_COUNTS + 2u * s);
  return n >= 0 && n <= VL_MAX_LIST_ENTRIES ? n : 0;
}

// The parameter entries of slot s as collected, checked again: the module
// block's instance may have gone since.
unsigned char* ParamEntries(const unsigned char* w, int s) {
  const std::int16_t n = ParamCount(w, s);
  if (n == 0) return nullptr;
  return VlPoolBytes(le::LoadU32(w, PARAM_ENTRIES + 4u * s), VL_ENTRY_BYTES * static_cast<std::uint32_t>(n));
}

unsigned char* RuntimeEntry(const unsigned char* w, int s) {
  return VlRequestEntry(le::LoadU32(w, RUNTIME_LISTS + 4u * s));
}

// ---- requests --------------------------------------------------------------------------

void ClearRequest(const Coupler& c) {
  // The record also holds the status of the last request, so it may be cleared only when no
  // accepted request is being waited for.
  std::memset(Sdo(c.w), 0, SDO_RECORD_BYTES);
  Sdo(c.w)[SDO_NODE] = static_cast<std::uint8_t>(c.node);
}

// Hands the record to the CAN stack: accepted, the step counter waits at 11;
// refused, status 0 and another attempt next cycle.
bool Issue(const Coupler& c, bool read) {
  const CanRef ref = CanPrivateRef(c.block, SDO);
  // The record must be filled in before this call. Reads and writes enter the stack through
  // different functions but report through the same status field.
  if (read ? QueueCanMessage(ref) : StartSdoRequest(ref)) {
    c.w[STEP] = 11;
    return true;
  }
  SetSdoStatus(c.w, SDO_IDLE);
  ++c.w[STEP];
  return false;
}

void SendEntry(const Coupler& c, const unsigned char* entry) {
  ClearRequest(c);
  // One copy moves the request itself, so the entry from its sub-index on must have the same
  // layout as the SDO record from its own sub-index on. What lies before it in the entry is not
  // sent.
  std::memcpy(Sdo(c.w) + SDO_SUB_INDEX, entry + VL_ENTRY_SUB_INDEX, VL_ENTRY_BYTES - VL_ENTRY_SUB_INDEX);
}

// Acceptance jumps from 9 or less straight to 11, so 10 is reached only by ten refusals and 20
// only by nine busy polls.
bool TimedOut(const unsigned char* w) { return w[STEP] == 10 || w[STEP] == 20; }

// ---- state 1 -------------------------------------------------------------------------------

void WaitForNode(const Coupler& c) {
  c.pins.SetDigitalOutput(VALID, 0);
  c.row->claimState = 1;
  if (c.row->nodeState == 3) {
    const std::uint8_t name = c.row->deviceNameIndex;
    if (name >= 5 && name <= 7) {
      c.pins.SetDigitalOutput(ID_ERR, 0);
      c.row->claimState = 2;
      // The lists are taken once the node is identified and before state 2 begins, so each restart
      // works with the references the module blocks offer by then.
      CollectParamLists(c.w);
      CollectRuntimeLists(c.w);
      SetCouplerState(c.w, READ_INFO);
    } else {
      c.pins.SetDigitalOutput(ID_ERR, 1);
    }
  } else if (c.w[STEP] <= 10) {
    ++c.w[STEP];
  } else {
    c.pins.SetDigitalOutput(ID_ERR, 1);
  }
}

// ---- state 2 -------------------------------------------------------------------------------

void RequestNodeInfo(const Coupler& c) {
  ClearRequest(c);
  const std::uint8_t step = c.w[STEP_INDEX];
  Sdo(c.w)[SDO_SUB_INDEX] = step;
  // Step 0 asks for the version, steps 1..9 for the slots, with the step itself as sub-index.
  le::StoreU16(Sdo(c.w), SDO_INDEX, step == 0 ? 0x100A : 0x5002);
  Issue(c, true);
}

// The answer "SW-V0d.dd" (10 bytes) gives the protocol variant; only an
// answer of exactly that size is read.
void CheckNodeVersion(const Coupler& c) {
  // Variant 0 is the fallback for an answer of another size or form, so an unreadable version does
  // not stop the start.
  std::uint8_t variant = 0;
  if (c.row->deviceNameIndex == 7) {
    variant = VARIANT_DMS;
  } else {
    const unsigned char* d = Sdo(c.w) + SDO_DATA;
    const auto digit = [](unsigned char ch) { return ch >= '0' && ch <= '9'; };
    if (le::LoadU16(Sdo(c.w), SDO_SIZE) == 10 && std::memcmp(d, "SW-V0", 5) == 0 && digit(d[5]) && d[6] == '.' &&
        digit(d[7]) && digit(d[8])) {
      // "SW-V01.27" gives 100 + 20 + 7 = 127 and variant 2, "SW-V01.25" gives 125 and variant 1,
      // and "SW-V01.24" stays at 0.
      const int version = 100 * (d[5] - '0') + 10 * (d[7] - '0') + (d[8] - '0');
      variant = version >= 127 ? 2 : (version >= 125 ? 1 : 0);
    }
  }
  c.w[VARIANT] = variant;
}

// Four-channel analog modules take two list entries and one object; modules
// of two channels take one entry and share an object in pairs, a strain-gauge
// module takes an object of its own. Lists and the four analog objects are
// never overrun: a module beyond them stays unmapped.
struct AnalogMap {
  unsigned char* list;     // 8 entries
  unsigned char* objects;  // (slot, full)[8]
  int entries = 0;
  int tableEntries = 0;
  int objectsUsed = 0;
  bool halfOpen = false;  // the last object holds one two-channel module

  void AddFour(std::uint8_t s) {
    // The limits are tested before anything is written, so a module is either mapped completely or
    // not at all.
    if (entries + 2 > 8 || objectsUsed >= 4 || tableEntries >= 8) return;
    // Two equal neighbours are the mark by which WriteProcessOutputs recognises a four-channel
    // module.
    list[entries++] = s;
    list[entries++] = s;
    objects[2 * tableEntries] = s;
    objects[2 * tableEntries++ + 1] = 1;
    ++objectsUsed;
    halfOpen = false;
  }
  void AddHalf(std::uint8_t s, bool ownObject) {
    // A strain-gauge module neither joins a half-filled object nor leaves one open. Of three
    // ordinary modules, the first two share an object and the third opens the next.
    const bool shares = halfOpen && !ownObject;
    // A module that joins a half-filled object needs no new one, so it still fits when four
    // objects are in use.
    if (entries >= 8 || tableEntries >= 8 || (!shares && objectsUsed >= 4)) return;
    list[entries++] = s;
    objects[2 * tableEntries] = s;
    objects[2 * tableEntries++ + 1] = 0;
    if (shares) {
      halfOpen = false;
    } else {
      ++objectsUsed;
      halfOpen = !ownObject;
    }
  }
};

void BuildProcessMap(unsigned char* w) {
  // One fill covers the four lists and both object tables, 32 + 32 bytes, which therefore have to
  // stay adjacent.
  std::memset(w + LISTS, NONE, 4 * LIST_BYTES + 32);
  AnalogMap in{w + LISTS + ANALOG_IN_LIST, w + IN_OBJECTS};
  AnalogMap out{w + LISTS + ANALOG_OUT_LIST, w + OUT_OBJECTS};
  // Two-channel modules are set aside here because their positions follow those of the
  // four-channel modules, whose number is known only after the loop.
  std::uint8_t halfIn[VL_SLOTS], halfOut[VL_SLOTS];
  int halfIns = 0, halfOuts = 0, digitalIns = 0, digitalOuts = 0, fourIns = 0, fourOuts = 0, strainGauges = 0;
  const std::uint8_t variant = w[VARIANT];
  for (std::uint8_t s = 0; s < VL_SLOTS; ++s) {
    unsigned char* r = Slot(w, s);
    // Stored for empty slots as well, since the code of the module is looked at only afterwards.
    r[VL_SLOT_VARIANT] = variant;
    const std::uint8_t code = r[VL_SLOT_MODULE_CODE];
    if (IsDigitalOut(code)) {
      // The ninth spills into the first entry of the analog output list.
      r[VL_SLOT_POSITION] = static_cast<std::uint8_t>(++digitalOuts);
      w[LISTS + DIGITAL_OUT_LIST + digitalOuts - 1] = s;
    } else if (IsDigitalIn(code)) {
      r[VL_SLOT_POSITION] = static_cast<std::uint8_t>(++digitalIns);
      w[LISTS + DIGITAL_IN_LIST + digitalIns - 1] = s;
    } else if (IsFourChannelIn(code, variant)) {
      // Gives the number of the module's first channel: 1, 5, 9 for successive four-channel
      // modules, in slot order.
      r[VL_SLOT_POSITION] = static_cast<std::uint8_t>(1 + 4 * fourIns++);
      in.AddFour(s);
    } else if (IsHalfIn(code, variant)) {
      halfIn[halfIns++] = s;
      // Strain-gauge modules are also numbered among themselves, as 1, 3, 5, besides the common
      // position set below.
      if (code == STRAIN_GAUGE) r[VL_SLOT_STRAIN_POSITION] = static_cast<std::uint8_t>(1 + 2 * strainGauges++);
    } else if (IsFourChannelOut(code)) {
      r[VL_SLOT_POSITION] = static_cast<std::uint8_t>(1 + 4 * fourOuts++);
      out.AddFour(s);
    } else if (code == HALF_OUT) {
      halfOut[halfOuts++] = s;
    }
  }
  for (int k = 0; k < halfIns; ++k) {
    // With one four-channel module in front, the first two-channel module gets 2 * (2 + 0) + 1 = 5
    // and the second 7.
    Slot(w, halfIn[k])[VL_SLOT_POSITION] = static_cast<std::uint8_t>(2 * (2 * fourIns + k) + 1);
    in.AddHalf(halfIn[k], Slot(w, halfIn[k])[VL_SLOT_MODULE_CODE] == STRAIN_GAUGE);
  }
  for (int k = 0; k < halfOuts; ++k) {
    Slot(w, halfOut[k])[VL_SLOT_POSITION] = static_cast<std::uint8_t>(2 * (2 * fourOuts + k) + 1);
    out.AddHalf(halfOut[k], false);
  }
}

std::uint8_t ListEntry(const unsigned char* w, std::uint32_t list, int k) { return w[LISTS + list + k]; }

// The analog receive objects 1..4 the input object table needs.
int InputObjectsNeeded(const unsigned char* w) {
  // Walks the table as AnalogMap filled it: a full or strain-gauge entry is one object, two other
  // entries together are one. Entries (0,1), (3,1), (5,0), (6,0) need three objects.
  int objects = 0;
  for (int j = 0; j < 8 && objects < 4;) {
    const std::uint8_t s = w[IN_OBJECTS + 2 * j];
    if (s >= VL_SLOTS) break;
    const bool alone = w[IN_OBJECTS + 2 * j + 1] == 1 || Slot(w, s)[VL_SLOT_MODULE_CODE] == STRAIN_GAUGE;
    j += alone ? 1 : 2;
    ++objects;
  }
  return objects;
}

// Fills both reference tables. Index 0 is the digital object and 1..4 are the analog ones, the
// numbering that MarkInputsValid and WriteProcessOutputs use. A zero reference makes the result
// false, but the remaining objects are still tried.
bool RegisterProcessObjects(const Coupler& c) {
  static constexpr std::uint32_t RxIds[6] = {0x180, 0x280, 0x1AA, 0x2AA, 0x1D4, 0x2D4};
  static constexpr std::uint32_t TxIds[5] = {0x200, 0x300, 0x22A, 0x32A, 0x254};
  unsigned char* w = c.w;
  const CanRef dummyRx = CanPrivateRef(c.block, DUMMY_RX);
  const CanRef dummyTx = CanPrivateRef(c.block, DUMMY_TX);
  const int analogIn = InputObjectsNeeded(w);
  bool ok = true;
  for (int i = 0; i < 6; ++i) {
    // Object 5 is registered whatever modules are fitted; 1..4 only as far as the input table
    // needs them.
    const bool wanted = i == 0 ? ListEntry(w, DIGITAL_IN_LIST, 0) != NONE : (i == 5 || i <= analogIn);
    CanRef ref = dummyRx;
    if (wanted) {
      ref = RegisterCanRxObject(c.node + RxIds[i]);
      ok = ok && ref != 0;
    }
    le::StoreU32(w, RX_BUFFERS + 4u * i, ref);
  }
  for (int i = 0; i < 5; ++i) {
    // Analog object i carries list entries 2(i-1) and 2(i-1)+1, so one occupied entry of the pair
    // is enough to need it.
    const bool wanted = i == 0 ? ListEntry(w, DIGITAL_OUT_LIST, 0) != NONE
                               : (ListEntry(w, ANALOG_OUT_LIST, 2 * (i - 1)) != NONE ||
                                  ListEntry(w, ANALOG_OUT_LIST, 2 * (i - 1) + 1) != NONE);
    CanRef ref = dummyTx;
    if (wanted) {
      ref = RegisterCanTxObject(c.node + TxIds[i]);
      ok = ok && ref != 0;
    }
    le::StoreU32(w, TX_BUFFERS + 4u * i, ref);
  }
  return ok;
}

// Runs the ten reads one after another, then builds the map, registers the objects and moves on to
// the download. A failed or overdue read starts again from waiting for the node.
void ReadNodeInfo(const Coupler& c) {
  unsigned char* w = c.w;
  if (w[STEP] < 10) {
    RequestNodeInfo(c);
  } else if (TimedOut(w)) {
    RestartCoupler(c);
  } else {
    switch (SdoStatus(w)) {
      case SDO_BUSY: ++w[STEP]; break;
      case SDO_DONE:
        if (w[STEP_INDEX] == 0) CheckNodeVersion(c);
        if (w[STEP_INDEX] < 9) {
          ++w[STEP_INDEX];
          // Has to precede RequestNodeInfo: a refusal there adds 1 to STEP, and on top of the old
          // value of 11 or more it would look like a request under way.
          w[STEP] = 0;
          RequestNodeInfo(c);
          break;
        }
        BuildProcessMap(w);
        // After a restart the map is built anew, but the objects registered earlier are used
        // again.
        if (!w[REGISTERED]) {
          if (RegisterProcessObjects(c))
            w[REGISTERED] = 1;
          else
            SetCouplerState(w, FAILED);
        }
        if (w[REGISTERED]) {
          SetCouplerState(w, DOWNLOAD);
          w[STEP_INDEX] = 0;
        }
        break;
      default: RestartCoupler(c); break;
    }
  }
}

// ---- state 4 -------------------------------------------------------------------------------

bool TakesPart(unsigned char* w, int s) {
  const unsigned char* r = Slot(w, s);
  // A slot takes part when it has parameters, its module was accepted and no earlier download
  // timed out; a result of 2 keeps it out.
  return ParamCount(w, s) != 0 && r[VL_SLOT_ACCEPTANCE] == VL_ACCEPTED && r[VL_SLOT_CONFIG_RESULT] < 2;
}

struct SupervisionWrite {
  std::uint16_t index;
  std::uint8_t sub;
  std::uint8_t size;
  std::uint16_t value;
};
// Indexed by STEP_INDEX - 16; the array size follows from the two step constants, so both have to
// change with the table.
constexpr SupervisionWrite Supervision[END_OF_SUPERVISION - FIRST_SUPERVISION_STEP] = {
    {0x100D, 0, 1, 6},    {0x100C, 0, 2, 1000}, {0x1800, 3, 2, 1000}, {0x1801, 3, 2, 1000},
    {0x1802, 3, 2, 1000}, {0x1803, 3, 2, 1000}, {0x1804, 3, 2, 1000}, {0x1805, 3, 2, 1000},
};

// Issues at most one request per call. Before the supervision phase it scans from slot 0 again
// each time, so the flags in the entries, and not STEP_INDEX, record how far the download has
// come.
void SendNextParameter(const Coupler& c) {
  unsigned char* w = c.w;
  if (w[STEP_INDEX] >= FIRST_SUPERVISION_STEP) {
    const SupervisionWrite& s = Supervision[w[STEP_INDEX] - FIRST_SUPERVISION_STEP];
    ClearRequest(c);
    le::StoreU16(Sdo(w), SDO_INDEX, s.index);
    Sdo(w)[SDO_SUB_INDEX] = s.sub;
    le::StoreU16(Sdo(w), SDO_SIZE, s.size);
    le::StoreU16(Sdo(w), SDO_DATA, s.value);
    Issue(c, false);
    return;
  }
  bool allDone = true;
  for (int s = 0; s < VL_SLOTS; ++s) {
    // A slot whose module has not been judged yet holds back the supervision phase; one that was
    // judged and not accepted does not.
    if (ParamCount(w, s) != 0 && Slot(w, s)[VL_SLOT_ACCEPTANCE] == VL_NOT_JUDGED) allDone = false;
    if (!TakesPart(w, s)) continue;
    unsigned char* entries = ParamEntries(w, s);
    if (entries == nullptr) continue;
    for (int k = 0; k < ParamCount(w, s); ++k) {
      unsigned char* e = entries + VL_ENTRY_BYTES * static_cast<std::uint32_t>(k);
      if (e[VL_ENTRY_SEND] == 1) {
        SendEntry(c, e);
        // The flags change only once the stack has accepted the request, so a refused entry is
        // found again by the next scan. VL_ENTRY_DONE thus means handed over, not confirmed by the
        // node.
        if (Issue(c, false)) {
          e[VL_ENTRY_SEND] = 0;
          e[VL_ENTRY_DONE] = 1;
          Slot(w, s)[VL_SLOT_REQUEST_INDEX] = static_cast<std::uint8_t>(k);
          w[STEP_INDEX] = static_cast<std::uint8_t>(s);
        }
        return;
      }
      // An entry neither marked for sending nor done keeps the coupler in this state. Waiting for
      // it leaves STEP unchanged, so it has no time limit.
      if (e[VL_ENTRY_DONE] != 1) allDone = false;
    }
  }
  if (allDone) w[STEP_INDEX] = FIRST_SUPERVISION_STEP;
}

void DownloadParameters(const Coupler& c) {
  unsigned char* w = c.w;
  if (w[STEP] < 10) {
    SendNextParameter(c);
  } else if (TimedOut(w)) {
    // Result 2 makes TakesPart skip this slot after the restart, so one module that does not
    // answer cannot block the others for good.
    if (w[STEP_INDEX] < VL_SLOTS) Slot(w, w[STEP_INDEX])[VL_SLOT_CONFIG_RESULT] = 2;
    RestartCoupler(c);
  } else {
    switch (SdoStatus(w)) {
      case SDO_BUSY: ++w[STEP]; break;
      case SDO_DONE:
        w[STEP] = 0;
        if (w[STEP_INDEX] < VL_SLOTS) Slot(w, w[STEP_INDEX])[VL_SLOT_CONFIG_RESULT] = 0;
        // After a slot's parameter this increment has no lasting meaning, because
        // SendNextParameter sets the index again. In the supervision phase it selects the next
        // write, and 24 ends the download.
        if (++w[STEP_INDEX] >= END_OF_SUPERVISION) {
          SetCouplerState(w, WAIT_OPERATION);
          w[STEP_INDEX] = 0;
          c.row->claimState = 3;
        } else {
          SendNextParameter(c);
        }
        break;
      default: RestartCoupler(c); break;
    }
  }
}

// ---- states 6 and 7 ------------------------------------------------------------------------

void MarkInputsValid(unsigned char* w) {
  for (int k = 0; k < static_cast<int>(LIST_BYTES); ++k) {
    const std::uint8_t s = ListEntry(w, DIGITAL_IN_LIST, k);
    if (s < VL_SLOTS && Slot(w, s)[VL_SLOT_CONFIG_RESULT] == 0) Slot(w, s)[VL_SLOT_VALID] = 1;
  }
  // Follows the list and the object number together: a strain-gauge module uses one entry per
  // object, other modules two. For the list 0, 0, 3, 3, 5, 6 the objects 1, 2 and 3 start at
  // entries 0, 2 and 4.
  int object = 1;
  for (int k = 0; k < static_cast<int>(LIST_BYTES) && object <= 4;) {
    const std::uint8_t s = ListEntry(w, ANALOG_IN_LIST, k);
    if (s >= VL_SLOTS) {
      ++k;
      continue;
    }
    unsigned char* r = Slot(w, s);
    if (r[VL_SLOT_MODULE_CODE] == STRAIN_GAUGE) {
      if (const unsigned char* m = CanRefBytes(le::LoadU32(w, RX_BUFFERS + 4u * object), 8))
        std::memcpy(r + VL_SLOT_INPUTS, m, 8);
      r[VL_SLOT_VALID] = 1;
      ++k;
    } else {
      r[VL_SLOT_VALID] = 1;
      if (k + 1 < static_cast<int>(LIST_BYTES)) {
        const std::uint8_t next = ListEntry(w, ANALOG_IN_LIST, k + 1);
        // For a four-channel module this is the same slot again, for a shared object the second
        // module.
        if (next < VL_SLOTS) Slot(w, next)[VL_SLOT_VALID] = 1;
      }
      k += 2;
    }
    ++object;
  }
}

// Builds each message completely before copying it, and fills places without a usable module with
// zeros. Unneeded objects are written too; their references lead to the dummy buffer.
void WriteProcessOutputs(unsigned char* w) {
  unsigned char m[8];
  for (int k = 0; k < 8; ++k) {
    const std::uint8_t s = ListEntry(w, DIGITAL_OUT_LIST, k);
    m[k] = 0;
    if (s < VL_SLOTS && Slot(w, s)[VL_SLOT_CONFIG_RESULT] == 0) {
      m[k] = Slot(w, s)[VL_SLOT_OUTPUTS];
      Slot(w, s)[VL_SLOT_VALID] = 1;
    }
  }
  if (unsigned char* object = CanRefBytes(le::LoadU32(w, TX_BUFFERS), 8)) std::memcpy(object, m, 8);
  const auto usable = [w](std::uint8_t s) { return s < VL_SLOTS && Slot(w, s)[VL_SLOT_CONFIG_RESULT] == 0; };
  for (int k = 0; k < 4; ++k) {
    const std::uint8_t first = ListEntry(w, ANALOG_OUT_LIST, 2 * k);
    const std::uint8_t second = ListEntry(w, ANALOG_OUT_LIST, 2 * k + 1);
    std::memset(m, 0, 8);
    if (usable(first)) {
      std::memcpy(m, Slot(w, first) + VL_SLOT_OUTPUTS, 4);
      Slot(w, first)[VL_SLOT_VALID] = 1;
    }
    // Equal entries mean one four-channel module, which supplies bytes 0..3 and 4..7. For the list
    // 2, 2, 5, 7 the first object carries eight bytes of slot 2, the second the first four bytes
    // of slots 5 and 7. Two empty entries are equal as well, but usable rejects them.
    const bool same = first == second;
    const std::uint8_t from = same ? first : second;
    if (usable(from)) {
      std::memcpy(m + 4, Slot(w, from) + VL_SLOT_OUTPUTS + (same ? 4 : 0), 4);
      Slot(w, from)[VL_SLOT_VALID] = 1;
    }
    if (unsigned char* object = CanRefBytes(le::LoadU32(w, TX_BUFFERS + 4u * (k + 1)), 8)) std::memcpy(object, m, 8);
  }
}

// Looks for the next slot whose query field is 1 (wanted); 2 means asked and 3 answered. True
// means that a query was tried, even if the stack refused it.
bool SendStatusQuery(const Coupler& c) {
  unsigned char* w = c.w;
  // STEP_INDEX runs through 0..9, where 9 is no slot, so ten tries visit each slot once from
  // wherever the last search stopped.
  for (int tries = 0; tries < 10; ++tries) {
    const std::uint8_t s = w[STEP_INDEX];
    if (s < VL_SLOTS && le::LoadU16(Slot(w, s), VL_SLOT_STATUS_QUERY) == 1) {
      w[STATUS_BUSY] = 1;
      ClearRequest(c);
      le::StoreU16(Sdo(w), SDO_INDEX, 0x5200);
      Sdo(w)[SDO_SUB_INDEX] = Slot(w, s)[VL_SLOT_POSITION];
      // After a refusal the field stays 1 and STEP_INDEX stays on this slot, so the next call
      // tries the same query again.
      if (Issue(c, true)) le::StoreU16(Slot(w, s), VL_SLOT_STATUS_QUERY, 2);
      return true;
    }
    w[STEP_INDEX] = static_cast<std::uint8_t>((s + 1) % 10);
  }
  return false;
}

void StatusQueryCycle(const Coupler& c) {
  unsigned char* w = c.w;
  // Status queries and runtime requests share one SDO record and one STEP counter, so whichever is
  // under way keeps the other out until it ends.
  if (w[RUNTIME_BUSY]) return;
  if (w[STEP] < 10) {
    SendStatusQuery(c);
  } else if (TimedOut(w)) {
    w[STATUS_BUSY] = 0;
    RestartCoupler(c);
  } else if (SdoStatus(w) == SDO_BUSY) {
    ++w[STEP];
  } else if (SdoStatus(w) != SDO_DONE) {
    w[STATUS_BUSY] = 0;
    RestartCoupler(c);
  } else {
    w[STATUS_BUSY] = 0;
    const std::uint8_t s = w[STEP_INDEX];
    // The answer is dropped if the query field changed while the request was under way.
    if (s < VL_SLOTS && le::LoadU16(Slot(w, s), VL_SLOT_STATUS_QUERY) == 2) {
      const std::uint8_t bits = Sdo(w)[SDO_DATA];
      // Each of the low four bits becomes a word of its own: 5 gives 1, 0, 1, 0.
      for (int ch = 0; ch < 4; ++ch) le::StoreU16(Slot(w, s), VL_SLOT_STATUS + 2u * ch, (bits >> ch) & 1);
      le::StoreU16(Slot(w, s), VL_SLOT_STATUS_QUERY, 3);
    }
    // Moving on after an answer keeps a slot that asks again at once from holding back the others.
    w[STEP_INDEX] = static_cast<std::uint8_t>((s + 1) % 10);
    w[STEP] = 0;
  }
}

void SendRuntimeRequest(const Coupler& c) {
  unsigned char* w = c.w;
  // The lowest slot with a waiting request goes first; the rest wait for a later call.
  for (int s = 0; s < VL_SLOTS; ++s) {
    unsigned char* e = RuntimeEntry(w, s);
    if (e == nullptr || e[VL_ENTRY_SEND] != 1) continue;
    w[RUNTIME_BUSY] = 1;
    SendEntry(c, e);
    // A refused request keeps its send flag and is tried again, while RUNTIME_BUSY stays set and
    // holds off status queries.
    if (Issue(c, false)) {
      w[RUNTIME_SLOT] = static_cast<std::uint8_t>(s);
      e[VL_ENTRY_SEND] = 0;
    }
    return;
  }
}

void RuntimeRequestCycle(const Coupler& c) {
  unsigned char* w = c.w;
  if (w[STATUS_BUSY]) return;
  unsigned char* e = w[RUNTIME_SLOT] < VL_SLOTS ? RuntimeEntry(w, w[RUNTIME_SLOT]) : nullptr;
  const auto finish = [&](bool restart) {
    w[RUNTIME_BUSY] = 0;
    // Set after a failure as well, so done means finished and not successful.
    if (e != nullptr) e[VL_ENTRY_DONE] = 1;
    if (restart) RestartCoupler(c);
  };
  if (w[STEP] < 10) {
    SendRuntimeRequest(c);
  } else if (TimedOut(w)) {
    finish(true);
  } else if (SdoStatus(w) == SDO_BUSY) {
    ++w[STEP];
  } else if (SdoStatus(w) == SDO_DONE) {
    // With STEP at 0 and the busy flag cleared, the status query cycle later in the same calc can
    // use the record at once.
    w[STEP] = 0;
    finish(false);
  } else {
    finish(true);
  }
}

void RunExchange(const Coupler& c) {
  if (c.w[VARIANT] >= VARIANT_DMS) RuntimeRequestCycle(c);
  // The runtime cycle may just have restarted the coupler; going on would set VALID again and
  // exchange data with positions that were cleared.
  if (c.w[STATE] != RUNNING) return;
  if (c.row->nmtState == 3) {
    c.pins.SetDigitalOutput(VALID, 1);
    MarkInputsValid(c.w);
    StatusQueryCycle(c);
    // Written after the SDO work, so the call in which a status query fails still copies outputs,
    // by the lists, which a restart does not clear.
    WriteProcessOutputs(c.w);
  } else {
    RestartCoupler(c);
  }
}

// Clears the private words, then decides whether the node may be used. ET_ERR set here has a
// second role: FbCVl5xCalc reads it back and stays in the error branch until the next start.
void CVl5xStart(std::int16_t b, const Pins& pins, unsigned char* w) {
  TakeOverNewConfig(b);
  std::memset(w, 0, 2 * Template.M);
  for (unsigned n = 1; n <= Template.D; ++n) pins.SetDigitalOutput(n, 0);
  if (!CanInterfacePresent()) {
    pins.SetDigitalOutput(ET_ERR, 1);
    SetCouplerState(w, FAILED);
    return;
  }
  // Set before the node is examined, so the locators are present even when the start ends in an
  // error over the node.
  for (int n = 1; n <= VL_SLOTS; ++n)
    pins.SetAnalogOutput(static_cast<unsigned>(n), static_cast<float>(VlSlotLocator(b, n)));
  const std::int16_t node = pins.IntConfig(1);
  CanNodeRow* row = VlCouplerNodeRow(node);
  if (row == nullptr) {
    // A stored node outside 2..42 has no row: nothing is touched.
    pins.SetDigitalOutput(ET_ERR, 1);
    SetCouplerState(w, FAILED);
  } else if (node == static_cast<std::int16_t>(OwnCanNode())) {
    pins.SetDigitalOutput(ID_ERR, 1);
    SetCouplerState(w, FAILED);
  } else if (row->claimState == 1) {
    pins.SetDigitalOutput(ET_ERR, 1);
    SetCouplerState(w, FAILED);
  } else {
    // The claim lies in the shared node row, where the start step of another coupler set to the
    // same node finds it.
    row->claimState = 1;
    SetCouplerState(w, WAIT_NODE);
  }
}
}  // namespace

unsigned char* VlSlotRecordAt(std::int32_t coupler, std::int32_t wordIndex) {
  // Zero stands for a word that is not the start of a slot record, which is why slot numbers begin
  // at 1.
  const int n = VlSlotOfWord(wordIndex);
  return n == 0 ? nullptr : VlSlotRecordOf(coupler, n);
}

unsigned char* VlSlotRecordOf(std::int32_t coupler, int n) {
  if (coupler < VL_FIRST_COUPLER || coupler > VL_LAST_COUPLER || n < 1 || n > VL_SLOTS) return nullptr;
  unsigned char* w = Pins::Of(static_cast<std::int16_t>(coupler)).PrivateWords();
  return w != nullptr ? Slot(w, n - 1) : nullptr;
}

unsigned char* VlCouplerRequestRecord(std::int32_t coupler) {
  unsigned char* first = VlSlotRecordOf(coupler, 1);
  // Steps back from the first slot record to the start of the private words and from there to the
  // SDO record, so it relies on both lying in the same instance.
  return first == nullptr ? nullptr : first - SLOTS + SDO;
}

namespace {
// These objects hand the two functions to their hooks during static initialisation, before a block
// can run.
const HookRegistrar SlotRecordRegistrar(VlSlotRecordHook, &VlSlotRecordOf);
const HookRegistrar RequestRecordRegistrar(VlCouplerRequestHook, &VlCouplerRequestRecord);
}  // namespace

void FbCVl5xInit() {
  const std::int16_t b = CurrentBlock;
  const auto pins = Pins::Of(b);
  if (unsigned char* w = pins.PrivateWords()) CVl5xStart(b, pins, w);
}

void FbCVl5xCalc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = Pins::Of(b);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  const std::int16_t node = pins.IntConfig(1);
  const Coupler c{b, pins, w, static_cast<std::uint32_t>(node), VlCouplerNodeRow(node)};
  // Errors of the start step keep the coupler in state 3 until the next one.
  const bool startError =
      c.row == nullptr || pins.DigitalOutput(ET_ERR) != 0 || node == static_cast<std::int16_t>(OwnCanNode());
  // Returning here also protects the code below, which uses c.row without testing it. Staged
  // parameters are still committed, so a new node number can be taken over in the error state.
  if (startError) {
    if (w[STATE] == FAILED) pins.SetDigitalOutput(ID_ERR, 1);
    CommitStagedParams(pins, b);
    return;
  }
  // Applies in whatever state the coupler is, so the case for waiting runs in this same call. A
  // coupler that failed to register its objects gets another chance this way once the node has
  // dropped out and come back.
  if (c.row->nodeState != 3) RestartCoupler(c);
  switch (w[STATE]) {
    case WAIT_NODE: WaitForNode(c); break;
    case READ_INFO: ReadNodeInfo(c); break;
    case DOWNLOAD: DownloadParameters(c); break;
    case WAIT_OPERATION:
      if (c.row->nmtState == 3) {
        // Slots become valid one call before the cyclic exchange begins.
        MarkInputsValid(w);
        SetCouplerState(w, RUNNING);
      } else if (c.row->nmtState != 1) {
        // nmtState 1 is waited out without a limit; a value other than 1 or 3 restarts the
        // coupler.
        RestartCoupler(c);
      }
      break;
    case RUNNING: RunExchange(c); break;
    default: pins.SetDigitalOutput(ID_ERR, 1); break;
  }
  CommitStagedParams(pins, b);
}

// The standard para checks the value before it writes it, so a refused
// write-all keeps what an earlier accepted write staged; every code but 3000
// and 4010 gives 'i'.
std::uint8_t FbCVl5xPara(ParamRequest* request, std::uint16_t* out) { return StandardBlockPara(TYPE, request, out); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbCVl5xCalc,
                                                                    .init = FbCVl5xInit,
                                                                    .para = FbCVl5xPara,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = Numbers,
                                                                    .key = 9,
                                                                    .cost = 15,
                                                                    .group = 19}));
}  // namespace
