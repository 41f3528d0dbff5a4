// Engineering access by code: download and read-back of an engineering
// through ordinary parameter requests.
//
// A tool clears the engineering (system code 503), defines every block with
// its time group, predecessor and wiring (4200), links (system code 504), then
// writes parameters, configuration, texts (2000.., 4080) and block text
// records (4085). The same codes, negated, read back. These operations work
// on the instance table, the wiring and the data pool instead of a block's
// own para; DispatchParamWrite / DispatchParamRead decide when each may run.
//
// Request forms (data area of ParamRequest; W = byte 0, R = byte 1):
//
//   code   W             R  data from byte 2
//   4200   2(I + J) + 5  0  type, group, predecessor, J, J pairs, I, I pairs
//   4080   8T + 1        0  type, T texts of 16 characters
//   4085   ceil(n/2) + 1 0  type, n bytes (one zero byte of padding when odd)
//   -4000.. multi-value  W = integers + 1, R = floats: type, integers, floats
//
// Every operation is (request, out) -> ParamResult with *out 0 at the start:
// an index for a refused value, the answer length of a read. Refusals change
// nothing; a read answer that does not fit the data area is refused with 'u'.
#pragma once

#include <cstdint>

#include "runtime/engine/BlockContract.h"

std::uint8_t EngWriteBlockDef(ParamRequest* request, std::uint16_t* out);
std::uint8_t EngReadBlockDef(ParamRequest* request, std::uint16_t* out);
std::uint8_t EngWriteBlockText(ParamRequest* request, std::uint16_t* out);
std::uint8_t EngReadBlockText(ParamRequest* request, std::uint16_t* out);
std::uint8_t EngWriteTexts(ParamRequest* request, std::uint16_t* out);
std::uint8_t EngReadTexts(ParamRequest* request, std::uint16_t* out);
std::uint8_t EngWriteText(ParamRequest* request, std::uint16_t* out);
std::uint8_t EngReadValue(ParamRequest* request, std::uint16_t* out);
std::uint8_t EngReadBlockData(ParamRequest* request, std::uint16_t* out);
