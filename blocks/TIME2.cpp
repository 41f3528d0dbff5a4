// TIME2 (type 70): start-triggered clock timer.
//
// A rising edge of "start" while idle ("end" 1) starts a run: after the
// delay "TS.Dy"/"TS.Hr"/"TS.Mi" "z 1" goes on for the duration
// "TD.Dy"/"TD.Hr"/"TD.Mi", then "end" = 1. "reset" ends a run; "disabl"
// holds "z 1" at 0; "Week-D" is the clock's weekday. Without the real-time
// clock the block only commits its parameters.
//
// Private words (byte offsets): 0 u32 delay (s), 4 u32 duration (s), 8 u32
// reference instant, 12 u16 previous "start", 14 u16 on flag.
#include "blocks/BlockSupport.h"
#include "blocks/TimerFamily.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/NvImage.h"
#include "runtime/device/SystemBlock.h"

namespace {
constexpr int TYPE = 70;
constexpr std::int16_t IntDefaults[6] = {};
constexpr char Texts[] = "TIME2           ";
constexpr IntParamRow Row(std::int16_t max) { return IntParamRow{0, max, nullptr, nullptr, nullptr, nullptr}; }
constexpr IntParamRow IntRows[6] = {Row(255), Row(23), Row(59), Row(255), Row(23), Row(59)};
constexpr ParamDescriptor Descriptors{IntRows, nullptr, nullptr, nullptr};
constexpr BlockTemplate Template{.size = 54,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = 2,
                                 .I = 0,
                                 .J = 3,
                                 .F = 0,
                                 .floatParams = nullptr,
                                 .P = 6,
                                 .intParams = IntDefaults,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 0,
                                 .intConfig = nullptr,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 8};
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr std::size_t DELAY = 0, DURATION = 4, REFERENCE = 8, PREV_START = 12, ON = 14;

bool HasClock() { return (NvImage[NV_OPTION_BITS] & OPTION_RTC) != 0; }

void Time2StartHelper(std::int16_t block) {
  const auto pins = BlockPins<Template>::Of(block);
  unsigned char* w = pins.PrivateWords();
  if (WarmStart == 1 || w == nullptr) return;
  le::StoreU32(w, REFERENCE, 0);
  le::StoreU16(w, PREV_START, 0);
  le::StoreU16(w, ON, 0);
  pins.SetDigitalOutput(1, 0);
  pins.SetDigitalOutput(2, HasClock() ? 1 : 0);
}
void Time2DeriveHelper(std::int16_t block) {
  const auto pins = BlockPins<Template>::Of(block);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  le::StoreU32(w, DELAY, ClockSpanSeconds(pins.IntParam(1), pins.IntParam(2), pins.IntParam(3)));
  le::StoreU32(w, DURATION, ClockSpanSeconds(pins.IntParam(4), pins.IntParam(5), pins.IntParam(6)));
}
}  // namespace

void FbTime2Init() {
  Time2StartHelper(CurrentBlock);
  Time2DeriveHelper(CurrentBlock);
}

void FbTime2Calc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = BlockPins<Template>::Of(b);
  unsigned char* w = pins.PrivateWords();
  if (w != nullptr && HasClock()) {
    pins.SetAnalogOutput(1, static_cast<float>(SystemRecord[SR_WEEKDAY]));
    Time2State s{le::LoadU32(w, DELAY), le::LoadU32(w, DURATION), le::LoadU32(w, REFERENCE), le::LoadU16(w, PREV_START),
                 le::LoadU16(w, ON)};
    std::uint16_t end = pins.DigitalOutput(2);
    Time2Step(s, GetClockSeconds(), pins.DigitalInput(2), pins.DigitalInput(3), end);
    le::StoreU32(w, REFERENCE, s.reference);
    le::StoreU16(w, PREV_START, s.prevStart);
    le::StoreU16(w, ON, s.on);
    pins.SetDigitalOutput(2, end);
    pins.SetDigitalOutput(1, pins.DigitalInput(1) == 1 ? 0 : s.on);
  }
  CommitStagedParams(pins, b, Time2DeriveHelper);
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template,
                    {.calc = FbTime2Calc, .init = FbTime2Init, .descriptors = &Descriptors, .cost = 2, .group = 11}));
}  // namespace
