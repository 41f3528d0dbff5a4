// LAG1 (type 52): first-order lag with time constant "T" (s); "reset" makes
// the output follow the input.
//
// Private words (byte offsets): 0 f32 c1 = T / (dt + T), 4 f32 c2 = dt / (dt + T).
#include "blocks/BlockSupport.h"
#include "blocks/DynamicFamily.h"
#include "interfaces/LeBytes.h"

namespace {
constexpr int TYPE = 52;
constexpr float FloatDefaults[1] = {1.0f};
constexpr char Texts[] = "LAG1            ";
// "T" may be 0: the formulas above then give c1 = 0 and c2 = 1 for a positive dt, so nothing of
// the old output remains.
constexpr FloatParamRow FloatRows[1] = {{0.0f, 199999.0f, nullptr, nullptr, 1}};
constexpr ParamDescriptor Descriptors{nullptr, FloatRows, nullptr, nullptr};
constexpr BlockTemplate Template{.size = 38,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = 0,
                                 .I = 1,
                                 .J = 1,
                                 .F = 1,
                                 .floatParams = FloatDefaults,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 0,
                                 .intConfig = nullptr,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 4};
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr std::size_t C1 = 0, C2 = 4;

using Pins = BlockPins<Template>;

// Keeps the coefficients in the private words so that calc need not divide in each cycle. With T =
// 0.9 s and dt = 0.1 s they are c1 = 0.9 and c2 = 0.1. They depend on both "T" and the sample
// time, so they must be derived again when either changes.
void Lag1DeriveHelper(std::int16_t block) {
  const auto pins = Pins::Of(block);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  const LagCoefficients c = LagCoefficientsFor(pins.FloatParam(1), SampleTimeOf(block));
  le::StoreF32(w, C1, c.c1);
  le::StoreF32(w, C2, c.c2);
}
}  // namespace

// The coefficients are derived on every start, warm or cold, so calc finds them matching the
// current "T".
void FbLag1Init() {
  StandardStartHelper(CurrentBlock);
  Lag1DeriveHelper(CurrentBlock);
}

void FbLag1Calc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = Pins::Of(b);
  if (const unsigned char* w = pins.PrivateWords()) {
    const LagCoefficients c{le::LoadF32(w, C1), le::LoadF32(w, C2)};
    // The previous value of output 1 is the only state of the lag; the private words hold just the
    // coefficients. Anything else that writes this output also changes where the next step starts
    // from.
    pins.SetAnalogOutput(1, Lag1Value(pins.AnalogInput(1), pins.AnalogOutput(1), c, pins.DigitalInput(1) != 0));
  }
  // Comes after the step, so a staged "T" does not affect the output of this cycle. The derive
  // helper is passed along because a new "T" has no effect until c1 and c2 are stored again.
  CommitStagedParams(pins, b, Lag1DeriveHelper);
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template,
                    {.calc = FbLag1Calc, .init = FbLag1Init, .descriptors = &Descriptors, .cost = 3, .group = 10}));
}  // namespace
