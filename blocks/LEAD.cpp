// LEAD (type 50): lead (derivative) element with reset.
//
// d follows d = c * (d + g * dX), c = T / (dt + T): the step response of the
// gain "a" times T s / (1 + T s) in backward-Euler form; "Y 1" = "y0" + d.
// "Mode" (configuration): 0 every change, 1 rising changes only, 2 falling
// changes only. The f32 rounding remainder of d is carried into the next
// cycle.
//
// Private words (byte offsets): 0 f32 last input, 4 f32 state d, 8 f32
// coefficient c, 12 f32 carried remainder.
#include "blocks/BlockSupport.h"
#include "blocks/DynamicFamily.h"
#include "interfaces/LeBytes.h"

namespace {
constexpr int TYPE = 50;
constexpr float FloatDefaults[3] = {1.0f, 0.0f, 1.0f};
constexpr std::int16_t IntConfigDefaults[1] = {0};
constexpr char Texts[] = "LEAD            ";
constexpr FloatParamRow FloatRows[3] = {USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, {0.0f, 199999.0f, nullptr, nullptr, 1}};
constexpr IntParamRow IntConfigRows[1] = {{0, 2, nullptr, nullptr, nullptr, nullptr}};
constexpr ParamDescriptor Descriptors{nullptr, FloatRows, IntConfigRows, nullptr};
constexpr BlockTemplate Template{.size = 52,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = 0,
                                 .I = 1,
                                 .J = 1,
                                 .F = 3,
                                 .floatParams = FloatDefaults,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 1,
                                 .intConfig = IntConfigDefaults,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 8};
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr std::size_t LAST = 0, STATE = 4, COEFF = 8, REMAINDER = 12;

using Pins = BlockPins<Template>;

void LeadStartHelper(std::int16_t block) {
  TakeOverNewConfig(block);
  const auto pins = Pins::Of(block);
  unsigned char* w = pins.PrivateWords();
  if (WarmStart == 1 || w == nullptr) return;
  le::StoreF32(w, LAST, 0.0f);
  le::StoreF32(w, STATE, 0.0f);
  le::StoreF32(w, REMAINDER, 0.0f);
  pins.SetAnalogOutput(1, pins.FloatParam(2));
}
void LeadDeriveHelper(std::int16_t block) {
  const auto pins = Pins::Of(block);
  if (unsigned char* w = pins.PrivateWords())
    le::StoreF32(w, COEFF, LeadCoefficient(pins.FloatParam(3), SampleTimeOf(block)));
}
}  // namespace

void FbLeadInit() {
  LeadStartHelper(CurrentBlock);
  LeadDeriveHelper(CurrentBlock);
}

void FbLeadCalc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = Pins::Of(b);
  if (unsigned char* w = pins.PrivateWords()) {
    LeadState s{le::LoadF32(w, LAST), le::LoadF32(w, STATE), le::LoadF32(w, COEFF), le::LoadF32(w, REMAINDER)};
    const float y = LeadStep(s, pins.AnalogInput(1), pins.FloatParam(1), pins.FloatParam(2),
                             NearestInRow(pins.IntConfig(1), 0, 2), pins.DigitalInput(1) != 0);
    pins.SetAnalogOutput(1, y);
    le::StoreF32(w, LAST, s.last);
    le::StoreF32(w, STATE, s.d);
    le::StoreF32(w, REMAINDER, s.remainder);
  }
  CommitStagedParams(pins, b, LeadDeriveHelper);
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template,
                    {.calc = FbLeadCalc, .init = FbLeadInit, .descriptors = &Descriptors, .cost = 4, .group = 10}));
}  // namespace
