// What the remote-I/O module blocks share: VL_DI (15), VL_DO (16), VL_AI
// (17), VL_AO (18), VL_AI+ (19) and VL_DMS (22).
//
// A module block's analog input 1 ("Slot x") is wired to one of the nine
// slot outputs of a C_VL5x coupler (blocks 21..25); the output carries the
// slot locator 1000 x coupler block + word index of the slot's record in the
// coupler's instance. The block claims that record at its start step, puts
// the reference of its parameter request list into it, judges the module
// code the coupler read from the node and then exchanges its channel words
// with the record.
//
// Private words of every module type, in order:
//
//   offset  size  field
//   0       i16   coupler block (locator / 1000)
//   2       i16   record index (locator mod 1000)
//   4       i16   last coupler state (1 after the start step)
//   6             the type's own working values, then the parameter
//                 request list: i16 count, then the entries
//
// Request entry (12 bytes; the coupler copies bytes 2..11 into its request
// record from the sub-index on):
//
//   offset  size  field
//   0       u8    send flag (1 = to be sent)
//   1       u8    done flag
//   2       u8    sub-index
//   3       u16   object index
//   5       u16   size in bytes
//   7       u8    spare
//   8       u8[4] data, little-endian
//
// Common digital outputs: 1 "et-err", 2 "slotid", 3 "valid".
#pragma once

#include <cstdint>

#include "blocks/BlockSupport.h"

namespace vlmod {

// ---- private words ---------------------------------------------------------------
enum : std::uint32_t { COUPLER = 0, RECORD_INDEX = 2, LAST_STATE = 4, OWN = 6 };

// ---- request entries ---------------------------------------------------------------
constexpr std::uint32_t ENTRY_BYTES = 12;
enum : std::uint32_t { E_SEND = 0, E_DONE = 1, E_SUB = 2, E_INDEX = 3, E_SIZE = 5, E_SPARE = 7, E_DATA = 8 };
// Bytes of a request list of n entries (the count word included).
constexpr std::uint32_t ListBytes(std::uint32_t n) { return 2 + ENTRY_BYTES * n; }

// ---- outputs -------------------------------------------------------------------------
enum : std::uint8_t { ET_ERR = 1, SLOTID = 2, VALID = 3 };
enum : std::uint8_t { IN_SLOT = 1 };

}  // namespace vlmod

// Start step until the mechanism is in place: configuration taken over,
// private words and outputs cleared.
void VlModuleStartPlain(std::int16_t block);
