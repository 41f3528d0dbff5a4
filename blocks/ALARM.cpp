// ALARM (type 45): low/high limit alarm with an external failure input and
// a suppression input.
//
// Float parameters: lower limit (-10), upper limit (10), hysteresis H (0).
// Integer configuration "Mode": 0 limits only, 1 limits or failure input,
// 2 failure input only (a stored value outside 0..2 acts as the nearest).
// A suppression pulse holds the output at 0 until the signal returns inside
// the band or crosses directly to the other limit.
//
// Private words (byte offsets): 0 u16 suppression flag, 2 u16 hold flag,
// 4 u16 limit state (0 inside, 1 below, 2 above), 6 u16 previous state.
#include "blocks/BlockSupport.h"
#include "blocks/LimitFamily.h"
#include "interfaces/LeBytes.h"

namespace {
constexpr int TYPE = 45;
constexpr float FloatDefaults[3] = {-10.0f, 10.0f, 0.0f};
constexpr std::int16_t IntConfigDefaults[1] = {0};
constexpr char Texts[] = "ALARM           ";
constexpr FloatParamRow FloatRows[3] = {USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, {0.0f, 999999.0f, nullptr, nullptr, 3}};
constexpr IntParamRow IntConfigRows[1] = {{0, 2, nullptr, nullptr, nullptr, nullptr}};
constexpr ParamDescriptor Descriptors{nullptr, FloatRows, IntConfigRows, nullptr};
constexpr BlockTemplate Template{.size = 49,
                                 .type = TYPE,
                                 .A = 0,
                                 .D = 1,
                                 .I = 1,
                                 .J = 2,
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
                                 .M = 4};
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr std::size_t SUPPRESSION = 0, HOLD = 2, STATE = 4, PREV_STATE = 6;

// The output keeps its value until the first calc.
void AlarmStartHelper(std::int16_t block) {
  TakeOverNewConfig(block);
  unsigned char* w = BlockPins<Template>::Of(block).PrivateWords();
  if (WarmStart == 1 || w == nullptr) return;
  le::StoreU16(w, SUPPRESSION, 0);
  le::StoreU16(w, HOLD, 0);
  le::StoreU16(w, STATE, 0);
}
}  // namespace

void FbAlarmInit() { AlarmStartHelper(CurrentBlock); }

void FbAlarmCalc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = BlockPins<Template>::Of(b);
  if (unsigned char* w = pins.PrivateWords()) {
    AlarmState s{le::LoadU16(w, SUPPRESSION), le::LoadU16(w, HOLD), le::LoadU16(w, STATE), le::LoadU16(w, PREV_STATE)};
    const std::uint16_t out =
        AlarmStep(s, pins.IntConfig(1), pins.AnalogInput(1), pins.FloatParam(1), pins.FloatParam(2), pins.FloatParam(3),
                  pins.DigitalInput(1), pins.DigitalInput(2));
    pins.SetDigitalOutput(1, out);
    le::StoreU16(w, SUPPRESSION, s.suppression);
    le::StoreU16(w, HOLD, s.hold);
    le::StoreU16(w, STATE, s.state);
    le::StoreU16(w, PREV_STATE, s.prevState);
  }
  CommitStagedParams(pins, b);
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template,
                    {.calc = FbAlarmCalc, .init = FbAlarmInit, .descriptors = &Descriptors, .cost = 4, .group = 15}));
}  // namespace
