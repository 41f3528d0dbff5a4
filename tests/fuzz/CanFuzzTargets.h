// Fuzz entry of the CAN surface: stack events (SDO server transfers, uploads,
// boot-ups, emergencies, network events), peer records of any size and
// direct SDO server calls, between device cycles of a unit with CAN, CAN
// blocks and cross-communication running. Shared by the libFuzzer target and
// the bounded driver that CTest runs.
//
// Every input starts from one snapshot of the booted unit (the device state
// is restored whole), so inputs do not depend on each other.
//
// Input: a sequence of items, each one control byte and a length byte, then
// that many bytes (fewer at the end of the input):
//
//   control % 4   item
//   0             a stack event: bytes 0..1 the kind (LE), the rest from
//                 event byte 2 on
//   1             a peer record of the item's length
//   2             an SDO server call: bytes 0..1 index (LE), 2 sub-index,
//                 3 bit 0 write, then the data (its length is the size)
//   3             one device cycle
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Empty when every invariant held, else what was wrong.
std::string FuzzCan(const std::uint8_t* data, std::size_t size);
