// The cell space of block inputs.
//
// Every input slot of a block instance is a 32-bit cell index. The first
// indices name fixed cells; from POOL_CELL_BASE on, an index names the word
// offset of an output cell in BlockDataPool. A zeroed slot therefore reads the
// unconnected analog cell, 0.0, and is harmless.
//
//   index  cell                    value
//   0      UnconnectedAnalog       f32 0.0
//   1      UnconnectedDigital      u16 0
//   2      UnconnectedOne          f32 1.0
//   3      UnconnectedDigitalOne   u16 1
//   4      PlusOverflowCell        f32 +OverflowValue (read-only)
//   5      MinusOverflowCell       f32 -OverflowValue (read-only)
//   16+w   the output at word w of BlockDataPool
//
// Fixed cells are read-only: a write to one is refused. A pool index whose
// value would pass the pool's end reads 0 and is refused on write.
#pragma once

#include <cstdint>

#include "interfaces/LeBytes.h"

constexpr std::uint32_t BLOCK_DATA_POOL_WORDS = 30000;

// The bound of every analog block output.
constexpr float OverflowValue = 1.5e37f;

enum FixedCell : std::uint32_t {
  UnconnectedAnalog = 0,
  UnconnectedDigital = 1,
  UnconnectedOne = 2,
  UnconnectedDigitalOne = 3,
  PlusOverflowCell = 4,
  MinusOverflowCell = 5,
};
constexpr std::uint32_t POOL_CELL_BASE = 16;

// Instances and block text records, 16-bit words, little-endian.
extern std::uint16_t BlockDataPool[BLOCK_DATA_POOL_WORDS];

constexpr std::uint32_t PoolCell(std::uint32_t poolWord) { return POOL_CELL_BASE + poolWord; }
constexpr bool IsUnconnectedAnalogSlot(std::uint32_t slot) { return slot == UnconnectedAnalog; }
constexpr bool IsFixedCell(std::uint32_t slot) { return slot < POOL_CELL_BASE; }
constexpr bool IsPoolCell(std::uint32_t slot) { return slot >= POOL_CELL_BASE; }
constexpr std::uint32_t PoolWordOfCell(std::uint32_t slot) { return slot - POOL_CELL_BASE; }

// Byte address of a pool cell of the given size, or nullptr when the slot is
// a fixed cell or the value would not lie wholly inside the pool.
unsigned char* PoolCellBytes(std::uint32_t slot, std::uint32_t sizeBytes);

// The bytes a list shows for a cell: the pool cell itself, or for a fixed
// cell a read-only copy of its value (f32 when digital is false, else u16,
// little-endian) as ReadAnalogCell and ReadDigitalCell give it. nullptr for
// a pool cell that would pass the pool's end.
const unsigned char* CellValueBytes(std::uint32_t slot, bool digital);

// The values the fixed cells read (6..15 are unused and read 0).
inline constexpr float FIXED_ANALOG_VALUES[POOL_CELL_BASE] = {0.0f, 0.0f, 1.0f, 1.0f, OverflowValue, -OverflowValue};
inline constexpr std::uint16_t FIXED_DIGITAL_VALUES[POOL_CELL_BASE] = {0, 0, 1, 1, 0, 0};

// Every block input is read through these: a pool cell in place, a fixed
// cell from its table, a pool cell that would pass the pool's end as 0.
// A pool cell, the common case, is found with one comparison: below the pool
// base the word index wraps to beyond the pool.
inline float ReadAnalogCell(std::uint32_t slot) {
  const std::uint32_t word = slot - POOL_CELL_BASE;
  if (word <= BLOCK_DATA_POOL_WORDS - 2) return le::LoadF32(BlockDataPool + word, 0);
  if (IsFixedCell(slot)) return FIXED_ANALOG_VALUES[slot];
  return 0.0f;
}
inline std::uint16_t ReadDigitalCell(std::uint32_t slot) {
  const std::uint32_t word = slot - POOL_CELL_BASE;
  if (word <= BLOCK_DATA_POOL_WORDS - 1) return BlockDataPool[word];
  if (IsFixedCell(slot)) return FIXED_DIGITAL_VALUES[slot];
  return 0;
}
bool WriteAnalogCell(std::uint32_t slot, float value);
bool WriteDigitalCell(std::uint32_t slot, std::uint16_t value);
