/*
 * Routes a parameter request to the operation that serves its internal code, under the device's
 * state rules. Writes carry positive codes and reads negative ones, and each direction has its own
 * table of code ranges. The dispatch finds the range, classifies the block once as a Target and
 * calls the range's route, which checks the state and then runs the system block's para, the
 * block's own para or an engineering operation. Results stay in shared Last... variables for later
 * queries. List reads bypass the tables: ListReadAllowed holds their state rule, and ReadListCode
 * then fetches one code at a time.
 */
#include "runtime/protocols/ParamDispatch.h"

#include <cstring>

#include "interfaces/LeBytes.h"
#include "runtime/system/AccessLevels.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/protocols/EngAccess.h"

// Overwritten on success as well as on refusal, so a status query sees the outcome of the latest
// request and not the latest failure.
DEVICE_STATE(std::uint8_t, LastWriteResult);
DEVICE_STATE(std::uint8_t, LastReadResult);
DEVICE_STATE(std::uint16_t, LastErrorIndex);

namespace {

constexpr std::uint8_t ENGINEERING_ERROR = 2;  // DeviceErrorSummary bit 1

bool Linked() { return (EngineeringFlags & ENG_LINKED) != 0; }
bool Running() { return RunSwitch == SWITCH_RUN; }
bool InRange(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v >= lo && v <= hi; }

// Calls the para of an existing block with CurrentBlock set to it.
ParamResult CallBlockPara(ParamRequest& request, std::uint16_t* out) {
  // A missing block, or a type without a para, is refused here, so callers need no null check of
  // their own.
  const BlockTypeRow* row = BlockRow(request.block);
  if (row == nullptr || row->para == nullptr) return PARAM_REFUSED;
  // The previous CurrentBlock is put back after the call, because a request can arrive while other
  // code relies on it.
  const std::int16_t saved = CurrentBlock;
  CurrentBlock = request.block;
  const ParamResult r = row->para(&request, out);
  CurrentBlock = saved;
  return r;
}

// The addressed block as the routes see it.
struct Target {
  std::int32_t block;
  bool valid;   // 1..MAX_INTERFACE_BLOCK
  bool exists;  // valid and placed
};

// Block 0 counts as not valid, so a route that serves the system block must test for 0 before it
// tests valid. BlockExists is asked only for numbers in 1..450; block 451 gives valid = false and
// exists = false.
Target TargetOf(const ParamRequest& request) {
  const std::int32_t block = request.block;
  const bool valid = InRange(block, 1, MAX_INTERFACE_BLOCK);
  return Target{block, valid, valid && BlockExists(static_cast<std::int16_t>(block))};
}

// A route runs the operation of one code range; it leaves the result
// PARAM_UNDEFINED_CODE for a block it does not serve.
using Route = ParamResult (*)(ParamRequest& request, const Target& target, std::uint16_t* out);

struct CodeRange {
  std::int32_t first;
  std::int32_t last;
  Route route;
  ParamAnswer answer;  // reads only
};

// ---- write routes

ParamResult WriteOperating(ParamRequest& r, const Target& t, std::uint16_t* out) {
  if (t.block == 0) return SystemRowPara(&r, out);
  if (!t.valid) return PARAM_UNDEFINED_CODE;
  return Linked() && t.exists ? CallBlockPara(r, out) : PARAM_REFUSED;
}

// Codes 1000..1099 and 1250..1299 also come here, but ConfigWriteAllowed passes them in any run
// state; only 3000..3099 is blocked while the engineering runs.
ParamResult WriteConfiguration(ParamRequest& r, const Target& t, std::uint16_t* out) {
  if (t.block == 0) return SystemRowPara(&r, out);
  if (!t.valid) return PARAM_UNDEFINED_CODE;
  return Linked() && t.exists && ConfigWriteAllowed(r.code) ? CallBlockPara(r, out) : PARAM_REFUSED;
}

ParamResult WriteTypedConfiguration(ParamRequest& r, const Target& t, std::uint16_t* out) {
  if (t.block == 0) return SystemRowPara(&r, out);
  if (!t.valid) return PARAM_UNDEFINED_CODE;
  // The type word at byte 2 of the data must equal the placed block's type, so parameters meant
  // for another type never reach the para. The type is looked up only when the block exists.
  const bool typeOk = t.exists && BlockTypeOf(static_cast<std::int16_t>(t.block)) == le::LoadI16(r.data, 2);
  return Linked() && typeOk && ConfigWriteAllowed(r.code) ? CallBlockPara(r, out) : PARAM_REFUSED;
}

ParamResult WriteOneText(ParamRequest& r, const Target& t, std::uint16_t* out) {
  if (!t.valid) return PARAM_UNDEFINED_CODE;
  return Linked() && !Running() ? EngWriteText(&r, out) : PARAM_REFUSED;
}

ParamResult WriteAllTexts(ParamRequest& r, const Target& t, std::uint16_t* out) {
  if (t.block == 0) return SystemRowPara(&r, out);
  if (!t.valid) return PARAM_UNDEFINED_CODE;
  return Linked() && !Running() ? EngWriteTexts(&r, out) : PARAM_REFUSED;
}

// Block 0 is served here like any other block, so the range test replaces the valid flag.
ParamResult WriteTextRecord(ParamRequest& r, const Target& t, std::uint16_t* out) {
  if (!InRange(t.block, 0, MAX_INTERFACE_BLOCK)) return PARAM_UNDEFINED_CODE;
  return Linked() && !Running() ? EngWriteBlockText(&r, out) : PARAM_REFUSED;
}

ParamResult WriteSubstitutes(ParamRequest& r, const Target& t, std::uint16_t* out) {
  if (!t.valid) return PARAM_UNDEFINED_CODE;
  return Linked() && t.exists ? CallBlockPara(r, out) : PARAM_REFUSED;
}

// The reverse of the other writes: a definition is accepted only while the engineering is not
// linked and its error bit is clear.
ParamResult WriteDefinition(ParamRequest& r, const Target& t, std::uint16_t* out) {
  if (!t.valid) return PARAM_UNDEFINED_CODE;
  const bool engineeringError = (DeviceErrorSummary & ENGINEERING_ERROR) != 0;
  return !Linked() && !engineeringError ? EngWriteBlockDef(&r, out) : PARAM_REFUSED;
}

constexpr CodeRange WRITE_RANGES[] = {
    {0, 999, WriteOperating, ANSWER_NONE},         {1000, 1099, WriteConfiguration, ANSWER_NONE},
    {1250, 1299, WriteConfiguration, ANSWER_NONE}, {2000, 2026, WriteOneText, ANSWER_NONE},
    {3000, 3099, WriteConfiguration, ANSWER_NONE}, {4000, 4019, WriteTypedConfiguration, ANSWER_NONE},
    {4080, 4084, WriteAllTexts, ANSWER_NONE},      {4085, 4089, WriteTextRecord, ANSWER_NONE},
    {4101, 4101, WriteSubstitutes, ANSWER_NONE},   {4200, 4200, WriteDefinition, ANSWER_NONE},
};

// ---- read routes

ParamResult ReadOperating(ParamRequest& r, const Target& t, std::uint16_t* out) {
  if (t.block == 0) return SystemRowPara(&r, out);
  if (!t.valid) return PARAM_UNDEFINED_CODE;
  return Linked() && t.exists ? CallBlockPara(r, out) : PARAM_NOT_ADDRESSABLE;
}

// No link or existence test here, unlike ReadOperating; EngReadValue alone decides the result.
ParamResult ReadStored(ParamRequest& r, const Target& t, std::uint16_t* out) {
  if (t.block == 0) return SystemRowPara(&r, out);
  if (!t.valid) return PARAM_UNDEFINED_CODE;
  return EngReadValue(&r, out);
}

ParamResult ReadAllTexts(ParamRequest& r, const Target& t, std::uint16_t* out) {
  if (!t.valid) return PARAM_UNDEFINED_CODE;
  return Linked() ? EngReadTexts(&r, out) : PARAM_NOT_ADDRESSABLE;
}

ParamResult ReadTextRecord(ParamRequest& r, const Target& t, std::uint16_t* out) {
  if (!InRange(t.block, 0, MAX_INTERFACE_BLOCK)) return PARAM_UNDEFINED_CODE;
  return EngReadBlockText(&r, out);
}

ParamResult ReadBlockData(ParamRequest& r, const Target& t, std::uint16_t* out) {
  if (!t.valid) return PARAM_UNDEFINED_CODE;
  return Running() ? EngReadBlockData(&r, out) : PARAM_NOT_ADDRESSABLE;
}

ParamResult ReadRunningPara(ParamRequest& r, const Target& t, std::uint16_t* out) {
  if (!t.valid) return PARAM_UNDEFINED_CODE;
  return Running() && t.exists ? CallBlockPara(r, out) : PARAM_NOT_ADDRESSABLE;
}

ParamResult ReadDefinition(ParamRequest& r, const Target& t, std::uint16_t* out) {
  if (!t.valid) return PARAM_UNDEFINED_CODE;
  return EngReadBlockDef(&r, out);
}

// Codes are negated, so first is the more negative bound: -1005 lies in -1099..-1000. With the
// bounds swapped a range would match nothing.
constexpr CodeRange READ_RANGES[] = {
    {-999, 0, ReadOperating, ANSWER_VALUE},      {-1099, -1000, ReadStored, ANSWER_VALUE},
    {-1299, -1250, ReadStored, ANSWER_VALUE},    {-2026, -2000, ReadStored, ANSWER_VALUE},
    {-3099, -3000, ReadStored, ANSWER_VALUE},    {-4019, -4000, ReadStored, ANSWER_MULTI},
    {-4084, -4080, ReadAllTexts, ANSWER_TEXTS},  {-4089, -4085, ReadTextRecord, ANSWER_RECORD},
    {-4101, -4100, ReadBlockData, ANSWER_MULTI}, {-4184, -4180, ReadRunningPara, ANSWER_MULTI},
    {-4200, -4200, ReadDefinition, ANSWER_DEF},
};

// The ranges of a table do not overlap, so their order does not matter. A code in a gap, such as
// 1100 for a write, gives null and ends as PARAM_UNDEFINED_CODE.
template <std::size_t N>
const CodeRange* FindRange(const CodeRange (&ranges)[N], std::int32_t code) {
  for (const CodeRange& range : ranges)
    if (InRange(code, range.first, range.last)) return &range;
  return nullptr;
}

}  // namespace

// Neither dispatch function calls this, so a front end has to ask it before dispatching.
bool ProtocolAccessAllowed(std::uint16_t code, std::uint16_t block, std::uint16_t write) {
  return AccessAllowed(code, block, write);
}

// While running, 3050 and 4012 give 0, but 4005 gives 1.
std::uint8_t ConfigWriteAllowed(std::int32_t code) {
  const bool config = (code >= 3000 && code <= 3099) || (code >= 4010 && code <= 4019);
  return config && Running() ? 0 : 1;
}

ParamResult DispatchParamWrite(ParamRequest& request) {
  std::uint16_t out = 0;
  ParamResult result = PARAM_UNDEFINED_CODE;
  if (const CodeRange* range = FindRange(WRITE_RANGES, request.code))
    result = range->route(request, TargetOf(request), &out);
  LastWriteResult = result;
  // The operation leaves the position of the refused value in out; it stays 0 when no route was
  // found.
  LastErrorIndex = result == PARAM_OK ? 0 : out;
  return result;
}

ParamResult DispatchParamRead(ParamRequest& request, ParamAnswer* answer) {
  std::uint16_t out = 0;
  ParamResult result = PARAM_UNDEFINED_CODE;
  *answer = ANSWER_NONE;
  if (const CodeRange* range = FindRange(READ_RANGES, request.code)) {
    *answer = range->answer;
    result = range->route(request, TargetOf(request), &out);
  }
  // An operation that reports more than the data area holds has not given a
  // usable answer.
  if (result == PARAM_OK && out > PARAM_DATA_BYTES) result = PARAM_BAD_LENGTH;
  LastReadResult = result;
  return result;
}

// Sets no Last... result and tests no link state. The data area is cleared first so that nothing
// of the previous code in the list remains in it.
ParamResult ReadListCode(ParamRequest& request, std::uint16_t internal, std::uint16_t* out) {
  std::memset(request.data, 0, sizeof request.data);
  // Negating marks the request as a read: internal 12 becomes code -12.
  request.code = static_cast<std::int16_t>(-static_cast<std::int32_t>(internal));
  if (request.block == 0) return SystemRowPara(&request, out);
  if (internal <= 999) return CallBlockPara(request, out);
  if (internal >= 1000 && internal <= 3099) return EngReadValue(&request, out);
  return PARAM_UNDEFINED_CODE;
}

bool ListReadAllowed(const InterfaceAddress& address) {
  const std::int16_t block = static_cast<std::int16_t>(address.block);
  // The list at code 0x20 of block 0 stays readable while the engineering is not linked.
  const bool deviceStatus = block == 0 && address.interfaceCode == 0x20;
  return (Linked() || deviceStatus) && (block == 0 || BlockExists(block));
}
