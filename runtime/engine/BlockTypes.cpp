#include "runtime/engine/BlockTypes.h"

#include <cstdio>
#include <cstdlib>

#include "interfaces/LeBytes.h"
#include "runtime/engine/DeviceState.h"

// The catalogue is not device state: it is filled once at start-up and a
// device reset leaves it alone.
BlockTypeRow BlockTypeTable[BLOCK_TYPE_COUNT];

namespace {
// Which rows a registrar filled, to catch two files claiming one type.
bool RowRegistered[BLOCK_TYPE_COUNT];
}  // namespace

BlockTypeRegistrar::BlockTypeRegistrar(int type, const BlockTypeRow& row) {
  if (type < 0 || type >= BLOCK_TYPE_COUNT || RowRegistered[type]) {
    std::fprintf(stderr, "EMU63: block type %d registered twice or out of range\n", type);
    std::abort();
  }
  RowRegistered[type] = true;
  BlockTypeTable[type] = row;
}

BlockTypeRow InstallBlockTypeForTest(int type, const BlockTypeRow& row) {
  if (type < 0 || type >= BLOCK_TYPE_COUNT) return BlockTypeRow{};
  BlockTypeRow old = BlockTypeTable[type];
  BlockTypeTable[type] = row;
  return old;
}

const BlockTypeRow* TypeRow(int type) {
  if (type < 0 || type >= BLOCK_TYPE_COUNT) return nullptr;
  return &BlockTypeTable[type];
}

bool TypeHasTemplate(int type) {
  const BlockTypeRow* row = TypeRow(type);
  return row != nullptr && row->tmpl != nullptr;
}

DEVICE_STATE_ARRAY(std::uint16_t, BlockWiringPool, BLOCK_WIRING_POOL_WORDS);
DEVICE_STATE(std::uint16_t, BlockDataFill);
DEVICE_STATE(std::uint16_t, BlockTextStart);
DEVICE_STATE(std::uint16_t, BlockWiringFill);
DEVICE_STATE_ARRAY(BlockInstanceEntry, BlockInstanceTable, BLOCK_TABLE_SIZE);
DEVICE_STATE_ARRAY(std::uint16_t, SystemRecord, SYSTEM_RECORD_WORDS);
DEVICE_STATE(std::int16_t, CurrentBlock);

static_assert(InstanceSizeWords(0, 0, 0, 0, 0, 5, 0, 9, 0, 0, 5) == SYSTEM_RECORD_WORDS);
static_assert(sizeof(BlockWiringPool) == 2 * 10000);
static_assert(sizeof(BlockInstanceTable) / sizeof(BlockInstanceTable[0]) == 451);

void SetUpSystemRecord() {
  // block 0, size, type 0, group 0; A D I J F = 0; P = 5 at word 9; C = 0 at
  // word 20; K = 9 at word 21; T, N, M at words 40, 41, 42.
  SystemRecord[0] = 0;
  SystemRecord[1] = SYSTEM_RECORD_WORDS;
  SystemRecord[2] = 0;
  SystemRecord[3] = 0;
  for (int w = 4; w <= 8; ++w) SystemRecord[w] = 0;
  SystemRecord[9] = 5;
  SystemRecord[20] = 0;
  SystemRecord[21] = 9;
  SystemRecord[40] = 0;
  SystemRecord[41] = 0;
  SystemRecord[42] = 5;
}

std::uint16_t GetSystemTextLink() { return SystemRecord[SYSTEM_RECORD_WORDS - 1]; }
void SetSystemTextLink(std::uint16_t word) { SystemRecord[SYSTEM_RECORD_WORDS - 1] = word; }

std::int32_t InstanceWord(std::int16_t block) {
  if (block < 1 || block > MAX_BLOCK) return -1;
  const std::uint32_t ref = BlockInstanceTable[block].instance;
  if (ref == 0 || ref > BLOCK_DATA_POOL_WORDS) return -1;
  return static_cast<std::int32_t>(ref - 1);
}

unsigned char* InstanceBytes(std::int16_t block) {
  if (block == 0) return reinterpret_cast<unsigned char*>(SystemRecord);
  const std::int32_t w = InstanceWord(block);
  if (w < 0) return nullptr;
  return reinterpret_cast<unsigned char*>(BlockDataPool) + 2 * static_cast<std::uint32_t>(w);
}

unsigned char* WiringBytes(std::int16_t block) {
  if (block < 1 || block > MAX_BLOCK) return nullptr;
  const std::uint32_t ref = BlockInstanceTable[block].wiring;
  if (ref == 0 || ref > BLOCK_WIRING_POOL_WORDS) return nullptr;
  return reinterpret_cast<unsigned char*>(BlockWiringPool) + 2 * (ref - 1);
}

int BlockTypeOf(std::int16_t block) {
  if (block == 0) return 0;
  const unsigned char* inst = InstanceBytes(block);
  if (inst == nullptr) return -1;
  const std::uint16_t type = le::LoadU16(inst, 4);
  return type < BLOCK_TYPE_COUNT ? type : -1;
}

const BlockTypeRow* BlockRow(std::int16_t block) {
  const int type = BlockTypeOf(block);
  return type < 0 ? nullptr : &BlockTypeTable[type];
}

bool BlockExists(std::int16_t block) { return BlockTypeOf(block) >= 0; }

std::uint16_t BlockTimeGroup(std::int16_t block) {
  const unsigned char* inst = InstanceBytes(block);
  return inst ? le::LoadU16(inst, 6) : 0;
}

InstanceLayout LayoutOf(const BlockTypeRow& r) {
  InstanceLayout l{};
  const std::uint32_t o = 4u * (r.A + r.I + r.J) + 2u * r.D;
  l.analogOutput = 10;
  l.digitalOutput = 12 + 4u * r.A;
  l.analogSlot = 14 + 4u * r.A + 2u * r.D;
  l.digitalSlot = 16 + 4u * r.A + 2u * r.D + 4u * r.I;
  l.floatParam = 18 + o;
  const std::uint32_t afterF = o + 8u * r.F;
  l.intParam = 20 + afterF;
  const std::uint32_t afterP = afterF + 4u * r.P;
  l.floatConfig = 22 + afterP;
  const std::uint32_t afterC = afterP + 8u * r.C;
  l.intConfig = 24 + afterC;
  const std::uint32_t afterK = afterC + 4u * r.K;
  l.text = 26 + afterK;
  const std::uint32_t afterT = afterK + 16u * r.T;
  l.dataWord = 28 + afterT;
  const std::uint16_t n = r.tmpl ? r.tmpl->N : 0;
  l.mCount = 28 + afterT + 2u * n;
  return l;
}

namespace {
enum class Area { AnalogOut, DigitalOut, AnalogSlot, DigitalSlot, FloatParam, IntParam, FloatConfig, IntConfig, Text };

bool AreaElement(std::int16_t block, std::uint8_t n, unsigned char** out, Area area) {
  unsigned char* inst = InstanceBytes(block);
  if (inst == nullptr || n == 0) return false;
  const BlockTypeRow& r = *BlockRow(block);
  const InstanceLayout l = LayoutOf(r);
  std::uint32_t count = 0, first = 0, width = 0;
  switch (area) {
    case Area::AnalogOut: count = r.A, first = l.analogOutput, width = 4; break;
    case Area::DigitalOut: count = r.D, first = l.digitalOutput, width = 2; break;
    case Area::AnalogSlot: count = r.I, first = l.analogSlot, width = 4; break;
    case Area::DigitalSlot: count = r.J, first = l.digitalSlot, width = 4; break;
    case Area::FloatParam: count = r.F, first = l.floatParam, width = 4; break;
    case Area::IntParam: count = r.P, first = l.intParam, width = 2; break;
    case Area::FloatConfig: count = r.C, first = l.floatConfig, width = 4; break;
    case Area::IntConfig: count = r.K, first = l.intConfig, width = 2; break;
    case Area::Text: count = r.T, first = l.text, width = 16; break;
  }
  if (n > count) return false;
  *out = inst + first + width * (n - 1u);
  return true;
}
}  // namespace

bool GetAnalogOutputPtr(std::int16_t b, std::uint8_t n, unsigned char** out) {
  return AreaElement(b, n, out, Area::AnalogOut);
}
bool GetDigitalOutputPtr(std::int16_t b, std::uint8_t n, unsigned char** out) {
  return AreaElement(b, n, out, Area::DigitalOut);
}
bool GetAnalogInputSlot(std::int16_t b, std::uint8_t n, unsigned char** out) {
  return AreaElement(b, n, out, Area::AnalogSlot);
}
bool GetDigitalInputSlot(std::int16_t b, std::uint8_t n, unsigned char** out) {
  return AreaElement(b, n, out, Area::DigitalSlot);
}
bool GetFloatParamPtr(std::int16_t b, std::uint8_t n, unsigned char** out) {
  return AreaElement(b, n, out, Area::FloatParam);
}
bool GetIntParamPtr(std::int16_t b, std::uint8_t n, unsigned char** out) {
  return AreaElement(b, n, out, Area::IntParam);
}
bool GetFloatConfigPtr(std::int16_t b, std::uint8_t n, unsigned char** out) {
  return AreaElement(b, n, out, Area::FloatConfig);
}
bool GetIntConfigPtr(std::int16_t b, std::uint8_t n, unsigned char** out) {
  return AreaElement(b, n, out, Area::IntConfig);
}
bool GetBlockTextPtr(std::int16_t b, std::uint8_t n, unsigned char** out) { return AreaElement(b, n, out, Area::Text); }

bool GetPersistentWordPtr(std::int16_t block, std::uint8_t n, unsigned char** out) {
  unsigned char* inst = InstanceBytes(block);
  if (inst == nullptr || n == 0) return false;
  const BlockTypeRow& r = *BlockRow(block);
  const std::uint16_t count = r.tmpl ? r.tmpl->N : 0;
  if (n > count) return false;
  *out = inst + LayoutOf(r).dataWord + 2u * (n - 1u);
  return true;
}

bool GetPrivateWords(std::int16_t block, unsigned char** out, std::uint16_t* count) {
  unsigned char* inst = InstanceBytes(block);
  if (inst == nullptr) return false;
  const BlockTypeRow& r = *BlockRow(block);
  const std::uint16_t m = block == 0 ? 5 : (r.tmpl ? r.tmpl->M : 0);
  *out = inst + LayoutOf(r).mCount + 2;
  *count = m;
  return true;
}

bool AnalogOutputCell(std::int16_t block, std::uint8_t n, std::uint32_t* cell) {
  const std::int32_t w = InstanceWord(block);
  const BlockTypeRow* r = BlockRow(block);
  if (w < 0 || r == nullptr || n == 0 || n > r->A) return false;
  *cell = PoolCell(static_cast<std::uint32_t>(w) + (LayoutOf(*r).analogOutput + 4u * (n - 1u)) / 2u);
  return true;
}

bool DigitalOutputCell(std::int16_t block, std::uint8_t n, std::uint32_t* cell) {
  const std::int32_t w = InstanceWord(block);
  const BlockTypeRow* r = BlockRow(block);
  if (w < 0 || r == nullptr || n == 0 || n > r->D) return false;
  *cell = PoolCell(static_cast<std::uint32_t>(w) + (LayoutOf(*r).digitalOutput + 2u * (n - 1u)) / 2u);
  return true;
}

bool LiveBlockOfType(std::int32_t block, int type) {
  if (block < 0 || block > MAX_BLOCK) return false;
  const int t = BlockTypeOf(static_cast<std::int16_t>(block));
  if (t < 0) return false;
  return type < 0 || t == type;
}

std::int16_t LiveBlockAtPoolWord(std::uint32_t word, int type) {
  if (word >= BLOCK_DATA_POOL_WORDS) return 0;
  for (std::int16_t b = 1; b <= MAX_BLOCK; ++b) {
    const std::int32_t w = InstanceWord(b);
    if (w < 0) continue;
    const BlockTypeRow* r = BlockRow(b);
    if (r == nullptr || r->tmpl == nullptr) continue;
    const std::uint32_t start = static_cast<std::uint32_t>(w);
    if (word >= start && word < start + r->tmpl->size) {
      if (type >= 0 && BlockTypeOf(b) != type) return 0;
      return b;
    }
  }
  return 0;
}

std::int16_t LiveBlockAtCell(std::uint32_t cell, int type) {
  if (!IsPoolCell(cell)) return 0;
  return LiveBlockAtPoolWord(PoolWordOfCell(cell), type);
}

namespace {
std::uint8_t FindSource(std::int16_t block, std::int16_t n, bool digital, std::uint16_t* sourceBlock,
                        std::uint16_t* sourceOutput) {
  *sourceBlock = 0;
  *sourceOutput = 0;
  const unsigned char* wiring = WiringBytes(block);
  const BlockTypeRow* r = BlockRow(block);
  if (wiring == nullptr || r == nullptr || n < 1) return 0;
  const std::uint16_t count = digital ? r->J : r->I;
  if (n > count) return 0;
  const std::uint32_t pairs = digital ? 12u + 4u * r->I : 10u;
  const std::uint16_t s = le::LoadU16(wiring, pairs + 4u * (n - 1));
  const std::uint16_t o = le::LoadU16(wiring, pairs + 4u * (n - 1) + 2);
  if (s == 0) return 0;
  *sourceBlock = s;
  *sourceOutput = o;
  if (s > MAX_BLOCK) return 0;
  const int t = BlockTypeOf(static_cast<std::int16_t>(s));
  return t > 0 ? static_cast<std::uint8_t>(t) : 0;
}
}  // namespace

std::uint8_t FindInputSource(std::int16_t block, std::int16_t n, std::uint16_t* sb, std::uint16_t* so) {
  return FindSource(block, n, false, sb, so);
}

std::uint8_t FindDigitalInputSource(std::int16_t block, std::int16_t n, std::uint16_t* sb, std::uint16_t* so) {
  return FindSource(block, n, true, sb, so);
}

float ReadAnalogInput(std::int16_t block, std::uint8_t n) {
  unsigned char* slot = nullptr;
  if (!GetAnalogInputSlot(block, n, &slot)) return 0.0f;
  return ReadAnalogCell(le::LoadU32(slot, 0));
}

std::uint16_t ReadDigitalInput(std::int16_t block, std::uint8_t n) {
  unsigned char* slot = nullptr;
  if (!GetDigitalInputSlot(block, n, &slot)) return 0;
  return ReadDigitalCell(le::LoadU32(slot, 0));
}
