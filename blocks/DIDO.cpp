// DIDO (type 49, blocks 67..70): the digital card of option C in slot
// block - 67, two channels each an input or an output.
//
// calc writes the output states (d_a, d_b after the output inversions; the
// states last written while outputs are not enabled) and the channel modes
// into the card's first control byte, and once the exchange has marked the
// card (status 1) takes the input bits as z_a / z_b after the input
// inversions. The option C exchange shows the outputs in the window and
// returns its inputs (and an output's own state) in the slot's input bits.
// slotid is 1 while the slot holds no digital card.
//
// Integer configuration, all 0/1: 1, 2 Inv_Ia, Inv_Ib (input inversion),
// 3, 4 Inv_Oa, Inv_Ob (output inversion), 5, 6 Mode_a, Mode_b (0 input,
// 1 output).
#include "blocks/OptionCardBlocks.h"
#include "runtime/io/AnalogInputs.h"
#include "runtime/io/OptionCard.h"

namespace {
constexpr int TYPE = 49;
using namespace option_card;

constexpr IntParamRow IntConfigRows[6] = {kOnOffRow, kOnOffRow, kOnOffRow, kOnOffRow, kOnOffRow, kOnOffRow};
constexpr ParamDescriptor Descriptors{nullptr, nullptr, IntConfigRows, nullptr};

constexpr std::int16_t IntConfig[6] = {0, 0, 0, 0, 0, 0};
constexpr char Texts[] = "DIDO            ";
constexpr BlockTemplate Template{.size = 43,
                                 .type = TYPE,
                                 .A = 0,
                                 .D = 3,
                                 .I = 0,
                                 .J = 2,
                                 .F = 0,
                                 .floatParams = nullptr,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 6,
                                 .intConfig = IntConfig,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 0};
static_assert(TemplateSizeWords(Template) == Template.size);

using Pins = BlockPins<Template>;

// A stored 0/1 datum; any other value counts as set.
std::uint8_t Bit(const Pins& pins, std::uint8_t n) { return pins.IntConfig(n) != 0 ? 1 : 0; }
}  // namespace

void FbDidoInit() { TakeOverNewConfig(CurrentBlock); }

void FbDidoCalc() {
  const std::int16_t block = CurrentBlock;
  const auto pins = Pins::Of(block);
  const int slot = CardSlotOf(block);
  const auto modes = static_cast<std::uint8_t>((DidoChannelIsOutput(block, 1) * 2 + DidoChannelIsOutput(block, 0)) * 4);
  std::uint8_t states = 0;
  if (AreOutputsEnabled()) {
    const std::uint8_t a = (pins.DigitalInput(1) != 0 ? 1 : 0) ^ Bit(pins, 3);
    const std::uint8_t b = (pins.DigitalInput(2) != 0 ? 1 : 0) ^ Bit(pins, 4);
    states = static_cast<std::uint8_t>(b * 2 + a);
  } else {
    states = ReadCardControl(slot) & 3u;
  }
  WriteCardControl(slot, static_cast<std::uint8_t>(states + modes), 1);
  if ((ReadCardStatus(slot) & 0x0F) == 1) {
    const std::uint8_t bits = ReadCardInputBits(slot);
    pins.SetDigitalOutput(3, ((bits >> 1) & 1u) ^ Bit(pins, 2));
    pins.SetDigitalOutput(2, (bits & 1u) ^ Bit(pins, 1));
  }
  pins.SetDigitalOutput(1, ReadCardModule(slot) != MODULE_DIGITAL ? 1 : 0);
}

std::uint8_t FbDidoPara(ParamRequest* request, std::uint16_t* out) {
  const std::int16_t code = request->code;
  if (code != CODE_ALL_PARAMS && code != CODE_FLOAT_CONFIG) return StandardBlockPara(TYPE, request, out);
  *out = 0;
  if (!LiveBlockOfType(request->block, TYPE)) return PARAM_NO_BLOCK;
  if (code == CODE_FLOAT_CONFIG) return PARAM_LIMITS;
  const std::uint8_t shape = CheckRequestShape(request, 1, 0);
  return shape != 0 ? shape : PARAM_WORD_COUNT;
}

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbDidoCalc,
                                                                    .init = FbDidoInit,
                                                                    .para = FbDidoPara,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = kNumbers,
                                                                    .key = 1,
                                                                    .cost = 4,
                                                                    .group = 107}));
}  // namespace
