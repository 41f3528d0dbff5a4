// DINPUT (type 121, fixed block 91): the unit's twelve digital inputs.
//
// Digital output n is digital input n of the device's I/O words, inverted
// when inversion n (integer configuration n) is non-zero. Only fitted inputs
// are put out (NvImage byte 24 bits 0..5: inputs 1..6, byte 25 bits 0..5:
// inputs 7..12); the outputs of the others stay 0 from init. While the
// digital-input simulation bit (NvImage byte 34 bit 6) is set, the fitted
// outputs take the substitute states instead.
//
// Private words: the twelve u16 substitute states, written at once by code
// 4101 (W 13 / R 0, each value 0 or 1; 'l' with the index of the first other
// value, nothing written).
#include "interfaces/LeBytes.h"
#include "runtime/io/AnalogInputs.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/NvImage.h"

namespace {
constexpr int TYPE = 121;
constexpr std::uint8_t kInputs = 12;
constexpr std::int16_t CODE_SUBSTITUTES = 4101;
constexpr std::uint8_t kSimulationBit = 0x40;

constexpr IntParamRow kInversionRow{0, 1, nullptr, nullptr, nullptr, nullptr};
constexpr IntParamRow IntConfigRows[kInputs] = {kInversionRow, kInversionRow, kInversionRow, kInversionRow,
                                                kInversionRow, kInversionRow, kInversionRow, kInversionRow,
                                                kInversionRow, kInversionRow, kInversionRow, kInversionRow};
constexpr ParamDescriptor Descriptors{nullptr, nullptr, IntConfigRows, nullptr};
constexpr std::int16_t IntConfigDefaults[kInputs] = {};

constexpr char Texts[] = "DINPUT          ";
constexpr BlockTemplate Template{.size = 72,
                                 .type = TYPE,
                                 .A = 0,
                                 .D = kInputs,
                                 .I = 0,
                                 .J = 0,
                                 .F = 0,
                                 .floatParams = nullptr,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = kInputs,
                                 .intConfig = IntConfigDefaults,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = kInputs};
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr BlockNumberRange Numbers[] = {{91, 91}, {0, 0}};

// The fitted inputs, bit n - 1 for input n: NvImage byte 24 bits 0..5
// (inputs 1..6), byte 25 bits 0..5 (inputs 7..12). Read once per run: the
// image does not change while a block runs.
unsigned FittedInputs() {
  return (NvImage[NV_DIGITAL_INPUTS_1_TO_6] & 0x3Fu) | (NvImage[NV_DIGITAL_INPUTS_7_TO_12] & 0x3Fu) << 6;
}
bool Fitted(unsigned fitted, std::uint8_t n) { return (fitted >> (n - 1)) & 1u; }

unsigned char* Substitutes(std::int16_t block) {
  static_assert(Template.M >= kInputs);
  return BlockPins<Template>::Of(block).PrivateWords();
}

void DinputStartHelper(std::int16_t block) {
  TakeOverNewConfig(block);
  const auto pins = BlockPins<Template>::Of(block);
  const unsigned fitted = FittedInputs();
  for (std::uint8_t n = 1; n <= kInputs; ++n)
    if (!Fitted(fitted, n)) pins.SetDigitalOutput(n, 0);
}
}  // namespace

void FbDinputInit() { DinputStartHelper(CurrentBlock); }

void FbDinputCalc() {
  const auto pins = BlockPins<Template>::Of(CurrentBlock);
  const unsigned char* substitutes = pins.PrivateWords();
  if (substitutes == nullptr) return;
  const bool simulated = (NvImage[NV_INPUT_SIMULATION] & kSimulationBit) != 0;
  const unsigned fitted = FittedInputs();
  for (std::uint8_t n = 1; n <= kInputs; ++n) {
    if (!Fitted(fitted, n)) continue;
    if (simulated) {
      pins.SetDigitalOutput(n, le::LoadU16(substitutes, 2u * (n - 1)));
    } else {
      const bool on = DeviceIoImage.digitalInput[n - 1] != 0;
      const bool inverted = pins.IntConfig(n) != 0;
      pins.SetDigitalOutput(n, on != inverted ? 1 : 0);
    }
  }
}

std::uint8_t FbDinputPara(ParamRequest* request, std::uint16_t* out) {
  if (request->code != CODE_SUBSTITUTES) return StandardBlockPara(TYPE, request, out);
  *out = 0;
  if (!LiveBlockOfType(request->block, TYPE)) return PARAM_NO_BLOCK;
  unsigned char* substitutes = Substitutes(request->block);
  if (substitutes == nullptr) return PARAM_NO_BLOCK;
  const std::uint8_t shape = CheckRequestShape(request, kInputs + 1, 0);
  if (shape) return shape;
  for (std::uint32_t i = 0; i < kInputs; ++i) {
    if (le::LoadU16(request->data, MultiWordOffset(1 + i)) > 1) {
      *out = static_cast<std::uint16_t>(i + 1);
      return PARAM_LIMITS;
    }
  }
  for (std::uint32_t i = 0; i < kInputs; ++i)
    le::StoreU16(substitutes, 2 * i, le::LoadU16(request->data, MultiWordOffset(1 + i)));
  return PARAM_OK;
}

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbDinputCalc,
                                                                    .init = FbDinputInit,
                                                                    .para = FbDinputPara,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = Numbers,
                                                                    .key = 6,
                                                                    .cost = 6,
                                                                    .group = 103}));
}  // namespace
