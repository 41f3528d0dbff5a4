/*
 * Keeps the link record in each program data block's private words and handles the parameter
 * writes that feed it. Once block number, type and area size are checked, a view gives access to
 * the record; the derive walks the segments through it, stores their total duration and the end
 * flags, and raises the changed mark. The calc then works along the chain one link per call: the
 * mark moves from a follower towards the first block, the last setpoint moves forward as the
 * follower's start value. A write-all goes through the pending copies, so that limits which depend
 * on other parameters are judged on the request itself.
 */
#include "controllers/ProgramData.h"

#include <cmath>
#include <cstring>

#include "blocks/BlockSupport.h"
#include "interfaces/FloatToInt.h"
#include "interfaces/LeBytes.h"

// ---- the link view ----------------------------------------------------------------

ProgramDataLink ProgramDataLink::Open(std::int32_t block) {
  ProgramDataLink l;
  if (block < 1 || block > MAX_BLOCK) return l;
  const int t = BlockTypeOf(static_cast<std::int16_t>(block));
  if (!IsProgramDataType(t)) return l;
  unsigned char* w = nullptr;
  std::uint16_t count = 0;
  if (!GetPrivateWords(static_cast<std::int16_t>(block), &w, &count)) return l;
  // The count is in 16-bit words, hence the doubling: DPROGD needs 8 words, the other two types
  // 13. A shorter area gives the empty view, which keeps the fixed offsets of the accessors inside
  // the record.
  if (2u * count < (t == DPROGD_TYPE ? prog_link::kShortBytes : prog_link::kLongBytes)) return l;
  l.p = w;
  l.block = static_cast<std::int16_t>(block);
  l.type = t;
  return l;
}

// The accessors use p without testing it, so a view must have tested true before one of them is
// called.
std::int16_t ProgramDataLink::PrevBlock() const { return le::LoadI16(p, prog_link::kPrevBlock); }
void ProgramDataLink::SetPrevBlock(std::int16_t v) const { le::StoreI16(p, prog_link::kPrevBlock, v); }
std::uint16_t ProgramDataLink::Changed() const { return le::LoadU16(p, prog_link::kChanged); }
void ProgramDataLink::SetChanged(std::uint16_t v) const { le::StoreU16(p, prog_link::kChanged, v); }
float ProgramDataLink::SumTime() const { return le::LoadF32(p, prog_link::kSumTime); }
std::uint16_t ProgramDataLink::UsedSegments() const { return le::LoadU16(p, prog_link::kUsedSegments); }
std::uint16_t ProgramDataLink::EndInBlock() const { return le::LoadU16(p, prog_link::kEndInBlock); }
std::uint16_t ProgramDataLink::ChainEnd() const { return le::LoadU16(p, prog_link::kChainEnd); }
std::uint16_t ProgramDataLink::Visited() const { return le::LoadU16(p, prog_link::kVisited); }
void ProgramDataLink::SetVisited(std::uint16_t v) const { le::StoreU16(p, prog_link::kVisited, v); }
std::int16_t ProgramDataLink::NextBlock() const {
  // The 16 bytes of a DPROGD record end before the follower's offset, so the number comes from the
  // input on each call.
  if (type == DPROGD_TYPE) return fconv::SatToInt16(ReadAnalogInput(block, 1));
  return le::LoadI16(p, prog_link::kNextBlock);
}
float ProgramDataLink::StartValue() const {
  return type == APRGD2_TYPE ? le::LoadF32(p, prog_link::kStartValue) : 0.0f;
}
void ProgramDataLink::SetStartValue(float v) const {
  if (type == APRGD2_TYPE) le::StoreF32(p, prog_link::kStartValue, v);
}
// Parameters count from 1: segment 0 reads 1 and 2, segment 9 reads 19 and 20.
float ProgramDataLink::Time(int i) const { return GetFloatParam(block, static_cast<std::uint8_t>(2 * i + 1)); }
float ProgramDataLink::Value(int i) const { return GetFloatParam(block, static_cast<std::uint8_t>(2 * i + 2)); }
int ProgramDataLink::SegmentType(int i) const {
  if (type != APRGD2_TYPE) return 0;
  return NearestInRow(GetIntParam(block, static_cast<std::uint8_t>(i + 1)), 0, 7);
}

std::int16_t ProgramBlockFromValue(float value, int typeA, int typeB) {
  const std::int32_t n = fconv::TruncToInt32(value);
  if (n < 1 || n > MAX_BLOCK) return 0;
  const int t = BlockTypeOf(static_cast<std::int16_t>(n));
  // Negative types are refused first, because typeB is -1 when the caller allows one type only and
  // would otherwise match them.
  if (t < 0 || (t != typeA && t != typeB)) return 0;
  return static_cast<std::int16_t>(n);
}

bool IsEndMarker(float time) {
  std::uint32_t a, b;
  std::memcpy(&a, &time, 4);
  std::memcpy(&b, &NO_VALUE_F, 4);
  return a == b;
}

float ProgSegmentDuration(int segmentType, float time, float endValue, float startValue) {
  float d = time;
  if (segmentType == 1 || segmentType == 5) {
    // Written as a negation so that NaN is caught too. With a rate of 2, a rise from 20 to 50
    // lasts 30 / 2 = 15.
    if (!(time > 0.0f)) return 0.0f;
    d = std::fabs(endValue - startValue) / time;
  }
  // Dividing by a very small rate can overflow to infinity; that counts 0 as well.
  return std::isfinite(d) ? d : 0.0f;
}

// ---- limits -------------------------------------------------------------------------

std::uint8_t ProgCheckFloatLimits(std::int16_t block, float value, const FloatParamRow& row) {
  return CheckFloatLimits(value, row, block) ? PARAM_OK : PARAM_LIMITS;
}

float ProgTimeMin(std::int16_t) { return 0.0f; }
float ProgTimeMax(std::int16_t) { return PROG_TIME_MAX; }
float ProgPatternMax(std::int16_t) { return PROG_PATTERN_MAX; }

// The pending type is read, so that a write-all is judged by its own types.
template <int Segment>
float Aprgd2TpGrMin(std::int16_t block) {
  const std::int16_t t = GetPendingIntParam(block, static_cast<std::uint8_t>(Segment + 1));
  // A gradient is used as a divisor and so has to stay above 0, while a plain time may be 0.
  return (t == 1 || t == 5) ? 0.001f : 0.0f;
}
// The template's body is in this source file, so other files can link only the instances listed
// here, one for each segment of a block.
template float Aprgd2TpGrMin<0>(std::int16_t);
template float Aprgd2TpGrMin<1>(std::int16_t);
template float Aprgd2TpGrMin<2>(std::int16_t);
template float Aprgd2TpGrMin<3>(std::int16_t);
template float Aprgd2TpGrMin<4>(std::int16_t);
template float Aprgd2TpGrMin<5>(std::int16_t);
template float Aprgd2TpGrMin<6>(std::int16_t);
template float Aprgd2TpGrMin<7>(std::int16_t);
template float Aprgd2TpGrMin<8>(std::int16_t);
template float Aprgd2TpGrMin<9>(std::int16_t);

// ---- derive -------------------------------------------------------------------------

namespace {
// With typed set, prev carries each end setpoint into the next segment as its start. Start value
// 20, a type 0 segment to 50 in 10, then a type 1 segment to 80 at rate 3 give 10 + 30 / 3 = 20.
void DeriveSums(std::int16_t block, bool typed) {
  const ProgramDataLink l = ProgramDataLink::Open(block);
  if (!l) return;
  float sum = 0.0f;
  // These values stand for a block without an end marker whose chain goes on.
  std::uint16_t used = SEGMENTS_PER_BLOCK, endIn = 0, chainEnd = 0;
  float prev = typed ? l.StartValue() : 0.0f;
  for (int i = 0; i < SEGMENTS_PER_BLOCK; ++i) {
    const float time = l.Time(i);
    float duration = time;
    if (typed) {
      const int t = l.SegmentType(i);
      // The hold rule applies before the end test: the setpoint of a hold
      // segment always shows where it holds.
      if (IsHoldSegment(t)) SetFloatParam(block, static_cast<std::uint8_t>(2 * i + 2), prev);
      // The setpoint is read after the hold write above, so a hold segment hands its own start on
      // unchanged.
      duration = ProgSegmentDuration(t, time, l.Value(i), prev);
      prev = l.Value(i);
    }
    // Tested before the addition, which keeps the marker's -32000 out of the sum. A marker at i =
    // 3 leaves three used segments.
    if (IsEndMarker(time)) {
      used = static_cast<std::uint16_t>(i);
      endIn = 1;
      break;
    }
    sum += duration;
  }
  // Without a follower the program ends here even if all ten segments are used; chainEnd tells
  // this case from an end by marker.
  if (!AnalogInputConnected(block, 1)) endIn = chainEnd = 1;
  le::StoreF32(l.p, prog_link::kSumTime, sum);
  le::StoreU16(l.p, prog_link::kUsedSegments, used);
  le::StoreU16(l.p, prog_link::kEndInBlock, endIn);
  le::StoreU16(l.p, prog_link::kChainEnd, chainEnd);
  // Raised even when the sums come out the same, since a new setpoint need not change them.
  l.SetChanged(1);
}
}  // namespace

void ProgDataDerive(std::int16_t block) { DeriveSums(block, false); }
void Aprgd2Derive(std::int16_t block) { DeriveSums(block, true); }

// ---- calc and para ------------------------------------------------------------------

void ProgDataCalc(std::int16_t block, const BlockView& view, void (*derive)(std::int16_t)) {
  const ProgramDataLink self = ProgramDataLink::Open(block);
  if (!self) return;
  view.SetAnalogOutput(1, static_cast<float>(block));
  const float in = view.AnalogInput(1);
  if (self.type != DPROGD_TYPE) le::StoreI16(self.p, prog_link::kNextBlock, fconv::SatToInt16(in));
  // A follower counts only if the program runs on past this block. No marker was found then, so
  // segment 9 is in use and its setpoint is the follower's start.
  if (self.EndInBlock() == 0) {
    const ProgramDataLink f = ProgramDataLink::Open(fconv::TruncToInt32(in));
    if (f && f.type == self.type) {
      if (f.Changed()) self.SetChanged(1);
      if (f.type == APRGD2_TYPE) f.SetStartValue(self.Value(SEGMENTS_PER_BLOCK - 1));
    }
  }
  self.SetVisited(0);
  if (self.type == APRGD2_TYPE) {
    const float sv = le::LoadF32(self.p, prog_link::kStartValue);
    // The start value enters hold setpoints and gradient durations, so a new one needs new sums.
    // Comparing it with the last one used avoids a derive, and with it a changed mark, on every
    // calc.
    if (sv != le::LoadF32(self.p, prog_link::kLastStartValue)) {
      Aprgd2Derive(block);
      le::StoreF32(self.p, prog_link::kLastStartValue, sv);
    }
  }
  CommitStagedParams(block, derive);
}

std::uint8_t ProgWriteAllParams(int type, ParamRequest* req, std::uint16_t* out, ProgIntCheck intOk) {
  *out = 0;
  const std::int16_t b = req->block;
  if (!LiveBlockOfType(b, type)) return PARAM_NO_BLOCK;
  const BlockTypeRow& row = BlockTypeTable[type];
  const std::uint32_t P = row.P, F = row.F;
  const std::uint8_t shape = CheckRequestShape(req, static_cast<std::uint8_t>(P + 1), static_cast<std::uint8_t>(F));
  if (shape) return shape;
  // Bounds the local copies below; a larger type is refused before a pending value is touched.
  constexpr std::uint32_t MAX = 32;
  if (P > MAX || F > MAX) return PARAM_UNDEFINED_CODE;
  std::int16_t savedInts[MAX];
  float savedFloats[MAX];
  auto word = [&](std::uint32_t i) { return le::LoadI16(req->data, MultiWordOffset(1 + i)); };
  auto real = [&](std::uint32_t i) { return le::LoadF32(req->data, MultiFloatOffset(P + 1, i)); };
  auto n = [](std::uint32_t i) { return static_cast<std::uint8_t>(i + 1); };
  // All values are in place before the first check, because a limit may read another parameter:
  // Aprgd2TpGrMin takes the pending segment type, so type 1 with a TpGr of 0 is refused even while
  // the active type is 0.
  for (std::uint32_t i = 0; i < P; ++i) {
    savedInts[i] = GetPendingIntParam(b, n(i));
    SetPendingIntParam(b, n(i), word(i));
  }
  for (std::uint32_t i = 0; i < F; ++i) {
    savedFloats[i] = GetPendingFloatParam(b, n(i));
    SetPendingFloatParam(b, n(i), real(i));
  }
  // The reported index counts through the whole request: with P = 10, the float at i = 2 gives 13.
  auto refuse = [&](std::uint32_t index) {
    for (std::uint32_t i = 0; i < P; ++i) SetPendingIntParam(b, n(i), savedInts[i]);
    for (std::uint32_t i = 0; i < F; ++i) SetPendingFloatParam(b, n(i), savedFloats[i]);
    *out = static_cast<std::uint16_t>(index);
    return PARAM_LIMITS;
  };
  for (std::uint32_t i = 0; i < P; ++i) {
    const bool ok =
        intOk ? intOk(b, static_cast<int>(i), word(i)) : CheckIntLimits(word(i), row.descriptors->intParams[i], b);
    if (!ok) return refuse(i + 1);
  }
  for (std::uint32_t i = 0; i < F; ++i)
    if (ProgCheckFloatLimits(b, real(i), row.descriptors->floatParams[i]) != PARAM_OK) return refuse(P + i + 1);
  // An area is staged only when one of its values differs from what it holds
  // (the staged value while one waits).
  bool floatsDiffer = false, intsDiffer = false;
  for (std::uint32_t i = 0; i < F; ++i)
    floatsDiffer |= real(i) != (PendingParamFlags.floatFlag[b] ? savedFloats[i] : GetFloatParam(b, n(i)));
  for (std::uint32_t i = 0; i < P; ++i)
    intsDiffer |= word(i) != (PendingParamFlags.intFlag[b] ? savedInts[i] : GetIntParam(b, n(i)));
  if (!floatsDiffer)
    for (std::uint32_t i = 0; i < F; ++i) SetPendingFloatParam(b, n(i), savedFloats[i]);
  if (!intsDiffer)
    for (std::uint32_t i = 0; i < P; ++i) SetPendingIntParam(b, n(i), savedInts[i]);
  if (floatsDiffer) StageFloatParams(b);
  if (intsDiffer) StageIntParams(b);
  return PARAM_OK;
}

std::uint8_t ProgDataPara(int type, ParamRequest* request, std::uint16_t* out) {
  *out = 0;
  const std::int16_t code = request->code;
  if (type == APRGD2_TYPE && code == CODE_ALL_PARAMS) return ProgWriteAllParams(type, request, out);
  // Data blocks have no configuration values, so this code is undefined for a live block.
  if (code == CODE_ALL_CONFIG) return LiveBlockOfType(request->block, type) ? PARAM_UNDEFINED_CODE : PARAM_NO_BLOCK;
  return StandardBlockPara(type, request, out);
}
