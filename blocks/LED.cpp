// LED (type 123, fixed block 96): the four front LEDs.
//
// Bit n-1 of ledByte is set while digital input n is non-zero, or while it is
// zero when inversion n (integer parameter n) is non-zero. There is no
// equipment check: every unit has the four LEDs. The inversions are
// parameters: a write takes effect at once while the engineering is stopped
// and after the block's next calc while it runs.
#include "runtime/io/AnalogInputs.h"
#include "runtime/engine/BlockContract.h"

namespace {
constexpr int TYPE = 123;
constexpr std::uint8_t kLeds = 4;

constexpr IntParamRow kInversionRow{0, 1, nullptr, nullptr, nullptr, nullptr};
constexpr IntParamRow IntParamRows[kLeds] = {kInversionRow, kInversionRow, kInversionRow, kInversionRow};
constexpr ParamDescriptor Descriptors{IntParamRows, nullptr, nullptr, nullptr};
constexpr std::int16_t IntParamDefaults[kLeds] = {};

constexpr char Texts[] = "LED             ";
constexpr BlockTemplate Template{.size = 40,
                                 .type = TYPE,
                                 .A = 0,
                                 .D = 0,
                                 .I = 0,
                                 .J = kLeds,
                                 .F = 0,
                                 .floatParams = nullptr,
                                 .P = kLeds,
                                 .intParams = IntParamDefaults,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 0,
                                 .intConfig = nullptr,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 0};
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr BlockNumberRange Numbers[] = {{96, 96}, {0, 0}};

// The LEDs keep their last state over a start pass.
void LedStartHelper(std::int16_t) {}
}  // namespace

void FbLedInit() { LedStartHelper(CurrentBlock); }

void FbLedCalc() {
  const std::int16_t block = CurrentBlock;
  const auto pins = BlockPins<Template>::Of(block);
  std::uint8_t leds = DeviceIoImage.ledByte;
  for (std::uint8_t n = 1; n <= kLeds; ++n) {
    const bool on = pins.DigitalInput(n) != 0;
    const bool inverted = pins.IntParam(n) != 0;
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << (n - 1));
    leds = on != inverted ? static_cast<std::uint8_t>(leds | bit) : static_cast<std::uint8_t>(leds & ~bit);
  }
  DeviceIoImage.ledByte = leds;
  CommitStagedParams(pins, block);
}

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbLedCalc,
                                                                    .init = FbLedInit,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = Numbers,
                                                                    .key = 101,
                                                                    .cost = 2,
                                                                    .group = 103}));
}  // namespace
