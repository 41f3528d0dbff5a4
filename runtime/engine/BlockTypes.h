// The block catalogue and the block instances.
//
// An engineering is a set of function blocks: a block number 0..450 bound to a
// block type 0..127 of the library. BlockTypeTable holds one row per type: the
// three operations, the default record (BlockTemplate), the limit rows of the
// parameters (ParamDescriptor), nine element counts, the block numbers the type
// may take, its fixed-block key, cost and function group.
//
// Each block type lives in its own source file (blocks/<TYPE>.cpp) and puts
// its row into the table with a BlockTypeRegistrar at start-up; the engine
// reaches a type only through its row. A new type is one new file and its
// text run. The file holds its template, descriptor rows, Fb<Type>Calc (and
// an init or para of its own where the standard ones do not serve), and
//
//   const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template,
//       {.calc = FbXCalc, .descriptors = &Descriptors, .cost = 2, .group = 1}));
//
// (blocks/ABSV.cpp is the smallest example). The text run ("run <type>
// <NAME>" in one of runtime/texts/*.txt) gives the type's name and a label
// for each element from I to K, in the order of the element counts below;
// the pages and lists show them. A row without init starts with
// StandardStartHelper, one without para answers with StandardBlockPara of
// its type.
//
// Element counts (one letter each, in the order a row stores them):
//
//   I analog inputs        32-bit source slot (a cell index, CellSpace.h)
//   J digital inputs       32-bit source slot
//   A analog outputs       f32
//   D digital outputs      u16 holding 0 or 1
//   F float parameters     f32, active then pending copy
//   P integer parameters   i16, active then pending copy
//   C float configuration  f32, active then new copy
//   K integer configuration i16, active then new copy
//   T texts                16 characters, not terminated
//   N persistent words (template only), M private words (template only)
//
// BlockInstance: a block's working record in BlockDataPool, packed 16-bit
// words, every area preceded by its count word; byte positions of element n
// (from 1), with O = 4(A + I + J) + 2D:
//
//   byte                                         content
//   0, 2, 4, 6                                   block, size in words, type, time group
//   8                                            A;  analog output n at 6 + 4n
//   10 + 4A                                      D;  digital output n at 10 + 4A + 2n
//   12 + 4A + 2D                                 I;  analog slot n at 10 + 4A + 2D + 4n
//   14 + 4A + 2D + 4I                            J;  digital slot n at 12 + 4A + 2D + 4I + 4n
//   16 + O                                       F;  float param n at 14 + O + 4n (pending +4F)
//   18 + O + 8F                                  P;  int param n at 18 + O + 8F + 2n (pending +2P)
//   20 + O + 8F + 4P                             C;  float config n at 18 + O + 8F + 4P + 4n (new +4C)
//   22 + O + 8F + 4P + 8C                        K;  int config n at 22 + O + 8F + 4P + 8C + 2n (new +2K)
//   24 + O + 8F + 4P + 8C + 4K                   T;  text n at 10 + O + 8F + 4P + 8C + 4K + 16n
//   26 + O + 8F + 4P + 8C + 4K + 16T             N;  persistent word n at 26 + ... + 16T + 2n
//   28 + ... + 16T + 2N                          M;  private words from 30 + ... + 2N
//   last word                                    text link: pool word of the block's text record
//
// Size in words: 16 + 2(A + I + J) + D + 4F + 2P + 4C + 2K + 8T + N + M.
//
// BlockWiring: a block's connection record in BlockWiringPool, u16 words:
// block, type, time group, predecessor, I, I pairs (source block, source
// output), J, J pairs. (0, 0) is unconnected. 6 + 2(I + J) words.
//
// BlockInstanceTable: 451 entries. Entry 0 designates SystemRecord, the fixed
// record of block 0 outside the pool. References are pool word indexes plus
// one (0 = none), the stored record an NvImage byte offset (0 = none).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "interfaces/LeBytes.h"
#include "runtime/engine/CellSpace.h"

struct ParamRequest;

// ---- operations -------------------------------------------------------------

using BlockCalcFn = void (*)();
using BlockInitFn = void (*)();
// Returns 0 or a ParamResult letter; *out gets an index or a read length.
using BlockParaFn = std::uint8_t (*)(ParamRequest* request, std::uint16_t* out);

// ---- descriptor rows ----------------------------------------------------------

using IntLimitFn = std::int16_t (*)(std::int16_t block);
using EnumStepFn = std::int16_t (*)(std::int16_t block, std::int16_t value);
using FloatLimitFn = float (*)(std::int16_t block);

// An integer row. A row whose minimum is ENUM_LIMITS is an enumeration: the
// allowed values are those next and prev walk (see CheckIntLimits).
struct IntParamRow {
  std::int16_t min;
  std::int16_t max;
  IntLimitFn minFn;   // replaces min when present
  IntLimitFn maxFn;   // replaces max when present
  EnumStepFn prevFn;  // enumeration rows only
  EnumStepFn nextFn;  // enumeration rows only
};

struct FloatParamRow {
  float min;
  float max;
  FloatLimitFn minFn;
  FloatLimitFn maxFn;
  std::uint16_t kind;  // number format of the value editor: 3 ordinary
};

// The limit rows of one type: P integer-parameter rows, F float-parameter
// rows, K integer-configuration rows, C float-configuration rows.
struct ParamDescriptor {
  const IntParamRow* intParams;
  const FloatParamRow* floatParams;
  const IntParamRow* intConfig;
  const FloatParamRow* floatConfig;
};

// The usual float row of the library.
inline constexpr FloatParamRow USUAL_FLOAT_ROW{-29999.0f, 999999.0f, nullptr, nullptr, 3};

// ---- templates ----------------------------------------------------------------

// The default record of a type. Texts are T x 16 characters in one string.
struct BlockTemplate {
  std::uint16_t size;  // instance size in words
  std::uint16_t type;
  std::uint16_t A, D, I, J;
  std::uint16_t F;
  const float* floatParams;
  std::uint16_t P;
  const std::int16_t* intParams;
  std::uint16_t C;
  const float* floatConfig;
  std::uint16_t K;
  const std::int16_t* intConfig;
  std::uint16_t T;
  const char* texts;
  std::uint16_t N;
  const std::uint16_t* dataWords;
  std::uint16_t M;
};

constexpr std::uint32_t InstanceSizeWords(std::uint32_t A, std::uint32_t D, std::uint32_t I, std::uint32_t J,
                                          std::uint32_t F, std::uint32_t P, std::uint32_t C, std::uint32_t K,
                                          std::uint32_t T, std::uint32_t N, std::uint32_t M) {
  return 4 + (1 + 2 * A) + (1 + D) + (1 + 2 * I) + (1 + 2 * J) + (1 + 4 * F) + (1 + 2 * P) + (1 + 4 * C) + (1 + 2 * K) +
         (1 + 8 * T) + (1 + N) + (1 + M) + 1;
}
constexpr std::uint32_t TemplateSizeWords(const BlockTemplate& t) {
  return InstanceSizeWords(t.A, t.D, t.I, t.J, t.F, t.P, t.C, t.K, t.T, t.N, t.M);
}
static_assert(InstanceSizeWords(1, 0, 1, 0, 2, 0, 0, 0, 1, 0, 0) == 36, "ABSV is 36 words");

// ---- allowed numbers ----------------------------------------------------------

// Inclusive ranges, ended by a range whose lo is 0.
struct BlockNumberRange {
  std::uint16_t lo;
  std::uint16_t hi;
};
inline constexpr BlockNumberRange GENERAL_BLOCK_NUMBERS[] = {{100, 450}, {0, 0}};

// ---- the table ----------------------------------------------------------------

constexpr int BLOCK_TYPE_COUNT = 128;
constexpr int MAX_BLOCK = 450;
constexpr int BLOCK_TABLE_SIZE = MAX_BLOCK + 1;

// The lists the linker keeps of a type's blocks (EngineeringLinker.h): a
// type's file names its role in its row, and the linker asks the row.
enum TypeRole : std::uint8_t {
  TYPE_ROLE_NONE = 0,
  TYPE_ROLE_PROGRAM_GENERATOR,  // ProgramGeneratorList
  TYPE_ROLE_CONTROLLER,         // ControllerList; the plant couples to the first
  TYPE_ROLE_L1WRIT,             // L1WritFlags (blocks 1..20)
};

struct BlockTypeRow {
  BlockCalcFn calc;
  BlockInitFn init;
  BlockParaFn para;
  const BlockTemplate* tmpl;
  const ParamDescriptor* descriptors;
  std::uint16_t I, J, A, D, F, P, C, K, T;
  const BlockNumberRange* allowed;
  std::uint16_t fixedKey;  // 0 chain type, else fixed-number type
  std::uint16_t cost;      // catalogue data only
  std::uint16_t group;     // catalogue data only
  // No default member initialiser here or anywhere in the row: the table
  // must stay zero-initialised, or its own initialiser would run after some
  // registrars and wipe their rows.
  TypeRole role;
};

// The elements of a row, each with its label in the type's text run:
// inputs, outputs, parameters and configuration data (texts have none).
constexpr int ElementCount(const BlockTypeRow& r) { return r.I + r.J + r.A + r.D + r.F + r.P + r.C + r.K; }

// The standard operations a row built from a template falls back to: the
// init runs StandardStartHelper on CurrentBlock, the para of type n is
// StandardBlockPara(n, ...).
void StandardBlockInit();
std::uint8_t StandardBlockPara(int type, ParamRequest* request, std::uint16_t* out);

namespace block_types_detail {
template <int Type>
std::uint8_t StandardParaOf(ParamRequest* request, std::uint16_t* out) {
  return StandardBlockPara(Type, request, out);
}
template <std::size_t... Types>
constexpr std::array<BlockParaFn, sizeof...(Types)> StandardParas(std::index_sequence<Types...>) {
  return {&StandardParaOf<static_cast<int>(Types)>...};
}
inline constexpr auto STANDARD_PARAS = StandardParas(std::make_index_sequence<BLOCK_TYPE_COUNT>{});

constexpr std::size_t TextLength(const char* s) {
  std::size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}
// Not constexpr: a call stops the compile with its name in the message.
inline void TemplateTextsAreNotSixteenCharactersEach() {}
inline void TemplateTypeOutsideTheTable() {}
}  // namespace block_types_detail

// What a type file gives its row besides the template; everything but calc
// may be left out.
struct RowParts {
  BlockCalcFn calc = nullptr;
  BlockInitFn init = nullptr;  // nullptr: StandardBlockInit
  BlockParaFn para = nullptr;  // nullptr: StandardBlockPara of the template's type
  const ParamDescriptor* descriptors = nullptr;
  const BlockNumberRange* allowed = GENERAL_BLOCK_NUMBERS;
  std::uint16_t key = 0;  // the fixed-block key; 0 a chain type
  std::uint16_t cost = 0;
  std::uint16_t group = 0;
  TypeRole role = TYPE_ROLE_NONE;
};

// A row whose counts are taken from its template. The template's texts must
// be T texts of 16 characters: anything else stops the compile.
consteval BlockTypeRow RowFromTemplate(const BlockTemplate& t, RowParts parts) {
  const std::size_t texts = t.texts == nullptr ? 0 : block_types_detail::TextLength(t.texts);
  if (texts != 16u * t.T) block_types_detail::TemplateTextsAreNotSixteenCharactersEach();
  if (t.type >= BLOCK_TYPE_COUNT) block_types_detail::TemplateTypeOutsideTheTable();
  const BlockParaFn para =
      parts.para != nullptr ? parts.para : block_types_detail::STANDARD_PARAS[static_cast<std::size_t>(t.type)];
  return BlockTypeRow{parts.calc,
                      parts.init != nullptr ? parts.init : &StandardBlockInit,
                      para,
                      &t,
                      parts.descriptors,
                      t.I,
                      t.J,
                      t.A,
                      t.D,
                      t.F,
                      t.P,
                      t.C,
                      t.K,
                      t.T,
                      parts.allowed,
                      parts.key,
                      parts.cost,
                      parts.group,
                      parts.role};
}

// The same with every part given and nothing checked, for rows built at run
// time (test probes).
constexpr BlockTypeRow RowFromTemplate(const BlockTemplate& t, BlockCalcFn calc, BlockInitFn init, BlockParaFn para,
                                       const ParamDescriptor* descriptors, const BlockNumberRange* allowed,
                                       std::uint16_t fixedKey, std::uint16_t cost, std::uint16_t group) {
  return BlockTypeRow{calc, init, para, &t,  descriptors, t.I,      t.J,  t.A,   t.D,           t.F,
                      t.P,  t.C,  t.K,  t.T, allowed,     fixedKey, cost, group, TYPE_ROLE_NONE};
}

// Filled at start-up by the registrars; rows never change afterwards (tests
// may install probe rows through InstallBlockTypeForTest).
extern BlockTypeRow BlockTypeTable[BLOCK_TYPE_COUNT];

// Puts a type's row into BlockTypeTable during static initialisation. A
// second registration of one type number stops the program at start-up: two
// files claim the same type.
struct BlockTypeRegistrar {
  BlockTypeRegistrar(int type, const BlockTypeRow& row);
};

// The row of a type, or nullptr outside 0..127.
const BlockTypeRow* TypeRow(int type);
// True when the type has a template (it can be placed).
bool TypeHasTemplate(int type);
// True when the type's row names the role.
inline bool TypeHasRole(int type, TypeRole role) {
  const BlockTypeRow* row = TypeRow(type);
  return row != nullptr && row->role == role;
}
// Block 0's para: the system block's, through row 0, which the system block
// registers. The protocols and the menus reach block 0 this way, without
// naming the file that owns it.
std::uint8_t SystemRowPara(ParamRequest* request, std::uint16_t* out);

// ---- pools and instances -----------------------------------------------------

constexpr std::uint32_t BLOCK_WIRING_POOL_WORDS = 10000;
extern std::uint16_t BlockWiringPool[BLOCK_WIRING_POOL_WORDS];

// Next instance at word BlockDataFill - 1 (1 after a clear); text records begin
// at word BlockTextStart; next wiring at word BlockWiringFill (0 after a clear).
extern std::uint16_t BlockDataFill;
extern std::uint16_t BlockTextStart;
extern std::uint16_t BlockWiringFill;

struct BlockInstanceEntry {
  std::uint32_t instance;      // pool word + 1, 0 = no instance
  std::uint32_t wiring;        // wiring pool word + 1, 0 = none
  std::uint32_t record;        // byte offset of the stored record in NvImage, 0 = none
  std::uint16_t next;          // next block of the chain, 0 = last
  unsigned char* displayArea;  // the block's operating-page record, or none
};
extern BlockInstanceEntry BlockInstanceTable[BLOCK_TABLE_SIZE];

// The fixed record of block 0 (type 0), laid out as an instance of 49 words.
constexpr std::uint32_t SYSTEM_RECORD_WORDS = 49;
extern std::uint16_t SystemRecord[SYSTEM_RECORD_WORDS];
// Writes the header and count words of SystemRecord (values untouched).
void SetUpSystemRecord();
// The system block's text link, the last word of SystemRecord.
std::uint16_t GetSystemTextLink();
void SetSystemTextLink(std::uint16_t word);

// The block whose operation runs now.
extern std::int16_t CurrentBlock;

// The block the chain walk (or a fixed block's call) runs now, with its
// instance, set together with CurrentBlock: a calc reaches its own data
// without looking its block up again. key is RunningKey(block, type) of the
// running block, 0 when none runs; anything that moves instances or relinks
// the chains happens between runs.
struct RunningInstance {
  std::uint32_t key;
  unsigned char* bytes;
};
extern RunningInstance CurrentInstance;
constexpr std::uint32_t RunningKey(std::int16_t block, std::uint32_t type) {
  return 0x80000000u | type << 16 | static_cast<std::uint16_t>(block);
}
// The instance of a block when it is of the type (block 0: the system record,
// of type 0), else nullptr.
unsigned char* InstanceBytesOfType(std::int16_t block, int type);

// Pool word of a block's instance (1..450 with an instance), else -1.
inline std::int32_t InstanceWord(std::int16_t block) {
  if (block < 1 || block > MAX_BLOCK) return -1;
  const std::uint32_t ref = BlockInstanceTable[block].instance;
  if (ref == 0 || ref > BLOCK_DATA_POOL_WORDS) return -1;
  return static_cast<std::int32_t>(ref - 1);
}
// Byte address of a block's instance: SystemRecord for 0, the pool record for
// 1..450 with an instance, else nullptr.
// Out of line, so that the compiler does not measure pool-sized writes
// against the small system record on paths block 0 never takes.
unsigned char* SystemRecordBytes();
inline unsigned char* InstanceBytes(std::int16_t block) {
  if (block == 0) return SystemRecordBytes();
  const std::int32_t w = InstanceWord(block);
  if (w < 0) return nullptr;
  return reinterpret_cast<unsigned char*>(BlockDataPool) + 2 * static_cast<std::uint32_t>(w);
}
// Byte address of a block's wiring, or nullptr.
unsigned char* WiringBytes(std::int16_t block);
// Type of an existing block (0 for block 0), or -1 when it has no instance.
inline int BlockTypeOf(std::int16_t block) {
  if (block == 0) return 0;
  const unsigned char* inst = InstanceBytes(block);
  if (inst == nullptr) return -1;
  const std::uint16_t type = le::LoadU16(inst, 4);
  return type < BLOCK_TYPE_COUNT ? type : -1;
}
// The block's row, or nullptr when it has no instance.
inline const BlockTypeRow* BlockRow(std::int16_t block) {
  const int type = BlockTypeOf(block);
  return type < 0 ? nullptr : &BlockTypeTable[type];
}
inline bool BlockExists(std::int16_t block) { return BlockTypeOf(block) >= 0; }
// Time group word of an existing block's instance (0 otherwise).
std::uint16_t BlockTimeGroup(std::int16_t block);

// ---- resolved layouts and block views ---------------------------------------------
//
// A block's data is reached on every access of every calc, so nothing is
// computed twice: each type's layout (the byte offset of element 1 and the
// count of every area) is resolved once when its row enters the table, and a
// BlockView binds one block's instance to its type's layout. A calc takes the
// view of its block once and reads and writes through it; the accessors by
// block number below take a view per call.

enum BlockArea : std::uint8_t {
  AREA_ANALOG_OUT,
  AREA_DIGITAL_OUT,
  AREA_ANALOG_SLOT,
  AREA_DIGITAL_SLOT,
  AREA_FLOAT_PARAM,   // pending copy 4F further
  AREA_INT_PARAM,     // pending copy 2P further
  AREA_FLOAT_CONFIG,  // new copy 4C further
  AREA_INT_CONFIG,    // new copy 2K further
  AREA_TEXT,
  AREA_DATA_WORD,  // the persistent words (N of the template)
  AREA_COUNT
};
// Bytes per element of each area.
inline constexpr std::uint32_t AREA_WIDTH[AREA_COUNT] = {4, 2, 4, 4, 4, 2, 4, 2, 16, 2};

struct ResolvedLayout {
  std::uint32_t first[AREA_COUNT];  // byte offset of element 1
  std::uint32_t count[AREA_COUNT];
  std::uint32_t privateWords;  // byte offset of the first private word
  std::uint32_t privateCount;  // M of the template (5 for block 0)
};
// One per type, kept with BlockTypeTable by the registrars and
// InstallBlockTypeForTest.
extern ResolvedLayout BlockTypeLayouts[BLOCK_TYPE_COUNT];
ResolvedLayout ResolveLayout(const BlockTypeRow& row);

// One block's instance and its type's layout; empty when the block has no
// instance. Element n counts from 1; reads of a missing element give 0 and
// writes to one do nothing, as the accessors by block number.
struct BlockView {
  unsigned char* inst = nullptr;
  const ResolvedLayout* layout = nullptr;

  bool Exists() const { return inst != nullptr; }
  std::uint32_t Count(BlockArea area) const { return inst ? layout->count[area] : 0; }
  // Element n of an area, or nullptr.
  unsigned char* Element(BlockArea area, std::uint8_t n) const {
    if (inst == nullptr || n == 0 || n > layout->count[area]) return nullptr;
    return inst + layout->first[area] + AREA_WIDTH[area] * (n - 1u);
  }

  float FloatParam(std::uint8_t n) const { return LoadF32Or0(Element(AREA_FLOAT_PARAM, n), 0); }
  std::int16_t IntParam(std::uint8_t n) const { return LoadI16Or0(Element(AREA_INT_PARAM, n), 0); }
  float FloatConfig(std::uint8_t n) const { return LoadF32Or0(Element(AREA_FLOAT_CONFIG, n), 0); }
  std::int16_t IntConfig(std::uint8_t n) const { return LoadI16Or0(Element(AREA_INT_CONFIG, n), 0); }
  float PendingFloatParam(std::uint8_t n) const {
    return LoadF32Or0(Element(AREA_FLOAT_PARAM, n), 4u * Count(AREA_FLOAT_PARAM));
  }
  std::int16_t PendingIntParam(std::uint8_t n) const {
    return LoadI16Or0(Element(AREA_INT_PARAM, n), 2u * Count(AREA_INT_PARAM));
  }
  void SetFloatParam(std::uint8_t n, float value) const { StoreF32At(Element(AREA_FLOAT_PARAM, n), 0, value); }
  void SetPendingFloatParam(std::uint8_t n, float value) const {
    StoreF32At(Element(AREA_FLOAT_PARAM, n), 4u * Count(AREA_FLOAT_PARAM), value);
  }
  void SetIntParam(std::uint8_t n, std::int16_t value) const { StoreI16At(Element(AREA_INT_PARAM, n), 0, value); }
  void SetPendingIntParam(std::uint8_t n, std::int16_t value) const {
    StoreI16At(Element(AREA_INT_PARAM, n), 2u * Count(AREA_INT_PARAM), value);
  }
  float NewFloatConfig(std::uint8_t n) const {
    return LoadF32Or0(Element(AREA_FLOAT_CONFIG, n), 4u * Count(AREA_FLOAT_CONFIG));
  }
  void SetNewFloatConfig(std::uint8_t n, float value) const {
    StoreF32At(Element(AREA_FLOAT_CONFIG, n), 4u * Count(AREA_FLOAT_CONFIG), value);
  }
  std::int16_t NewIntConfig(std::uint8_t n) const {
    return LoadI16Or0(Element(AREA_INT_CONFIG, n), 2u * Count(AREA_INT_CONFIG));
  }
  void SetNewIntConfig(std::uint8_t n, std::int16_t value) const {
    StoreI16At(Element(AREA_INT_CONFIG, n), 2u * Count(AREA_INT_CONFIG), value);
  }
  float AnalogOutput(std::uint8_t n) const { return LoadF32Or0(Element(AREA_ANALOG_OUT, n), 0); }
  void SetAnalogOutput(std::uint8_t n, float value) const { StoreF32At(Element(AREA_ANALOG_OUT, n), 0, value); }
  std::uint16_t DigitalOutput(std::uint8_t n) const {
    const unsigned char* p = Element(AREA_DIGITAL_OUT, n);
    return p ? le::LoadU16(p, 0) : 0;
  }
  void SetDigitalOutput(std::uint8_t n, std::uint16_t value) const {
    if (unsigned char* p = Element(AREA_DIGITAL_OUT, n)) le::StoreU16(p, 0, value);
  }
  // The cell an input slot names (the unconnected cell without the slot).
  std::uint32_t AnalogSlotCell(std::uint8_t n) const {
    const unsigned char* p = Element(AREA_ANALOG_SLOT, n);
    return p ? le::LoadU32(p, 0) : UnconnectedAnalog;
  }
  std::uint32_t DigitalSlotCell(std::uint8_t n) const {
    const unsigned char* p = Element(AREA_DIGITAL_SLOT, n);
    return p ? le::LoadU32(p, 0) : UnconnectedDigital;
  }
  float AnalogInput(std::uint8_t n) const { return ReadAnalogCell(AnalogSlotCell(n)); }
  std::uint16_t DigitalInput(std::uint8_t n) const { return ReadDigitalCell(DigitalSlotCell(n)); }
  // The private words (nullptr when the block has none).
  unsigned char* PrivateWords() const {
    return inst != nullptr && layout->privateCount != 0 ? inst + layout->privateWords : nullptr;
  }

 private:
  static float LoadF32Or0(const unsigned char* p, std::uint32_t offset) { return p ? le::LoadF32(p, offset) : 0.0f; }
  static std::int16_t LoadI16Or0(const unsigned char* p, std::uint32_t offset) {
    return p ? le::LoadI16(p, offset) : 0;
  }
  static void StoreF32At(unsigned char* p, std::uint32_t offset, float value) {
    if (p) le::StoreF32(p, offset, value);
  }
  static void StoreI16At(unsigned char* p, std::uint32_t offset, std::int16_t value) {
    if (p) le::StoreI16(p, offset, value);
  }
};

// The view of a block (block 0 is the system record, of type 0).
inline BlockView ViewOfBlock(std::int16_t block) {
  BlockView v;
  unsigned char* inst = InstanceBytes(block);
  if (inst == nullptr) return v;
  const std::uint32_t type = block == 0 ? 0 : le::LoadU16(inst, 4);
  if (type >= BLOCK_TYPE_COUNT) return v;
  v.inst = inst;
  v.layout = &BlockTypeLayouts[type];
  return v;
}

// Area accessors. Each returns true with *out at element n (from 1) of the
// block's instance, false when the block has no instance or n is 0 or beyond
// the area's count; *out is then left unchanged. Parameter and configuration
// accessors give the active copy; the pending or new copy lies 4F, 2P, 4C or
// 2K bytes further. The slot accessors give the slot itself.
inline bool GetAreaElementPtr(std::int16_t block, BlockArea area, std::uint8_t n, unsigned char** out) {
  unsigned char* p = ViewOfBlock(block).Element(area, n);
  if (p == nullptr) return false;
  *out = p;
  return true;
}
inline bool GetAnalogOutputPtr(std::int16_t block, std::uint8_t n, unsigned char** out) {
  return GetAreaElementPtr(block, AREA_ANALOG_OUT, n, out);
}
inline bool GetDigitalOutputPtr(std::int16_t block, std::uint8_t n, unsigned char** out) {
  return GetAreaElementPtr(block, AREA_DIGITAL_OUT, n, out);
}
inline bool GetAnalogInputSlot(std::int16_t block, std::uint8_t n, unsigned char** out) {
  return GetAreaElementPtr(block, AREA_ANALOG_SLOT, n, out);
}
inline bool GetDigitalInputSlot(std::int16_t block, std::uint8_t n, unsigned char** out) {
  return GetAreaElementPtr(block, AREA_DIGITAL_SLOT, n, out);
}
inline bool GetFloatParamPtr(std::int16_t block, std::uint8_t n, unsigned char** out) {
  return GetAreaElementPtr(block, AREA_FLOAT_PARAM, n, out);
}
inline bool GetIntParamPtr(std::int16_t block, std::uint8_t n, unsigned char** out) {
  return GetAreaElementPtr(block, AREA_INT_PARAM, n, out);
}
inline bool GetFloatConfigPtr(std::int16_t block, std::uint8_t n, unsigned char** out) {
  return GetAreaElementPtr(block, AREA_FLOAT_CONFIG, n, out);
}
inline bool GetIntConfigPtr(std::int16_t block, std::uint8_t n, unsigned char** out) {
  return GetAreaElementPtr(block, AREA_INT_CONFIG, n, out);
}
inline bool GetBlockTextPtr(std::int16_t block, std::uint8_t n, unsigned char** out) {
  return GetAreaElementPtr(block, AREA_TEXT, n, out);
}
// Persistent word n (1..N of the template) and the start of the private
// words with their count M (the template's).
inline bool GetPersistentWordPtr(std::int16_t block, std::uint8_t n, unsigned char** out) {
  return GetAreaElementPtr(block, AREA_DATA_WORD, n, out);
}
inline bool GetPrivateWords(std::int16_t block, unsigned char** out, std::uint16_t* count) {
  const BlockView v = ViewOfBlock(block);
  if (!v.Exists()) return false;
  *out = v.inst + v.layout->privateWords;
  *count = block == 0 ? 5 : static_cast<std::uint16_t>(v.layout->privateCount);
  return true;
}

// Byte offsets inside an instance of a row's counts (n from 1).
struct InstanceLayout {
  std::uint32_t analogOutput;  // of output 1
  std::uint32_t digitalOutput;
  std::uint32_t analogSlot;
  std::uint32_t digitalSlot;
  std::uint32_t floatParam;   // pending copy 4F further
  std::uint32_t intParam;     // pending copy 2P further
  std::uint32_t floatConfig;  // new copy 4C further
  std::uint32_t intConfig;    // new copy 2K further
  std::uint32_t text;
  std::uint32_t dataWord;
  std::uint32_t mCount;  // the M count word; private words follow
};
// The layout of a type's counts, one formula for the table and for the
// types that know their counts at compile time.
constexpr InstanceLayout LayoutOfCounts(std::uint32_t A, std::uint32_t D, std::uint32_t I, std::uint32_t J,
                                        std::uint32_t F, std::uint32_t P, std::uint32_t C, std::uint32_t K,
                                        std::uint32_t T, std::uint32_t N) {
  InstanceLayout l{};
  const std::uint32_t o = 4u * (A + I + J) + 2u * D;
  l.analogOutput = 10;
  l.digitalOutput = 12 + 4u * A;
  l.analogSlot = 14 + 4u * A + 2u * D;
  l.digitalSlot = 16 + 4u * A + 2u * D + 4u * I;
  l.floatParam = 18 + o;
  const std::uint32_t afterF = o + 8u * F;
  l.intParam = 20 + afterF;
  const std::uint32_t afterP = afterF + 4u * P;
  l.floatConfig = 22 + afterP;
  const std::uint32_t afterC = afterP + 8u * C;
  l.intConfig = 24 + afterC;
  const std::uint32_t afterK = afterC + 4u * K;
  l.text = 26 + afterK;
  const std::uint32_t afterT = afterK + 16u * T;
  l.dataWord = 28 + afterT;
  l.mCount = 28 + afterT + 2u * N;
  return l;
}
InstanceLayout LayoutOf(const BlockTypeRow& row);

// Cell index of analog output n / digital output n of a pool block (for input
// slots), or false.
bool AnalogOutputCell(std::int16_t block, std::uint8_t n, std::uint32_t* cell);
bool DigitalOutputCell(std::int16_t block, std::uint8_t n, std::uint32_t* cell);

// Checked resolver: every block number or pool reference a block takes from a
// value, a stored word or another block goes through one of these before it is
// used, so that no block writes into a foreign or missing instance.
// LiveBlockOfType: true when block exists and is of type (type -1: any type).
bool LiveBlockOfType(std::int32_t block, int type);
// The block whose instance contains pool word `word` and is of `type` (-1:
// any), or 0 when the word lies in no live instance (or in one of another
// type).
std::int16_t LiveBlockAtPoolWord(std::uint32_t word, int type);
// The same for a cell index of an input slot.
std::int16_t LiveBlockAtCell(std::uint32_t cell, int type);

// Source of analog input n of block: returns the source's type (0 when n is
// beyond I or the pair is unconnected), outs cleared first.
std::uint8_t FindInputSource(std::int16_t block, std::int16_t n, std::uint16_t* sourceBlock,
                             std::uint16_t* sourceOutput);
std::uint8_t FindDigitalInputSource(std::int16_t block, std::int16_t n, std::uint16_t* sourceBlock,
                                    std::uint16_t* sourceOutput);

// Reading a block's inputs through its slots.
inline float ReadAnalogInput(std::int16_t block, std::uint8_t n) { return ViewOfBlock(block).AnalogInput(n); }
inline std::uint16_t ReadDigitalInput(std::int16_t block, std::uint8_t n) { return ViewOfBlock(block).DigitalInput(n); }
