/*
 * Runs the CAN side of the device: it identifies the nodes on the bus by device name, assigns and
 * starts them, and goes on checking them from the cycle. CanManagerCycle first advances the
 * start-up state, then polls the stack and lets CanEventLoop handle what has arrived, so a state
 * sees an answer one cycle later. A request lives in a record whose state word goes from busy to
 * done or failed, and the pending table links a node to its record until the event comes.
 * CanNodeTable holds what is known of each node, and bus access goes through the exchangeable
 * Stack operations.
 */
#include "runtime/can/CanManager.h"

#include <algorithm>
#include <cstring>

#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/CellSpace.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/NvImage.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/engine/EngineeringLinker.h"
#include "runtime/protocols/ParamDispatch.h"

namespace {

// One registered identifier with its 8-byte buffer. CanManagerInit sets the offset from the
// entry's place in the table and registration leaves it alone, so entry 3 owns bytes 24 to 31 of
// its area.
struct CanObject {
  std::uint32_t identifier;
  std::uint16_t newFlag;
  std::uint16_t bufferOffset;
};

// Entries 0 to count - 1 are in use, in order of registration. No entry is removed singly;
// CanManagerInit empties the table.
struct CanObjectTable {
  CanObject objects[CAN_OBJECTS];
  std::uint16_t count;
  std::uint16_t added;
};

// What the manager keeps besides the named globals.
struct ManagerState {
  CanObjectTable tx;
  CanObjectTable rx;
  CanRef pending[CAN_NODE_ROWS];  // the record in progress per node
  std::uint32_t stepCounter;
  std::uint32_t faultCounter;
  // Id of the last server download announced with size 0; data is accepted only under this id.
  std::uint32_t serverTransferId;
  SdoLogEntry log[SDO_LOG_ENTRIES];
  // Next slot to write, which holds the oldest entry once the ring is full.
  std::uint16_t logNext;
};

}  // namespace

DEVICE_STATE_ARRAY(CanNodeRow, CanNodeTable, CAN_NODE_ROWS);
DEVICE_STATE_ARRAY(unsigned char, CanArea, CAN_AREA_BYTES);
DEVICE_STATE(std::uint16_t, CanPendingRequests);
DEVICE_STATE(std::uint32_t, CanMasterState);
DEVICE_STATE(std::uint16_t, CanIsNmtMaster);
DEVICE_STATE(std::uint16_t, CanResetNode);
DEVICE_STATE(std::uint8_t, CanOwnRowKept);
DEVICE_STATE(ManagerState, CanManager);

// A row's position is the index kept in deviceNameIndex, and CheckNodeDeviceName uses positions as
// plain numbers: 1 to 8 are compared with a node's answer, 5 is turned into 6, and 8 and 9 are set
// directly. Moving a row changes how nodes are treated.
const char* const CanDeviceNameTable[CAN_DEVICE_NAMES] = {"",       "TQ400__", "TQ416__", "ZRKD327",  "TQ63plus",
                                                          "QL7304", "BOX I/O", "BOX DMS", "NoDevNam", "unknown!"};
const char CanOwnShortName[6] = "TQ63+";

namespace {
// Copies a row of the name table into a zeroed field of `size` bytes: the
// name's characters, cut at the field's end, the rest left zero.
void CopyTableName(char* field, std::size_t size, std::uint8_t nameIndex) {
  const char* name = CanDeviceNameTable[nameIndex];
  // A name as long as the field fills it without a terminating zero, so readers must go by the
  // field's size.
  std::memcpy(field, name, std::min(std::strlen(name), size));
}
}  // namespace

void SetCanNodeName(CanNodeRow* row, std::uint8_t nameIndex) {
  if (row == nullptr || nameIndex >= CAN_DEVICE_NAMES) return;
  row->deviceNameIndex = nameIndex;
  std::memset(row->deviceName, 0, sizeof row->deviceName);
  CopyTableName(row->deviceName, sizeof row->deviceName, nameIndex);
}

// ---- the stack without a bus ----------------------------------------------------------

namespace {
bool StubSend(unsigned char*) { return true; }
void StubNothing() {}
std::uint16_t StubNextEvent(unsigned char*) { return 0; }
// Requests are accepted here, but StubNextEvent delivers no answer, so a record started on the
// stubs stays busy until the manager is initialised again.
int StubStartSdo(std::uint8_t, std::uint16_t, std::uint8_t, std::uint16_t, const unsigned char*) { return 1; }
void StubNode(std::uint8_t) {}
void StubAddNode(std::uint8_t, std::uint16_t, std::uint8_t) {}
void StubSetNodeState(std::uint8_t, std::uint8_t) {}
void StubLocalNmt(std::uint8_t) {}
std::uint8_t StubNodeState(std::uint8_t) { return 0; }
std::uint8_t StubZero() { return 0; }
void StubAbort(std::uint32_t, std::uint32_t) {}
void StubConfirm(std::uint32_t, std::uint16_t, std::uint8_t) {}
void StubAnswer(std::uint32_t, std::uint16_t, std::uint8_t, std::uint32_t, const unsigned char*) {}

const CanStackOps* Stack = &CanStubStack;
}  // namespace

// The entries are matched by position, so an operation added to CanStackOps needs its stub at the
// same place here.
const CanStackOps CanStubStack{StubSend, StubNothing, StubNothing,      StubNextEvent, StubStartSdo,
                               StubNode, StubAddNode, StubSetNodeState, StubLocalNmt,  StubNodeState,
                               StubZero, StubZero,    StubAbort,        StubConfirm,   StubAnswer};

// Null puts the stubs back, so Stack always points to a table and callers use it without a check.
void SetCanStack(const CanStackOps* ops) { Stack = ops != nullptr ? ops : &CanStubStack; }

// ---- settings -----------------------------------------------------------------------------

bool CanInterfacePresent() { return (NvImage[NV_BOARD_OPTIONS] & BOARD_CAN) != 0; }
std::uint16_t OwnCanNode() { return NvImage[NV_CAN_NODE]; }
std::uint16_t CanBitRateIndex() { return NvImage[NV_CAN_SETTING]; }

std::uint16_t CanBitRateKbit(std::uint16_t index) {
  static constexpr std::uint16_t kRates[9] = {10, 20, 50, 100, 125, 250, 500, 800, 1000};
  return index < 9 ? kRates[index] : 0;
}

CanNodeRow* CanRow(std::uint32_t node) { return node < CAN_NODE_ROWS ? &CanNodeTable[node] : nullptr; }

// ---- references ---------------------------------------------------------------------------

CanRef CanAreaRef(std::uint32_t offset) { return offset < CAN_AREA_BYTES ? CAN_REF_AREA + offset : 0; }
// The pool is counted in words but addressed in bytes, hence the factor 2 in the limit.
CanRef CanPoolRef(std::uint32_t byteOffset) {
  return byteOffset < 2 * BLOCK_DATA_POOL_WORDS ? CAN_REF_POOL + byteOffset : 0;
}
unsigned char* PrivateWordsOf(std::int16_t block) {
  unsigned char* p = nullptr;
  std::uint16_t count = 0;
  return GetPrivateWords(block, &p, &count) && count > 0 ? p : nullptr;
}

// Turns the block's pointer back into a byte offset from the start of the pool, which is what a
// pool reference carries. A block without private words gives 0.
CanRef CanPrivateRef(std::int16_t block, std::uint32_t byte) {
  unsigned char* p = PrivateWordsOf(block);
  if (p == nullptr) return 0;
  const auto offset = static_cast<std::uint32_t>(p - reinterpret_cast<unsigned char*>(BlockDataPool)) + byte;
  return CanPoolRef(offset);
}

// Turns a reference into a pointer only when all `size` bytes lie inside the area or the pool. The
// size is compared with the room left rather than added to the offset, so a huge size cannot wrap
// round: 2 bytes before the end, size 2 passes and size 4 gives null.
unsigned char* CanRefBytes(CanRef ref, std::uint32_t size) {
  if (ref >= CAN_REF_AREA && ref < CAN_REF_AREA + CAN_AREA_BYTES) {
    const std::uint32_t offset = ref - CAN_REF_AREA;
    return size <= CAN_AREA_BYTES - offset ? CanArea + offset : nullptr;
  }
  constexpr std::uint32_t poolBytes = 2 * BLOCK_DATA_POOL_WORDS;
  if (ref >= CAN_REF_POOL && ref < CAN_REF_POOL + poolBytes) {
    const std::uint32_t offset = ref - CAN_REF_POOL;
    return size <= poolBytes - offset ? reinterpret_cast<unsigned char*>(BlockDataPool) + offset : nullptr;
  }
  return nullptr;
}

// The load functions give 0 for a reference that does not resolve and the store functions drop the
// value, so a caller that must tell a stored 0 from a bad reference has to use CanRefBytes.
std::uint8_t CanLoadU8(CanRef ref) {
  const unsigned char* p = CanRefBytes(ref, 1);
  return p != nullptr ? *p : 0;
}
std::uint16_t CanLoadU16(CanRef ref) {
  const unsigned char* p = CanRefBytes(ref, 2);
  return p != nullptr ? le::LoadU16(p, 0) : 0;
}
std::uint32_t CanLoadU32(CanRef ref) {
  const unsigned char* p = CanRefBytes(ref, 4);
  return p != nullptr ? le::LoadU32(p, 0) : 0;
}
void CanStoreU8(CanRef ref, std::uint8_t v) {
  if (unsigned char* p = CanRefBytes(ref, 1)) *p = v;
}
void CanStoreU16(CanRef ref, std::uint16_t v) {
  if (unsigned char* p = CanRefBytes(ref, 2)) le::StoreU16(p, 0, v);
}
void CanStoreU32(CanRef ref, std::uint32_t v) {
  if (unsigned char* p = CanRefBytes(ref, 4)) le::StoreU32(p, 0, v);
}

// Record 0 serves the device's own requests and record n the name request to node n, so these
// never share a record.
CanRef CanManagerRecord(int n) {
  if (n < 0 || n >= CAN_MANAGER_RECORDS) return 0;
  return CanAreaRef(CAN_AREA_RECORDS + SDO_RECORD_BYTES * static_cast<std::uint32_t>(n));
}

// ---- objects and requests -----------------------------------------------------------------

namespace {

// Takes the next free entry and returns its buffer; a full table gives 0 and is left unchanged.
CanRef AddObject(CanObjectTable& table, std::uint32_t areaBase, std::uint32_t identifier) {
  if (table.count >= CAN_OBJECTS) return 0;
  CanObject& o = table.objects[table.count];
  o.identifier = identifier;
  o.newFlag = 1;
  table.added = 1;
  ++table.count;
  return CanAreaRef(areaBase + o.bufferOffset);
}

const CanObject* FindObject(const CanObjectTable& table, std::uint32_t identifier) {
  for (int i = 0; i < table.count; ++i)
    if (table.objects[i].identifier == identifier) return &table.objects[i];
  return nullptr;
}

// Sends one message; a busy slot refuses it and leaves it filled with 0xFF.
bool SendMessage(unsigned char message[CAN_MESSAGE_BYTES]) {
  if (Stack->send(message)) return true;
  std::memset(message, 0xFF, CAN_MESSAGE_BYTES);
  return false;
}

void SendKind(std::uint8_t kind) {
  unsigned char m[CAN_MESSAGE_BYTES] = {};
  m[0] = kind;
  SendMessage(m);
}

// The record's bytes when it can take a request for a node with a row.
unsigned char* RequestRecord(CanRef record) {
  // The limit is tested before the stack is asked, so at CAN_MAX_PENDING the request is refused
  // and the caller has to try again later. The node check also protects the index into the pending
  // table in Remember.
  if (CanPendingRequests >= CAN_MAX_PENDING) return nullptr;
  unsigned char* r = CanRefBytes(record, SDO_SHORT_RECORD_BYTES);
  if (r == nullptr || r[SDO_NODE] >= CAN_NODE_ROWS) return nullptr;
  if (le::LoadU16(r, SDO_SIZE) > SDO_DATA_BYTES) return nullptr;
  return r;
}

// Called only after the stack has taken the request, so a refused one leaves the record's state
// and the count of pending requests as they were.
void Remember(CanRef record, unsigned char* r) {
  CanManager.pending[r[SDO_NODE]] = record;
  ++CanPendingRequests;
  le::StoreU32(r, SDO_STATE, SDO_BUSY);
}

bool IsOwnNode(int node) { return node == OwnCanNode(); }

std::uint32_t RecordState(int node) { return CanLoadU32(CanManagerRecord(node) + SDO_STATE); }
void SetRecordIdle(int node) { CanStoreU32(CanManagerRecord(node) + SDO_STATE, SDO_IDLE); }

}  // namespace

// An identifier already registered for sending gives 0, so one caller at most gets its buffer.
// Receive objects differ: there a second caller is given the same buffer.
CanRef RegisterCanTxObject(std::uint32_t identifier) {
  if (FindObject(CanManager.tx, identifier) != nullptr) return 0;
  return AddObject(CanManager.tx, CAN_AREA_TX, identifier);
}

CanRef RegisterCanRxObject(std::uint32_t identifier) {
  if (const CanObject* o = FindObject(CanManager.rx, identifier)) return CanAreaRef(CAN_AREA_RX + o->bufferOffset);
  return AddObject(CanManager.rx, CAN_AREA_RX, identifier);
}

int StartSdoRequest(CanRef record) {
  unsigned char* r = RequestRecord(record);
  if (r == nullptr) return 0;
  if (Stack->startSdo(r[SDO_NODE], le::LoadU16(r, SDO_INDEX), r[SDO_SUB_INDEX], le::LoadU16(r, SDO_SIZE),
                      r + SDO_DATA) == 0)
    return 0;
  Remember(record, r);
  return 1;
}

// Sends the request as a message of kind 7 instead of calling startSdo. The 16 bytes from record
// offset 4 go to message offset 2, and SdoTransferFinished later compares the first four of them
// at those same offsets to recognise the answer.
int QueueCanMessage(CanRef record) {
  unsigned char* r = RequestRecord(record);
  if (r == nullptr) return 0;
  unsigned char m[CAN_MESSAGE_BYTES] = {};
  m[0] = 7;
  std::memcpy(m + 2, r + 4, 16);
  if (!SendMessage(m)) return 0;
  Remember(record, r);
  return 1;
}

void SelectCanNodeForReset(std::uint16_t node) {
  if (node >= 2 && node <= 42) CanResetNode = node;
}

void LogSdoWrite(std::uint16_t index, std::uint8_t subIndex, std::uint32_t value) {
  ManagerState& m = CanManager;
  m.log[m.logNext] = SdoLogEntry{value, index, subIndex};
  m.logNext = static_cast<std::uint16_t>((m.logNext + 1) % SDO_LOG_ENTRIES);
}

// ---- node handling ------------------------------------------------------------------------

namespace canman {

// The record is cleared first, so nothing of the node's previous answer, such as its length or
// abort code, is left when the new one is evaluated. Returns 0 when the request could not be
// placed; the caller then leaves the node's state alone and asks again later.
int RequestDeviceNameOf(int node) {
  const CanRef record = CanManagerRecord(node);
  unsigned char* r = CanRefBytes(record, SDO_RECORD_BYTES);
  if (r == nullptr) return 0;
  std::memset(r, 0, SDO_RECORD_BYTES);
  r[SDO_NODE] = static_cast<std::uint8_t>(node);
  le::StoreU16(r, SDO_INDEX, 0x1008);
  return QueueCanMessage(record);
}

void RequestDeviceName(int node) { RequestDeviceNameOf(node); }

void ConfigureCanNode(int node) {
  CanNodeRow* row = CanRow(static_cast<std::uint32_t>(node));
  if (row == nullptr) return;
  const bool ownFamily = row->deviceNameIndex == CAN_NAME_OWN_FAMILY;
  // The NMT master takes claimed nodes and nodes of its own family. Any other device takes only
  // claimed nodes outside the family, so a claimed family member ends up present but not assigned.
  const bool assign = CanIsNmtMaster ? (row->claimState != CAN_CLAIM_NONE || ownFamily)
                                     : (row->claimState != CAN_CLAIM_NONE && !ownFamily);
  if (assign) {
    // The logged value packs the settings passed to addNode below: 0x03E8 is 1000 and the next
    // byte is 3. Change both together.
    LogSdoWrite(0x1F81, static_cast<std::uint8_t>(node), 0x03E80301);
    // Removing the node first lets a node that is already assigned be configured again.
    Stack->removeNode(static_cast<std::uint8_t>(node));
    Stack->addNode(static_cast<std::uint8_t>(node), 1000, 3);
    row->nmtState = CAN_NMT_PRE_OPERATIONAL;
  } else {
    row->nmtState = CAN_NMT_NOT_ASSIGNED;
  }
  row->nodeState = CAN_NODE_PRESENT;
}

// Forgets all that was learned about the node. A claim outlives this but falls back to WANTED, so
// the node has to be identified again before it counts as found.
void ResetCanNode(int node) {
  CanNodeRow* row = CanRow(static_cast<std::uint32_t>(node));
  if (row == nullptr) return;
  // Index 0 means the node was never identified, so there is no assignment to take back from the
  // stack.
  if (row->deviceNameIndex != 0) {
    Stack->removeNode(static_cast<std::uint8_t>(node));
    LogSdoWrite(0x1F81, static_cast<std::uint8_t>(node), 0);
  }
  const bool wanted = row->claimState != CAN_CLAIM_NONE;
  *row = CanNodeRow{};
  if (wanted) row->claimState = CAN_CLAIM_WANTED;
}

void StartCanNode(int node) {
  if (node == 0 || node == 0x80) {
    Stack->setNodeState(0, CAN_STACK_OPERATIONAL);
    Stack->localNmt(1);
    return;
  }
  Stack->setNodeState(static_cast<std::uint8_t>(node), CAN_STACK_OPERATIONAL);
  if (CanNodeRow* row = CanRow(static_cast<std::uint32_t>(node))) row->nmtState = CAN_NMT_OPERATIONAL;
}

// Unlike StartCanNode this leaves the row's nmtState alone; the row gets its state from
// ConfigureCanNode and from network events.
void SetCanNodePreOperational(int node) {
  if (node == 0 || node == 0x80) {
    Stack->setNodeState(0, CAN_STACK_PRE_OPERATIONAL);
    Stack->localNmt(0x80);
    return;
  }
  Stack->setNodeState(static_cast<std::uint8_t>(node), CAN_STACK_PRE_OPERATIONAL);
}

// Evaluates a finished name request. An identified node is configured; any other outcome resets
// its row. Either way the record ends idle, so one answer is evaluated once. Callers must first
// see that the record is no longer busy, since a busy one would be treated as a failure.
void CheckNodeDeviceName(int node) {
  CanNodeRow* row = CanRow(static_cast<std::uint32_t>(node));
  unsigned char* r = CanRefBytes(CanManagerRecord(node), SDO_RECORD_BYTES);
  if (row == nullptr || r == nullptr) return;
  const std::uint32_t state = le::LoadU32(r, SDO_STATE);
  std::uint32_t length = le::LoadU16(r, SDO_SIZE);
  if (length > SDO_DATA_BYTES) length = SDO_DATA_BYTES;
  bool named = false;
  if (state == SDO_DONE && length > 0) {
    named = true;
    const unsigned char* name = r + SDO_DATA;
    int match = 0;
    for (int i = 1; i <= 8 && match == 0; ++i) {
      // The row as if padded with NULs to the 13 data bytes.
      char padded[SDO_DATA_BYTES] = {};
      CopyTableName(padded, sizeof padded, static_cast<std::uint8_t>(i));
      // Only the bytes the node sent are compared, and the zero padding lets an answer with
      // trailing zeros match: eight bytes holding TQ416__ and a zero match row 2.
      if (std::memcmp(padded, name, length) == 0) match = i;
    }
    std::memset(row->deviceName, 0, sizeof row->deviceName);
    if (match != 0) {
      // Row 5 is recorded as row 6, so later tests of the index need to know only the one.
      if (match == 5) match = 6;
      SetCanNodeName(row, static_cast<std::uint8_t>(match));
    } else {
      // No row matches: index 9 marks the node as unknown, while the row keeps the first 8
      // characters the node itself reported instead of the table's text.
      row->deviceNameIndex = 9;
      std::memcpy(row->deviceName, name, length < 8 ? length : 8);
    }
  } else if (state == SDO_FAILED && le::LoadU32(r, SDO_ABORT) == 0x206) {
    // A request that failed with this abort code still identifies the node, as index 8. Any other
    // failure resets it.
    named = true;
    row->deviceNameIndex = 8;
  }
  if (named) {
    row->emergencyCount = 0;
    row->emergencyData[0] = row->emergencyData[1] = 0;
    ConfigureCanNode(node);
    // CanSupervision starts a node when the raised counter exceeds 20, so an eligible node is
    // started on its next pass. After a start the counter is 0, and a node that falls back to
    // pre-operational waits 21 passes.
    row->guardCounter = 20;
  } else {
    row->deviceNameIndex = 0;
    row->guardCounter = 0;
    ResetCanNode(node);
  }
  le::StoreU32(r, SDO_STATE, SDO_IDLE);
}

// A node the manager looks after: claimed by a block, or any node when it is
// the NMT master.
// A node whose name may be asked (again): never answered, or in error.
bool Askable(std::uint32_t nodeState) {
  return nodeState == CAN_NODE_NOT_CHECKED || nodeState == CAN_NODE_NOT_RESPONDING || nodeState == CAN_NODE_ERROR;
}

bool Looked(const CanNodeRow& row) { return row.claimState != CAN_CLAIM_NONE || CanIsNmtMaster != 0; }

// Works in three passes: start nodes that are ready, evaluate finished name requests, then ask
// missing nodes again. Because starting comes first, a node identified in this call is started in
// a later one at the earliest.
void CanSupervision() {
  for (int n = 2; n <= 42; ++n) {
    CanNodeRow& row = CanNodeTable[n];
    const bool ownFamily = row.deviceNameIndex == CAN_NAME_OWN_FAMILY;
    const bool eligible =
        (row.claimState == CAN_CLAIM_IN_USE || (CanIsNmtMaster && ownFamily)) && (CanIsNmtMaster || !ownFamily);
    if (row.nodeState == CAN_NODE_PRESENT && eligible && row.nmtState == CAN_NMT_PRE_OPERATIONAL) {
      if (++row.guardCounter > 20) {
        StartCanNode(n);
        row.guardCounter = 0;
      }
    }
  }
  for (int n = 1; n <= 42; ++n) {
    CanNodeRow& row = CanNodeTable[n];
    if (row.nodeState != CAN_NODE_CHECKING) continue;
    const std::uint32_t state = RecordState(n);
    if (state != SDO_DONE && state != SDO_FAILED) continue;
    CheckNodeDeviceName(n);
    // The check has reset the row, so there was no usable answer. If the node is still wanted, the
    // last pass of this same call asks it again.
    if (row.nodeState == CAN_NODE_NOT_CHECKED) {
      row.nodeState = CAN_NODE_NOT_RESPONDING;
    } else if (row.claimState == CAN_CLAIM_WANTED && (CanIsNmtMaster || row.deviceNameIndex != CAN_NAME_OWN_FAMILY)) {
      SetCanNodePreOperational(n);
    }
  }
  for (int n = 1; n <= 42; ++n) {
    CanNodeRow& row = CanNodeTable[n];
    if (IsOwnNode(n) || row.claimKind == CAN_CLAIM_CROSS_COMM) continue;
    const bool lost = (row.nodeState == CAN_NODE_NOT_CHECKED || row.nodeState == CAN_NODE_NOT_RESPONDING) &&
                      row.claimState == CAN_CLAIM_WANTED;
    if (!lost && row.nodeState != CAN_NODE_ERROR) continue;
    // When no request can be placed the rest of the nodes wait; their states are unchanged, so the
    // next call picks them up.
    if (RequestDeviceNameOf(n) == 0) return;
    row.nodeState = CAN_NODE_CHECKING;
  }
}

// ---- events ---------------------------------------------------------------------------------

namespace {

// The record of the node's request in progress, when there is one.
unsigned char* PendingOf(std::uint32_t node, CanRef* ref = nullptr) {
  if (node >= CAN_NODE_ROWS) return nullptr;
  const CanRef r = CanManager.pending[node];
  if (ref != nullptr) *ref = r;
  return r != 0 ? CanRefBytes(r, SDO_SHORT_RECORD_BYTES) : nullptr;
}

// Frees the node's place and the request count, which is kept from running below 0 since it is
// unsigned.
void FinishPending(std::uint32_t node) {
  CanManager.pending[node] = 0;
  if (CanPendingRequests > 0) --CanPendingRequests;
}

void SdoTransferFinished(const unsigned char* e, bool upload) {
  const std::uint32_t node = e[2];
  unsigned char* r = PendingOf(node);
  // The answer must repeat the four address bytes of the request. An answer to an earlier request
  // is ignored and leaves the current one pending.
  if (r == nullptr || std::memcmp(r + 4, e + 2, 4) != 0) return;
  le::StoreU32(r, SDO_STATE, SDO_DONE);
  if (upload) {
    std::uint32_t size = le::LoadU16(e, 10);
    if (size > SDO_DATA_BYTES) size = SDO_DATA_BYTES;
    std::memcpy(r + SDO_DATA, e + 12, size);
    le::StoreU16(r, SDO_SIZE, static_cast<std::uint16_t>(size));
  }
  FinishPending(node);
}

// A download comes in two steps. An event with size 0 announces it: the id is stored and the
// object checked for writing. A second event with 2 or 4 bytes under the same id writes the value
// and is confirmed or aborted. Any other size or id is aborted.
void ServerDownload(const unsigned char* e) {
  const std::uint32_t id = le::LoadU32(e, 2);
  // The id covers bytes 2 to 5, which include the sub-index and index read below, so an equal id
  // also means the same object.
  const std::uint16_t index = le::LoadU16(e, 4);
  const std::uint8_t sub = e[3];
  const std::uint16_t size = le::LoadU16(e, 10);
  if (size == 0) {
    CanManager.serverTransferId = id;
    if (const std::uint32_t code = SdoServerCheck(index, sub, 1)) Stack->sdoAbort(id, code);
    return;
  }
  if ((size == 2 || size == 4) && id == CanManager.serverTransferId) {
    const std::uint32_t code = SdoServerWrite(index, sub, e + 12, size);
    if (code == 0)
      Stack->sdoWriteConfirm(id, index, sub);
    else
      Stack->sdoAbort(id, code);
    return;
  }
  Stack->sdoAbort(id, SDO_ABORT_GENERAL);
}

void ServerUpload(const unsigned char* e) {
  const std::uint32_t id = le::LoadU32(e, 2);
  const std::uint16_t index = le::LoadU16(e, 4);
  const std::uint8_t sub = e[3];
  if (const std::uint32_t code = SdoServerCheck(index, sub, 0)) {
    Stack->sdoAbort(id, code);
    return;
  }
  unsigned char value[4] = {};
  const std::uint32_t length = SdoServerRead(index, sub, value);
  if (length == 0)
    Stack->sdoAbort(id, SDO_ABORT_GENERAL);
  else
    Stack->sdoReadAnswer(id, index, sub, length, value);
}

// With both code bytes 0 the message is a boot message, otherwise an emergency that is counted and
// its data kept. A booting node that sends the own short name is identified from that alone,
// without a name request; any other name puts it in error, and CanSupervision then asks it.
void BootOrEmergency(const unsigned char* e) {
  CanNodeRow* row = CanRow(e[2]);
  if (row == nullptr || !Looked(*row)) return;
  if (e[3] == 0 && e[4] == 0) {
    // A node being checked or already present is skipped, so a boot message does not disturb a
    // name request in progress.
    if (!Askable(row->nodeState)) return;
    if (std::memcmp(e + 6, CanOwnShortName, 5) != 0) {
      row->nodeState = CAN_NODE_ERROR;
      return;
    }
    SetCanNodeName(row, CAN_NAME_OWN_FAMILY);
    row->emergencyCount = 0;
    row->emergencyData[0] = row->emergencyData[1] = 0;
    ConfigureCanNode(e[2]);
    // Discards an earlier result in the node's record, as the node has just been identified
    // without it.
    SetRecordIdle(e[2]);
    row->guardCounter = 20;
    return;
  }
  ++row->emergencyCount;
  row->emergencyData[0] = le::LoadU32(e, 3);
  row->emergencyData[1] = le::LoadU32(e, 7);
}

// Returns false when the loop ends.
bool NetworkEvent(const unsigned char* e) {
  if (e[2] == 3) {
    const std::uint32_t node = e[3];
    unsigned char* r = PendingOf(node);
    if (r == nullptr || r[SDO_SUB_INDEX] != e[9] || le::LoadU16(r, SDO_INDEX) != le::LoadU16(e, 10)) return true;
    le::StoreU32(r, SDO_STATE, SDO_FAILED);
    // The codes are stored through the pending reference, so this must come before FinishPending
    // clears it.
    const std::uint32_t code = le::LoadU32(e, 4);
    CanStoreU32(CanManager.pending[node] + SDO_ABORT, code);
    CanStoreU32(CanManager.pending[node] + SDO_SECOND, le::LoadU32(e, 8));
    FinishPending(node);
    if (code == 0x606 && e[8] != 0) {
      SendKind(24);
      return false;
    }
    return true;
  }
  if (e[2] == 4) {
    CanNodeRow* row = CanRow(e[3]);
    if (row == nullptr || !Looked(*row)) return true;
    const std::uint8_t change = e[4];
    if (change == 1 || change == 4 || change == 5) {
      row->nmtState = Stack->nodeState(e[3]) == CAN_STACK_OPERATIONAL ? CAN_NMT_OPERATIONAL : CAN_NMT_PRE_OPERATIONAL;
    } else if (change == 3 && Stack->nodeState(e[3]) != CAN_STACK_STATE_7) {
      // The index has to be read before ResetCanNode clears the row.
      if (row->deviceNameIndex == 6 || row->deviceNameIndex == 7) CanResetNode = e[3];
      ResetCanNode(e[3]);
    }
  }
  return true;
}

}  // namespace

// Handles at most 25 events per call, which bounds the time spent in one cycle; further events
// wait for the next call.
void CanEventLoop() {
  for (int i = 0; i < 25; ++i) {
    unsigned char e[CAN_MESSAGE_BYTES];
    std::memset(e, 0xFF, sizeof e);
    const std::uint16_t kind = Stack->nextEvent(e);
    switch (kind) {
      case CAN_EVENT_NONE: return;
      case CAN_EVENT_SDO_DOWNLOAD_DONE: SdoTransferFinished(e, false); break;
      case CAN_EVENT_SDO_UPLOAD_DONE: SdoTransferFinished(e, true); break;
      case CAN_EVENT_SERVER_DOWNLOAD: ServerDownload(e); break;
      case CAN_EVENT_SERVER_UPLOAD: ServerUpload(e); break;
      case CAN_EVENT_BOOT_OR_EMERGENCY: BootOrEmergency(e); break;
      case CAN_EVENT_NETWORK:
        if (!NetworkEvent(e)) return;
        break;
      case CAN_EVENT_NODE_LOST:
        if (CanNodeRow* row = CanRow(e[2]); row != nullptr && Looked(*row))
          if (Askable(row->nodeState)) row->nodeState = CAN_NODE_ERROR;
        break;
      default: break;
    }
  }
}

}  // namespace canman

// ---- entry points -------------------------------------------------------------------------

namespace {

// Uses record 0, which CanManagerCycle watches: it sets the record idle when done and repeats the
// request when it failed.
void StartOwnRequest(std::uint16_t index, std::uint8_t sub, std::uint16_t size, std::uint32_t value) {
  const CanRef record = CanManagerRecord(0);
  unsigned char* r = CanRefBytes(record, SDO_RECORD_BYTES);
  std::memset(r, 0, SDO_RECORD_BYTES);
  r[SDO_NODE] = static_cast<std::uint8_t>(OwnCanNode());
  r[SDO_SUB_INDEX] = sub;
  le::StoreU16(r, SDO_INDEX, index);
  le::StoreU16(r, SDO_SIZE, size);
  le::StoreU32(r, SDO_DATA, value);
  StartSdoRequest(record);
}

}  // namespace

// Brings the manager to its starting state, dropping all registered objects, claims and pending
// requests, so registration must come after it. The tables are cleared first because the start
// message and the own request below already use them.
void CanManagerInit() {
  ManagerState& m = CanManager;
  m = ManagerState{};
  std::memset(CanNodeTable, 0, sizeof CanNodeTable);
  std::memset(CanArea, 0, sizeof CanArea);
  for (int k = 0; k < CAN_OBJECTS; ++k) {
    // Clearing the manager state has set the offsets to 0, so each entry gets its own 8 bytes
    // again here.
    m.tx.objects[k].bufferOffset = static_cast<std::uint16_t>(8 * k);
    m.rx.objects[k].bufferOffset = static_cast<std::uint16_t>(8 * k);
  }
  CanPendingRequests = 0;
  CanResetNode = 0;
  CanOwnRowKept = 0;

  Stack->start();
  unsigned char start[CAN_MESSAGE_BYTES] = {};
  start[0] = 1;
  const std::uint16_t kbit = CanBitRateKbit(CanBitRateIndex());
  le::StoreU16(start, 6, kbit);
  le::StoreU16(start, 8, kbit);
  start[10] = 1;
  SendMessage(start);

  CanIsNmtMaster = OwnCanNode() == 1 ? 1 : 0;
  StartOwnRequest(0x1F80, 0, 4, 1);
  if (CanNodeRow* own = CanRow(OwnCanNode())) {
    own->nodeState = CAN_NODE_PRESENT;
    SetCanNodeName(own, CAN_NAME_OWN_FAMILY);
  }
}

void CanManagerCycle() {
  using namespace canman;
  ManagerState& m = CanManager;
  // The stop switch ends every state at once. Polling and event handling below go on while
  // stopped, and the next run starts with a full CanManagerInit.
  if (RunSwitch == SWITCH_STOP) {
    CanMasterState = CAN_MASTER_STOPPED;
    CanOwnRowKept = 0;
  }
  // The own row follows the stack's state only while CanOwnRowKept is 0.
  if (CanNodeRow* own = CanRow(OwnCanNode()); own != nullptr && !CanOwnRowKept) {
    const std::uint8_t s = Stack->ownNmtState();
    own->nmtState = s == CAN_STACK_PRE_OPERATIONAL ? CAN_NMT_PRE_OPERATIONAL
                    : s == CAN_STACK_OPERATIONAL   ? CAN_NMT_OPERATIONAL
                                                   : CAN_NMT_NOT_ASSIGNED;
  }

  switch (CanMasterState) {
    case CAN_MASTER_STOPPED:
      if (RunSwitch == SWITCH_RUN) {
        CanManagerInit();
        if (!CanIsNmtMaster) {
          unsigned char name[CAN_MESSAGE_BYTES] = {};
          name[0] = 15;
          std::memcpy(name + 5, CanOwnShortName, 5);
          SendMessage(name);
        }
        m.stepCounter = 0;
        CanMasterState = CAN_MASTER_STARTING;
      }
      break;
    case CAN_MASTER_STARTING:
      // Waits for the request sent by CanManagerInit. The first idle cycle sends the second
      // request and sets the counter to 1; once that is finished too, two more idle cycles raise
      // it to 2 and 3, and asking begins.
      if (RecordState(0) != SDO_IDLE) break;
      if (m.stepCounter == 0) {
        StartOwnRequest(0x1F83, 0x80, 1, 1);
        m.stepCounter = 1;
      } else if (++m.stepCounter >= 3) {
        CanMasterState = CAN_MASTER_ASKING;
      }
      break;
    case CAN_MASTER_ASKING: {
      for (int n = 2; n <= 42; ++n) {
        CanNodeRow& row = CanNodeTable[n];
        if (IsOwnNode(n)) continue;
        const bool wanted =
            (row.claimState != CAN_CLAIM_NONE && row.claimKind != CAN_CLAIM_CROSS_COMM) || CanIsNmtMaster;
        if (!wanted || (row.nodeState != CAN_NODE_NOT_CHECKED && row.nodeState != CAN_NODE_ERROR)) continue;
        if (RequestDeviceNameOf(n) == 0) return;
        row.nodeState = CAN_NODE_CHECKING;
      }
      CanMasterState = CAN_MASTER_NAMING;
      break;
    }
    case CAN_MASTER_NAMING: {
      bool waiting = false;
      for (int n = 2; n <= 42 && !waiting; ++n) {
        CanNodeRow& row = CanNodeTable[n];
        if (row.nodeState != CAN_NODE_CHECKING) continue;
        // One unanswered node holds back the change of state. Nodes already evaluated are no
        // longer in CHECKING, so the next cycle skips them and goes on from here.
        if (RecordState(n) == SDO_BUSY) {
          waiting = true;
          break;
        }
        CheckNodeDeviceName(n);
        if (row.claimState == CAN_CLAIM_WANTED && row.nmtState == CAN_NMT_PRE_OPERATIONAL &&
            row.deviceNameIndex != CAN_NAME_OWN_FAMILY) {
          row.claimState = CAN_CLAIM_FOUND;
          SetCanNodePreOperational(n);
        } else if (CanIsNmtMaster && row.deviceNameIndex == CAN_NAME_OWN_FAMILY) {
          SetCanNodePreOperational(n);
        }
      }
      if (!waiting) CanMasterState = CAN_MASTER_WAITING;
      break;
    }
    case CAN_MASTER_WAITING: {
      // This state only reads the claims; it lasts until no present node is still marked FOUND.
      bool found = false;
      for (int n = 1; n <= 42; ++n)
        if (CanNodeTable[n].nodeState == CAN_NODE_PRESENT && CanNodeTable[n].claimState == CAN_CLAIM_FOUND)
          found = true;
      if (!found) CanMasterState = CAN_MASTER_RUNNING;
      break;
    }
    case CAN_MASTER_RUNNING:
      // While the status bit is set supervision is suspended, and the tenth such cycle sends a
      // message of kind 24 and starts the count again.
      if (Stack->status() & 1) {
        if (++m.faultCounter >= 10) {
          m.faultCounter = 0;
          SendKind(24);
        }
        break;
      }
      if (Stack->ownNmtState() == CAN_STACK_PRE_OPERATIONAL) Stack->localNmt(1);
      CanSupervision();
      break;
    default: break;
  }

  Stack->poll();
  CanEventLoop();

  // Looked at after the events, so an answer from this cycle already frees record 0 for the next.
  // A failed request is sent again unchanged, since the record still holds its address and data.
  const std::uint32_t own = RecordState(0);
  if (own == SDO_DONE) {
    SetRecordIdle(0);
  } else if (own == SDO_FAILED) {
    SetRecordIdle(0);
    StartSdoRequest(CanManagerRecord(0));
  }
}
