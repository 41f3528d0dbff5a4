// MEAN (type 75): moving mean over up to 100 samples.
//
// A sample of "X 1" is taken on the rising edge of "sample" or, with
// "sample" unconnected, every "Sample" interval; "disabl" stops sampling and
// "reset" clears the round. "Mean" runs over the samples of the present
// round and becomes their exact mean when a round of "ValNo" samples ends;
// "ready" then stays 1 for about 0.8 s.
//
// Configuration: "Sample" (1, 0.1..999999) in "Unit" (0 s, 1 min, 2 h),
// "ValNo" (100, 1..100). A warm start keeps the whole state.
//
// Private words (byte offsets): 0 u16 previous "sample", 2 u16 previous
// "reset", 4 f32 time accumulator, 8 f32 interval (s), 12 f32 sampling time,
// 16 u16 "ready" hold counter, 18 u16 sample index, 20 u16 filling flag,
// 22 f32 sum of the round, 26 f32 ring[100].
#include "blocks/BlockSupport.h"
#include "blocks/ConversionFamily.h"
#include "interfaces/LeBytes.h"

namespace {
constexpr int TYPE = 75;
constexpr float FloatConfigDefaults[1] = {1.0f};
constexpr std::int16_t IntConfigDefaults[2] = {100, 0};
constexpr char Texts[] = "MEAN            ";
constexpr FloatParamRow FloatConfigRows[1] = {{0.1f, 999999.0f, nullptr, nullptr, 3}};
constexpr IntParamRow IntConfigRows[2] = {{1, 100, nullptr, nullptr, nullptr, nullptr},
                                          {0, 2, nullptr, nullptr, nullptr, nullptr}};
constexpr ParamDescriptor Descriptors{nullptr, nullptr, IntConfigRows, FloatConfigRows};
constexpr BlockTemplate Template{.size = 256,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = 1,
                                 .I = 1,
                                 .J = 3,
                                 .F = 0,
                                 .floatParams = nullptr,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 1,
                                 .floatConfig = FloatConfigDefaults,
                                 .K = 2,
                                 .intConfig = IntConfigDefaults,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 213};
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr std::size_t PREV_SAMPLE = 0, PREV_RESET = 2, TIME_ACC = 4, INTERVAL = 8, SAMPLE_TIME = 12, HOLD = 16,
                      INDEX = 18, FILLING = 20, SUM = 22, RING = 26;
static_assert(RING + 4 * MEAN_RING == 2 * 213);

using Pins = BlockPins<Template>;

// The state in the private words; the ring stays there and is read and
// written in place.
void LoadState(unsigned char* w, MeanState& s) {
  s.prevSample = le::LoadU16(w, PREV_SAMPLE);
  s.prevReset = le::LoadU16(w, PREV_RESET);
  s.timeAccumulator = le::LoadF32(w, TIME_ACC);
  s.interval = le::LoadF32(w, INTERVAL);
  s.sampleTime = le::LoadF32(w, SAMPLE_TIME);
  s.holdCounter = le::LoadU16(w, HOLD);
  s.index = le::LoadU16(w, INDEX);
  s.filling = le::LoadU16(w, FILLING);
  s.sum = le::LoadF32(w, SUM);
  s.ring = w + RING;
}

void StoreState(unsigned char* w, const MeanState& s) {
  le::StoreU16(w, PREV_SAMPLE, s.prevSample);
  le::StoreU16(w, PREV_RESET, s.prevReset);
  le::StoreF32(w, TIME_ACC, s.timeAccumulator);
  le::StoreF32(w, INTERVAL, s.interval);
  le::StoreF32(w, SAMPLE_TIME, s.sampleTime);
  le::StoreU16(w, HOLD, s.holdCounter);
  le::StoreU16(w, INDEX, s.index);
  le::StoreU16(w, FILLING, s.filling);
  le::StoreF32(w, SUM, s.sum);
}

void MeanStartHelper(std::int16_t block) {
  TakeOverNewConfig(block);
  const auto pins = Pins::Of(block);
  unsigned char* w = pins.PrivateWords();
  if (WarmStart == 1 || w == nullptr) return;
  MeanState s{};
  s.ring = w + RING;
  MeanOutputs o{};
  MeanClear(s, o);
  s.interval = MeanInterval(pins.FloatConfig(1), pins.IntConfig(2));
  s.sampleTime = SampleTimeOf(block);
  StoreState(w, s);
  pins.SetAnalogOutput(1, o.mean);
  pins.SetDigitalOutput(1, o.ready);
}
}  // namespace

void FbMeanInit() { MeanStartHelper(CurrentBlock); }

void FbMeanCalc() {
  const auto pins = Pins::Of(CurrentBlock);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  MeanState s;
  LoadState(w, s);
  MeanOutputs o{pins.AnalogOutput(1), pins.DigitalOutput(1)};
  MeanStep(s, o, pins.AnalogInput(1), pins.DigitalInput(1), pins.DigitalInput(2), pins.DigitalInput(3),
           pins.DigitalSlotCell(3) != UnconnectedDigital, pins.IntConfig(1));
  StoreState(w, s);
  pins.SetAnalogOutput(1, o.mean);
  pins.SetDigitalOutput(1, o.ready);
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template,
                    {.calc = FbMeanCalc, .init = FbMeanInit, .descriptors = &Descriptors, .cost = 5, .group = 9}));
}  // namespace
