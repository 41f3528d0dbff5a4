// ALLV (type 41): as ALLP with the upper and lower limit 1 taken from the
// analog inputs 2 and 3 (unconnected: +OverflowValue and -OverflowValue).
//
// Float parameters: upper limit (9999), lower limit (-9999), reference (0),
// hysteresis H (1). Integer configuration "Mode" as for ALLP. Outputs 1 and
// 3 are the alarms on the input limits, 2 and 4 those on the parameters.
//
// Private words (byte offsets): 0 f32 previous input, 4 f32 rate factor.
#include "blocks/BlockSupport.h"
#include "blocks/LimitFamily.h"
#include "interfaces/LeBytes.h"

namespace {
// Checks one signal against two pairs of limits, where the first pair can move from pass to pass
// because it is read from analog inputs and the second pair comes from parameters. The start pass
// prepares the rate factor in the private words, so it has to run before the first calc, which
// reads that factor but never sets it. Calc turns the input into the checked value, keeps the
// input history for the next pass and hands the value with both pairs to SetAllpOutputs.
constexpr int TYPE = 41;
constexpr float FloatDefaults[4] = {9999.0f, -9999.0f, 0.0f, 1.0f};
constexpr std::int16_t IntConfigDefaults[1] = {0};
constexpr char Texts[] = "ALLV            ";
constexpr FloatParamRow FloatRows[4] = {
    USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, {0.0f, 999999.0f, nullptr, nullptr, 3}};
constexpr IntParamRow IntConfigRows[1] = {{0, 2, nullptr, nullptr, nullptr, nullptr}};
constexpr ParamDescriptor Descriptors{nullptr, FloatRows, IntConfigRows, nullptr};
constexpr BlockTemplate Template{.size = 58,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = 4,
                                 .I = 3,
                                 .J = 0,
                                 .F = 4,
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
// Ties the handwritten size to the counts above, so a changed pin or parameter count stops the
// build until the size agrees.
static_assert(TemplateSizeWords(Template) == Template.size);
// Byte offsets, not indexes: each float takes 4 bytes, so the two lie side by side without
// overlap.
constexpr std::size_t PREV_INPUT = 0, RATE = 4;

void AllvStartHelper(std::int16_t block) {
  TakeOverNewConfig(block);
  const auto pins = BlockPins<Template>::Of(block);
  // Done before both early returns, so open limit inputs are repointed on warm starts too.
  RepointUnconnectedAnalog(pins, 2, PlusOverflowCell);
  RepointUnconnectedAnalog(pins, 3, MinusOverflowCell);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  // Refreshed on warm starts as well; a sampling time of 0.5 gives a factor of 2.
  le::StoreF32(w, RATE, static_cast<float>(1.0 / static_cast<double>(SampleTimeOf(pins))));
  // A warm start keeps the input history and the outputs as they stand.
  if (WarmStart == 1) return;
  le::StoreF32(w, PREV_INPUT, 0.0f);
  pins.SetAnalogOutput(1, 0.0f);
  for (unsigned n = 1; n <= 4; ++n) pins.SetDigitalOutput(n, 0);
}
}  // namespace

void FbAllvInit() { AllvStartHelper(CurrentBlock); }

void FbAllvCalc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = BlockPins<Template>::Of(b);
  if (unsigned char* w = pins.PrivateWords()) {
    float prev = le::LoadF32(w, PREV_INPUT);
    const float x =
        AllpCheckedValue(pins.IntConfig(1), pins.AnalogInput(1), prev, le::LoadF32(w, RATE), pins.FloatParam(3));
    le::StoreF32(w, PREV_INPUT, prev);
    // Parameter numbers differ from ALLP: here 1 and 2 are the second upper and lower limit.
    const float u1 = pins.AnalogInput(2), l1 = pins.AnalogInput(3), u2 = pins.FloatParam(1), l2 = pins.FloatParam(2),
                h = pins.FloatParam(4);
    SetAllpOutputs(pins, x, u1, u2, l1, l2, h);
  }
  // Outside the private-words check, so staged parameters are committed even when the calculation
  // is skipped.
  CommitStagedParams(pins, b);
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template,
                    {.calc = FbAllvCalc, .init = FbAllvInit, .descriptors = &Descriptors, .cost = 6, .group = 15}));
}  // namespace
