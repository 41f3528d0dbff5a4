// SAFE (type 94): passes eight analog and eight digital signals through, or
// puts out the substitute values (its parameters) while "select" (digital
// input 9) or the device-wide substitute bit (NvImage byte 33 bit 5) is set.
#include "blocks/BlockSupport.h"
#include "runtime/engine/NvImage.h"

namespace {
constexpr int TYPE = 94;
// Sizes the pin counts, both default arrays and both row arrays alike. The template's J is one
// more than this because digital input 9 carries "select".
constexpr int SIGNALS = 8;
constexpr float FloatDefaults[SIGNALS] = {};
constexpr std::int16_t IntDefaults[SIGNALS] = {};
constexpr char Texts[] = "SAFE            ";
constexpr FloatParamRow F = USUAL_FLOAT_ROW;
constexpr FloatParamRow FloatRows[SIGNALS] = {F, F, F, F, F, F, F, F};
constexpr IntParamRow I{0, 1, nullptr, nullptr, nullptr, nullptr};
constexpr IntParamRow IntRows[SIGNALS] = {I, I, I, I, I, I, I, I};
constexpr ParamDescriptor Descriptors{IntRows, FloatRows, nullptr, nullptr};
constexpr BlockTemplate Template{.size = 130,
                                 .type = TYPE,
                                 .A = SIGNALS,
                                 .D = SIGNALS,
                                 .I = SIGNALS,
                                 .J = SIGNALS + 1,
                                 .F = SIGNALS,
                                 .floatParams = FloatDefaults,
                                 .P = SIGNALS,
                                 .intParams = IntDefaults,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 0,
                                 .intConfig = nullptr,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 0};
// Ties the literal 130 to the counts in the template: changing a pin, parameter or text count
// without adjusting .size stops the build.
static_assert(TemplateSizeWords(Template) == Template.size);
// STATUS tests the same bit of the same byte through its own constant and shows it on its digital
// output 7, so both definitions must stay equal.
constexpr std::uint8_t SUBSTITUTE_BIT = 0x20;
}  // namespace

// Zeroes all sixteen outputs whatever the kind of start. The substitute values do not appear
// before the first calc.
void FbSafeInit() {
  const auto pins = BlockPins<Template>::Of(CurrentBlock);
  for (unsigned n = 1; n <= SIGNALS; ++n) {
    pins.SetAnalogOutput(n, 0.0f);
    pins.SetDigitalOutput(n, 0);
  }
}

void FbSafeCalc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = BlockPins<Template>::Of(b);
  // Either source is enough, and any nonzero "select" word counts. The decision is taken once
  // before the loop, so one pass never mixes live and substitute signals.
  const bool substitute = pins.DigitalInput(SIGNALS + 1) != 0 || (NvImage[NV_LOCKS] & SUBSTITUTE_BIT) != 0;
  for (unsigned n = 1; n <= SIGNALS; ++n) {
    // Outputs are written pair by pair while inputs are still being read: if analog input 2 is
    // wired to this block's analog output 1, it reads the value written in this same pass.
    pins.SetAnalogOutput(n, substitute ? pins.FloatParam(n) : pins.AnalogInput(n));
    // Digital signals are handed on as 16-bit words, not reduced to 0 or 1 here. The cast gives
    // both arms of the choice the same unsigned type.
    pins.SetDigitalOutput(n, substitute ? static_cast<std::uint16_t>(pins.IntParam(n)) : pins.DigitalInput(n));
  }
  // Comes after the loop so that all outputs of a pass are formed from one set of parameters.
  CommitStagedParams(pins, b);
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template,
                    {.calc = FbSafeCalc, .init = FbSafeInit, .descriptors = &Descriptors, .cost = 2, .group = 15}));
}  // namespace
