// MBDATA (type 104): sixteen channels onto parameters of other blocks.
//
// Channel i (1..16) names a block B ("Block i", integer configuration 2i - 1,
// 0..450) and a number n ("Num i", configuration 2i, 1..99) that counts the
// target's parameters integers first: n = 1..P integer parameter n (code
// 1249 + n), n = P + 1..P + F float parameter n - P (code 999 + n - P). The
// targets are resolved at each start pass only.
//
//   code        effect
//   300..315    write channel i = code - 299 through the target's own para
//               (its limits, staging and persisting apply); an integer target
//               takes the f32 truncated toward zero, |value| <= 32767 ('l')
//   -300..-315  read channel i: the target's active value as f32, else 0.0
//   3000..3031, 4010  the configuration (the standard para)
//
// A channel without target (block 0) or whose number names no parameter
// answers 'g' to writes and calls nothing; it reads and puts out 0.0. Outputs
// "Y 1".."Y 16" follow the targets' active values every cycle.
//
// Private words, by channel i: 2i - 1.. the target type + 1 (0 none, 32
// bits); 32 + i the access code (0 none); 63 + 2i.. the pool cell of the
// integer parameter, 95 + 2i.. that of the float parameter (0 none). Block
// numbers 56..60.
#include <cmath>

#include "interfaces/FloatToInt.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"

namespace {
constexpr int TYPE = 104;
constexpr int CHANNELS = 16;

constexpr char Texts[] = "MBDATA          ";
constexpr std::int16_t ConfigDefaults[32] = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1,
                                             0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
constexpr IntParamRow BlockRowLimits{0, 450, nullptr, nullptr, nullptr, nullptr};
constexpr IntParamRow NumberRowLimits{1, 99, nullptr, nullptr, nullptr, nullptr};
constexpr IntParamRow ConfigRows[32] = {
    BlockRowLimits, NumberRowLimits, BlockRowLimits, NumberRowLimits, BlockRowLimits, NumberRowLimits,
    BlockRowLimits, NumberRowLimits, BlockRowLimits, NumberRowLimits, BlockRowLimits, NumberRowLimits,
    BlockRowLimits, NumberRowLimits, BlockRowLimits, NumberRowLimits, BlockRowLimits, NumberRowLimits,
    BlockRowLimits, NumberRowLimits, BlockRowLimits, NumberRowLimits, BlockRowLimits, NumberRowLimits,
    BlockRowLimits, NumberRowLimits, BlockRowLimits, NumberRowLimits, BlockRowLimits, NumberRowLimits,
    BlockRowLimits, NumberRowLimits};
constexpr ParamDescriptor Descriptors{nullptr, nullptr, ConfigRows, nullptr};
constexpr BlockNumberRange Numbers[] = {{56, 60}, {0, 0}};

constexpr BlockTemplate Template{.size = 248,
                                 .type = TYPE,
                                 .A = 16,
                                 .D = 0,
                                 .I = 0,
                                 .J = 0,
                                 .F = 0,
                                 .floatParams = nullptr,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 32,
                                 .intConfig = ConfigDefaults,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 128};
static_assert(TemplateSizeWords(Template) == Template.size);

// Byte offsets of channel i's private words.
constexpr std::uint32_t OperationRef(std::uint32_t i) { return 2 * (2 * i - 2); }
constexpr std::uint32_t AccessCode(std::uint32_t i) { return 2 * (32 + i - 1); }
constexpr std::uint32_t IntParamRef(std::uint32_t i) { return 2 * (63 + 2 * i - 1); }
constexpr std::uint32_t FloatParamRef(std::uint32_t i) { return 2 * (95 + 2 * i - 1); }
static_assert(FloatParamRef(16) + 4 == 2 * 128);

using Pins = BlockPins<Template>;

unsigned char* Channels(std::int16_t block) {
  unsigned char* p = nullptr;
  std::uint16_t m = 0;
  if (!LiveBlockOfType(block, TYPE) || !GetPrivateWords(block, &p, &m) || m < 128) return nullptr;
  return p;
}

std::uint32_t CellOf(const unsigned char* element) {
  const auto* pool = reinterpret_cast<const unsigned char*>(BlockDataPool);
  return PoolCell(static_cast<std::uint32_t>(element - pool) / 2);
}

// True when the live block holding the cell is target, as
// LiveBlockAtCell(cell, -1) == target: instances do not overlap, so for a
// target 1..MAX_BLOCK it is enough that the cell lies in the target's own
// instance, without walking the block table from block 1.
bool CellOfBlock(std::uint32_t cell, std::int16_t target) {
  if (target < 1 || target > MAX_BLOCK) return LiveBlockAtCell(cell, -1) == target;
  if (!IsPoolCell(cell)) return false;
  const std::uint32_t word = PoolWordOfCell(cell);
  const std::int32_t start = InstanceWord(target);
  const BlockTypeRow* row = BlockRow(target);
  if (start < 0 || row == nullptr || row->tmpl == nullptr || word >= BLOCK_DATA_POOL_WORDS) return false;
  return word >= static_cast<std::uint32_t>(start) && word < static_cast<std::uint32_t>(start) + row->tmpl->size;
}

// The channel's value: the target's active parameter, 0.0 without one. A
// reference is used only while it still lies in the channel's target block.
float ChannelValue(std::int16_t target, const unsigned char* ch, std::uint32_t i) {
  const std::uint32_t intRef = le::LoadU32(ch, IntParamRef(i));
  const std::uint32_t floatRef = le::LoadU32(ch, FloatParamRef(i));
  if (intRef != 0 && CellOfBlock(intRef, target))
    return static_cast<float>(static_cast<std::int16_t>(ReadDigitalCell(intRef)));
  if (floatRef != 0 && CellOfBlock(floatRef, target)) return ReadAnalogCell(floatRef);
  return 0.0f;
}

void MbdataStartHelper(std::int16_t block) {
  TakeOverNewConfig(block);
  const auto pins = Pins::Of(block);
  unsigned char* ch = pins.PrivateWords();
  if (ch == nullptr) return;
  for (std::uint32_t i = 1; i <= CHANNELS; ++i) {
    le::StoreU32(ch, OperationRef(i), 0);
    le::StoreU16(ch, AccessCode(i), 0);
    le::StoreU32(ch, IntParamRef(i), 0);
    le::StoreU32(ch, FloatParamRef(i), 0);
    const std::int16_t target = pins.IntConfig(2 * i - 1);
    const std::int16_t n = pins.IntConfig(2 * i);
    // Only the numbers a configuration row admits name a parameter: a stored
    // negative number must not turn into a block-specific code.
    if (target < 1 || target > MAX_BLOCK || n < 1 || n > 99) continue;
    const BlockTypeRow* row = BlockRow(target);
    if (row == nullptr) continue;
    le::StoreU32(ch, OperationRef(i), static_cast<std::uint32_t>(BlockTypeOf(target) + 1));
    unsigned char* p = nullptr;
    if (n <= row->P) {
      le::StoreU16(ch, AccessCode(i), static_cast<std::uint16_t>(1249 + n));
      if (GetIntParamPtr(target, static_cast<std::uint8_t>(n), &p)) le::StoreU32(ch, IntParamRef(i), CellOf(p));
    } else if (n - row->P <= row->F) {
      le::StoreU16(ch, AccessCode(i), static_cast<std::uint16_t>(999 + n - row->P));
      if (GetFloatParamPtr(target, static_cast<std::uint8_t>(n - row->P), &p))
        le::StoreU32(ch, FloatParamRef(i), CellOf(p));
    }
  }
}

std::uint8_t ChannelWrite(ParamRequest* request, std::uint16_t* out, const unsigned char* ch, std::uint32_t i) {
  const std::int16_t block = request->block;
  const std::int16_t code = request->code;
  const std::int16_t target = GetIntConfig(block, static_cast<std::uint8_t>(2 * i - 1));
  const std::uint32_t operation = le::LoadU32(ch, OperationRef(i));
  const std::uint16_t access = le::LoadU16(ch, AccessCode(i));
  // No target, or a target whose number names no parameter: nothing to call.
  if (operation == 0 || access == 0) return PARAM_REFUSED;
  const int type = static_cast<int>(operation) - 1;
  const BlockTypeRow* row = TypeRow(type);
  if (row == nullptr || row->para == nullptr || !LiveBlockOfType(target, type)) return PARAM_REFUSED;
  if (access >= 1250) {
    const double t = std::trunc(static_cast<double>(le::LoadF32(request->data, 0)));
    if (!(t >= -32767.0 && t <= 32767.0)) return PARAM_LIMITS;
    le::StoreI16(request->data, 0, static_cast<std::int16_t>(fconv::TruncToInt32(t)));
  }
  request->block = target;
  request->code = static_cast<std::int16_t>(access);
  const std::int16_t savedCurrent = CurrentBlock;
  CurrentBlock = target;
  const std::uint8_t r = row->para(request, out);
  CurrentBlock = savedCurrent;
  request->block = block;
  request->code = code;
  return r;
}
}  // namespace

void FbMbdataInit() { MbdataStartHelper(CurrentBlock); }

std::uint8_t FbMbdataPara(ParamRequest* request, std::uint16_t* out) {
  *out = 0;
  const std::int32_t code = request->code;
  if ((code >= 3000 && code <= 3031) || code == 4010) return StandardBlockPara(TYPE, request, out);
  const unsigned char* ch = Channels(request->block);
  if (ch == nullptr) return PARAM_NO_BLOCK;
  if (code >= 300 && code <= 315) return ChannelWrite(request, out, ch, static_cast<std::uint32_t>(code - 299));
  if (code >= -315 && code <= -300) {
    const auto i = static_cast<std::uint32_t>(-299 - code);
    le::StoreF32(request->data, 0,
                 ChannelValue(GetIntConfig(request->block, static_cast<std::uint8_t>(2 * i - 1)), ch, i));
    *out = 4;
    return PARAM_OK;
  }
  return PARAM_UNDEFINED_CODE;
}

void FbMbdataCalc() {
  const auto pins = Pins::Of(CurrentBlock);
  const unsigned char* ch = pins.PrivateWords();
  if (ch == nullptr) return;
  for (std::uint32_t i = 1; i <= CHANNELS; ++i) pins.SetAnalogOutput(i, ChannelValue(pins.IntConfig(2 * i - 1), ch, i));
}

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbMbdataCalc,
                                                                    .init = FbMbdataInit,
                                                                    .para = FbMbdataPara,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = Numbers,
                                                                    .cost = 2,
                                                                    .group = 18}));
}  // namespace
