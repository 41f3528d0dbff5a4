// Cross-communication between instances: each unit's CSEND blocks reach the
// CRCV blocks of the other running units through one PeerRecord per device
// cycle, which the host hands to every other instance.
//
// PeerRecord (202 bytes, little-endian, no padding; the host carries it as
// opaque bytes):
//
//   offset    size  content
//   0         2     u16 sender: the sending unit's own CAN node
//   2 + 40i   40    PeerEntry i (i = 0..4) for the CSEND at block 21 + 2i
//
// PeerEntry (all zero when the slot holds no CSEND):
//
//   offset       size  content
//   0            2     i16 block number of the CSEND
//   2 + 4(j-1)   4     value j (j = 1..9), bit for bit
//   38           2     u16 status = status byte A x 256 + status byte B
//
// CrossCommObject: the five 8-byte CAN objects of a CSEND (transmit) or CRCV
// (receive), values as f32 bit patterns, little-endian:
//
//   object  bytes 0-3                                   bytes 4-7
//   0       A (di 1..8), B (di 9..16), u16 sequence     value 1
//   k=1..4  value 2k                                    value 2k+1
//
// Both block types keep CAN references to their nine value words, the two
// status bytes and the sequence counter in their private words, at the
// offsets below (set by their init; 0 where an object could not be had).
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/can/CanManager.h"

constexpr std::uint32_t PEER_RECORD_BYTES = 202;
constexpr std::uint32_t PEER_ENTRY_BYTES = 40;
constexpr int PEER_ENTRIES = 5;
constexpr std::uint32_t PeerEntryOffset(int i) { return 2 + PEER_ENTRY_BYTES * static_cast<std::uint32_t>(i); }
constexpr std::uint32_t PEER_ENTRY_VALUE = 2;    // value j at 2 + 4(j - 1)
constexpr std::uint32_t PEER_ENTRY_STATUS = 38;  // A x 256 + B
static_assert(PeerEntryOffset(PEER_ENTRIES) == PEER_RECORD_BYTES);
static_assert(PEER_ENTRY_STATUS + 2 == PEER_ENTRY_BYTES);

// Private-word byte offsets of the references, the same in CSEND and CRCV.
enum : std::uint32_t {
  XCOMM_STATE = 0,
  XCOMM_COUNTER = 1,
  XCOMM_VALUE_REFS = 2,  // nine u32, value j at 2 + 4(j - 1)
  XCOMM_STATUS_A_REF = 38,
  XCOMM_STATUS_B_REF = 42,
  XCOMM_SEQUENCE_REF = 46,
  XCOMM_REFS_END = 50,
};

// CAN identifier bases of the five objects per block pair 21/22 .. 29/30.
extern const std::uint16_t CROSS_COMM_CAN_IDS[5][5];
// Registers a block's five objects for node and fills its references;
// objects whose `used` bit (1 << k) is clear take the scratch buffer instead
// (transmit only). Returns false when an object could not be had.
bool RegisterCrossCommObjects(std::int16_t block, std::uint32_t node, bool transmit, unsigned used, CanRef scratch);

// The blocks collected at the coupling start: block numbers, 0 = empty.
struct CrossCommBlockTable {
  std::int16_t block[PEER_ENTRIES];
};
extern CrossCommBlockTable CsendBlockTable;
extern CrossCommBlockTable CrcvBlockTable;

// The last record received from any instance.
extern unsigned char ReceivedPeerRecord[PEER_RECORD_BYTES];
// Keeps a record that arrived: 202 bytes are copied whole, any other size
// clears the record to zeros (sender 0 matches no CRCV).
void StorePeerRecord(const void* data, std::size_t size);
