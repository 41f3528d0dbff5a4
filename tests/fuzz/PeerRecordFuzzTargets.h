// Fuzz entry of the instance link's peer records, shared by the libFuzzer
// target and by the bounded driver that CTest runs: a WM_COPYDATA record
// arriving at the simulation window, as another instance sends it.
//
// Input byte 0 picks the sender (its low two bits): 0 a listed instance,
// 1 an instance not listed, 2 a window of another class, 3 no window; the
// rest is the record, of whatever size.
//
//   listed sender, 202 bytes     the received record is those bytes
//   listed sender, other size    the received record is all zeros
//   any other sender             the received record is unchanged
//
// and always: the peer table holds no window twice, never the own, only
// live simulation windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Empty when everything held, else what went wrong.
std::string FuzzPeerRecord(const std::uint8_t* data, std::size_t size);
