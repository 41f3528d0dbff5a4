// INTE (type 51): integrator with limits.
//
// "Y 1" integrates ("X 1" + "x 0") / "T" per second within "Min".."Max";
// "max" and "min" report the limits with a hysteresis of 1 % of the range.
// "reset" sets "Min", "preset" sets "y 0" ("Mode" 0) or the "Preset" input
// ("Mode" 1), "stop" holds. The f32 rounding remainder is carried into the
// next cycle, so that slow ramps near large values keep their rate.
//
// Private words (byte offsets): 0 f32 k = dt / T, 4 f32 hysteresis h,
// 8 f32 carried remainder.
#include "blocks/BlockSupport.h"
#include "blocks/DynamicFamily.h"
#include "interfaces/LeBytes.h"

namespace {
constexpr int TYPE = 51;
constexpr float FloatDefaults[5] = {60.0f, 0.0f, 0.0f, 1.0f, 0.0f};
constexpr std::int16_t IntDefaults[1] = {0};
constexpr char Texts[] = "INTE            ";

// "Max" at least the pending "Min", "Min" at most the pending "Max".
float InteMinOfMax(std::int16_t block) { return GetPendingFloatParam(block, 5); }
float InteMaxOfMin(std::int16_t block) { return GetPendingFloatParam(block, 4); }

constexpr FloatParamRow FloatRows[5] = {{0.1f, 999999.0f, nullptr, nullptr, 1},
                                        USUAL_FLOAT_ROW,
                                        USUAL_FLOAT_ROW,
                                        {-29999.0f, 999999.0f, InteMinOfMax, nullptr, 3},
                                        {-29999.0f, 999999.0f, nullptr, InteMaxOfMin, 3}};
constexpr IntParamRow IntRows[1] = {{0, 1, nullptr, nullptr, nullptr, nullptr}};
constexpr ParamDescriptor Descriptors{IntRows, FloatRows, nullptr, nullptr};
constexpr BlockTemplate Template{.size = 66,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = 2,
                                 .I = 2,
                                 .J = 3,
                                 .F = 5,
                                 .floatParams = FloatDefaults,
                                 .P = 1,
                                 .intParams = IntDefaults,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 0,
                                 .intConfig = nullptr,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 6};
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr std::size_t K_COEFF = 0, HYST = 4, REMAINDER = 8;

using Pins = BlockPins<Template>;

InteParams ParamsOf(const Pins& pins) {
  return InteParams{pins.FloatParam(1), pins.FloatParam(2), pins.FloatParam(3),
                    pins.FloatParam(4), pins.FloatParam(5), NearestInRow(pins.IntParam(1), 0, 1)};
}

void InteStartHelper(std::int16_t block) {
  const auto pins = Pins::Of(block);
  unsigned char* w = pins.PrivateWords();
  if (WarmStart == 1 || w == nullptr) return;
  pins.SetAnalogOutput(1, pins.FloatParam(5));
  pins.SetDigitalOutput(1, 0);
  pins.SetDigitalOutput(2, 0);
  le::StoreF32(w, REMAINDER, 0.0f);
}
void InteDeriveHelper(std::int16_t block) {
  const auto pins = Pins::Of(block);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  InteState s{};
  InteDerive(s, ParamsOf(pins), SampleTimeOf(block));
  le::StoreF32(w, K_COEFF, s.k);
  le::StoreF32(w, HYST, s.h);
}
}  // namespace

void FbInteInit() {
  InteStartHelper(CurrentBlock);
  InteDeriveHelper(CurrentBlock);
}

void FbInteCalc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = Pins::Of(b);
  if (unsigned char* w = pins.PrivateWords()) {
    InteState s{le::LoadF32(w, K_COEFF), le::LoadF32(w, HYST),  le::LoadF32(w, REMAINDER),
                pins.AnalogOutput(1),    pins.DigitalOutput(1), pins.DigitalOutput(2)};
    InteStep(s, ParamsOf(pins), pins.AnalogInput(1), pins.AnalogInput(2), pins.DigitalInput(1) != 0,
             pins.DigitalInput(2) != 0, pins.DigitalInput(3) != 0);
    pins.SetAnalogOutput(1, s.y);
    pins.SetDigitalOutput(1, s.atMax);
    pins.SetDigitalOutput(2, s.atMin);
    le::StoreF32(w, REMAINDER, s.remainder);
  }
  CommitStagedParams(pins, b, InteDeriveHelper);
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template,
                    {.calc = FbInteCalc, .init = FbInteInit, .descriptors = &Descriptors, .cost = 5, .group = 10}));
}  // namespace
