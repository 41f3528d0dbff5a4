// Fuzz entry of the toolkit's archive text, shared by the libFuzzer target
// and by the bounded driver that CTest runs.
//
// Input byte 0 steers the store: bit 0 EscapeValues, bit 1 CheckSumOn, bit 2
// a read as from the clipboard; the rest is the archive text.
//
//   a refused text    the store keeps what it held (its sections, items and
//                     header) byte for byte
//   an accepted text  no current section; every binary block within its
//                     bounds; written again (when the writer takes it) and
//                     read back, it gives the same sections, items and
//                     blocks, and writing that gives the same text
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Empty when everything held, else what went wrong.
std::string FuzzArchiveText(const std::uint8_t* data, std::size_t size);
