// LINEAR (type 7): linear interpolation through up to 11 points.
//
// Float parameters x(1), y(1) .. x(11), y(11) (default the identity on
// 0..10); an x point of NO_VALUE (-32000) ends the curve. Below x(1) the
// output is the "Casc" input when that is connected, so that a cascade of
// LINEAR blocks extends a curve downwards. While staged parameters wait for
// their commit the output is not recomputed.
//
// The x rows have limit functions that keep the points at least g apart
// (CurveFamily.h), reading the pending copies; 4000 writes the whole curve
// first and then checks it.
//
// Private words (byte offsets): 0 u16 number of segments M (0..10).
#include "blocks/BlockSupport.h"
#include "blocks/CurveFamily.h"
#include "interfaces/LeBytes.h"

namespace {
constexpr int TYPE = 7;
constexpr float FloatDefaults[22] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10};
constexpr char Texts[] = "LINEAR          ";
constexpr std::size_t SEGMENTS = 0;

// x(k) is float parameter 2k - 1.
float PendingX(std::int16_t block, int k) { return GetPendingFloatParam(block, static_cast<std::uint8_t>(2 * k - 1)); }

template <int K>
float LinearMaxX(std::int16_t block) {
  const float next = PendingX(block, K + 1);
  if (next == CURVE_UNUSED) return 999999.0f;
  return static_cast<float>(CurveMaxBelow(next));
}
template <int K>
float LinearMinX(std::int16_t block) {
  const float prev = PendingX(block, K - 1);
  if (K >= 3 && prev == CURVE_UNUSED) return -29999.0f;
  return static_cast<float>(CurveMinAbove(prev));
}

constexpr FloatParamRow XRow(FloatLimitFn minFn, FloatLimitFn maxFn, float min) {
  return FloatParamRow{min, 999999.0f, minFn, maxFn, 3};
}
constexpr FloatParamRow FloatRows[22] = {
    XRow(nullptr, LinearMaxX<1>, -29999.0f),         USUAL_FLOAT_ROW,
    XRow(LinearMinX<2>, LinearMaxX<2>, -32000.0f),   USUAL_FLOAT_ROW,
    XRow(LinearMinX<3>, LinearMaxX<3>, -32000.0f),   USUAL_FLOAT_ROW,
    XRow(LinearMinX<4>, LinearMaxX<4>, -32000.0f),   USUAL_FLOAT_ROW,
    XRow(LinearMinX<5>, LinearMaxX<5>, -32000.0f),   USUAL_FLOAT_ROW,
    XRow(LinearMinX<6>, LinearMaxX<6>, -32000.0f),   USUAL_FLOAT_ROW,
    XRow(LinearMinX<7>, LinearMaxX<7>, -32000.0f),   USUAL_FLOAT_ROW,
    XRow(LinearMinX<8>, LinearMaxX<8>, -32000.0f),   USUAL_FLOAT_ROW,
    XRow(LinearMinX<9>, LinearMaxX<9>, -32000.0f),   USUAL_FLOAT_ROW,
    XRow(LinearMinX<10>, LinearMaxX<10>, -32000.0f), USUAL_FLOAT_ROW,
    XRow(LinearMinX<11>, nullptr, -32000.0f),        USUAL_FLOAT_ROW,
};
constexpr ParamDescriptor Descriptors{nullptr, FloatRows, nullptr, nullptr};
constexpr BlockTemplate Template{.size = 119,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = 0,
                                 .I = 2,
                                 .J = 0,
                                 .F = 22,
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
                                 .M = 1};
static_assert(TemplateSizeWords(Template) == Template.size);

using Pins = BlockPins<Template>;

// Counts the segments in use.
void LinearDeriveHelper(std::int16_t block) {
  const auto pins = Pins::Of(block);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  const unsigned char* curve = pins.Element(AREA_FLOAT_PARAM, 1);
  float x[CURVE_POINTS];
  for (int k = 1; k <= CURVE_POINTS; ++k) x[k - 1] = CurvePairX(curve, k);
  le::StoreU16(w, SEGMENTS, LinearSegmentCount(x));
}
}  // namespace

void FbLinearInit() {
  StandardStartHelper(CurrentBlock);
  LinearDeriveHelper(CurrentBlock);
}

std::uint8_t FbLinearPara(ParamRequest* request, std::uint16_t* out) {
  if (request->code == CODE_ALL_PARAMS) return WriteThenCheckFloatParams(TYPE, request, out);
  return StandardBlockPara(TYPE, request, out);
}

void FbLinearCalc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = Pins::Of(b);
  const unsigned char* w = pins.PrivateWords();
  if (PendingParamFlags.floatFlag[b] == 0 && w != nullptr) {
    const unsigned char* curve = pins.Element(AREA_FLOAT_PARAM, 1);
    pins.SetAnalogOutput(
        1, LinearValueOf([curve](int k) { return CurvePairX(curve, k); },
                         [curve](int k) { return CurvePairY(curve, k); }, le::LoadU16(w, SEGMENTS), pins.AnalogInput(1),
                         pins.AnalogSlotCell(2) != UnconnectedAnalog, pins.AnalogInput(2)));
  }
  CommitStagedParams(pins, b, LinearDeriveHelper);
}

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbLinearCalc,
                                                                    .init = FbLinearInit,
                                                                    .para = FbLinearPara,
                                                                    .descriptors = &Descriptors,
                                                                    .cost = 5,
                                                                    .group = 3}));
}  // namespace
