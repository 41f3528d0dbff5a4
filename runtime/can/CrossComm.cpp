/*
 * Carries the CSEND values of this unit to other units and takes theirs into the CRCV blocks.
 * SendCrossComm gathers the objects of the collected CSENDs into one record for the peers, and
 * ReceiveCrossComm spreads the last stored record over the CRCVs that name its sender as partner.
 * Values are reached through the references in each block's private words, so
 * RegisterCrossCommObjects has to fill these and the Collect functions have to fill the tables
 * before a cycle moves anything.
 */
#include "runtime/can/CrossComm.h"

#include <cstring>

#include "interfaces/LeBytes.h"
#include "runtime/engine/HostServices.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/DeviceState.h"

DEVICE_STATE(CrossCommBlockTable, CsendBlockTable);
DEVICE_STATE(CrossCommBlockTable, CrcvBlockTable);
DEVICE_STATE_ARRAY(unsigned char, ReceivedPeerRecord, PEER_RECORD_BYTES);

// Row is the block pair, column the object; the node number is added. From 0x360 up the bases lie
// 24 apart, so nodes 1 to 24 never collide: 0x360 + 24 = 0x378, and the next range starts at
// 0x379.
const std::uint16_t CROSS_COMM_CAN_IDS[5][5] = {{0x180, 0x2D4, 0x3C0, 0x438, 0x4B0},
                                                {0x280, 0x360, 0x3D8, 0x450, 0x4C8},
                                                {0x1AA, 0x378, 0x3F0, 0x468, 0x4E0},
                                                {0x2AA, 0x390, 0x408, 0x480, 0x4F8},
                                                {0x1D4, 0x3A8, 0x420, 0x498, 0x510}};

namespace {
constexpr int TYPE_CRCV = 56;
constexpr int TYPE_CSEND = 57;

// Slot i always stands for block first + 2i; a missing block leaves a 0 instead of moving later
// ones up, because the slot also fixes the entry's place in the record.
void Collect(CrossCommBlockTable& table, int first, int type) {
  for (int i = 0; i < PEER_ENTRIES; ++i) {
    const auto b = static_cast<std::int16_t>(first + 2 * i);
    table.block[i] = LiveBlockOfType(b, type) ? b : 0;
  }
}

// The reference kept at a private-word offset of a block.
CanRef RefAt(const unsigned char* words, std::uint32_t offset) { return le::LoadU32(words, offset); }

// Marks a unit of the own family present and operational.
void MarkPresent(std::uint32_t node) {
  // OwnCanNode comes as stored, so a number above 42 has no row and changes nothing.
  if (CanNodeRow* row = CanRow(node)) {
    row->nodeState = 3;
    row->nmtState = 3;
    SetCanNodeName(row, CAN_NAME_OWN_FAMILY);
  }
}
}  // namespace

// CSEND 25 and CRCV 26 both give pair 2 and so the same identifiers, 0x1AA + node for object 0.
// The references are written only once all five objects are there.
bool RegisterCrossCommObjects(std::int16_t block, std::uint32_t node, bool transmit, unsigned used, CanRef scratch) {
  unsigned char* w = PrivateWordsOf(block);
  const int offset = block - (transmit ? 21 : 22);
  const int pair = offset / 2;
  if (w == nullptr || offset < 0 || offset % 2 != 0 || pair >= 5) return false;
  CanRef objects[5] = {};
  for (int k = 0; k < 5; ++k) {
    const std::uint32_t id = node + CROSS_COMM_CAN_IDS[pair][k];
    // Object 0 is registered whatever `used` says, since it carries the status bytes and the
    // sequence.
    if (k > 0 && (used & (1u << k)) == 0) {
      objects[k] = scratch;
      continue;
    }
    objects[k] = transmit ? RegisterCanTxObject(id) : RegisterCanRxObject(id);
    if (objects[k] == 0) return false;
  }
  le::StoreU32(w, XCOMM_VALUE_REFS, objects[0] + 4);
  // Value 2 lands at objects[1] + 0, value 3 at objects[1] + 4, value 9 at objects[4] + 4.
  for (int j = 2; j <= 9; ++j) le::StoreU32(w, XCOMM_VALUE_REFS + 4 * (j - 1), objects[j / 2] + (j % 2 == 0 ? 0 : 4));
  le::StoreU32(w, XCOMM_STATUS_A_REF, objects[0]);
  le::StoreU32(w, XCOMM_STATUS_B_REF, objects[0] + 1);
  le::StoreU32(w, XCOMM_SEQUENCE_REF, objects[0] + 2);
  return true;
}

void CollectCsendBlocks() { Collect(CsendBlockTable, 21, TYPE_CSEND); }
void CollectCrcvBlocks() { Collect(CrcvBlockTable, 22, TYPE_CRCV); }

void StorePeerRecord(const void* data, std::size_t size) {
  // A null pointer clears the record just as a wrong size does.
  if (data != nullptr && size == PEER_RECORD_BYTES)
    std::memmove(ReceivedPeerRecord, data, PEER_RECORD_BYTES);
  else
    std::memset(ReceivedPeerRecord, 0, PEER_RECORD_BYTES);
}

void SendCrossComm() {
  CanPendingRequests = 1;
  MarkPresent(OwnCanNode());
  CanOwnRowKept = 1;
  unsigned char record[PEER_RECORD_BYTES] = {};
  le::StoreU16(record, 0, OwnCanNode());
  for (int i = 0; i < PEER_ENTRIES; ++i) {
    const std::int16_t b = CsendBlockTable.block[i];
    // Checked anew each cycle: a block that is no longer a live CSEND leaves its entry zero.
    const unsigned char* w = LiveBlockOfType(b, TYPE_CSEND) ? PrivateWordsOf(b) : nullptr;
    if (w == nullptr) continue;
    unsigned char* entry = record + PeerEntryOffset(i);
    le::StoreI16(entry, 0, b);
    for (std::uint32_t j = 0; j < 9; ++j) {
      const CanRef ref = RefAt(w, XCOMM_VALUE_REFS + 4 * j);
      if (ref != 0) le::StoreU32(entry, PEER_ENTRY_VALUE + 4 * j, CanLoadU32(ref));
    }
    const CanRef a = RefAt(w, XCOMM_STATUS_A_REF), bRef = RefAt(w, XCOMM_STATUS_B_REF);
    // A = 0x12 and B = 0x34 travel as 0x1234.
    if (a != 0 && bRef != 0)
      le::StoreU16(entry, PEER_ENTRY_STATUS, static_cast<std::uint16_t>(CanLoadU8(a) << 8 | CanLoadU8(bRef)));
  }
  SendToPeers(record, sizeof record);
}

void ReceiveCrossComm() {
  CanPendingRequests = 1;
  for (int i = 0; i < PEER_ENTRIES; ++i) {
    const std::int16_t b = CrcvBlockTable.block[i];
    const unsigned char* w = LiveBlockOfType(b, TYPE_CRCV) ? PrivateWordsOf(b) : nullptr;
    if (w == nullptr) continue;
    const std::int16_t node = GetIntConfig(b, 1);
    if (node < 1 || node > 24) continue;  // a stored partner outside its limits
    MarkPresent(static_cast<std::uint32_t>(node));
    // The record is not used up: its values are written again each cycle until another replaces
    // it, and a record from a different sender leaves this block's values standing.
    if (node != le::LoadU16(ReceivedPeerRecord, 0)) continue;
    for (int k = 0; k < PEER_ENTRIES; ++k) {
      const unsigned char* entry = ReceivedPeerRecord + PeerEntryOffset(k);
      // CRCV 24 takes the entry of CSEND 23; an empty entry holds block 0 and matches none.
      if (le::LoadI16(entry, 0) != b - 1) continue;
      for (std::uint32_t j = 0; j < 9; ++j) {
        const CanRef ref = RefAt(w, XCOMM_VALUE_REFS + 4 * j);
        if (ref != 0) CanStoreU32(ref, le::LoadU32(entry, PEER_ENTRY_VALUE + 4 * j));
      }
      const std::uint16_t status = le::LoadU16(entry, PEER_ENTRY_STATUS);
      if (const CanRef bRef = RefAt(w, XCOMM_STATUS_B_REF)) CanStoreU8(bRef, static_cast<std::uint8_t>(status & 0xFF));
      if (const CanRef a = RefAt(w, XCOMM_STATUS_A_REF)) CanStoreU8(a, static_cast<std::uint8_t>(status >> 8));
    }
  }
}
