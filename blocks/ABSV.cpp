// ABSV (type 1): absolute value of a linear function.
//
//   Y1 = |a * X1 + a0|; a result beyond +-1.5e37 gives +OverflowValue.
//
// One analog input, one analog output, float parameters a (1.0) and a0 (0.0),
// one text; block numbers 100..450.
#include <cmath>

#include "runtime/engine/BlockContract.h"

namespace {
constexpr int TYPE = 1;

constexpr float FloatDefaults[] = {1.0f, 0.0f};
constexpr char Texts[] = "ABSV            ";
constexpr FloatParamRow FloatRows[] = {USUAL_FLOAT_ROW, USUAL_FLOAT_ROW};
constexpr ParamDescriptor Descriptors{nullptr, FloatRows, nullptr, nullptr};

constexpr BlockTemplate Template{.size = 36,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = 0,
                                 .I = 1,
                                 .J = 0,
                                 .F = 2,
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

void FbAbsvCalc() {
  const auto view = BlockPins<Template>::Of(CurrentBlock);
  const double v = static_cast<double>(view.FloatParam(1)) * view.AnalogInput(1) + view.FloatParam(2);
  // |v| beyond the bound on either side gives +OverflowValue.
  const double a = std::fabs(v);
  view.SetAnalogOutput(1, a > OVERFLOW_BOUND ? OverflowValue : static_cast<float>(a));
  CommitStagedParams(view, CurrentBlock);
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE, RowFromTemplate(Template, {.calc = FbAbsvCalc, .descriptors = &Descriptors, .cost = 2, .group = 1}));
}  // namespace
