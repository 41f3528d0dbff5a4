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
#pragma once

#include <cstdint>

#include "runtime/engine/BlockTypes.h"

namespace canopen {

constexpr std::uint16_t PRIVATE_WORDS = 34;
constexpr std::uint32_t BYTE_REFS = 2;  // object o (0, 1), byte b at 2 + 32o + 4b
extern const std::int16_t IntConfigDefaults[4];
extern const IntParamRow IntConfigRows[4];
extern const BlockNumberRange Numbers[2];

// The start of every start pass; transmit chooses the objects' kind.
void Start(std::int16_t block, bool transmit);
// One calc's handshake; returns true when the block exchanges this cycle.
// start: the "start" input is unconnected or 1.
bool Handshake(std::int16_t block, bool start);
// The reference of data byte b (0..7) of object o (0, 1), 0 when unused.
std::uint32_t ByteRef(std::int16_t block, int o, int b);
std::uint8_t Para(int type, ParamRequest* request, std::uint16_t* out);

}  // namespace canopen
