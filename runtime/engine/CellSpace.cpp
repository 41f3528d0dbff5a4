/*
 * Turns cell indices into byte addresses in BlockDataPool, and writes values through them. Both
 * write functions rely on PoolCellBytes for the range check, so its nullptr becomes their false
 * and nothing is stored. Display reads also accept fixed cells, which come from a table built at
 * compile time.
 */
#include "runtime/engine/CellSpace.h"

#include <bit>

#include "interfaces/LeBytes.h"
#include "runtime/engine/DeviceState.h"

DEVICE_STATE_ARRAY(std::uint16_t, BlockDataPool, BLOCK_DATA_POOL_WORDS);

unsigned char* PoolCellBytes(std::uint32_t slot, std::uint32_t sizeBytes) {
  if (!IsPoolCell(slot)) return nullptr;
  // 64 bits keep the doubling from wrapping: word 0x80000000 would otherwise become byte 0 and
  // pass the check below.
  const std::uint64_t byte = static_cast<std::uint64_t>(PoolWordOfCell(slot)) * 2u;
  // At slot 30015 the byte is 59998 of 60000, so a u16 fits but an f32 is refused.
  if (byte + sizeBytes > sizeof(BlockDataPool)) return nullptr;
  return reinterpret_cast<unsigned char*>(BlockDataPool) + byte;
}

namespace {

// The fixed cells' values in both forms, for the lists that show a cell.
struct FixedCellBytes {
  unsigned char analog[POOL_CELL_BASE][4];
  unsigned char digital[POOL_CELL_BASE][2];
};

constexpr FixedCellBytes MakeFixedCellBytes() {
  FixedCellBytes b{};
  for (std::uint32_t s = 0; s < POOL_CELL_BASE; ++s) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(FIXED_ANALOG_VALUES[s]);
    // Low byte first, as in the pool: 1.0f is 0x3F800000 and is stored as 00 00 80 3F.
    for (int k = 0; k < 4; ++k) b.analog[s][k] = static_cast<unsigned char>(bits >> (8 * k));
    b.digital[s][0] = static_cast<unsigned char>(FIXED_DIGITAL_VALUES[s]);
    b.digital[s][1] = static_cast<unsigned char>(FIXED_DIGITAL_VALUES[s] >> 8);
  }
  return b;
}
constexpr FixedCellBytes kFixedCellBytes = MakeFixedCellBytes();

}  // namespace

const unsigned char* CellValueBytes(std::uint32_t slot, bool digital) {
  if (IsFixedCell(slot)) return digital ? kFixedCellBytes.digital[slot] : kFixedCellBytes.analog[slot];
  return PoolCellBytes(slot, digital ? 2 : 4);
}

bool WriteAnalogCell(std::uint32_t slot, float value) {
  unsigned char* p = PoolCellBytes(slot, 4);
  if (!p) return false;
  le::StoreF32(p, 0, value);
  return true;
}

bool WriteDigitalCell(std::uint32_t slot, std::uint16_t value) {
  unsigned char* p = PoolCellBytes(slot, 2);
  if (!p) return false;
  le::StoreU16(p, 0, value);
  return true;
}
