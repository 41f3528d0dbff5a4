// PULS (type 73): turns an analog value into a pulse rate.
//
// "z 1" gives one-cycle pulses whose rate is proportional to "X 1" between
// "X 0" (none) and "X 100" ("Puls/h" pulses per hour, at most the rate the
// time group allows). "X 0" stays at least 0.001 below the pending "X 100";
// 4000 writes all three values first and then checks them.
//
// Private words (byte offsets): 0 f32 factor K, 4 f32 cycle accumulator,
// 8 f32 pulse period in cycles.
#include "blocks/BlockSupport.h"
#include "blocks/ConversionFamily.h"
#include "interfaces/LeBytes.h"

namespace {
constexpr int TYPE = 73;
constexpr float FloatDefaults[3] = {0.0f, 1.0f, 0.0f};
constexpr char Texts[] = "PULS            ";
constexpr double MIN_SPAN = static_cast<double>(0.001f);

float PulsMaxX0(std::int16_t block) {
  return static_cast<float>(static_cast<double>(GetPendingFloatParam(block, 2)) - MIN_SPAN);
}
float PulsMinX100(std::int16_t block) {
  return static_cast<float>(static_cast<double>(GetPendingFloatParam(block, 1)) + MIN_SPAN);
}

constexpr FloatParamRow FloatRows[3] = {{-29999.0f, 999999.0f, nullptr, PulsMaxX0, 3},
                                        {-29999.0f, 999999.0f, PulsMinX100, nullptr, 3},
                                        {0.0f, 18000.0f, nullptr, nullptr, 0}};
constexpr ParamDescriptor Descriptors{nullptr, FloatRows, nullptr, nullptr};
constexpr BlockTemplate Template{.size = 45,
                                 .type = TYPE,
                                 .A = 0,
                                 .D = 1,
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
                                 .M = 6};
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr std::size_t FACTOR = 0, ACCUMULATOR = 4, PERIOD = 8;

using Pins = BlockPins<Template>;

void PulsStartHelper(std::int16_t block) {
  if (WarmStart != 1) Pins::Of(block).SetDigitalOutput(1, 0);
}

// The factor of the present parameters; the count starts again.
void PulsDeriveHelper(std::int16_t block) {
  const auto pins = Pins::Of(block);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  le::StoreF32(w, FACTOR,
               PulsFactor(pins.FloatParam(1), pins.FloatParam(2), pins.FloatParam(3), SampleTimeOf(block),
                          BlockTimeGroup(block)));
  le::StoreF32(w, ACCUMULATOR, ReadAnalogCell(UnconnectedAnalog));
  le::StoreF32(w, PERIOD, ReadAnalogCell(UnconnectedAnalog));
}
}  // namespace

void FbPulsInit() {
  PulsStartHelper(CurrentBlock);
  PulsDeriveHelper(CurrentBlock);
}

std::uint8_t FbPulsPara(ParamRequest* request, std::uint16_t* out) {
  if (request->code == CODE_ALL_PARAMS) return WriteThenCheckFloatParams(TYPE, request, out);
  return StandardBlockPara(TYPE, request, out);
}

void FbPulsCalc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = Pins::Of(b);
  if (unsigned char* w = pins.PrivateWords()) {
    PulsState s{le::LoadF32(w, FACTOR), le::LoadF32(w, ACCUMULATOR), le::LoadF32(w, PERIOD)};
    pins.SetDigitalOutput(1, PulsStep(s, pins.AnalogInput(1), pins.FloatParam(1), pins.FloatParam(2)));
    le::StoreF32(w, ACCUMULATOR, s.accumulator);
    le::StoreF32(w, PERIOD, s.period);
  }
  CommitStagedParams(pins, b, PulsDeriveHelper);
}

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbPulsCalc,
                                                                    .init = FbPulsInit,
                                                                    .para = FbPulsPara,
                                                                    .descriptors = &Descriptors,
                                                                    .cost = 5,
                                                                    .group = 9}));
}  // namespace
