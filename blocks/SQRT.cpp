// SQRT (type 8): square root of a linear term.
//
//   r = a * X1 + a0; r < 0 gives Y1 = y0; r beyond 1.5e37 gives
//   +OverflowValue; otherwise Y1 = sqrt(r) + y0.
//
// One analog input, one analog output, float parameters a (1.0), a0 and y0
// (0.0), one text; block numbers 100..450.
#include <cmath>

#include "runtime/engine/BlockContract.h"

namespace {
constexpr int TYPE = 8;

constexpr float FloatDefaults[] = {1.0f, 0.0f, 0.0f};
constexpr char Texts[] = "SQRT            ";
constexpr FloatParamRow FloatRows[] = {USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW};
constexpr ParamDescriptor Descriptors{nullptr, FloatRows, nullptr, nullptr};

constexpr BlockTemplate Template{.size = 40,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = 0,
                                 .I = 1,
                                 .J = 0,
                                 .F = 3,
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
                                 .M = 0};
static_assert(TemplateSizeWords(Template) == Template.size);

}  // namespace

void FbSqrtCalc() {
  const std::int16_t b = CurrentBlock;
  const auto view = BlockPins<Template>::Of(b);
  const double r = static_cast<double>(view.FloatParam(1)) * view.AnalogInput(1) + view.FloatParam(2);
  const float y0 = view.FloatParam(3);
  float y;
  if (r < 0.0)
    y = y0;
  else if (r > OVERFLOW_BOUND)
    y = OverflowValue;
  else
    y = static_cast<float>(std::sqrt(r) + y0);
  view.SetAnalogOutput(1, y);
  CommitStagedParams(view, b);
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE, RowFromTemplate(Template, {.calc = FbSqrtCalc, .descriptors = &Descriptors, .cost = 4, .group = 1}));
}  // namespace
