// ADSU (type 3): weighted sum of four inputs.
//
//   Y1 = (((d * X4 + c * X3) + b * X2) + a * X1) + y0, summed in this order in
//   double precision, then clamped to +-OverflowValue.
//
// Four analog inputs, one analog output, float parameters a, b, c, d (1.0)
// and y0 (0.0), one text; block numbers 100..450.
#include "runtime/engine/BlockContract.h"

namespace {
constexpr int TYPE = 3;

constexpr float FloatDefaults[] = {1.0f, 1.0f, 1.0f, 1.0f, 0.0f};
constexpr char Texts[] = "ADSU            ";
constexpr FloatParamRow FloatRows[] = {USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW,
                                       USUAL_FLOAT_ROW};
constexpr ParamDescriptor Descriptors{nullptr, FloatRows, nullptr, nullptr};

constexpr BlockTemplate Template{.size = 54,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = 0,
                                 .I = 4,
                                 .J = 0,
                                 .F = 5,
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

void FbAdsuCalc() {
  const std::int16_t b = CurrentBlock;
  const auto view = BlockPins<Template>::Of(b);
  const double a = view.FloatParam(1), bb = view.FloatParam(2), c = view.FloatParam(3), d = view.FloatParam(4);
  const double y0 = view.FloatParam(5);
  const double v =
      (((d * view.AnalogInput(4) + c * view.AnalogInput(3)) + bb * view.AnalogInput(2)) + a * view.AnalogInput(1)) + y0;
  view.SetAnalogOutput(1, ClampToOverflow(v));
  CommitStagedParams(view, b);
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE, RowFromTemplate(Template, {.calc = FbAdsuCalc, .descriptors = &Descriptors, .cost = 5, .group = 1}));
}  // namespace
