// VELO (type 43): limits the rate of change of a signal.
//
// Rising, the output climbs at most by the rising gradient per second (float
// parameter 1, or with integer parameter 1 = 1 analog input 2); falling, it
// drops at most by the falling gradient (float parameter 2, negative, or
// with integer parameter 2 = 1 analog input 3). A gradient parameter of 0
// and digital inputs 1 / 2 ("release") let the output follow at once;
// unconnected gradient inputs read +-OverflowValue (no limit).
#include "blocks/BlockSupport.h"
#include "blocks/LimitFamily.h"

namespace {
constexpr int TYPE = 43;
constexpr float FloatDefaults[2] = {0.0f, 0.0f};
constexpr std::int16_t IntDefaults[2] = {0, 0};
constexpr char Texts[] = "VELO            ";
constexpr FloatParamRow FloatRows[2] = {{0.0f, 999999.0f, nullptr, nullptr, 3}, {-29999.0f, 0.0f, nullptr, nullptr, 3}};
constexpr IntParamRow IntRows[2] = {{0, 1, nullptr, nullptr, nullptr, nullptr},
                                    {0, 1, nullptr, nullptr, nullptr, nullptr}};
constexpr ParamDescriptor Descriptors{IntRows, FloatRows, nullptr, nullptr};
constexpr BlockTemplate Template{.size = 48,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = 0,
                                 .I = 3,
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
                                 .M = 0};
static_assert(TemplateSizeWords(Template) == Template.size);

void VeloStartHelper(std::int16_t block) {
  const auto pins = BlockPins<Template>::Of(block);
  RepointUnconnectedAnalog(pins, 2, PlusOverflowCell);
  RepointUnconnectedAnalog(pins, 3, MinusOverflowCell);
  if (WarmStart != 1) pins.SetAnalogOutput(1, 0.0f);
}
}  // namespace

void FbVeloInit() { VeloStartHelper(CurrentBlock); }

void FbVeloCalc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = BlockPins<Template>::Of(b);
  const VeloSettings s{pins.FloatParam(1), pins.FloatParam(2), NearestInRow(pins.IntParam(1), 0, 1),
                       NearestInRow(pins.IntParam(2), 0, 1)};
  pins.SetAnalogOutput(1, VeloValue(pins.AnalogInput(1), pins.AnalogOutput(1), SampleTimeOf(pins), pins.AnalogInput(2),
                                    pins.AnalogInput(3), pins.DigitalInput(1), pins.DigitalInput(2), s));
  CommitStagedParams(pins, b);
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template,
                    {.calc = FbVeloCalc, .init = FbVeloInit, .descriptors = &Descriptors, .cost = 4, .group = 15}));
}  // namespace
