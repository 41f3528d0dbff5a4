// LIMIT (type 44): checks one signal against eight limits.
//
// Digital output n is a maximum alarm (configuration n = 0) or a minimum
// alarm (1; a stored value outside 0..1 acts as the nearest) on float
// parameter n, with the common hysteresis of float parameter 9.
#include "blocks/BlockSupport.h"
#include "blocks/LimitFamily.h"

namespace {
constexpr int TYPE = 44;
// All limits and the hysteresis default to 0, so with the default kind 0 an output comes on above
// 0 and goes off at 0 or below.
constexpr float FloatDefaults[9] = {};
constexpr std::int16_t IntConfigDefaults[8] = {};
constexpr char Texts[] = "LIMIT           ";
// The ninth row keeps the hysteresis at 0 or more; a negative one would put the switch-off point
// on the alarm side of the limit.
constexpr FloatParamRow FloatRows[9] = {USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW,
                                        USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW,
                                        USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, {0.0f, 999999.0f, nullptr, nullptr, 3}};
constexpr IntParamRow KIND_ROW{0, 1, nullptr, nullptr, nullptr, nullptr};
constexpr IntParamRow IntConfigRows[8] = {KIND_ROW, KIND_ROW, KIND_ROW, KIND_ROW,
                                          KIND_ROW, KIND_ROW, KIND_ROW, KIND_ROW};
constexpr ParamDescriptor Descriptors{nullptr, FloatRows, IntConfigRows, nullptr};
constexpr BlockTemplate Template{.size = 86,
                                 .type = TYPE,
                                 .A = 0,
                                 .D = 8,
                                 .I = 1,
                                 .J = 0,
                                 .F = 9,
                                 .floatParams = FloatDefaults,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 8,
                                 .intConfig = IntConfigDefaults,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 0};
static_assert(TemplateSizeWords(Template) == Template.size);

// The outputs are the alarms' only memory. A warm start leaves them alone, so an alarm inside its
// hysteresis band survives; any other start clears them, so a value inside the band begins without
// alarm.
void LimitStartHelper(std::int16_t block) {
  TakeOverNewConfig(block);
  if (WarmStart != 1) {
    const auto pins = BlockPins<Template>::Of(block);
    for (unsigned n = 1; n <= 8; ++n) pins.SetDigitalOutput(n, 0);
  }
}
}  // namespace

void FbLimitInit() { LimitStartHelper(CurrentBlock); }

// With limit 50 and hysteresis 2, a maximum alarm comes on above 50, stays on at 49 and goes off
// at 48; a minimum alarm comes on below 50 and goes off at 52.
void FbLimitCalc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = BlockPins<Template>::Of(b);
  const float x = pins.AnalogInput(1), h = pins.FloatParam(9);
  for (unsigned n = 1; n <= 8; ++n) {
    // Last cycle's output is the state that MaxAlarm or MinAlarm returns unchanged between the two
    // thresholds.
    const std::uint16_t state = pins.DigitalOutput(n);
    const float limit = pins.FloatParam(n);
    pins.SetDigitalOutput(n, pins.IntConfig(n) >= 1 ? MinAlarm(state, x, limit, h) : MaxAlarm(state, x, limit, h));
  }
  // Done after the loop, so that all eight comparisons of a cycle use the same limits and
  // hysteresis.
  CommitStagedParams(pins, b);
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template,
                    {.calc = FbLimitCalc, .init = FbLimitInit, .descriptors = &Descriptors, .cost = 8, .group = 15}));
}  // namespace
