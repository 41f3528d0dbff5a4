// SCAL (type 9): power of a linear term.
//
//   base = a * X1 + a0, held within +-1.5e37;
//   a negative base with a fractional exponent gives 0.0;
//   a negative exponent with |base| < 1e-37 gives +OverflowValue;
//   otherwise Y1 = pow(base, Exp), clamped to +-OverflowValue.
//
// One analog input, one analog output, float parameters a (1.0), a0 (0.0) and
// Exp (1.0), one text; block numbers 100..450.
#include <cmath>

#include "runtime/engine/BlockContract.h"

namespace {
constexpr int TYPE = 9;

constexpr float FloatDefaults[] = {1.0f, 0.0f, 1.0f};
constexpr char Texts[] = "SCAL            ";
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

constexpr double BASE_EPSILON = 1e-37;

float ScalOutput(double base, double exponent) {
  bool negative = false;
  if (base > OVERFLOW_BOUND) {
    base = OVERFLOW_BOUND;
  } else if (base < -OVERFLOW_BOUND) {
    base = -OVERFLOW_BOUND;
    negative = true;
  } else {
    negative = base < 0.0;
  }
  if (negative) {
    double whole = 0.0;
    if (std::modf(exponent, &whole) != 0.0) return 0.0f;
  }
  if (exponent < 0.0 && base > -BASE_EPSILON && base < BASE_EPSILON) return OverflowValue;
  // An exponent of 1 (the default) gives the base back: pow returns it exactly
  // (its error stays below one unit in the last place, and the result is
  // representable), so the library call is left out.
  if (exponent == 1.0) return ClampToOverflow(base);
  return ClampToOverflow(std::pow(base, exponent));
}
}  // namespace

void FbScalCalc() {
  const std::int16_t b = CurrentBlock;
  const auto view = BlockPins<Template>::Of(b);
  const double base = static_cast<double>(view.FloatParam(1)) * view.AnalogInput(1) + view.FloatParam(2);
  view.SetAnalogOutput(1, ScalOutput(base, view.FloatParam(3)));
  CommitStagedParams(view, b);
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE, RowFromTemplate(Template, {.calc = FbScalCalc, .descriptors = &Descriptors, .cost = 22, .group = 1}));
}  // namespace
