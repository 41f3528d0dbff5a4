// GAP (type 20): dead zone.
//
// "Y 1" = X1 - "Low" below "Low", X1 - "High" above "High", else 0. The
// maximum of "Low" is the pending "High" and the minimum of "High" the
// pending "Low"; 4000 writes both first and then checks them.
#include "blocks/BlockSupport.h"
#include "blocks/CurveFamily.h"

namespace {
constexpr int TYPE = 20;
// With both limits at 0 the zone has no width, and the input passes unchanged.
constexpr float FloatDefaults[2] = {0.0f, 0.0f};
constexpr char Texts[] = "GAP             ";

// Uses the pending value, not the active one, so a limit staged just before already counts. Once
// "High" is staged from 10 to 50, "Low" may go up to 50 in the same cycle.
float GapMaxLow(std::int16_t block) { return GetPendingFloatParam(block, 2); }
float GapMinHigh(std::int16_t block) { return GetPendingFloatParam(block, 1); }

// "Low" has a fixed minimum and a computed maximum, "High" the reverse; together they keep "Low"
// from passing "High".
constexpr FloatParamRow FloatRows[2] = {{-29999.0f, 999999.0f, nullptr, GapMaxLow, 3},
                                        {-29999.0f, 999999.0f, GapMinHigh, nullptr, 3}};
constexpr ParamDescriptor Descriptors{nullptr, FloatRows, nullptr, nullptr};
constexpr BlockTemplate Template{.size = 36,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = 0,
                                 .I = 1,
                                 .J = 0,
                                 .F = 2,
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
                                 .M = 0};
static_assert(TemplateSizeWords(Template) == Template.size);

}  // namespace

std::uint8_t FbGapPara(ParamRequest* request, std::uint16_t* out) {
  // Checking one value at a time would refuse valid pairs: going from 0 / 10 to 20 / 30, the new
  // "Low" 20 would be held against the old "High" 10.
  if (request->code == CODE_ALL_PARAMS) return WriteThenCheckFloatParams(TYPE, request, out);
  return StandardBlockPara(TYPE, request, out);
}

void FbGapCalc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = BlockPins<Template>::Of(b);
  // With limits -5 and 5, an input of 8 gives 3, -7 gives -2 and 2 gives 0. The output starts from
  // 0 at either edge, without a jump.
  pins.SetAnalogOutput(1, GapValue(pins.AnalogInput(1), pins.FloatParam(1), pins.FloatParam(2)));
  // Comes last so that "Low" and "High" change together between two cycles.
  CommitStagedParams(pins, b);
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE, RowFromTemplate(Template,
                          {.calc = FbGapCalc, .para = FbGapPara, .descriptors = &Descriptors, .cost = 2, .group = 3}));
}  // namespace
