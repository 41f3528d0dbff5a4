// COUN (type 74): up/down counter with preset, carry and borrow.
//
// The count inputs "up" and "down" are clocks idling at 1 (unconnected ones
// read 1): a count happens on the rising edge of one while the other stays
// 1. "carry" and "borrow" are active low. Float parameters "y 0" (preset,
// between the pending "Min" and "Max"), "Max" (9999), "Min" (0), all whole
// numbers (writes are rounded); integer parameter "Mode": 0 preset from
// "y 0", 1 from the "Preset" input.
//
// Private words (byte offsets): 0 u16 previous "up", 2 u16 previous "down".
#include "blocks/BlockSupport.h"
#include "blocks/ConversionFamily.h"
#include "interfaces/LeBytes.h"

namespace {
// Runs an up/down counter whose count has no store of its own: it lives on analog output 1, with
// carry and borrow on the digital outputs and the previous clock levels in the private words. The
// calc gathers these into a CounState, lets CounStep advance it and writes the result back. Staged
// parameters are committed after that, so the step has still used the old ones. The para side
// works on the pending values and keeps preset, "Max" and "Min" consistent with one another before
// staging them.
constexpr int TYPE = 74;
constexpr float FloatDefaults[3] = {0.0f, 9999.0f, 0.0f};
constexpr std::int16_t IntDefaults[1] = {0};
constexpr char Texts[] = "COUN            ";

// The bounds come from the pending set, not the live one, so parameters changed one after another
// before a commit are judged against each other.
float CounPendingMax(std::int16_t block) { return GetPendingFloatParam(block, 2); }
float CounPendingMin(std::int16_t block) { return GetPendingFloatParam(block, 3); }

// Besides the fixed range, "y 0" is bounded by both neighbours, "Max" from below by the pending
// "Min", and "Min" from above by the pending "Max". With a pending "Min" of 100, a "Max" of 50 is
// refused.
constexpr FloatParamRow FloatRows[3] = {{-29999.0f, 999999.0f, CounPendingMin, CounPendingMax, 0},
                                        {-29999.0f, 999999.0f, CounPendingMin, nullptr, 0},
                                        {-29999.0f, 999999.0f, nullptr, CounPendingMax, 0}};
constexpr IntParamRow IntRows[1] = {{0, 1, nullptr, nullptr, nullptr, nullptr}};
constexpr ParamDescriptor Descriptors{IntRows, FloatRows, nullptr, nullptr};
constexpr BlockTemplate Template{.size = 54,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = 2,
                                 .I = 1,
                                 .J = 4,
                                 .F = 3,
                                 .floatParams = FloatDefaults,
                                 .P = 1,
                                 .intParams = IntDefaults,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 0,
                                 .intConfig = nullptr,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 2};
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr std::size_t PREV_UP = 0, PREV_DOWN = 2;

using Pins = BlockPins<Template>;

// A warm start returns early and keeps count, outputs and previous levels; the repointing comes
// first because both kinds of start need it. A cold start begins counting at "Min", not at the
// preset.
void CounStartHelper(std::int16_t block) {
  RepointUnconnectedDigital(block, 1, UnconnectedDigitalOne);
  RepointUnconnectedDigital(block, 2, UnconnectedDigitalOne);
  if (WarmStart == 1) return;
  const auto pins = Pins::Of(block);
  pins.SetDigitalOutput(1, 1);
  pins.SetDigitalOutput(2, 1);
  pins.SetAnalogOutput(1, pins.FloatParam(3));
  // Previous levels of 1 match the idle clocks; with 0 here, a clock resting at 1 would look like
  // a rising edge in the first calc.
  if (unsigned char* w = pins.PrivateWords()) {
    le::StoreU16(w, PREV_UP, 1);
    le::StoreU16(w, PREV_DOWN, 1);
  }
}

// The pending "y 0" pulled into the pending range.
void PullPreset(std::int16_t b) {
  // With "y 0" at 500, lowering "Max" to 300 brings "y 0" down to 300 as well.
  const float y0 = GetPendingFloatParam(b, 1), max = GetPendingFloatParam(b, 2), min = GetPendingFloatParam(b, 3);
  if (y0 < min)
    SetPendingFloatParam(b, 1, min);
  else if (y0 > max)
    SetPendingFloatParam(b, 1, max);
}

// Handles one float parameter, n from 1 to 3. The limits are applied to the value as sent and
// rounding follows, whereas the write-all rounds first and then checks.
std::uint8_t WriteOneFloat(ParamRequest* request, std::uint8_t n) {
  const std::int16_t b = request->block;
  const float v = le::LoadF32(request->data, 0);
  if (!CheckFloatLimits(v, FloatRows[n - 1], b)) return PARAM_LIMITS;
  const float r = RoundHalfAway(v);
  // A value equal to the one in place is accepted without staging anything.
  if (r == FloatParamCompareValue(b, n)) return PARAM_OK;
  SetPendingFloatParam(b, n, r);
  // A new "Min" or "Max" may leave the preset outside, so it is pulled in before the set is
  // staged.
  PullPreset(b);
  StageFloatParams(b);
  return PARAM_OK;
}

// Puts the new values into the pending set, checks them there and restores the saved ones on
// refusal. This order is needed because the limit functions read the pending set: from "Max" 9999,
// the values "y 0" 20000 and "Max" 30000 are valid only together.
std::uint8_t WriteAllCoun(ParamRequest* request, std::uint16_t* out) {
  const std::int16_t b = request->block;
  const std::uint8_t shape = CheckRequestShape(request, 2, 3);
  if (shape) return shape;
  const std::int16_t savedMode = GetPendingIntParam(b, 1);
  float saved[3];
  for (std::uint8_t n = 1; n <= 3; ++n) saved[n - 1] = GetPendingFloatParam(b, n);
  auto restore = [&] {
    SetPendingIntParam(b, 1, savedMode);
    for (std::uint8_t n = 1; n <= 3; ++n) SetPendingFloatParam(b, n, saved[n - 1]);
  };
  const std::int16_t mode = le::LoadI16(request->data, MultiWordOffset(1));
  SetPendingIntParam(b, 1, mode);
  if (!CheckIntLimits(mode, IntRows[0], b)) {
    // Positions count the mode as 1 and the floats from 2, so a refused "Max" (n = 2) reports 3.
    restore();
    *out = 1;
    return PARAM_LIMITS;
  }
  for (std::uint8_t n = 1; n <= 3; ++n)
    SetPendingFloatParam(b, n, RoundHalfAway(le::LoadF32(request->data, MultiFloatOffset(2, n - 1u))));
  for (std::uint8_t n = 1; n <= 3; ++n) {
    if (!CheckFloatLimits(GetPendingFloatParam(b, n), FloatRows[n - 1], b)) {
      restore();
      *out = static_cast<std::uint16_t>(n + 1);
      return PARAM_LIMITS;
    }
  }
  bool floatsDiffer = false;
  for (std::uint8_t n = 1; n <= 3; ++n) {
    // If floats were already staged, the new values are compared with those staged ones, otherwise
    // with the live parameters. The mode below follows the same rule with its own flag.
    const float before = PendingParamFlags.floatFlag[b] ? saved[n - 1] : GetFloatParam(b, n);
    floatsDiffer = floatsDiffer || GetPendingFloatParam(b, n) != before;
  }
  const std::int16_t modeBefore = PendingParamFlags.intFlag[b] ? savedMode : GetIntParam(b, 1);
  // Floats and mode are staged separately, so an unchanged group gets its saved pending values
  // back and no new staging.
  if (floatsDiffer)
    StageFloatParams(b);
  else
    for (std::uint8_t n = 1; n <= 3; ++n) SetPendingFloatParam(b, n, saved[n - 1]);
  if (mode != modeBefore)
    StageIntParams(b);
  else
    SetPendingIntParam(b, 1, savedMode);
  return PARAM_OK;
}
}  // namespace

void FbCounInit() { CounStartHelper(CurrentBlock); }

// The float codes map to n by their distance from CODE_FLOAT_PARAM, so the code one above it is n
// = 2, "Max". They bypass the standard para because they need rounding and the pull on the preset.
std::uint8_t FbCounPara(ParamRequest* request, std::uint16_t* out) {
  *out = 0;
  if (!LiveBlockOfType(request->block, TYPE)) return PARAM_NO_BLOCK;
  const std::int16_t code = request->code;
  if (code >= CODE_FLOAT_PARAM && code <= CODE_FLOAT_PARAM + 2)
    return WriteOneFloat(request, static_cast<std::uint8_t>(code - CODE_FLOAT_PARAM + 1));
  if (code == CODE_ALL_PARAMS) return WriteAllCoun(request, out);
  if (code == CODE_INT_PARAM) return StandardBlockPara(TYPE, request, out);
  return PARAM_UNDEFINED_CODE;
}

void FbCounCalc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = Pins::Of(b);
  if (unsigned char* w = pins.PrivateWords()) {
    CounState s{pins.AnalogOutput(1), pins.DigitalOutput(1), pins.DigitalOutput(2), le::LoadU16(w, PREV_UP),
                le::LoadU16(w, PREV_DOWN)};
    const CounInputs in{pins.DigitalInput(1), pins.DigitalInput(2), pins.DigitalInput(3), pins.DigitalInput(4),
                        pins.AnalogInput(1)};
    // The mode is brought into 0..1 before CounStep sees it.
    const CounParams p{pins.FloatParam(1), pins.FloatParam(2), pins.FloatParam(3),
                       NearestInRow(pins.IntParam(1), 0, 1)};
    CounStep(s, in, p);
    pins.SetAnalogOutput(1, s.count);
    pins.SetDigitalOutput(1, s.carry);
    pins.SetDigitalOutput(2, s.borrow);
    le::StoreU16(w, PREV_UP, s.prevUp);
    le::StoreU16(w, PREV_DOWN, s.prevDown);
  }
  // Stands outside the check for private words, so staged parameters are committed even when no
  // count step ran.
  CommitStagedParams(pins, b);
}

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbCounCalc,
                                                                    .init = FbCounInit,
                                                                    .para = FbCounPara,
                                                                    .descriptors = &Descriptors,
                                                                    .cost = 3,
                                                                    .group = 9}));
}  // namespace
