// MUDI (type 5): product of two linear terms divided by a third.
//
//   n = (a * X1 + a0) * (b * X2 + b0), dv = c * X3 + c0
//   |dv| <= 1e-37 gives +OverflowValue whatever n is; else Y1 = n / dv,
//   clamped to +-OverflowValue.
//
// The derive helper points an unconnected input whose additive constant is 0
// at UnconnectedOne, so that an unconnected factor equals its multiplier; only
// the linker's next resolve of the inputs undoes it.
//
// Three analog inputs, one analog output, float parameters a, b, c (1.0) and
// a0, b0, c0 (0.0), one text; block numbers 100..450.
#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"

namespace {
constexpr int TYPE = 5;

constexpr float FloatDefaults[] = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
constexpr char Texts[] = "MUDI            ";
constexpr FloatParamRow FloatRows[] = {USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW,
                                       USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW};
constexpr ParamDescriptor Descriptors{nullptr, FloatRows, nullptr, nullptr};

constexpr BlockTemplate Template{.size = 56,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = 0,
                                 .I = 3,
                                 .J = 0,
                                 .F = 6,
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

constexpr double DIVISOR_EPSILON = 1e-37;

using Pins = BlockPins<Template>;

void MudiDeriveHelper(std::int16_t block) {
  const auto pins = Pins::Of(block);
  for (unsigned k = 1; k <= 3; ++k) {
    unsigned char* slot = pins.Element(AREA_ANALOG_SLOT, k);
    if (slot == nullptr) continue;
    // a0, b0, c0 are parameters 4, 5, 6.
    if (IsUnconnectedAnalogSlot(le::LoadU32(slot, 0)) && pins.FloatParam(3 + k) == 0.0f)
      le::StoreU32(slot, 0, UnconnectedOne);
  }
}
}  // namespace

void FbMudiInit() {
  StandardStartHelper(CurrentBlock);
  MudiDeriveHelper(CurrentBlock);
}

void FbMudiCalc() {
  const std::int16_t b = CurrentBlock;
  const auto view = Pins::Of(b);
  const double a = view.FloatParam(1), bb = view.FloatParam(2), c = view.FloatParam(3);
  const double a0 = view.FloatParam(4), b0 = view.FloatParam(5), c0 = view.FloatParam(6);
  const double n = (a * view.AnalogInput(1) + a0) * (bb * view.AnalogInput(2) + b0);
  const double dv = c * view.AnalogInput(3) + c0;
  float y;
  if (dv >= -DIVISOR_EPSILON && dv <= DIVISOR_EPSILON)
    y = OverflowValue;
  else
    y = ClampToOverflow(n / dv);
  view.SetAnalogOutput(1, y);
  CommitStagedParams(view, b, MudiDeriveHelper);
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template,
                    {.calc = FbMudiCalc, .init = FbMudiInit, .descriptors = &Descriptors, .cost = 5, .group = 1}));
}  // namespace
