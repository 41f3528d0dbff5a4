#include "runtime/engine/CellSpace.h"

#include "interfaces/LeBytes.h"
#include "runtime/engine/DeviceState.h"

DEVICE_STATE_ARRAY(std::uint16_t, BlockDataPool, BLOCK_DATA_POOL_WORDS);

unsigned char* PoolCellBytes(std::uint32_t slot, std::uint32_t sizeBytes) {
  if (!IsPoolCell(slot)) return nullptr;
  const std::uint64_t byte = static_cast<std::uint64_t>(PoolWordOfCell(slot)) * 2u;
  if (byte + sizeBytes > sizeof(BlockDataPool)) return nullptr;
  return reinterpret_cast<unsigned char*>(BlockDataPool) + byte;
}

float ReadAnalogCell(std::uint32_t slot) {
  switch (slot) {
    case UnconnectedAnalog: return 0.0f;
    case UnconnectedDigital: return 0.0f;
    case UnconnectedOne: return 1.0f;
    case UnconnectedDigitalOne: return 1.0f;
    case PlusOverflowCell: return OverflowValue;
    case MinusOverflowCell: return -OverflowValue;
    default: break;
  }
  const unsigned char* p = PoolCellBytes(slot, 4);
  return p ? le::LoadF32(p, 0) : 0.0f;
}

std::uint16_t ReadDigitalCell(std::uint32_t slot) {
  switch (slot) {
    case UnconnectedDigitalOne: return 1;
    case UnconnectedOne: return 1;
    default: break;
  }
  if (IsFixedCell(slot)) return 0;
  const unsigned char* p = PoolCellBytes(slot, 2);
  return p ? le::LoadU16(p, 0) : 0;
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
