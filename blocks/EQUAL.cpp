// EQUAL (type 42): compares "X1" and "X2" within a tolerance.
//
// Outputs "X1>X2", "X1=X2", "X1<X2", "X1=<X2", "X1<>X2", "X1>=X2"; a
// non-number counts as "X1>X2". The tolerance is float parameter 1 (0), or
// with integer parameter 1 = 1 analog input 3 when it lies within 0..999999
// (else 0).
#include "blocks/BlockSupport.h"
#include "blocks/LimitFamily.h"

namespace {
constexpr int TYPE = 42;
constexpr float FloatDefaults[1] = {0.0f};
constexpr std::int16_t IntDefaults[1] = {0};
constexpr char Texts[] = "EQUAL           ";
constexpr FloatParamRow FloatRows[1] = {{0.0f, 999999.0f, nullptr, nullptr, 3}};
constexpr IntParamRow IntRows[1] = {{0, 1, nullptr, nullptr, nullptr, nullptr}};
constexpr ParamDescriptor Descriptors{IntRows, FloatRows, nullptr, nullptr};
constexpr BlockTemplate Template{.size = 42,
                                 .type = TYPE,
                                 .A = 0,
                                 .D = 6,
                                 .I = 3,
                                 .J = 0,
                                 .F = 1,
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
                                 .M = 0};
static_assert(TemplateSizeWords(Template) == Template.size);

void EqualStartHelper(std::int16_t block) {
  if (WarmStart == 1) return;
  // Outputs 4..6 are the opposites of 1..3, in the same order: "X1=<X2" is the inverse of "X1>X2".
  // A cold start therefore shows all three comparisons as false and their inverses as true.
  static constexpr std::uint16_t Cold[6] = {0, 0, 0, 1, 1, 1};
  const auto pins = BlockPins<Template>::Of(block);
  for (unsigned n = 1; n <= 6; ++n) pins.SetDigitalOutput(n, Cold[n - 1]);
}
}  // namespace

void FbEqualInit() { EqualStartHelper(CurrentBlock); }

void FbEqualCalc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = BlockPins<Template>::Of(b);
  // The stored selector is brought into 0..1 before use, so EqualTolerance sees no other mode.
  // Input 3 is read in every cycle, and EqualTolerance decides whether it counts.
  const float t = EqualTolerance(NearestInRow(pins.IntParam(1), 0, 1), pins.FloatParam(1), pins.AnalogInput(3));
  std::uint16_t out[6];
  EqualOutputs(pins.AnalogInput(1), pins.AnalogInput(2), t, out);
  // Pins count from 1 and the array from 0, so out[0], "X1>X2", goes to output 1.
  for (unsigned n = 1; n <= 6; ++n) pins.SetDigitalOutput(n, out[n - 1]);
  // Runs after the outputs are written, so the whole cycle works with one set of parameters and a
  // staged change acts from the next one.
  CommitStagedParams(pins, b);
}

namespace {
// No .para is given here, so the row keeps whatever RowFromTemplate puts there.
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template,
                    {.calc = FbEqualCalc, .init = FbEqualInit, .descriptors = &Descriptors, .cost = 3, .group = 15}));
}  // namespace
