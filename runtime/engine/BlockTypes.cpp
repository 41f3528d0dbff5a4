/*
 * Fills the block type catalogue at start-up and turns block numbers, pool words and wiring pairs
 * into live instances. A registrar stores a type's row and derives its layout from it; a BlockView
 * of such a block then finds its elements through that layout. Instances and wiring are reached
 * through BlockInstanceTable, whose references are a word index plus one, so that 0 can mean none.
 * Lookups by block number answer a missing block with nullptr, 0 or false, whereas a bad
 * registration stops the program.
 */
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

// Zero until a registrar fills the entry, so a view of an unregistered type has count 0 in each
// area and finds no element.
ResolvedLayout BlockTypeLayouts[BLOCK_TYPE_COUNT];

// N and M come from the template, so a row without one gets neither persistent nor private words.
// The +2 steps over the M count word: with A = 1, I = 1, F = 2, T = 1 the count lies at byte 68
// and private words would start at 70, which with M = 0 is the text link.
ResolvedLayout ResolveLayout(const BlockTypeRow& r) {
  const InstanceLayout l = LayoutOf(r);
  const std::uint32_t n = r.tmpl ? r.tmpl->N : 0;
  // Both lists must follow the order of BlockArea, which indexes them.
  return ResolvedLayout{{l.analogOutput, l.digitalOutput, l.analogSlot, l.digitalSlot, l.floatParam, l.intParam,
                         l.floatConfig, l.intConfig, l.text, l.dataWord},
                        {r.A, r.D, r.I, r.J, r.F, r.P, r.C, r.K, r.T, n},
                        l.mCount + 2,
                        r.tmpl ? r.tmpl->M : 0u};
}

BlockTypeRegistrar::BlockTypeRegistrar(int type, const BlockTypeRow& row) {
  // The range test comes first, as it guards the index into RowRegistered.
  if (type < 0 || type >= BLOCK_TYPE_COUNT || RowRegistered[type]) {
    std::fprintf(stderr, "EMU63: block type %d registered twice or out of range\n", type);
    std::abort();
  }
  RowRegistered[type] = true;
  BlockTypeTable[type] = row;
  BlockTypeLayouts[type] = ResolveLayout(row);
}

const BlockTypeRow* TypeRow(int type) {
  if (type < 0 || type >= BLOCK_TYPE_COUNT) return nullptr;
  return &BlockTypeTable[type];
}

bool TypeHasTemplate(int type) {
  const BlockTypeRow* row = TypeRow(type);
  return row != nullptr && row->tmpl != nullptr;
}

// Row 0 must be registered before the first call; the pointer is called unchecked.
std::uint8_t SystemRowPara(ParamRequest* request, std::uint16_t* out) { return BlockTypeTable[0].para(request, out); }

DEVICE_STATE_ARRAY(std::uint16_t, BlockWiringPool, BLOCK_WIRING_POOL_WORDS);
DEVICE_STATE(std::uint16_t, BlockDataFill);
DEVICE_STATE(std::uint16_t, BlockTextStart);
DEVICE_STATE(std::uint16_t, BlockWiringFill);
DEVICE_STATE_ARRAY(BlockInstanceEntry, BlockInstanceTable, BLOCK_TABLE_SIZE);
DEVICE_STATE_ARRAY(std::uint16_t, SystemRecord, SYSTEM_RECORD_WORDS);
DEVICE_STATE(std::int16_t, CurrentBlock);
DEVICE_STATE(RunningInstance, CurrentInstance);

// 4 header words, 11 count words, 2 x 5 for P, 2 x 9 for K, 5 private words and the text link make
// 49.
static_assert(InstanceSizeWords(0, 0, 0, 0, 0, 5, 0, 9, 0, 0, 5) == SYSTEM_RECORD_WORDS);
static_assert(sizeof(BlockWiringPool) == 2 * 10000);
static_assert(sizeof(BlockInstanceTable) / sizeof(BlockInstanceTable[0]) == 451);

unsigned char* SystemRecordBytes() { return reinterpret_cast<unsigned char*>(SystemRecord); }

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

unsigned char* WiringBytes(std::int16_t block) {
  if (block < 1 || block > MAX_BLOCK) return nullptr;
  // Reference 1 is byte 0 of the pool and 10000 is byte 19998.
  const std::uint32_t ref = BlockInstanceTable[block].wiring;
  if (ref == 0 || ref > BLOCK_WIRING_POOL_WORDS) return nullptr;
  return reinterpret_cast<unsigned char*>(BlockWiringPool) + 2 * (ref - 1);
}

unsigned char* InstanceBytesOfType(std::int16_t block, int type) {
  unsigned char* inst = InstanceBytes(block);
  if (inst == nullptr) return nullptr;
  // Block 0 is type 0 by definition, so this works even before SetUpSystemRecord has run.
  const int t = block == 0 ? 0 : le::LoadU16(inst, 4);
  return t == type ? inst : nullptr;
}

std::uint16_t BlockTimeGroup(std::int16_t block) {
  const unsigned char* inst = InstanceBytes(block);
  return inst ? le::LoadU16(inst, 6) : 0;
}

InstanceLayout LayoutOf(const BlockTypeRow& r) {
  return LayoutOfCounts(r.A, r.D, r.I, r.J, r.F, r.P, r.C, r.K, r.T, r.tmpl ? r.tmpl->N : 0u);
}

namespace {
bool OutputCell(std::int16_t block, BlockArea area, std::uint8_t n, std::uint32_t* cell) {
  const std::int32_t w = InstanceWord(block);
  const unsigned char* p = ViewOfBlock(block).Element(area, n);
  // Block 0 fails here through w: its record lies outside BlockDataPool, so the pointer difference
  // below would be no pool word. On failure *cell stays unchanged.
  if (w < 0 || p == nullptr) return false;
  *cell = PoolCell(static_cast<std::uint32_t>(p - reinterpret_cast<const unsigned char*>(BlockDataPool)) / 2u);
  return true;
}
}  // namespace

bool AnalogOutputCell(std::int16_t block, std::uint8_t n, std::uint32_t* cell) {
  return OutputCell(block, AREA_ANALOG_OUT, n, cell);
}

bool DigitalOutputCell(std::int16_t block, std::uint8_t n, std::uint32_t* cell) {
  return OutputCell(block, AREA_DIGITAL_OUT, n, cell);
}

// Takes 32 bits so that the range is checked before narrowing: 65537 is refused here, where a cast
// to 16 bits would make it block 1.
bool LiveBlockOfType(std::int32_t block, int type) {
  if (block < 0 || block > MAX_BLOCK) return false;
  const int t = BlockTypeOf(static_cast<std::int16_t>(block));
  if (t < 0) return false;
  return type < 0 || t == type;
}

// Scans the blocks in number order, as the pool has no index from word to block. An instance
// covers start up to but not including start + size: 36 words from word 100 cover 100..135.
std::int16_t LiveBlockAtPoolWord(std::uint32_t word, int type) {
  if (word >= BLOCK_DATA_POOL_WORDS) return 0;
  for (std::int16_t b = 1; b <= MAX_BLOCK; ++b) {
    const std::int32_t w = InstanceWord(b);
    if (w < 0) continue;
    const BlockTypeRow* r = BlockRow(b);
    if (r == nullptr || r->tmpl == nullptr) continue;
    const std::uint32_t start = static_cast<std::uint32_t>(w);
    if (word >= start && word < start + r->tmpl->size) {
      // The first instance that holds the word decides; a wrong type ends the search.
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
// The result and the outs answer different questions: a pair naming a block that does not exist,
// or block type 0, returns 0 but still delivers the pair. Only a nonzero *sourceBlock tells that
// the input is wired.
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
  // Checked before the cast, which could turn a large stored number negative.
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
