/*
 * Places block instances in two shared word pools and turns their wiring into source addresses and
 * a running order. A new instance gets its template's defaults and zeroed wiring; sources, group
 * and predecessor are read from that wiring at link time. Linking resolves the input slots first
 * and, only when no bad reference is found, hooks up the time group chains. Both stages go through
 * BlockInstanceTable, which locates each block's instance and wiring and carries the chains' next
 * links. Sound chains are finally flattened into ChainSteps, which must be marked stale whenever
 * blocks or type rows change.
 */
#include "runtime/engine/EngineeringLinker.h"

#include <cstring>

#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/DeviceStatus.h"

DEVICE_STATE_ARRAY(std::uint16_t, ProgramGeneratorList, PROGRAM_GENERATOR_LIST_SIZE);
DEVICE_STATE_ARRAY(std::uint16_t, ControllerList, CONTROLLER_LIST_SIZE);
DEVICE_STATE_ARRAY(std::uint16_t, L1WritFlags, L1WRIT_FLAG_COUNT);
DEVICE_STATE_ARRAY(std::uint16_t, ChainHeads, TIME_GROUPS);
DEVICE_STATE(ChainStepTable, ChainSteps);

// The numbers left out, 21..55 and 61..99, include every number of the fixed phase lists, so no
// block can get one step from a chain and another from a phase.
bool IsChainBlockNumber(std::int32_t b) {
  return (b >= 1 && b <= 20) || (b >= 56 && b <= 60) || (b >= 100 && b <= MAX_BLOCK);
}

void ClearBlockLists() {
  for (auto& e : ProgramGeneratorList) e = LIST_UNUSED;
  for (auto& e : ControllerList) e = LIST_UNUSED;
  for (auto& e : L1WritFlags) e = 0;
}

// All checks come before the first pool or table write, so a refused call places nothing. The new
// block's group and predecessor stay 0; a block with a chain number needs a group of 1..15 before
// BuildBlockChains accepts it.
std::uint16_t CreateBlockInstance(std::int16_t type, std::int16_t block) {
  const BlockTypeRow* row = TypeRow(type);
  // The caller has checked type and number; a bad call still places nothing.
  if (row == nullptr || row->tmpl == nullptr || block < 1 || block > MAX_BLOCK ||
      BlockInstanceTable[block].instance != 0)
    return PARAM_LIMITS;
  const BlockTemplate& t = *row->tmpl;
  if (BlockDataFill == 0) BlockDataFill = 1;
  const std::uint32_t S = t.size;
  // Four head words, the two input counts and two words per input: I = 2 and J = 1 give 12 words,
  // with the analog count at word 4 and the digital count at word 9.
  const std::uint32_t W = 6 + 2u * (t.I + t.J);
  // Just reaching the pool size already counts as full, because the word at the new fill position
  // is zeroed below.
  if (BlockDataFill + S >= BLOCK_DATA_POOL_WORDS || BlockWiringFill + W >= BLOCK_WIRING_POOL_WORDS) return POOL_FULL;

  // The data fill counts from 1, so the instance begins on the word that ended the instance area.
  // In an empty pool a size of 100 takes words 0..99 and moves the fill from 1 to 101.
  const std::uint32_t at = BlockDataFill - 1u;
  unsigned char* inst = reinterpret_cast<unsigned char*>(BlockDataPool) + 2 * at;
  std::memset(inst, 0, 2 * S);
  le::StoreU16(inst, 0, static_cast<std::uint16_t>(block));
  le::StoreU16(inst, 2, static_cast<std::uint16_t>(S));
  le::StoreU16(inst, 4, static_cast<std::uint16_t>(type));
  const InstanceLayout l = LayoutOf(*row);
  // Each count lies in the word just before its elements, hence the layout offset minus 2.
  le::StoreU16(inst, l.analogOutput - 2, t.A);
  le::StoreU16(inst, l.digitalOutput - 2, t.D);
  le::StoreU16(inst, l.analogSlot - 2, t.I);
  le::StoreU16(inst, l.digitalSlot - 2, t.J);
  le::StoreU16(inst, l.floatParam - 2, t.F);
  // Parameters and configuration are held twice, and both copies start from the template. They
  // must agree here, since a save takes parameters from the first copy and configuration from the
  // second.
  for (std::uint32_t i = 0; i < t.F; ++i) {
    le::StoreF32(inst, l.floatParam + 4 * i, t.floatParams[i]);
    le::StoreF32(inst, l.floatParam + 4 * (t.F + i), t.floatParams[i]);
  }
  le::StoreU16(inst, l.intParam - 2, t.P);
  for (std::uint32_t i = 0; i < t.P; ++i) {
    le::StoreI16(inst, l.intParam + 2 * i, t.intParams[i]);
    le::StoreI16(inst, l.intParam + 2 * (t.P + i), t.intParams[i]);
  }
  le::StoreU16(inst, l.floatConfig - 2, t.C);
  for (std::uint32_t i = 0; i < t.C; ++i) {
    le::StoreF32(inst, l.floatConfig + 4 * i, t.floatConfig[i]);
    le::StoreF32(inst, l.floatConfig + 4 * (t.C + i), t.floatConfig[i]);
  }
  le::StoreU16(inst, l.intConfig - 2, t.K);
  for (std::uint32_t i = 0; i < t.K; ++i) {
    le::StoreI16(inst, l.intConfig + 2 * i, t.intConfig[i]);
    le::StoreI16(inst, l.intConfig + 2 * (t.K + i), t.intConfig[i]);
  }
  le::StoreU16(inst, l.text - 2, t.T);
  if (t.T) std::memcpy(inst + l.text, t.texts, 16u * t.T);
  le::StoreU16(inst, l.dataWord - 2, t.N);
  for (std::uint32_t i = 0; i < t.N; ++i) le::StoreU16(inst, l.dataWord + 2 * i, t.dataWords[i]);
  le::StoreU16(inst, l.mCount, t.M);

  const std::uint32_t wat = BlockWiringFill;
  std::uint16_t* wiring = BlockWiringPool + wat;
  std::memset(wiring, 0, 2 * W);
  wiring[0] = static_cast<std::uint16_t>(block);
  wiring[1] = static_cast<std::uint16_t>(type);
  wiring[4] = t.I;
  wiring[5 + 2 * t.I] = t.J;

  // Steps built earlier would not contain the new block, so they are dropped before the table
  // gains it.
  ForgetChainSteps();
  BlockInstanceTable[block] = BlockInstanceEntry{at + 1, wat + 1, 0, 0, nullptr};
  BlockDataFill = static_cast<std::uint16_t>(BlockDataFill + S);
  BlockWiringFill = static_cast<std::uint16_t>(BlockWiringFill + W);
  // The first zero word ends the instances, the second is the empty text list at BlockTextStart.
  // With a fill of 101 these are words 100 and 101.
  BlockDataPool[BlockDataFill - 1] = 0;
  BlockDataPool[BlockDataFill] = 0;
  BlockTextStart = BlockDataFill;
  BlockWiringPool[BlockWiringFill] = 0;

  // The text list now starts with its end word: the records are gone, and no
  // link may keep pointing at words a later instance overwrites.
  SetSystemTextLink(0);
  for (std::int16_t b = 1; b <= MAX_BLOCK; ++b) {
    const std::int32_t w = InstanceWord(b);
    const BlockTypeRow* r = BlockRow(b);
    if (w < 0 || r == nullptr || r->tmpl == nullptr) continue;
    // The last word of an instance holds the pool index of its text record, 0 for none.
    BlockDataPool[w + r->tmpl->size - 1] = 0;
  }
  return 0;
}

// The wiring names each source as a block and output number; the slot receives the cell of that
// output. Slots filled before a bad reference is met keep their new values.
std::uint16_t ResolveBlockInputs(std::int16_t block) {
  const BlockTypeRow* row = BlockRow(block);
  if (block < 1 || row == nullptr) return 2;
  if (row->tmpl == nullptr) return 8;
  const unsigned char* wiring = WiringBytes(block);
  if (wiring == nullptr) return 2;
  for (int pass = 0; pass < 2; ++pass) {
    const bool digital = pass == 1;
    const std::uint16_t count = digital ? row->J : row->I;
    // Byte offset of the first pair. Five words precede the analog pairs; the digital pairs follow
    // those and the digital count. With I = 2 they start at bytes 10 and 20.
    const std::uint32_t pairs = digital ? 12u + 4u * row->I : 10u;
    for (std::uint16_t n = 1; n <= count; ++n) {
      unsigned char* slot = nullptr;
      if (digital)
        GetDigitalInputSlot(block, static_cast<std::uint8_t>(n), &slot);
      else
        GetAnalogInputSlot(block, static_cast<std::uint8_t>(n), &slot);
      const std::uint16_t s = le::LoadU16(wiring, pairs + 4u * (n - 1));
      const std::uint16_t o = le::LoadU16(wiring, pairs + 4u * (n - 1) + 2);
      // Only a pair of two zeros is an open input. A single zero, such as block 7 with output 0,
      // is a bad reference.
      if (s == 0 && o == 0) {
        le::StoreU32(slot, 0, digital ? UnconnectedDigital : UnconnectedAnalog);
        continue;
      }
      std::uint32_t cell = 0;
      const bool ok = s >= 1 && s <= MAX_BLOCK && o >= 1 && o <= 255 &&
                      (digital ? DigitalOutputCell(static_cast<std::int16_t>(s), static_cast<std::uint8_t>(o), &cell)
                               : AnalogOutputCell(static_cast<std::int16_t>(s), static_cast<std::uint8_t>(o), &cell));
      if (!ok) return 1;
      le::StoreU32(slot, 0, cell);
    }
  }
  return 0;
}

std::uint16_t ResolveAllInputs() {
  for (std::int16_t b = 1; b <= MAX_BLOCK; ++b) {
    // A number without an instance gives 2 and is passed over, as gaps in the numbering are
    // normal.
    const std::uint16_t r = ResolveBlockInputs(b);
    if (r == 1) return static_cast<std::uint16_t>(b);
    if (r == 8) return 0;
  }
  return 0;
}

namespace {
// Word 2 is the time group and word 3 the predecessor. Without wiring both read 0, which
// BuildBlockChains reports as a bad group.
std::uint16_t WiringWord(std::int16_t block, int index) {
  const unsigned char* w = WiringBytes(block);
  return w ? le::LoadU16(w, 2u * index) : 0;
}
}  // namespace

void NoBlockOperation() {}

namespace {
// The step of an existing block.
ChainStep StepOf(std::int16_t block) {
  // The type indexes the table unchecked, so the block must exist.
  const auto type = static_cast<std::uint32_t>(BlockTypeOf(block));
  const BlockTypeRow& row = BlockTypeTable[type];
  const RunningInstance running{RunningKey(block, type), InstanceBytes(block)};
  return ChainStep{running, row.calc != nullptr ? row.calc : &NoBlockOperation,
                   row.init != nullptr ? row.init : &NoBlockOperation, block};
}

// The steps of the sound chains just linked, in the order the links give,
// then those of the fixed blocks.
void BuildChainSteps() {
  // A group is marked by its first step and closed by the first step of the next group. With three
  // blocks in group 1 and none in group 2, first[1] is 0 while first[2] and first[3] are both 3.
  std::uint16_t n = 0;
  for (int g = 0; g < TIME_GROUPS; ++g) {
    ChainSteps.first[g] = n;
    // Group 0 has no chain, so its range stays empty: first[0] and first[1] are both 0.
    if (g == 0) continue;
    for (std::uint16_t b = ChainHeads[g]; b != 0 && n < MAX_BLOCK; b = BlockInstanceTable[b].next)
      ChainSteps.step[n++] = StepOf(static_cast<std::int16_t>(b));
  }
  ChainSteps.first[TIME_GROUPS] = n;
  for (int p = 0; p < FIXED_PHASES; ++p) {
    ChainSteps.fixedFirst[p] = n;
    const FixedPhaseNumbers& phase = FIXED_PHASE_NUMBERS[p];
    for (std::uint16_t i = 0; i < phase.count && n < MAX_BLOCK; ++i)
      if (BlockExists(phase.numbers[i])) ChainSteps.step[n++] = StepOf(phase.numbers[i]);
  }
  ChainSteps.fixedFirst[FIXED_PHASES] = n;
  ChainSteps.built = 1;
}
}  // namespace

// Checking goes on after an error, so one bad block does not hide the state of the others. The
// next links are not reset here: a predecessor takes a successor only while its link is 0, as it
// is in a freshly placed entry.
std::uint16_t BuildBlockChains() {
  ForgetChainSteps();
  for (auto& h : ChainHeads) h = 0;
  bool successorMark[TIME_GROUPS] = {};
  int hooked[TIME_GROUPS] = {};
  ClearBlockLists();
  int programs = 0, controllers = 0;
  std::uint16_t e = 0;

  for (std::int16_t b = 1; b <= MAX_BLOCK; ++b) {
    if (!IsChainBlockNumber(b) || !BlockExists(b) || b == 0) continue;
    const std::uint16_t g = WiringWord(b, 2);
    if (g < 1 || g > 15) {
      e = 7;
      continue;
    }
    const BlockTypeRow* row = TypeRow(BlockTypeOf(b));
    const TypeRole role = row != nullptr ? row->role : TYPE_ROLE_NONE;
    if (role == TYPE_ROLE_PROGRAM_GENERATOR) {
      // A block beyond the list's end is not listed, but it is still hooked into its chain.
      if (programs < PROGRAM_GENERATOR_LIST_SIZE) ProgramGeneratorList[programs++] = static_cast<std::uint16_t>(b);
    } else if (role == TYPE_ROLE_CONTROLLER) {
      if (controllers < CONTROLLER_LIST_SIZE) ControllerList[controllers++] = static_cast<std::uint16_t>(b);
    } else if (role == TYPE_ROLE_L1WRIT && b <= L1WRIT_FLAG_COUNT) {
      L1WritFlags[b - 1] = 1;
    }
    const std::uint16_t p = WiringWord(b, 3);
    if (p != 0) {
      if (p > MAX_BLOCK || !BlockExists(static_cast<std::int16_t>(p))) {
        e = 2;
      } else if (WiringWord(static_cast<std::int16_t>(p), 2) != g) {
        e = 5;
      } else if (BlockInstanceTable[p].next == 0) {
        // The predecessor alone decides the order, not the number: if block 5 has none it heads
        // its group, and block 2 naming 5 runs after it.
        BlockInstanceTable[p].next = static_cast<std::uint16_t>(b);
        successorMark[g] = true;
        ++hooked[g];
      } else {
        e = 3;
      }
    } else if (ChainHeads[g] == 0) {
      ChainHeads[g] = static_cast<std::uint16_t>(b);
      ++hooked[g];
    } else {
      e = 6;
    }
  }
  for (int g = 1; g <= 15; ++g)
    if (successorMark[g] && ChainHeads[g] == 0) e = 4;

  // Walk every chain as the scheduler will: a block met twice (a loop closed
  // through links left from an earlier pass) or fewer blocks reached than were
  // hooked in this pass (successors that hang in a loop of their own) would
  // make a chain that never ends or never runs.
  bool met[BLOCK_TABLE_SIZE] = {};
  for (int g = 1; g <= 15; ++g) {
    int reached = 0;
    for (std::uint16_t b = ChainHeads[g]; b != 0; b = BlockInstanceTable[b].next) {
      // The range test comes first because b indexes met.
      if (b > MAX_BLOCK || met[b] || !BlockExists(static_cast<std::int16_t>(b))) {
        e = 4;
        break;
      }
      met[b] = true;
      ++reached;
    }
    // If blocks 7 and 8 name each other as predecessor, two are hooked but neither is a head.
    // Alone in their group they give reached = 0, below 2, and the link fails.
    if (reached < hooked[g]) e = 4;
  }
  if (e == 0) BuildChainSteps();
  return e;
}

std::uint16_t LinkEngineering() {
  std::uint16_t bad = ResolveAllInputs();
  std::uint16_t chains = 0;
  if (bad == 0) chains = BuildBlockChains();
  if (bad != 0 || chains != 0) {
    SetEngineeringError();
    return 1;
  }
  ClearEngineeringError();
  EngineeringFlags |= ENG_LINKED;
  return 0;
}

BlockTypeRow InstallBlockTypeForTest(int type, const BlockTypeRow& row) {
  // A number outside the table changes nothing and returns an empty row.
  if (type < 0 || type >= BLOCK_TYPE_COUNT) return BlockTypeRow{};
  BlockTypeRow old = BlockTypeTable[type];
  ForgetChainSteps();
  BlockTypeTable[type] = row;
  BlockTypeTable[type].role = old.role;
  // The layout is derived from the row, so it is resolved again whenever the row is replaced.
  BlockTypeLayouts[type] = ResolveLayout(row);
  return old;
}
