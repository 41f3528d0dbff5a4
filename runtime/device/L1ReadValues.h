// What the host's L1READ trend reads of the device: one L1READ block's seven
// analog and twelve digital input values and its 16-character text, read
// through the block's current input slots. The host keeps block numbers
// only, never a reference into the device, so every read checks again that
// the number still holds an L1READ instance (a download, relink or project
// load may have replaced it).
#pragma once

#include <cstdint>

constexpr int L1READ_BLOCK_TYPE = 100;
constexpr int L1READ_ANALOG_INPUTS = 7;
constexpr int L1READ_DIGITAL_INPUTS = 12;
constexpr int L1READ_TEXT_BYTES = 16;

struct L1ReadValues {
  float analog[L1READ_ANALOG_INPUTS];
  std::uint16_t digital[L1READ_DIGITAL_INPUTS];  // as the inputs read them
  unsigned char text[L1READ_TEXT_BYTES];         // device characters, blank-filled
};

// True with *out filled when `block` is a live L1READ instance; else false
// and *out zeroed. Reads only; the device stays as it is.
bool ReadL1ReadValues(std::int32_t block, L1ReadValues* out);
