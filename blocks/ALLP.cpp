// ALLP (type 40): checks one signal, its rate of change or its deviation
// from a reference against two upper and two lower limits.
//
// Float parameters: upper limit 1 (9999), upper limit 2 (9999), lower limit 1
// (-9999), lower limit 2 (-9999), reference (0), hysteresis H (1). Integer
// configuration "Mode": 0 the input, 1 its rate per second, 2 its deviation
// from the reference (a stored value outside 0..2 acts as the nearest).
// "Y 1" is the checked value held within lower limit 1 .. upper limit 1;
// outputs 1..4 are the maximum alarms on the upper limits and the minimum
// alarms on the lower limits. FindAllpSource hands a block fed by ALLP its
// limits 1.
//
// Private words (byte offsets): 0 f32 previous input, 4 f32 rate factor
// (1 / sampling time).
#include "blocks/BlockSupport.h"
#include "blocks/LimitFamily.h"
#include "interfaces/LeBytes.h"

namespace {
constexpr int TYPE = 40;
constexpr float FloatDefaults[6] = {9999.0f, 9999.0f, -9999.0f, -9999.0f, 0.0f, 1.0f};
constexpr std::int16_t IntConfigDefaults[1] = {0};
constexpr char Texts[] = "ALLP            ";
constexpr FloatParamRow FloatRows[6] = {USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW,
                                        USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, {0.0f, 999999.0f, nullptr, nullptr, 3}};
constexpr IntParamRow IntConfigRows[1] = {{0, 2, nullptr, nullptr, nullptr, nullptr}};
constexpr ParamDescriptor Descriptors{nullptr, FloatRows, IntConfigRows, nullptr};
constexpr BlockTemplate Template{.size = 62,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = 4,
                                 .I = 1,
                                 .J = 0,
                                 .F = 6,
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
constexpr std::size_t PREV_INPUT = 0, RATE = 4;
// Float parameter and integer configuration numbers.
constexpr std::int16_t FP_UPPER_1 = 1, FP_LOWER_1 = 3;
constexpr std::int16_t IC_MODE = 1;
constexpr std::int16_t MODE_INPUT = 0;

void AllpStartHelper(std::int16_t block) {
  TakeOverNewConfig(block);
  const auto pins = BlockPins<Template>::Of(block);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  le::StoreF32(w, RATE, static_cast<float>(1.0 / static_cast<double>(SampleTimeOf(pins))));
  if (WarmStart == 1) return;
  le::StoreF32(w, PREV_INPUT, 0.0f);
  pins.SetAnalogOutput(1, 0.0f);
  for (unsigned n = 1; n <= 4; ++n) pins.SetDigitalOutput(n, 0);
}
}  // namespace

void FbAllpInit() { AllpStartHelper(CurrentBlock); }

void FbAllpCalc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = BlockPins<Template>::Of(b);
  if (unsigned char* w = pins.PrivateWords()) {
    float prev = le::LoadF32(w, PREV_INPUT);
    const float x =
        AllpCheckedValue(pins.IntConfig(1), pins.AnalogInput(1), prev, le::LoadF32(w, RATE), pins.FloatParam(5));
    le::StoreF32(w, PREV_INPUT, prev);
    const float u1 = pins.FloatParam(1), u2 = pins.FloatParam(2), l1 = pins.FloatParam(3), l2 = pins.FloatParam(4),
                h = pins.FloatParam(6);
    SetAllpOutputs(pins, x, u1, u2, l1, l2, h);
  }
  CommitStagedParams(pins, b);
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template,
                    {.calc = FbAllpCalc, .init = FbAllpInit, .descriptors = &Descriptors, .cost = 6, .group = 15}));
}  // namespace

bool FindAllpSource(std::int16_t block, std::int16_t n, unsigned char** a, unsigned char** b) {
  *a = nullptr;
  *b = nullptr;
  std::uint16_t src = 0, out = 0;
  if (FindInputSource(block, n, &src, &out) != TYPE) return false;
  const std::int16_t s = static_cast<std::int16_t>(src);
  unsigned char* config = nullptr;
  unsigned char* pa = nullptr;
  unsigned char* pb = nullptr;
  if (!GetIntConfigPtr(s, IC_MODE, &config) || le::LoadI16(config, 0) != MODE_INPUT) return false;
  if (!GetFloatParamPtr(s, FP_UPPER_1, &pa) || !GetFloatParamPtr(s, FP_LOWER_1, &pb)) return false;
  *a = pa;
  *b = pb;
  return true;
}
