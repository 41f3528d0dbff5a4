// What CPREAD and CPWRIT share: their configuration rows, start and node
// handshake; each type adds its exchange.
//
// Integer configuration: 1 "NodeId" (1..42), 2 "Guard" (0 off, 1 on), 3
// "COBid1", 4 "COBid2" (CAN identifiers 385..1320, or -32000: not used).
// Digital outputs: 1 "id-err", 2 "et-err", 3 "valid".
//
// Private words: u8 state (1, 2, 3, 4, 6, 7), u8 node-wait counter, eight
// CAN references to the data bytes of object 1, eight of object 2 (0 when the
// object is not used).
//
// Start and Handshake take the pins of the calling type: the two types place
// their outputs, configuration and private words at different offsets, and
// each gets its own constant ones.
#pragma once

#include <cstdint>
#include <cstring>

#include "interfaces/LeBytes.h"
#include "runtime/can/CanManager.h"
#include "runtime/engine/BlockContract.h"

namespace canopen {

constexpr std::uint16_t PRIVATE_WORDS = 34;
constexpr std::uint32_t BYTE_REFS = 2;  // object o (0, 1), byte b at 2 + 32o + 4b
extern const std::int16_t IntConfigDefaults[4];
extern const IntParamRow IntConfigRows[4];
extern const BlockNumberRange Numbers[2];

// The start of every start pass; transmit chooses the objects' kind.
template <const BlockTemplate& T>
void Start(std::int16_t block, const BlockPins<T>& pins, bool transmit);
// One calc's handshake; returns true when the block exchanges this cycle.
// start: the "start" input is unconnected or 1.
template <const BlockTemplate& T>
bool Handshake(const BlockPins<T>& pins, bool start);
// The reference of data byte b (0..7) of object o (0, 1) in a block's
// private words (nullptr: none), 0 when unused.
inline std::uint32_t ByteRefIn(const unsigned char* words, int o, int b) {
  return words != nullptr ? le::LoadU32(words, BYTE_REFS + 32u * o + 4u * b) : 0;
}
std::uint8_t Para(int type, ParamRequest* request, std::uint16_t* out);

// ---- the shared start and handshake ---------------------------------------------

enum : std::uint8_t { WAIT = 1, SHAKE = 2, OFF = 3, STARTABLE = 4, READY = 6, RUNNING = 7 };
enum : std::uint8_t { ID_ERR = 1, ET_ERR = 2, VALID = 3 };
constexpr std::uint32_t STATE = 0, COUNTER = 1;

// The node table row of a NodeId, nullptr outside 1..42.
inline CanNodeRow* NodeRow(std::int16_t node) {
  return node >= 1 && node <= 42 ? CanRow(static_cast<std::uint32_t>(node)) : nullptr;
}

template <const BlockTemplate& T>
void Start(std::int16_t b, const BlockPins<T>& pins, bool transmit) {
  static_assert(T.D == 3 && T.K == 4 && T.M == PRIVATE_WORDS);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  const auto off = [&](std::uint8_t output) {
    w[STATE] = OFF;
    pins.SetDigitalOutput(output, 1);
  };
  TakeOverNewConfig(b);
  std::memset(w, 0, 2 * PRIVATE_WORDS);
  for (std::uint8_t n = 1; n <= 3; ++n) pins.SetDigitalOutput(n, 0);
  if (!CanInterfacePresent()) return off(ET_ERR);
  if (pins.IntConfig(2) == 1) {
    CanNodeRow* row = NodeRow(pins.IntConfig(1));
    // A stored NodeId outside its limits names no node: no row is touched.
    if (row == nullptr || pins.IntConfig(1) == OwnCanNode()) return off(ID_ERR);
    if (row->claimState == 1) return off(ET_ERR);
    row->claimState = 1;
  }
  w[STATE] = WAIT;
  for (int o = 0; o < 2; ++o) {
    const std::int16_t id = pins.IntConfig(static_cast<unsigned>(3 + o));
    if (id == NO_VALUE) continue;
    const auto identifier = static_cast<std::uint32_t>(static_cast<std::uint16_t>(id));
    const CanRef object = transmit ? RegisterCanTxObject(identifier) : RegisterCanRxObject(identifier);
    if (object == 0) return off(ID_ERR);
    for (int k = 0; k < 8; ++k) le::StoreU32(w, BYTE_REFS + 32u * o + 4u * k, object + static_cast<CanRef>(k));
  }
}

template <const BlockTemplate& T>
bool Handshake(const BlockPins<T>& pins, bool start) {
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return false;
  const bool guarded = pins.IntConfig(2) == 1;
  CanNodeRow* row = NodeRow(pins.IntConfig(1));
  if (guarded && row == nullptr) w[STATE] = OFF;
  switch (w[STATE]) {
    case WAIT:
      if (!guarded) {
        w[STATE] = SHAKE;
        w[COUNTER] = 0;
        break;
      }
      row->claimState = 1;
      if (row->nodeState == 3) {
        pins.SetDigitalOutput(ID_ERR, 0);
        row->claimState = 2;
        w[STATE] = SHAKE;
        w[COUNTER] = 0;
      } else {
        if (w[COUNTER] < 21) ++w[COUNTER];
        if (w[COUNTER] > 20) pins.SetDigitalOutput(ID_ERR, 1);
      }
      break;
    case SHAKE: w[STATE] = STARTABLE; break;
    case STARTABLE:
      if (start) {
        if (guarded) row->claimState = 3;
        w[STATE] = READY;
      }
      break;
    case READY:
    case RUNNING:
      if (guarded && row->nmtState != 3) {
        if (w[STATE] == RUNNING || row->nmtState != 1) {
          w[STATE] = WAIT;
          pins.SetDigitalOutput(VALID, 0);
        }
        break;
      }
      w[STATE] = RUNNING;
      return true;
    default: pins.SetDigitalOutput(VALID, 0); break;
  }
  return false;
}

}  // namespace canopen
