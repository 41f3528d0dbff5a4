// TIMER (type 67): time switch on the device clock.
//
// "z 1" is on for the duration "TD.Dy"/"TD.Hr"/"TD.Mi" from the start
// "TS.Mo"/"TS.Dy"/"TS.Hr"/"TS.Mi" (month or day 0: every month / day),
// repeated by "Func 1" 0 ("Cyclical") daily, on working days ("Func 2" 1
// Mo...Fr, 2 Mo...Sa) or weekly, or once ("Func 1" 1). "disabl" holds the
// output at 0; "Week-D" is the clock's weekday (0 Sunday). Without the
// real-time clock the block only commits its parameters.
//
// The maximum of "TS.Dy" is the length of the pending "TS.Mo" (February 29);
// 4000 writes all seven parameters first and then checks them.
//
// Private words (byte offsets): 0 u32 start instant, 4 u32 duration (s),
// 8 u32 repetition period (s), 12 u16 switch state, 14 u16 phase (0 waiting,
// 1 on, 2 finished once).
#include "blocks/BlockSupport.h"
#include "blocks/TimerFamily.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/NvImage.h"
#include "runtime/device/SystemBlock.h"

namespace {
constexpr int TYPE = 67;
constexpr std::int16_t IntDefaults[7] = {};
constexpr std::int16_t IntConfigDefaults[2] = {0, 0};
constexpr char Texts[] = "TIMER           ";

std::int16_t TimerMaxStartDay(std::int16_t block) { return TimerDaysOfStartMonth(GetPendingIntParam(block, 1)); }

constexpr IntParamRow Row(std::int16_t max) { return IntParamRow{0, max, nullptr, nullptr, nullptr, nullptr}; }
constexpr IntParamRow IntRows[7] = {
    Row(12), {0, 31, nullptr, TimerMaxStartDay, nullptr, nullptr}, Row(23), Row(59), Row(255), Row(23), Row(59)};
constexpr IntParamRow IntConfigRows[2] = {Row(1), Row(3)};
constexpr ParamDescriptor Descriptors{IntRows, nullptr, IntConfigRows, nullptr};
constexpr BlockTemplate Template{.size = 55,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = 1,
                                 .I = 0,
                                 .J = 1,
                                 .F = 0,
                                 .floatParams = nullptr,
                                 .P = 7,
                                 .intParams = IntDefaults,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 2,
                                 .intConfig = IntConfigDefaults,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 8};
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr std::size_t START = 0, DURATION = 4, PERIOD = 8, SWITCH = 12, PHASE = 14;

bool HasClock() { return (NvImage[NV_OPTION_BITS] & OPTION_RTC) != 0; }

using Pins = BlockPins<Template>;

std::int16_t Func1Of(const Pins& pins) { return NearestInRow(pins.IntConfig(1), 0, 1); }
std::int16_t Func2Of(const Pins& pins) { return NearestInRow(pins.IntConfig(2), 0, 3); }

TimerSettings SettingsOf(const Pins& pins) {
  TimerSettings t{};
  t.month = pins.IntParam(1);
  t.day = pins.IntParam(2);
  t.hour = pins.IntParam(3);
  t.minute = pins.IntParam(4);
  t.dDays = pins.IntParam(5);
  t.dHours = pins.IntParam(6);
  t.dMinutes = pins.IntParam(7);
  t.func1 = Func1Of(pins);
  t.func2 = Func2Of(pins);
  return t;
}

TimerState Load(const unsigned char* w) {
  return TimerState{le::LoadU32(w, START), le::LoadU32(w, DURATION), le::LoadU32(w, PERIOD), le::LoadU16(w, SWITCH),
                    le::LoadU16(w, PHASE)};
}
void Store(unsigned char* w, const TimerState& s) {
  le::StoreU32(w, START, s.start);
  le::StoreU32(w, DURATION, s.duration);
  le::StoreU32(w, PERIOD, s.period);
  le::StoreU16(w, SWITCH, s.on);
  le::StoreU16(w, PHASE, s.phase);
}

void TimerStartHelper(std::int16_t block) {
  TakeOverNewConfig(block);
  const auto pins = Pins::Of(block);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  if (WarmStart != 1) {
    le::StoreU16(w, SWITCH, 0);
    le::StoreU16(w, PHASE, 0);
    pins.SetDigitalOutput(1, 0);
  }
  le::StoreU32(w, PERIOD, TimerPeriod(SettingsOf(pins)));
}

// The schedule from the present parameters and clock.
void TimerDeriveHelper(std::int16_t block) {
  const auto pins = Pins::Of(block);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr || !HasClock()) return;
  TimerState s = Load(w);
  std::uint16_t z = pins.DigitalOutput(1);
  TimerDerive(s, SettingsOf(pins), GetClockSeconds(), z);
  Store(w, s);
  pins.SetDigitalOutput(1, z);
}
}  // namespace

void FbTimerInit() {
  TimerStartHelper(CurrentBlock);
  TimerDeriveHelper(CurrentBlock);
}

std::uint8_t FbTimerPara(ParamRequest* request, std::uint16_t* out) {
  if (request->code == CODE_ALL_PARAMS) return WriteThenCheckIntParams(TYPE, request, out);
  return StandardBlockPara(TYPE, request, out);
}

void FbTimerCalc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = Pins::Of(b);
  unsigned char* w = pins.PrivateWords();
  if (w != nullptr && HasClock()) {
    pins.SetAnalogOutput(1, static_cast<float>(SystemRecord[SR_WEEKDAY]));
    TimerState s = Load(w);
    TimerStep(s, Func1Of(pins), Func2Of(pins), GetClockSeconds());
    Store(w, s);
    pins.SetDigitalOutput(1, pins.DigitalInput(1) == 1 ? 0 : s.on);
  }
  CommitStagedParams(pins, b, TimerDeriveHelper);
}

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbTimerCalc,
                                                                    .init = FbTimerInit,
                                                                    .para = FbTimerPara,
                                                                    .descriptors = &Descriptors,
                                                                    .cost = 3,
                                                                    .group = 11}));
}  // namespace
