// CHAR (type 21): characteristic of up to 10 segments held as configuration
// data.
//
// Float configuration x(1), y(1) .. x(11), y(11) (default the identity on
// 0..10) and integer configuration "Seg" 1..10 (default 2). Writes go to the
// new copies; the start helper takes them over and computes the slope of
// every segment. The x rows have limit functions over the new copies; a
// "Seg" write (3000) puts the new x points back into ascending order.
//
// Private words (byte offsets): 0 f32 slope of segment 1 .. 36 slope of
// segment 10.
#include "blocks/BlockSupport.h"
#include "blocks/CurveFamily.h"
#include "interfaces/LeBytes.h"

namespace {
constexpr int TYPE = 21;
// Points are stored as x, y pairs: x(k) is element 2k - 1 and y(k) element 2k, so x(3) is element
// 5 with default 2.
constexpr float FloatConfigDefaults[22] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10};
constexpr std::int16_t IntConfigDefaults[1] = {2};
constexpr char Texts[] = "CHAR            ";

float NewX(std::int16_t block, int k) { return GetNewFloatConfig(block, static_cast<std::uint8_t>(2 * k - 1)); }
int NewSeg(std::int16_t block) { return GetNewIntConfig(block, 1); }

// Keeps x(K) below its right neighbour in the new copies. K segments use K + 1 points, so with
// "Seg" 2 the points 1 to 3 count: x(2) is bounded by x(3), while x(3) has no used point to its
// right and gets the fixed limit. K is a template argument because a limit function receives only
// the block number.
template <int K>
float CharMaxX(std::int16_t block) {
  if (K >= 2 && NewSeg(block) < K) return 999999.0f;
  return static_cast<float>(CurveMaxBelow(NewX(block, K + 1)));
}
// Mirror of CharMaxX for the left neighbour. With "Seg" 2, x(3) must still lie above x(2), but
// x(4) is unused and is free down to the fixed limit.
template <int K>
float CharMinX(std::int16_t block) {
  if (K >= 3 && NewSeg(block) < K - 1) return -29999.0f;
  return static_cast<float>(CurveMinAbove(NewX(block, K - 1)));
}

constexpr FloatParamRow XRow(FloatLimitFn minFn, FloatLimitFn maxFn) {
  return FloatParamRow{-29999.0f, 999999.0f, minFn, maxFn, 3};
}
// The order must match the configuration data, since WriteThenCheckConfig picks the row by the
// value's index. The first x has no left and the last no right neighbour, so those sides have only
// the fixed limit.
constexpr FloatParamRow FloatConfigRows[22] = {
    XRow(nullptr, CharMaxX<1>),     USUAL_FLOAT_ROW, XRow(CharMinX<2>, CharMaxX<2>),   USUAL_FLOAT_ROW,
    XRow(CharMinX<3>, CharMaxX<3>), USUAL_FLOAT_ROW, XRow(CharMinX<4>, CharMaxX<4>),   USUAL_FLOAT_ROW,
    XRow(CharMinX<5>, CharMaxX<5>), USUAL_FLOAT_ROW, XRow(CharMinX<6>, CharMaxX<6>),   USUAL_FLOAT_ROW,
    XRow(CharMinX<7>, CharMaxX<7>), USUAL_FLOAT_ROW, XRow(CharMinX<8>, CharMaxX<8>),   USUAL_FLOAT_ROW,
    XRow(CharMinX<9>, CharMaxX<9>), USUAL_FLOAT_ROW, XRow(CharMinX<10>, CharMaxX<10>), USUAL_FLOAT_ROW,
    XRow(CharMinX<11>, nullptr),    USUAL_FLOAT_ROW,
};
constexpr IntParamRow IntConfigRows[1] = {{1, 10, nullptr, nullptr, nullptr, nullptr}};
constexpr ParamDescriptor Descriptors{nullptr, nullptr, IntConfigRows, FloatConfigRows};
// C = 22 is eleven points of two floats, and M = 20 words hold the ten f32 slopes; a change to
// either also changes size.
constexpr BlockTemplate Template{.size = 138,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = 0,
                                 .I = 1,
                                 .J = 0,
                                 .F = 0,
                                 .floatParams = nullptr,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 22,
                                 .floatConfig = FloatConfigDefaults,
                                 .K = 1,
                                 .intConfig = IntConfigDefaults,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 20};
static_assert(TemplateSizeWords(Template) == Template.size);

using Pins = BlockPins<Template>;

void CharStartHelper(std::int16_t block) {
  // Must come first: the points and "Seg" read below are the active copies, and the slopes have to
  // belong to them.
  TakeOverNewConfig(block);
  const auto pins = Pins::Of(block);
  if (unsigned char* w = pins.PrivateWords()) {
    const unsigned char* curve = pins.Element(AREA_FLOAT_CONFIG, 1);
    // The slopes start at 0, so entries that CharSlopes leaves alone are stored as 0 and not as
    // stale values.
    float x[CURVE_POINTS], y[CURVE_POINTS], slopes[CURVE_MAX_SEGMENTS] = {};
    for (int k = 1; k <= CURVE_POINTS; ++k) {
      x[k - 1] = CurvePairX(curve, k);
      y[k - 1] = CurvePairY(curve, k);
    }
    CharSlopes(x, y, pins.IntConfig(1), slopes);
    for (int s = 0; s < CURVE_MAX_SEGMENTS; ++s) le::StoreF32(w, 4u * s, slopes[s]);
  }
  // A warm start keeps the last output; the slopes are computed again in either case.
  if (WarmStart != 1) pins.SetAnalogOutput(1, ReadAnalogCell(UnconnectedAnalog));
}

// 3000: the new "Seg", then the new x points put back into order for it.
std::uint8_t WriteSeg(ParamRequest* request, std::uint16_t* out) {
  *out = 0;
  const std::int16_t b = request->block;
  if (!LiveBlockOfType(b, TYPE)) return PARAM_NO_BLOCK;
  const std::int16_t seg = le::LoadI16(request->data, 0);
  // Checked before anything is written, so a refused "Seg" leaves the new copies untouched.
  if (!CheckIntLimits(seg, IntConfigRows[0], b)) return PARAM_LIMITS;
  SetNewIntConfig(b, 1, seg);
  // All eleven x values are reordered and written back, while the y values stay in their places.
  // The limit functions compare direct neighbours and so depend on ascending used points.
  float x[CURVE_POINTS];
  for (int k = 1; k <= CURVE_POINTS; ++k) x[k - 1] = NewX(b, k);
  CharReorder(x, seg);
  for (int k = 1; k <= CURVE_POINTS; ++k) SetNewFloatConfig(b, static_cast<std::uint8_t>(2 * k - 1), x[k - 1]);
  return PARAM_OK;
}
}  // namespace

void FbCharInit() { CharStartHelper(CurrentBlock); }

// "Seg" needs its own path because of the reordering, and a write-all needs every value in place
// before the check. Single points go to the standard para; any other code is refused, as the type
// has no float or integer parameters.
std::uint8_t FbCharPara(ParamRequest* request, std::uint16_t* out) {
  if (request->code == CODE_INT_CONFIG) return WriteSeg(request, out);
  if (request->code == CODE_ALL_CONFIG) return WriteThenCheckConfig(TYPE, request, out);
  if (request->code >= CODE_FLOAT_CONFIG && request->code < CODE_FLOAT_CONFIG + 22)
    return StandardBlockPara(TYPE, request, out);
  *out = 0;
  return PARAM_UNDEFINED_CODE;
}

// Uses only the active points and the slopes computed from them at the start, so a configuration
// write in between cannot mix new points with old slopes.
void FbCharCalc() {
  const auto pins = Pins::Of(CurrentBlock);
  const unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  const unsigned char* curve = pins.Element(AREA_FLOAT_CONFIG, 1);
  // CharValueOf numbers points and segments from 1, while the slopes are stored from byte 0:
  // segment 3 is read at byte 8.
  pins.SetAnalogOutput(
      1, CharValueOf([curve](int k) { return CurvePairX(curve, k); }, [curve](int k) { return CurvePairY(curve, k); },
                     [w](int s) { return le::LoadF32(w, 4u * (s - 1)); }, pins.IntConfig(1), pins.AnalogInput(1)));
}

namespace {
// The descriptors must be in the row, because WriteThenCheckConfig finds the limits through the
// type table.
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbCharCalc,
                                                                    .init = FbCharInit,
                                                                    .para = FbCharPara,
                                                                    .descriptors = &Descriptors,
                                                                    .cost = 5,
                                                                    .group = 3}));
}  // namespace
