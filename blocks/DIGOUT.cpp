// DIGOUT (type 122, fixed block 95): the unit's six digital outputs.
//
// digitalOutput n of the device's I/O words is the low byte of digital input
// n, or 1 minus it when inversion n (integer configuration n) is non-zero. Only
// fitted outputs are driven (NvImage byte 27 bits 0..5); init clears the bytes
// of the others, and calc leaves them alone.
#include "runtime/io/AnalogInputs.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/NvImage.h"

namespace {
constexpr int TYPE = 122;
constexpr std::uint8_t kOutputs = 6;

constexpr IntParamRow kInversionRow{0, 1, nullptr, nullptr, nullptr, nullptr};
constexpr IntParamRow IntConfigRows[kOutputs] = {kInversionRow, kInversionRow, kInversionRow,
                                                 kInversionRow, kInversionRow, kInversionRow};
constexpr ParamDescriptor Descriptors{nullptr, nullptr, IntConfigRows, nullptr};
constexpr std::int16_t IntConfigDefaults[kOutputs] = {};

constexpr char Texts[] = "DIGOUT          ";
constexpr BlockTemplate Template{.size = 48,
                                 .type = TYPE,
                                 .A = 0,
                                 .D = 0,
                                 .I = 0,
                                 .J = kOutputs,
                                 .F = 0,
                                 .floatParams = nullptr,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = kOutputs,
                                 .intConfig = IntConfigDefaults,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 0};
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr BlockNumberRange Numbers[] = {{95, 95}, {0, 0}};

// The fitted outputs (NvImage byte 27, bit n - 1 for output n), read once
// per run: the image does not change while a block runs.
std::uint8_t FittedOutputs() { return NvImage[NV_FURTHER_EQUIPMENT]; }
bool Fitted(std::uint8_t fitted, std::uint8_t n) { return (fitted >> (n - 1)) & 1u; }

void DigoutStartHelper(std::int16_t block) {
  TakeOverNewConfig(block);
  const std::uint8_t fitted = FittedOutputs();
  for (std::uint8_t n = 1; n <= kOutputs; ++n)
    if (!Fitted(fitted, n)) DeviceIoImage.digitalOutput[n - 1] = 0;
}
}  // namespace

void FbDigoutInit() { DigoutStartHelper(CurrentBlock); }

void FbDigoutCalc() {
  const auto pins = BlockPins<Template>::Of(CurrentBlock);
  const std::uint8_t fitted = FittedOutputs();
  for (std::uint8_t n = 1; n <= kOutputs; ++n) {
    if (!Fitted(fitted, n)) continue;
    const std::uint8_t value = static_cast<std::uint8_t>(pins.DigitalInput(n) & 0xFF);
    const bool inverted = pins.IntConfig(n) != 0;
    DeviceIoImage.digitalOutput[n - 1] = inverted ? static_cast<std::uint8_t>(1 - value) : value;
  }
}

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbDigoutCalc,
                                                                    .init = FbDigoutInit,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = Numbers,
                                                                    .key = 108,
                                                                    .cost = 3,
                                                                    .group = 103}));
}  // namespace
