// F_INP (type 76, blocks 67..70): the frequency and counter card of option C
// in slot block - 67.
//
// Init hands the card its set-up words (Time x 10 x 256 + Func_a, Func_b) and
// control bytes (0x33, 1); calc puts the measuring channels' values out
// (Inp_a / Inp_b, 0 while reseta / resetb is set), z_a / z_b = 1 when the
// channel's value is not 0, ov_a / ov_b = the channels' failure flags. The
// option C exchange fills the channels without sensor conversion. stop a and
// stop b are not evaluated.
//
// Configuration: float 1 Time 0.1..20 s; integer 1 Func_a 0..5 ("DigInput",
// "Count_1".."Count_4", "Frequency"), integer 2 Func_b 0, 1 or 5.
#include <iterator>

#include "blocks/AinpCommon.h"
#include "blocks/OptionCardBlocks.h"
#include "interfaces/FloatToInt.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/io/AnalogInputs.h"
#include "runtime/io/OptionCard.h"

namespace {
constexpr int TYPE = 76;
using namespace option_card;

constexpr std::int16_t FuncBValues[] = {0, 1, 5};
std::int16_t FuncBPrevious(std::int16_t, std::int16_t value) {
  return EnumWalkPrevious(FuncBValues, std::size(FuncBValues), value);
}
std::int16_t FuncBNext(std::int16_t, std::int16_t value) {
  return EnumWalkNext(FuncBValues, std::size(FuncBValues), value);
}

constexpr IntParamRow IntConfigRows[2] = {{0, 5, nullptr, nullptr, nullptr, nullptr},
                                          {ENUM_LIMITS, 0, nullptr, nullptr, FuncBPrevious, FuncBNext}};
constexpr FloatParamRow FloatConfigRows[1] = {{0.1f, 20.0f, nullptr, nullptr, 1}};
constexpr ParamDescriptor Descriptors{nullptr, nullptr, IntConfigRows, FloatConfigRows};

constexpr float FloatConfig[1] = {10.0f};
constexpr std::int16_t IntConfig[2] = {1, 1};
constexpr char Texts[] = "F_INP           ";
constexpr BlockTemplate Template{.size = 59,
                                 .type = TYPE,
                                 .A = 2,
                                 .D = 6,
                                 .I = 0,
                                 .J = 4,
                                 .F = 0,
                                 .floatParams = nullptr,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 1,
                                 .floatConfig = FloatConfig,
                                 .K = 2,
                                 .intConfig = IntConfig,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 9};
static_assert(TemplateSizeWords(Template) == Template.size);
}  // namespace

void FbFInpInit() {
  const std::int16_t block = CurrentBlock;
  const auto pins = BlockPins<Template>::Of(block);
  TakeOverNewConfig(block);
  if (WarmStart != 1) {
    pins.SetAnalogOutput(1, 0.0f);
    pins.SetAnalogOutput(2, 0.0f);
  }
  // The stored values arrive unchecked: the word is held to 32 bits.
  const double t = fconv::TruncToInt32(static_cast<double>(pins.FloatConfig(1)) * 10.0);
  const std::uint32_t wordA = fconv::SatToUInt32(t * 256.0 + pins.IntConfig(1));
  const std::uint32_t wordB = fconv::SatToUInt32(pins.IntConfig(2));
  const int slot = CardSlotOf(block);
  WriteCardValues(slot, wordA, wordB);
  WriteCardControl(slot, 0x33, 1);
}

void FbFInpCalc() {
  const std::int16_t block = CurrentBlock;
  const auto pins = BlockPins<Template>::Of(block);
  pins.SetDigitalOutput(1, 0);
  pins.SetDigitalOutput(2, 0);
  for (int k = 0; k < 2; ++k) {
    const int channel = CardChannelOf(block, k);
    if (channel < 0) return;
    const float v = AnalogInputValue[channel];
    const bool reset = pins.DigitalInput(static_cast<std::uint8_t>(1 + 2 * k)) != 0;
    pins.SetAnalogOutput(static_cast<std::uint8_t>(1 + k), reset ? 0.0f : v);
    pins.SetDigitalOutput(static_cast<std::uint8_t>(3 + k), v != 0.0f ? 1 : 0);
    pins.SetDigitalOutput(static_cast<std::uint8_t>(5 + k), AnalogInputFail[channel] != 0 ? 1 : 0);
  }
}

std::uint8_t FbFInpPara(ParamRequest* request, std::uint16_t* out) { return StandardBlockPara(TYPE, request, out); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbFInpCalc,
                                                                    .init = FbFInpInit,
                                                                    .para = FbFInpPara,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = kNumbers,
                                                                    .key = 1,
                                                                    .cost = 8,
                                                                    .group = 106}));
}  // namespace
