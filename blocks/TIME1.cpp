// TIME1 (type 69): switch-on and switch-off delay.
//
// "z 1" follows "d 1" with a delay of "T 1" seconds when it rises and "T 2"
// when it falls; a pulse shorter than the delay never reaches the output.
// The delays are the parameters ("Mode" 0) or the inputs "T 1", "T 2"
// ("Mode" 1, configuration). A count compares with >=, so that a delay
// lowered below a running count still ends it.
//
// Private words (byte offsets): 0 f32 cycles per second, 4 u32 switch-on
// counter, 8 u32 switch-off counter, 12 u16 previous input.
#include "blocks/BlockSupport.h"
#include "blocks/LogicFamily.h"
#include "blocks/TimerFamily.h"
#include "interfaces/LeBytes.h"

namespace {
constexpr int TYPE = 69;
constexpr float FloatDefaults[2] = {0.0f, 0.0f};
constexpr std::int16_t IntConfigDefaults[1] = {0};
constexpr char Texts[] = "TIME1           ";
constexpr FloatParamRow FloatRows[2] = {{0.0f, 999999.0f, nullptr, nullptr, 1}, {0.0f, 999999.0f, nullptr, nullptr, 1}};
constexpr IntParamRow IntConfigRows[1] = {{0, 1, nullptr, nullptr, nullptr, nullptr}};
constexpr ParamDescriptor Descriptors{nullptr, FloatRows, IntConfigRows, nullptr};
constexpr BlockTemplate Template{.size = 49,
                                 .type = TYPE,
                                 .A = 0,
                                 .D = 2,
                                 .I = 2,
                                 .J = 1,
                                 .F = 2,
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
                                 .M = 7};
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr std::size_t PER_SECOND = 0, ON_COUNTER = 4, OFF_COUNTER = 8, PREV_INPUT = 12;

void Time1StartHelper(std::int16_t block) {
  TakeOverNewConfig(block);
  const auto pins = BlockPins<Template>::Of(block);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  le::StoreF32(w, PER_SECOND, static_cast<float>(1.0 / static_cast<double>(SampleTimeOf(pins))));
  if (WarmStart == 1) return;
  pins.SetDigitalOutput(1, 0);
  pins.SetDigitalOutput(2, 1);
  le::StoreU16(w, PREV_INPUT, 0);
  le::StoreU32(w, ON_COUNTER, 0);
  le::StoreU32(w, OFF_COUNTER, 0);
}
}  // namespace

void FbTime1Init() { Time1StartHelper(CurrentBlock); }

void FbTime1Calc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = BlockPins<Template>::Of(b);
  if (unsigned char* w = pins.PrivateWords()) {
    const float c = le::LoadF32(w, PER_SECOND);
    std::uint32_t nOn, nOff;
    if (NearestInRow(pins.IntConfig(1), 0, 1) == 1) {
      nOn = Time1InputCycles(pins.AnalogInput(1), c);
      nOff = Time1InputCycles(pins.AnalogInput(2), c);
    } else {
      nOn = Time1ParamCycles(pins.FloatParam(1), c);
      nOff = Time1ParamCycles(pins.FloatParam(2), c);
    }
    Time1State s{le::LoadU32(w, ON_COUNTER), le::LoadU32(w, OFF_COUNTER), le::LoadU16(w, PREV_INPUT),
                 pins.DigitalOutput(1)};
    Time1Step(s, pins.DigitalInput(1), nOn, nOff);
    le::StoreU32(w, ON_COUNTER, s.onCounter);
    le::StoreU32(w, OFF_COUNTER, s.offCounter);
    le::StoreU16(w, PREV_INPUT, s.prev);
    pins.SetDigitalOutput(1, s.z);
    pins.SetDigitalOutput(2, LogicInverse(s.z));
  }
  CommitStagedParams(pins, b);
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template,
                    {.calc = FbTime1Calc, .init = FbTime1Init, .descriptors = &Descriptors, .cost = 4, .group = 8}));
}  // namespace
