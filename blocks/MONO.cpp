// MONO (type 66): two retriggerable monoflops.
//
// Monoflop 1 fires on a rising edge of "d 1" ("z 1", "not z1"), monoflop 2
// on a falling edge of "d 2" ("z 3", "not z3"); a pulse lasts N cycles from
// the edge, N = ceil(c * T - 0.0001) with c = 1 / sampling time and T the
// parameter "Tp1"/"Tp2" ("Mode" 0) or the input "Ti 1"/"Ti 2" ("Mode" 1).
// The para accepts times greater than 0 (a non-number is refused) and the
// modes 0 and 1.
//
// Private words (byte offsets): 0 u32 N1, 4 u32 counter 1, 8 u32 N2,
// 12 u32 counter 2, 16 f32 cycles per second, 20 u16 previous "d 1",
// 22 u16 previous "d 2".
#include "blocks/BlockSupport.h"
#include "blocks/LogicFamily.h"
#include "blocks/TimerFamily.h"
#include "interfaces/LeBytes.h"

namespace {
constexpr int TYPE = 66;
constexpr float FloatDefaults[2] = {1.0f, 1.0f};
constexpr std::int16_t IntDefaults[2] = {0, 0};
constexpr char Texts[] = "MONO            ";
constexpr FloatParamRow FloatRows[2] = {{0.1f, 999999.0f, nullptr, nullptr, 1}, {0.1f, 999999.0f, nullptr, nullptr, 1}};
constexpr IntParamRow IntRows[2] = {{0, 1, nullptr, nullptr, nullptr, nullptr},
                                    {0, 1, nullptr, nullptr, nullptr, nullptr}};
constexpr ParamDescriptor Descriptors{IntRows, FloatRows, nullptr, nullptr};
constexpr BlockTemplate Template{.size = 60,
                                 .type = TYPE,
                                 .A = 0,
                                 .D = 4,
                                 .I = 2,
                                 .J = 2,
                                 .F = 2,
                                 .floatParams = FloatDefaults,
                                 .P = 2,
                                 .intParams = IntDefaults,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 0,
                                 .intConfig = nullptr,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 12};
static_assert(TemplateSizeWords(Template) == Template.size);
// Offsets are in bytes, while M in the template counts two-byte words: the last field ends at 22 +
// 2 = 24, which is exactly M = 12. A further field needs a larger M, and the assertion above then
// demands a matching size.
constexpr std::size_t N1 = 0, COUNTER1 = 4, N2 = 8, COUNTER2 = 12, PER_SECOND = 16, PREV_D1 = 20, PREV_D2 = 22;

// Sets the resting state on a cold start only; a warm start leaves outputs and previous inputs as
// they are. With both previous inputs at 0, a "d 1" that is already 1 counts as a rising edge in
// the first calc, whereas monoflop 2 can't fire until it has seen "d 2" at 1.
void MonoStartHelper(std::int16_t block) {
  if (WarmStart == 1) return;
  const auto pins = BlockPins<Template>::Of(block);
  pins.SetDigitalOutput(1, ReadDigitalCell(UnconnectedDigital));
  pins.SetDigitalOutput(2, ReadDigitalCell(UnconnectedDigitalOne));
  pins.SetDigitalOutput(3, ReadDigitalCell(UnconnectedDigital));
  pins.SetDigitalOutput(4, ReadDigitalCell(UnconnectedDigitalOne));
  if (unsigned char* w = pins.PrivateWords()) {
    le::StoreU16(w, PREV_D1, 0);
    le::StoreU16(w, PREV_D2, 0);
  }
}

// Pulse lengths from the parameters; both counts restart.
void MonoDeriveHelper(std::int16_t block) {
  const auto pins = BlockPins<Template>::Of(block);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  // The reciprocal is stored as well as used here, because the calc needs it each cycle in mode 1
  // to turn an input time into cycles.
  const float c = static_cast<float>(1.0 / static_cast<double>(SampleTimeOf(pins)));
  le::StoreF32(w, PER_SECOND, c);
  // With a sampling time of 0.1, c is 10: a time of 1.0 gives ceil(9.9999) = 10 cycles and 0.25
  // gives ceil(2.4999) = 3. In mode 1 the value 1 is only a placeholder, which the calc replaces
  // before it steps the monoflop.
  le::StoreU32(w, N1, NearestInRow(pins.IntParam(1), 0, 1) == 0 ? MonoPulseCycles(c, pins.FloatParam(1)) : 1);
  le::StoreU32(w, N2, NearestInRow(pins.IntParam(2), 0, 1) == 0 ? MonoPulseCycles(c, pins.FloatParam(2)) : 1);
  le::StoreU32(w, COUNTER1, 0);
  le::StoreU32(w, COUNTER2, 0);
}

bool ModeOk(std::int16_t v) { return v == 0 || v == 1; }
// NaN fails this comparison and so is refused. The limit is 0 and not the 0.1 of FloatRows, so
// 0.05 passes.
bool TimeOk(float v) { return v > 0.0f; }

// Handles a single time, a single mode or the full set. Accepted changes are only staged here; the
// commit at the end of the calc brings them into use.
std::uint8_t MonoWrite(ParamRequest* request, std::uint16_t* out) {
  const std::int16_t b = request->block;
  const std::int16_t code = request->code;
  if (code == CODE_FLOAT_PARAM || code == CODE_FLOAT_PARAM + 1) {
    const std::uint8_t n = static_cast<std::uint8_t>(code - CODE_FLOAT_PARAM + 1);
    const float v = le::LoadF32(request->data, 0);
    if (!TimeOk(v)) return PARAM_LIMITS;
    // An unchanged value is answered without staging, so it doesn't lead to a derive, which would
    // reset both counters.
    if (v == FloatParamCompareValue(b, n)) return PARAM_OK;
    SetPendingFloatParam(b, n, v);
    StageFloatParams(b);
    return PARAM_OK;
  }
  if (code == CODE_INT_PARAM || code == CODE_INT_PARAM + 1) {
    const std::uint8_t n = static_cast<std::uint8_t>(code - CODE_INT_PARAM + 1);
    const std::int16_t v = le::LoadI16(request->data, 0);
    if (!ModeOk(v)) return PARAM_LIMITS;
    if (v == IntParamCompareValue(b, n)) return PARAM_OK;
    SetPendingIntParam(b, n, v);
    StageIntParams(b);
    return PARAM_OK;
  }
  if (code != CODE_ALL_PARAMS) return PARAM_UNDEFINED_CODE;
  // The shape must be accepted before the values are read from the request: modes from words 1 and
  // 2, times from the floats behind the three words.
  const std::uint8_t shape = CheckRequestShape(request, 3, 2);
  if (shape) return shape;
  const std::int16_t modes[2] = {le::LoadI16(request->data, MultiWordOffset(1)),
                                 le::LoadI16(request->data, MultiWordOffset(2))};
  const float times[2] = {le::LoadF32(request->data, MultiFloatOffset(3, 0)),
                          le::LoadF32(request->data, MultiFloatOffset(3, 1))};
  // All four values are checked before the first is staged, so a refused request changes nothing.
  // The position reported is 1 or 2 for a mode and 3 or 4 for a time; modes {0, 1} with times {5,
  // 0} give 4.
  for (int i = 0; i < 2; ++i)
    if (!ModeOk(modes[i])) {
      *out = static_cast<std::uint16_t>(i + 1);
      return PARAM_LIMITS;
    }
  for (int i = 0; i < 2; ++i)
    if (!TimeOk(times[i])) {
      *out = static_cast<std::uint16_t>(i + 3);
      return PARAM_LIMITS;
    }
  // One changed time stages both, but times and modes are compared separately, so new times alone
  // don't stage the modes.
  if (times[0] != FloatParamCompareValue(b, 1) || times[1] != FloatParamCompareValue(b, 2)) {
    SetPendingFloatParam(b, 1, times[0]);
    SetPendingFloatParam(b, 2, times[1]);
    StageFloatParams(b);
  }
  if (modes[0] != IntParamCompareValue(b, 1) || modes[1] != IntParamCompareValue(b, 2)) {
    SetPendingIntParam(b, 1, modes[0]);
    SetPendingIntParam(b, 2, modes[1]);
    StageIntParams(b);
  }
  return PARAM_OK;
}
}  // namespace

// The derive runs on a warm start too, so the pulse counters restart at 0 even though outputs and
// previous inputs are kept.
void FbMonoInit() {
  MonoStartHelper(CurrentBlock);
  MonoDeriveHelper(CurrentBlock);
}

std::uint8_t FbMonoPara(ParamRequest* request, std::uint16_t* out) {
  *out = 0;
  // MonoWrite uses the block number unchecked, so this test has to come first.
  if (!LiveBlockOfType(request->block, TYPE)) return PARAM_NO_BLOCK;
  return MonoWrite(request, out);
}

// Loads both monoflops from the private words, steps them and stores them back. Without private
// words the outputs stay untouched, but the commit still runs.
void FbMonoCalc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = BlockPins<Template>::Of(b);
  if (unsigned char* w = pins.PrivateWords()) {
    const float c = le::LoadF32(w, PER_SECOND);
    MonoFlop m1{le::LoadU32(w, N1), le::LoadU32(w, COUNTER1)};
    MonoFlop m2{le::LoadU32(w, N2), le::LoadU32(w, COUNTER2)};
    // In mode 1 the length is taken from the input afresh each cycle, before the step, so the step
    // works with the current input.
    if (NearestInRow(pins.IntParam(1), 0, 1) == 1) m1.n = MonoInputCycles(c, pins.AnalogInput(1));
    if (NearestInRow(pins.IntParam(2), 0, 1) == 1) m2.n = MonoInputCycles(c, pins.AnalogInput(2));
    const std::uint16_t d1 = pins.DigitalInput(1), d2 = pins.DigitalInput(2);
    std::uint16_t z1 = pins.DigitalOutput(1), z3 = pins.DigitalOutput(3);
    // For "d 1" = 0, 1, 1 only the second cycle is an edge; for "d 2" = 1, 0, 0 likewise. The
    // present output goes into the step along with the counter.
    MonoStep(m1, d1 == 1 && le::LoadU16(w, PREV_D1) == 0, z1);
    MonoStep(m2, d2 == 0 && le::LoadU16(w, PREV_D2) == 1, z3);
    le::StoreU32(w, N1, m1.n);
    le::StoreU32(w, COUNTER1, m1.counter);
    le::StoreU32(w, N2, m2.n);
    le::StoreU32(w, COUNTER2, m2.counter);
    // Must follow the edge tests above: stored earlier, the previous value would equal the current
    // one and no edge would be found.
    le::StoreU16(w, PREV_D1, d1);
    le::StoreU16(w, PREV_D2, d2);
    pins.SetDigitalOutput(1, z1);
    pins.SetDigitalOutput(2, LogicInverse(z1));
    pins.SetDigitalOutput(3, z3);
    pins.SetDigitalOutput(4, LogicInverse(z3));
  }
  // Committing last means that this cycle ran wholly on the old parameters; the new ones count
  // from the next calc.
  CommitStagedParams(pins, b, MonoDeriveHelper);
}

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbMonoCalc,
                                                                    .init = FbMonoInit,
                                                                    .para = FbMonoPara,
                                                                    .descriptors = &Descriptors,
                                                                    .cost = 5,
                                                                    .group = 8}));
}  // namespace
