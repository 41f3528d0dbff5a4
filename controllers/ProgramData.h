// Program data blocks: APROGD (25), APRGD2 (26) and DPROGD (28).
//
// A program is a chain of data blocks of one type, ten segments each. Every
// data block puts its own number on analog output 1 ("DBlock"); its analog
// input 1 ("DBlock") is wired to the output of the next block of the chain,
// the last block's input stays unconnected. Segment n of a program is pair
// n mod 10 of the (n div 10)-th block. A program ends at its first time of
// exactly NO_VALUE (bit pattern compared) or after the last block.
//
// Float parameters 2i-1, 2i are segment i's {time, value}: APROGD time and
// end setpoint, APRGD2 time or gradient and end setpoint (integer parameter
// i its segment type), DPROGD time and output pattern.
//
// Segment types of APRGD2:
//
//   type  duration                 setpoint
//   0 4   TpGr                     ramp to Wp
//   1 5   |Wp - start| / TpGr      ramp to Wp
//   2 6   TpGr                     Wp forced to the start value (hold)
//   3 7   TpGr                     jumps to Wp at the segment's start
//   4..7 as 0..3, then the generator stops and waits for a new run.
//
// ProgramDataLink, in the private words (byte offsets):
//
//   off  size  field
//   0    i16   prevBlock       block before this one (written by a generator walk)
//   2    u16   changed         1 = segment data changed since the last walk
//   4    f32   sumTime         duration of the used segments
//   8    u16   usedSegments    segments before the end marker (10 without one)
//   10   u16   endInBlock      1 = the program ends in this block
//   12   u16   chainEnd        1 = input unconnected: last block of the chain
//   14   u16   visited         mark of a generator walk
//   16   i16   nextBlock       number read at input 1 (APROGD, APRGD2)
//   18   f32   startValue      APRGD2: start value of its first segment
//   22   f32   lastStartValue  APRGD2: startValue as last used for the sums
//
// DPROGD keeps the first seven fields (8 words); APROGD reserves 13 words.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/display/pages/ProgramPageRecord.h"
#include "runtime/engine/BlockContract.h"

constexpr int SEGMENTS_PER_BLOCK = 10;
constexpr float PROG_TIME_MAX = 959999.0f;
constexpr float PROG_PATTERN_MAX = 111111.0f;
constexpr float PATTERN_ROW_MAX = -31002.0f;  // marks a pattern value on the pages

namespace prog_link {
constexpr std::size_t kPrevBlock = 0;
constexpr std::size_t kChanged = 2;
constexpr std::size_t kSumTime = 4;
constexpr std::size_t kUsedSegments = 8;
constexpr std::size_t kEndInBlock = 10;
constexpr std::size_t kChainEnd = 12;
constexpr std::size_t kVisited = 14;
constexpr std::size_t kNextBlock = 16;
constexpr std::size_t kStartValue = 18;
constexpr std::size_t kLastStartValue = 22;
constexpr std::size_t kShortBytes = 16;  // DPROGD
constexpr std::size_t kLongBytes = 26;   // APROGD, APRGD2
static_assert(kShortBytes == 2 * 8 && kLongBytes == 2 * 13);
}  // namespace prog_link

// Defaults of every data block: each time NO_VALUE (a new block is an empty
// program), each value 0.
inline constexpr float ProgDataFloatDefaults[20] = {-32000, 0, -32000, 0, -32000, 0, -32000, 0, -32000, 0,
                                                    -32000, 0, -32000, 0, -32000, 0, -32000, 0, -32000, 0};

// True for the three data block types.
constexpr bool IsProgramDataType(int type) { return type == APROGD_TYPE || type == APRGD2_TYPE || type == DPROGD_TYPE; }

// A view of a data block's ProgramDataLink. Open() succeeds only for a live
// data block of the three types (number 1..450, instance, type checked).
struct ProgramDataLink {
  unsigned char* p = nullptr;
  std::int16_t block = 0;
  int type = 0;

  static ProgramDataLink Open(std::int32_t block);
  explicit operator bool() const { return p != nullptr; }

  std::int16_t PrevBlock() const;
  void SetPrevBlock(std::int16_t v) const;
  std::uint16_t Changed() const;
  void SetChanged(std::uint16_t v) const;
  float SumTime() const;
  std::uint16_t UsedSegments() const;
  std::uint16_t EndInBlock() const;
  std::uint16_t ChainEnd() const;
  std::uint16_t Visited() const;
  void SetVisited(std::uint16_t v) const;
  // APROGD, APRGD2: the stored follower; DPROGD: read from the input.
  std::int16_t NextBlock() const;
  float StartValue() const;  // APRGD2 only (0 otherwise)
  void SetStartValue(float v) const;

  // Segment i (0..9) of the block: active time, value and (APRGD2) type.
  float Time(int i) const;
  float Value(int i) const;
  int SegmentType(int i) const;  // 0 for APROGD, DPROGD; 0..7 (nearest) for APRGD2
};

// A block number taken from a value (a "DBlock" input, a follower): the
// number when a live block of one of the allowed types carries it, else 0.
std::int16_t ProgramBlockFromValue(float value, int typeA, int typeB = -1);

// Whether a time is the end marker (exactly NO_VALUE, bit pattern).
bool IsEndMarker(float time);

// Duration of one segment: the time, or for gradient types (1, 5) the rise
// divided by the rate. A rate of 0 or below, or a result that is not finite,
// counts 0: a segment never adds infinity or NaN to a program's times.
float ProgSegmentDuration(int segmentType, float time, float endValue, float startValue);
// Whether a segment type holds (2, 6), steps (3, 7) or waits (4..7).
constexpr bool IsHoldSegment(int t) { return t == 2 || t == 6; }
constexpr bool IsStepSegment(int t) { return t == 3 || t == 7; }
constexpr bool IsWaitSegment(int t) { return t >= 4 && t <= 7; }

// The float limit check of the data blocks and generators: 0 allowed,
// 'l' not (a fixed minimum of -32000 lets NO_VALUE through; NaN fails).
std::uint8_t ProgCheckFloatLimits(std::int16_t block, float value, const FloatParamRow& row);

// Limit functions of the rows.
float ProgTimeMin(std::int16_t block);
float ProgTimeMax(std::int16_t block);
float ProgPatternMax(std::int16_t block);
template <int Segment>
float Aprgd2TpGrMin(std::int16_t block);

// Derives of the data blocks (sumTime, usedSegments, endInBlock, chainEnd,
// changed := 1).
void ProgDataDerive(std::int16_t block);
void Aprgd2Derive(std::int16_t block);

// The calc, init and para every data block type shares.
// The calc of a data block type, on the block's view (from the type's pins).
void ProgDataCalc(std::int16_t block, const BlockView& view, void (*derive)(std::int16_t));
std::uint8_t ProgDataPara(int type, ParamRequest* request, std::uint16_t* out);

// The template of a data block ("texts" its name): one analog input and
// output, the 20 float parameters, one text; intDefaults (APRGD2's ten
// segment types) or none; privateWords 13, or 8 for DPROGD.
constexpr BlockTemplate ProgDataTemplate(int type, const char* texts, const std::int16_t* intDefaults,
                                         std::uint16_t privateWords) {
  const std::uint16_t p = intDefaults != nullptr ? 10 : 0;
  return BlockTemplate{.size = static_cast<std::uint16_t>(108 + privateWords + 2 * p),
                       .type = static_cast<std::uint16_t>(type),
                       .A = 1,
                       .D = 0,
                       .I = 1,
                       .J = 0,
                       .F = 20,
                       .floatParams = ProgDataFloatDefaults,
                       .P = p,
                       .intParams = intDefaults,
                       .C = 0,
                       .floatConfig = nullptr,
                       .K = 0,
                       .intConfig = nullptr,
                       .T = 1,
                       .texts = texts,
                       .N = 0,
                       .dataWords = nullptr,
                       .M = privateWords};
}

// Write-all of parameters (4000) that judges the request as a whole: the
// values go into the pending copies, are checked in order (integers first,
// index 1..P, then floats P+1..), and a refusal restores the pending copies
// taken on entry, so that a value staged earlier survives. Limit functions
// therefore read the request's own values. intOk / floatOk check value i
// (0-based); nullptr checks against the type's rows.
using ProgIntCheck = bool (*)(std::int16_t block, int index, std::int16_t value);
std::uint8_t ProgWriteAllParams(int type, ParamRequest* request, std::uint16_t* out, ProgIntCheck intOk = nullptr);
