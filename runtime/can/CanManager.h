// The CANopen manager: node table, CAN objects, SDO requests and the SDO
// server of a unit with the CAN interface (NvImage NV_BOARD_OPTIONS bit
// BOARD_CAN).
//
// The protocol stack underneath (frames, transfers, NMT, guarding) is not part
// of the device: the manager reaches it through one table of operations
// (CanStackOps). The default table is a stack without a bus: every call is
// accepted, no event arrives, every node state reads 0. Tests install a
// scripted one.
//
// CAN area (device state, byte-exact, little-endian):
//
//   offset  size        content
//   0       39 x 8      transmit object buffers, buffer k at 8k
//   312     39 x 8      receive object buffers
//   624     43 x 32     the manager's SdoRequestRecords (0 own requests,
//                       n the name request of node n)
//
// CAN reference (u32, kept in private words and pending slots): 0 empty;
// CAN_REF_AREA + offset a byte of the CAN area; CAN_REF_POOL + offset a byte
// of BlockDataPool. Used only through the checked helpers below: a reference
// whose bytes do not lie wholly in its memory reads 0 and writes nothing.
//
// SdoRequestRecord (32 bytes, little-endian):
//
//   offset  size  content
//   0       4     state: 0 idle, 1 busy, 2 done, 3 failed
//   4       1     node
//   5       1     sub-index
//   6       2     index
//   8       2     size (data bytes)
//   10      1     spare
//   11      13    data
//   24      4     abort code (manager records)
//   28      4     second word of an abort (manager records)
//
// Node table (one row per node 0..42, for the blocks and the CAN lists):
// nodeState 0 NC, 1 Ck (name request under way), 2 NR, 3 OK, 4 ES; nmtState
// 0 NA, 1 PO, 2 Er, 3 Op; claimState 0 NU, 1 wanted by a block, 2 found,
// 3 in use; claimKind 4 = cross-communication partner.
//
// SDO server: objects 0x2000 + 16 x block + area, block 1..450. Abort codes
// as named below; the areas and their rules are in SdoServer.cpp.
#pragma once

#include <cstdint>

// ---- node table -----------------------------------------------------------------

// What the manager knows of a node (nodeState; the CAN list shows the letters).
enum CanNodeState : std::uint32_t {
  CAN_NODE_NOT_CHECKED = 0,     // "NC": not asked yet
  CAN_NODE_CHECKING = 1,        // "Ck": its name request is under way
  CAN_NODE_NOT_RESPONDING = 2,  // "NR": the name request got no answer
  CAN_NODE_PRESENT = 3,         // "OK": named and configured
  CAN_NODE_ERROR = 4,           // "ES": an emergency or a wrong boot-up; asked again
};
// The node's NMT state as the manager last saw it (nmtState).
enum CanNmtState : std::uint32_t {
  CAN_NMT_NOT_ASSIGNED = 0,     // "NA"
  CAN_NMT_PRE_OPERATIONAL = 1,  // "PO"
  CAN_NMT_ERROR = 2,            // "Er"
  CAN_NMT_OPERATIONAL = 3,      // "Op"
};
// Whether a block wants the node (claimState).
enum CanClaimState : std::uint32_t {
  CAN_CLAIM_NONE = 0,    // "NU": no block wants it
  CAN_CLAIM_WANTED = 1,  // "Wa": a block wants it, not found yet
  CAN_CLAIM_FOUND = 2,   // "Pa": found, not yet taken into use
  CAN_CLAIM_IN_USE = 3,  // "OK": taken into use by its block
};

struct CanNodeRow {
  std::uint32_t nodeState;   // CanNodeState
  std::uint32_t nmtState;    // CanNmtState
  std::uint32_t claimState;  // CanClaimState
  std::uint8_t claimKind;
  std::uint8_t guardCounter;
  std::uint8_t deviceNameIndex;  // row of the device name table, 0 unknown
  char deviceName[10];           // not necessarily terminated
  std::uint8_t emergencyCount;
  std::uint8_t spare;
  std::uint32_t emergencyData[2];
};
constexpr int CAN_NODE_ROWS = 43;
extern CanNodeRow CanNodeTable[CAN_NODE_ROWS];
// The row of a node, nullptr for a node outside 0..42 (it has no row).
CanNodeRow* CanRow(std::uint32_t node);

constexpr std::uint8_t CAN_CLAIM_CROSS_COMM = 4;
constexpr std::uint8_t CAN_NAME_OWN_FAMILY = 4;

// Device name table: row 1..9; row 0 empty.
constexpr int CAN_DEVICE_NAMES = 10;
extern const char* const CanDeviceNameTable[CAN_DEVICE_NAMES];
// The short name the device answers with; its family row is 4.
extern const char CanOwnShortName[6];
// Names a node by a row of the device name table: the index and the name the
// CAN status list shows, so a node shows the same name however it was found.
void SetCanNodeName(CanNodeRow* row, std::uint8_t nameIndex);

// ---- settings ---------------------------------------------------------------------

// The unit has the CAN interface (NvImage NV_BOARD_OPTIONS bit BOARD_CAN).
bool CanInterfacePresent();
// The device's own node number (system block setting 6, NvImage NV_CAN_NODE),
// as stored: a value above 42 has no row.
std::uint16_t OwnCanNode();
// The bit rate index (setting 7, NV_CAN_SETTING): 0..8 for 10 .. 1000 kbit/s.
std::uint16_t CanBitRateIndex();
// kbit/s of the index; 0 outside 0..8.
std::uint16_t CanBitRateKbit(std::uint16_t index);

// ---- CAN area and references ------------------------------------------------------

constexpr int CAN_OBJECTS = 39;
constexpr int CAN_MANAGER_RECORDS = 43;
constexpr std::uint32_t SDO_RECORD_BYTES = 32;
constexpr std::uint32_t SDO_SHORT_RECORD_BYTES = 24;  // blocks may keep records without the abort words
constexpr std::uint32_t CAN_AREA_TX = 0;
constexpr std::uint32_t CAN_AREA_RX = CAN_AREA_TX + 8 * CAN_OBJECTS;
constexpr std::uint32_t CAN_AREA_RECORDS = CAN_AREA_RX + 8 * CAN_OBJECTS;
constexpr std::uint32_t CAN_AREA_BYTES = CAN_AREA_RECORDS + SDO_RECORD_BYTES * CAN_MANAGER_RECORDS;
static_assert(CAN_AREA_BYTES == 2000);
extern unsigned char CanArea[CAN_AREA_BYTES];

using CanRef = std::uint32_t;
constexpr CanRef CAN_REF_AREA = 0x00010000u;
constexpr CanRef CAN_REF_POOL = 0x00100000u;

// References of a byte of the CAN area, of the block data pool (byte offset),
// of byte `byte` of a block's private words; 0 when out of range.
CanRef CanAreaRef(std::uint32_t offset);
CanRef CanPoolRef(std::uint32_t byteOffset);
CanRef CanPrivateRef(std::int16_t block, std::uint32_t byte);
// A block's private words, nullptr when it has none or no instance.
unsigned char* PrivateWordsOf(std::int16_t block);
// The bytes [ref, ref + size) or nullptr when they do not lie wholly in one
// memory.
unsigned char* CanRefBytes(CanRef ref, std::uint32_t size);
std::uint8_t CanLoadU8(CanRef ref);
std::uint16_t CanLoadU16(CanRef ref);
std::uint32_t CanLoadU32(CanRef ref);
void CanStoreU8(CanRef ref, std::uint8_t v);
void CanStoreU16(CanRef ref, std::uint16_t v);
void CanStoreU32(CanRef ref, std::uint32_t v);

// Field offsets of an SdoRequestRecord.
enum : std::uint32_t {
  SDO_STATE = 0,
  SDO_NODE = 4,
  SDO_SUB_INDEX = 5,
  SDO_INDEX = 6,
  SDO_SIZE = 8,
  SDO_DATA = 11,
  SDO_ABORT = 24,
  SDO_SECOND = 28,
};
constexpr std::uint32_t SDO_DATA_BYTES = 13;
enum : std::uint32_t { SDO_IDLE = 0, SDO_BUSY = 1, SDO_DONE = 2, SDO_FAILED = 3 };
// Reference of manager record n (0..42).
CanRef CanManagerRecord(int n);

// ---- services for the CAN blocks and couplings -------------------------------------

// The 8-byte transmit buffer of a new object; 0 when 39 exist or the
// identifier is registered already.
CanRef RegisterCanTxObject(std::uint32_t identifier);
// The receive buffer of the identifier (shared when registered already);
// 0 when 39 exist.
CanRef RegisterCanRxObject(std::uint32_t identifier);
// Starts the SDO transfer of a record (write of its data). 1 started, 0
// refused: 11 requests in progress, a node without row, a record reference
// that is not whole, or the stack refused.
int StartSdoRequest(CanRef record);
// Queues an SDO upload (read) request of a record; the same rules.
int QueueCanMessage(CanRef record);

constexpr std::uint16_t CAN_MAX_PENDING = 11;
extern std::uint16_t CanPendingRequests;
// The manager's bring-up steps (CanMasterState).
enum CanMasterStep : std::uint32_t {
  CAN_MASTER_STOPPED = 0,   // waits for the engineering to run
  CAN_MASTER_STARTING = 1,  // the own start-up request
  CAN_MASTER_ASKING = 2,    // asks the wanted nodes for their names
  CAN_MASTER_NAMING = 3,    // takes the answers in
  CAN_MASTER_WAITING = 4,   // waits until every found node is taken into use
  CAN_MASTER_RUNNING = 7,   // supervises the nodes
};
extern std::uint32_t CanMasterState;
extern std::uint16_t CanIsNmtMaster;

// Keeps the node chosen on the node reset page (2..42; others ignored).
void SelectCanNodeForReset(std::uint16_t node);
extern std::uint16_t CanResetNode;

// ---- manager --------------------------------------------------------------------------

// 1 while cross-communication runs. It marks the own row operational at the
// end of every cycle; the manager, which runs before the blocks, then leaves
// that row's nmtState as cross-communication gave it instead of taking the
// stack's report, so that a CSEND sees its unit on the bus. Set by
// SendCrossComm; cleared by CanManagerInit and while the engineering is
// stopped (cross-communication starts again with the next run).
extern std::uint8_t CanOwnRowKept;

// Set-up at restart and whenever the manager leaves state 0.
void CanManagerInit();
// One step per device cycle while the unit has CAN.
void CanManagerCycle();

namespace canman {
void RequestDeviceName(int node);
void CheckNodeDeviceName(int node);
void ConfigureCanNode(int node);
void ResetCanNode(int node);
void StartCanNode(int node);
void SetCanNodePreOperational(int node);
void CanSupervision();
void CanEventLoop();
}  // namespace canman

// SDO write log: a ring of 100 entries.
struct SdoLogEntry {
  std::uint32_t value;
  std::uint16_t index;
  std::uint8_t subIndex;
};
constexpr int SDO_LOG_ENTRIES = 100;
void LogSdoWrite(std::uint16_t index, std::uint8_t subIndex, std::uint32_t value);

// ---- SDO server ----------------------------------------------------------------------

constexpr std::uint32_t SDO_ABORT_NONE = 0;
constexpr std::uint32_t SDO_ABORT_NOT_WRITABLE = 0x06010000;
constexpr std::uint32_t SDO_ABORT_READ_ONLY = 0x06010002;
constexpr std::uint32_t SDO_ABORT_NO_OBJECT = 0x06020000;
constexpr std::uint32_t SDO_ABORT_REFUSED = 0x06040043;
constexpr std::uint32_t SDO_ABORT_NO_SUB_INDEX = 0x06090011;
constexpr std::uint32_t SDO_ABORT_GENERAL = 0x08000000;

// Abort code of an access to index:subIndex (write 1 for a download), 0 when
// it may proceed.
std::uint32_t SdoServerCheck(std::uint16_t index, std::uint8_t subIndex, int write);
// Reads the value into out (most significant byte first, counts least
// significant first); returns its length, 0 when it cannot be read.
std::uint32_t SdoServerRead(std::uint16_t index, std::uint8_t subIndex, unsigned char out[4]);
// Writes size bytes (most significant first); 0 done, else the abort code.
std::uint32_t SdoServerWrite(std::uint16_t index, std::uint8_t subIndex, const unsigned char* data, std::uint32_t size);

// ---- the protocol stack ----------------------------------------------------------------

constexpr std::uint32_t CAN_MESSAGE_BYTES = 66;

// Events the stack hands over (its next-event kind).
enum CanStackEvent : std::uint16_t {
  CAN_EVENT_NONE = 0,
  CAN_EVENT_SDO_DOWNLOAD_DONE = 6,  // our write to a node finished
  CAN_EVENT_SDO_UPLOAD_DONE = 9,    // our read of a node finished
  CAN_EVENT_SERVER_DOWNLOAD = 11,   // a master writes one of our objects
  CAN_EVENT_SERVER_UPLOAD = 13,     // a master reads one of our objects
  CAN_EVENT_BOOT_OR_EMERGENCY = 16,
  CAN_EVENT_NETWORK = 18,  // sub-kind in byte 2: SDO abort, node state change
  CAN_EVENT_NODE_LOST = 41,
};

// NMT states as the stack reports and sets them.
enum CanStackNmtState : std::uint8_t {
  CAN_STACK_STOPPED = 4,
  CAN_STACK_OPERATIONAL = 5,
  CAN_STACK_STATE_7 = 7,  // a further state the stack reports: a lost node in it keeps its row
  CAN_STACK_PRE_OPERATIONAL = 0x7F,
};

struct CanStackOps {
  // Send slot: false when busy (the manager then fills the message with 0xFF).
  bool (*send)(unsigned char message[CAN_MESSAGE_BYTES]);
  void (*start)();
  void (*poll)();
  // Next event into the buffer (pre-filled with 0xFF); 0 = none.
  std::uint16_t (*nextEvent)(unsigned char event[CAN_MESSAGE_BYTES]);
  int (*startSdo)(std::uint8_t node, std::uint16_t index, std::uint8_t subIndex, std::uint16_t size,
                  const unsigned char* data);
  void (*removeNode)(std::uint8_t handle);
  void (*addNode)(std::uint8_t handle, std::uint16_t guardMs, std::uint8_t retry);
  void (*setNodeState)(std::uint8_t handle, std::uint8_t state);
  void (*localNmt)(std::uint8_t command);
  std::uint8_t (*nodeState)(std::uint8_t handle);  // CanStackNmtState
  std::uint8_t (*ownNmtState)();
  std::uint8_t (*status)();  // bit 0 fault
  void (*sdoAbort)(std::uint32_t id, std::uint32_t code);
  void (*sdoWriteConfirm)(std::uint32_t id, std::uint16_t index, std::uint8_t subIndex);
  void (*sdoReadAnswer)(std::uint32_t id, std::uint16_t index, std::uint8_t subIndex, std::uint32_t length,
                        const unsigned char* data);
};
// The stack without a bus.
extern const CanStackOps CanStubStack;
// Installs a stack (nullptr: the stubs). Not owned.
void SetCanStack(const CanStackOps* ops);

// ---- cross-communication ---------------------------------------------------------------

// The CSEND and CRCV blocks, collected when the engineering starts; one send
// and one receive per device cycle afterwards (CrossComm.h).
void CollectCsendBlocks();
void CollectCrcvBlocks();
void SendCrossComm();
void ReceiveCrossComm();
