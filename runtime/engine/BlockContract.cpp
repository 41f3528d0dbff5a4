/*
 * Runs the current block's operation and carries parameter values from an access request to the
 * block and its stored record. A write through StandardBlockPara is checked against the type's
 * rows and put into the pending or new copy. Pending parameters become active at once while the
 * engineering is stopped; otherwise a flag per block leaves them to CommitStagedParamValues, which
 * also persists them. New configuration values wait for TakeOverNewConfig, which the standard init
 * calls. StandardParamRead answers from the pending and new copies, so a reader sees a written
 * value before it becomes active.
 */
#include "runtime/engine/BlockContract.h"

#include <cstring>

#include "interfaces/LeBytes.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/NvImage.h"
#include "runtime/engine/DeviceStatus.h"

DEVICE_STATE(PendingParamFlagArrays, PendingParamFlags);

// Both flag arrays are indexed directly by block number, 0 to 450.
static_assert(sizeof(PendingParamFlags.floatFlag) == 451);
// As unsigned words the markers read 65536 - 32000 = 33536 and 65536 - 31000 = 34536; the asserts
// keep these bit patterns fixed.
static_assert(static_cast<std::uint16_t>(NO_VALUE) == 33536);
static_assert(static_cast<std::uint16_t>(ENUM_LIMITS) == 34536);

void CallBlock() {
  const BlockTypeRow* row = BlockRow(CurrentBlock);
  if (row != nullptr) CallBlockOfRow(*row);
}

void CallBlockOfRow(const BlockTypeRow& row) {
  if (RunState == RUN_START_PASS) {
    if (row.init) row.init();
  } else {
    if (row.calc) row.calc();
  }
}

std::uint8_t CheckRequestShape(const ParamRequest* request, std::uint8_t W, std::uint8_t R) {
  if (request->data[0] != W) return PARAM_WORD_COUNT;
  if (request->data[1] != R) return PARAM_FLOAT_COUNT;
  return 0;
}

bool CheckIntLimits(std::int16_t value, const IntParamRow& row, std::int16_t block) {
  // An enumeration may have gaps, so a value is a member if stepping forward and back returns to
  // it. With members 1, 4 and 7, the value 5 steps to 7 and back to 4 and is refused. A value that
  // nextFn leaves unchanged is accepted without the step back.
  if (IsEnumerationRow(row)) {
    if (row.nextFn == nullptr || row.prevFn == nullptr) return false;
    const std::int16_t next = row.nextFn(block, value);
    if (next == value) return true;
    if (next < value) return false;
    return row.prevFn(block, next) == value;
  }
  const std::int16_t max = row.maxFn ? row.maxFn(block) : row.max;
  if (value > max) return false;
  const std::int16_t min = row.minFn ? row.minFn(block) : row.min;
  if (value >= min) return true;
  // Matters when minFn is set: with minFn giving 0 and row.min NO_VALUE, -5 is refused but -32000
  // still passes as "no value".
  return value == NO_VALUE && row.min == NO_VALUE;
}

bool CheckFloatLimits(float value, const FloatParamRow& row, std::int16_t block) {
  const float max = row.maxFn ? row.maxFn(block) : row.max;
  if (value > max) return false;
  const float min = row.minFn ? row.minFn(block) : row.min;
  // Written as a positive test so that NaN is refused: it fails this comparison and the equality
  // below, although it got past the one against max.
  if (value >= min) return true;
  return value == NO_VALUE_F && row.min == NO_VALUE_F;
}

// ---- stored record positions ------------------------------------------------------

std::uint32_t RecordFloatParamOffset(const BlockTypeRow& r, std::uint32_t n) { return 9 + 3u * (r.I + r.J) + 4u * n; }
// One byte lies between the float parameters, the integer parameters and the float configuration.
// With I + J = 2, F = 2 and P = 3 the floats take bytes 19 to 26, the integers 28 to 30, and the
// float configuration begins at 32.
std::uint32_t RecordIntParamOffset(const BlockTypeRow& r, std::uint32_t n) {
  return 13 + 3u * (r.I + r.J) + 4u * r.F + n;
}
std::uint32_t RecordFloatConfigOffset(const BlockTypeRow& r, std::uint32_t n) {
  return 11 + 3u * (r.I + r.J) + 4u * r.F + r.P + 4u * n;
}
std::uint32_t RecordDataWordOffset(const BlockTypeRow& r, std::uint32_t n) {
  return 17 + 3u * (r.I + r.J) + 4u * r.F + r.P + 4u * r.C + 2u * r.K + 16u * r.T + 2u * n;
}

namespace {
enum class PersistArea { FloatParam, IntParam, FloatConfig, DataWord };

// Copies active values into NvImage and asks for one write over the whole run. A zero result also
// covers ranges that were rejected and blocks with nothing to write, so callers take it as
// finished; a non-zero one means the call has to be repeated.
std::uint8_t Persist(std::int16_t block, std::int16_t first, std::int16_t count, PersistArea area) {
  const BlockTypeRow* row = BlockRow(block);
  if (row == nullptr || block < 1 || count <= 0 || first < 1) return 0;
  const std::uint32_t record = BlockInstanceTable[block].record;
  // A block that has never been serialised has no stored record; the next
  // save writes its values.
  if (record == 0) return 0;
  std::uint32_t areaCount = 0, width = 0, firstOffset = 0;
  switch (area) {
    case PersistArea::FloatParam:
      areaCount = row->F, width = 4, firstOffset = RecordFloatParamOffset(*row, first);
      break;
    case PersistArea::IntParam: areaCount = row->P, width = 1, firstOffset = RecordIntParamOffset(*row, first); break;
    case PersistArea::FloatConfig:
      areaCount = row->C, width = 4, firstOffset = RecordFloatConfigOffset(*row, first);
      break;
    case PersistArea::DataWord:
      areaCount = row->tmpl ? row->tmpl->N : 0, width = 2, firstOffset = RecordDataWordOffset(*row, first);
      break;
  }
  // Tests the inclusive end: with 4 elements, first 2 and count 3 ends at 4 and passes, while
  // count 4 ends at 5 and writes nothing.
  if (static_cast<std::uint32_t>(first) + static_cast<std::uint32_t>(count) - 1 > areaCount) return 0;
  const std::uint32_t offset = record + firstOffset;
  const std::uint32_t length = width * static_cast<std::uint32_t>(count);
  if (offset + length > NV_ENGINEERING_END) return 0;
  for (std::int16_t i = 0; i < count; ++i) {
    const std::uint8_t n = static_cast<std::uint8_t>(first + i);
    unsigned char* p = nullptr;
    switch (area) {
      case PersistArea::FloatParam:
        GetFloatParamPtr(block, n, &p);
        le::StoreF32(NvImage, offset + 4u * i, le::LoadF32(p, 0));
        break;
      case PersistArea::IntParam:
        GetIntParamPtr(block, n, &p);
        // The record holds one byte per integer parameter while the instance holds two, so just
        // the low byte is kept: 300 is stored as 44.
        NvImage[offset + i] = static_cast<unsigned char>(le::LoadU16(p, 0) & 0xFF);
        break;
      case PersistArea::FloatConfig:
        GetFloatConfigPtr(block, n, &p);
        le::StoreF32(NvImage, offset + 4u * i, le::LoadF32(p, 0));
        break;
      case PersistArea::DataWord:
        GetPersistentWordPtr(block, n, &p);
        le::StoreU16(NvImage, offset + 2u * i, le::LoadU16(p, 0));
        break;
    }
  }
  // The image already holds the new values at this point, so after a full queue a repeated call
  // copies the active values again and asks once more.
  return QueueNvWrite(offset, static_cast<std::uint16_t>(offset), static_cast<std::uint16_t>(length));
}
}  // namespace

std::uint8_t PersistFloatParams(std::int16_t b, std::int16_t first, std::int16_t count) {
  return Persist(b, first, count, PersistArea::FloatParam);
}
std::uint8_t PersistIntParams(std::int16_t b, std::int16_t first, std::int16_t count) {
  return Persist(b, first, count, PersistArea::IntParam);
}
std::uint8_t PersistFloatConfig(std::int16_t b, std::int16_t first, std::int16_t count) {
  return Persist(b, first, count, PersistArea::FloatConfig);
}
std::uint8_t PersistBlockData(std::int16_t b, std::int16_t first, std::int16_t count) {
  return Persist(b, first, count, PersistArea::DataWord);
}

// ---- standard para ------------------------------------------------------------------

namespace {
// Instance base, layout and row must belong to the same block, since the helpers below compute raw
// addresses from them without range checks. Their index counts from 0, unlike the n of the Persist
// functions.
struct Areas {
  unsigned char* inst;
  InstanceLayout l;
  const BlockTypeRow* row;
};

// Active float parameter i (from 0); its pending copy lies 4F further.
unsigned char* FloatParamAt(const Areas& a, std::uint32_t i) { return a.inst + a.l.floatParam + 4 * i; }
unsigned char* FloatPendingAt(const Areas& a, std::uint32_t i) { return FloatParamAt(a, i) + 4u * a.row->F; }
unsigned char* IntParamAt(const Areas& a, std::uint32_t i) { return a.inst + a.l.intParam + 2 * i; }
unsigned char* IntPendingAt(const Areas& a, std::uint32_t i) { return IntParamAt(a, i) + 2u * a.row->P; }
unsigned char* FloatNewConfigAt(const Areas& a, std::uint32_t i) {
  return a.inst + a.l.floatConfig + 4 * i + 4u * a.row->C;
}
unsigned char* IntNewConfigAt(const Areas& a, std::uint32_t i) {
  return a.inst + a.l.intConfig + 2 * i + 2u * a.row->K;
}

// Active values take their pending copies now when the engineering does not
// run; while it runs the block's flag hands them to its next calc.
void TakeOverFloats(const Areas& a, std::int16_t block) {
  if (RunSwitch == SWITCH_RUN) {
    PendingParamFlags.floatFlag[block] = 1;
    return;
  }
  // The whole area is taken, not just the element written, and no NV write is queued on this path.
  std::memmove(FloatParamAt(a, 0), FloatPendingAt(a, 0), 4u * a.row->F);
}
void TakeOverInts(const Areas& a, std::int16_t block) {
  if (RunSwitch == SWITCH_RUN) {
    PendingParamFlags.intFlag[block] = 1;
    return;
  }
  std::memmove(IntParamAt(a, 0), IntPendingAt(a, 0), 2u * a.row->P);
}

// The value a write is compared with: the staged one while a staged value
// waits, so that writing the active value back overrides a staged change.
float FloatCompareValue(const Areas& a, std::int16_t block, std::uint32_t i) {
  // With 5 active and 7 staged, writing 5 is compared with 7, counts as a change and replaces the
  // 7.
  return le::LoadF32(PendingParamFlags.floatFlag[block] ? FloatPendingAt(a, i) : FloatParamAt(a, i), 0);
}
std::int16_t IntCompareValue(const Areas& a, std::int16_t block, std::uint32_t i) {
  return le::LoadI16(PendingParamFlags.intFlag[block] ? IntPendingAt(a, i) : IntParamAt(a, i), 0);
}

const FloatParamRow& FloatRow(const FloatParamRow* rows, std::uint32_t i) { return rows ? rows[i] : USUAL_FLOAT_ROW; }
// A type with integer values but no rows accepts nothing.
constexpr IntParamRow NO_INT_ROW{1, 0, nullptr, nullptr, nullptr, nullptr};
const IntParamRow& IntRow(const IntParamRow* rows, std::uint32_t i) { return rows ? rows[i] : NO_INT_ROW; }

// Write-all (4000 of the parameters, 4001 of the configuration): every value
// is checked first (integers, then floats; *out the 1-based index of the first
// refused one). Parameters go to their pending copies, and only when one
// differs from its compare value; configuration values to the new copies.
enum class WriteAllKind { Params, Config };

std::uint8_t WriteAll(const Areas& a, std::int16_t block, ParamRequest* req, std::uint16_t* out, WriteAllKind kind) {
  const bool params = kind == WriteAllKind::Params;
  const std::uint32_t ints = params ? a.row->P : a.row->K, floats = params ? a.row->F : a.row->C;
  const std::uint8_t shape =
      CheckRequestShape(req, static_cast<std::uint8_t>(ints + 1), static_cast<std::uint8_t>(floats));
  if (shape) return shape;
  // The index one past the last float gives the end of the data: 3 integers and 2 floats need 2 *
  // 4 + 2 + 8 = 18 bytes. Checked before the loads below, so that they stay within the request.
  if (MultiFloatOffset(ints + 1, floats) > PARAM_DATA_BYTES) return PARAM_BAD_LENGTH;
  const ParamDescriptor* d = a.row->descriptors;
  const IntParamRow* intRows = d ? (params ? d->intParams : d->intConfig) : nullptr;
  const FloatParamRow* floatRows = d ? (params ? d->floatParams : d->floatConfig) : nullptr;
  // No value is stored until all have passed, so a refused request leaves the block as it was.
  for (std::uint32_t i = 0; i < ints; ++i) {
    const std::int16_t v = le::LoadI16(req->data, MultiWordOffset(1 + i));
    if (!CheckIntLimits(v, IntRow(intRows, i), block)) {
      *out = static_cast<std::uint16_t>(i + 1);
      return PARAM_LIMITS;
    }
  }
  for (std::uint32_t i = 0; i < floats; ++i) {
    const float v = le::LoadF32(req->data, MultiFloatOffset(ints + 1, i));
    // Float indices continue after the integers: with 3 integers the second float is reported as
    // 5.
    if (!CheckFloatLimits(v, FloatRow(floatRows, i), block)) {
      *out = static_cast<std::uint16_t>(ints + i + 1);
      return PARAM_LIMITS;
    }
  }
  if (params) {
    bool differs = false;
    for (std::uint32_t i = 0; i < ints && !differs; ++i)
      differs = le::LoadI16(req->data, MultiWordOffset(1 + i)) != IntCompareValue(a, block, i);
    for (std::uint32_t i = 0; i < floats && !differs; ++i)
      differs = le::LoadF32(req->data, MultiFloatOffset(ints + 1, i)) != FloatCompareValue(a, block, i);
    // Rewriting the same values ends here, so it costs neither a flag nor an NV write.
    if (!differs) return PARAM_OK;
  }
  for (std::uint32_t i = 0; i < ints; ++i)
    le::StoreI16(params ? IntPendingAt(a, i) : IntNewConfigAt(a, i), 0, le::LoadI16(req->data, MultiWordOffset(1 + i)));
  for (std::uint32_t i = 0; i < floats; ++i)
    le::StoreF32(params ? FloatPendingAt(a, i) : FloatNewConfigAt(a, i), 0,
                 le::LoadF32(req->data, MultiFloatOffset(ints + 1, i)));
  // The handover comes after the last pending value is stored, so it does not pick up a
  // half-written set. Both areas are handed over even if a single value differs.
  if (params && ints) TakeOverInts(a, block);
  if (params && floats) TakeOverFloats(a, block);
  return PARAM_OK;
}
}  // namespace

std::uint8_t StandardBlockPara(int type, ParamRequest* request, std::uint16_t* out) {
  *out = 0;
  const std::int16_t block = request->block;
  if (!LiveBlockOfType(block, type)) return PARAM_NO_BLOCK;
  const Areas a{InstanceBytes(block), LayoutOf(BlockTypeTable[type]), &BlockTypeTable[type]};
  const BlockTypeRow& r = *a.row;
  const ParamDescriptor* d = r.descriptors;
  const std::int32_t code = request->code;

  // The row's count bounds the codes: with F = 3 the codes 1000 to 1002 are accepted, and 1003
  // falls through to the undefined-code answer.
  if (code >= CODE_FLOAT_PARAM && code < CODE_FLOAT_PARAM + static_cast<std::int32_t>(r.F)) {
    const std::uint32_t i = static_cast<std::uint32_t>(code - CODE_FLOAT_PARAM);
    const float v = le::LoadF32(request->data, 0);
    if (!CheckFloatLimits(v, FloatRow(d ? d->floatParams : nullptr, i), block)) return PARAM_LIMITS;
    if (v == FloatCompareValue(a, block, i)) return PARAM_OK;
    le::StoreF32(FloatPendingAt(a, i), 0, v);
    TakeOverFloats(a, block);
    return PARAM_OK;
  }
  if (code >= CODE_INT_PARAM && code < CODE_INT_PARAM + static_cast<std::int32_t>(r.P)) {
    const std::uint32_t i = static_cast<std::uint32_t>(code - CODE_INT_PARAM);
    const std::int16_t v = le::LoadI16(request->data, 0);
    if (!CheckIntLimits(v, IntRow(d ? d->intParams : nullptr, i), block)) return PARAM_LIMITS;
    if (v == IntCompareValue(a, block, i)) return PARAM_OK;
    le::StoreI16(IntPendingAt(a, i), 0, v);
    TakeOverInts(a, block);
    return PARAM_OK;
  }
  if (code >= CODE_INT_CONFIG && code < CODE_INT_CONFIG + static_cast<std::int32_t>(r.K)) {
    const std::uint32_t i = static_cast<std::uint32_t>(code - CODE_INT_CONFIG);
    const std::int16_t v = le::LoadI16(request->data, 0);
    if (!CheckIntLimits(v, IntRow(d ? d->intConfig : nullptr, i), block)) return PARAM_LIMITS;
    // Stored without comparison or flag: the new copy simply waits for TakeOverNewConfig.
    le::StoreI16(IntNewConfigAt(a, i), 0, v);
    return PARAM_OK;
  }
  if (code >= CODE_FLOAT_CONFIG && code < CODE_FLOAT_CONFIG + static_cast<std::int32_t>(r.C)) {
    const std::uint32_t i = static_cast<std::uint32_t>(code - CODE_FLOAT_CONFIG);
    const float v = le::LoadF32(request->data, 0);
    if (!CheckFloatLimits(v, FloatRow(d ? d->floatConfig : nullptr, i), block)) return PARAM_LIMITS;
    le::StoreF32(FloatNewConfigAt(a, i), 0, v);
    return PARAM_OK;
  }
  if (code == CODE_ALL_PARAMS && r.P + r.F > 0) return WriteAll(a, block, request, out, WriteAllKind::Params);
  if (code == CODE_ALL_CONFIG && r.K + r.C > 0) return WriteAll(a, block, request, out, WriteAllKind::Config);
  return PARAM_UNDEFINED_CODE;
}

std::uint8_t StandardParamRead(ParamRequest* request, std::uint16_t* out) {
  *out = 0;
  const std::int16_t block = request->block;
  const BlockTypeRow* row = BlockRow(block);
  if (row == nullptr) return PARAM_NO_BLOCK;
  const Areas a{InstanceBytes(block), LayoutOf(*row), row};
  // Widened before negation, because -(-32768) does not fit 16 bits. A positive code turns
  // negative here and matches none of the ranges.
  const std::int32_t code = -static_cast<std::int32_t>(request->code);
  unsigned char* data = request->data;
  auto inRange = [code](std::int32_t base, std::uint32_t count) {
    return code >= base && code < base + static_cast<std::int32_t>(count);
  };
  if (inRange(CODE_FLOAT_PARAM, row->F)) {
    le::StoreF32(data, 0, le::LoadF32(FloatPendingAt(a, code - CODE_FLOAT_PARAM), 0));
    *out = 4;
    return PARAM_OK;
  }
  if (inRange(CODE_INT_PARAM, row->P)) {
    le::StoreI16(data, 0, le::LoadI16(IntPendingAt(a, code - CODE_INT_PARAM), 0));
    *out = 2;
    return PARAM_OK;
  }
  if (inRange(CODE_INT_CONFIG, row->K)) {
    le::StoreI16(data, 0, le::LoadI16(IntNewConfigAt(a, code - CODE_INT_CONFIG), 0));
    *out = 2;
    return PARAM_OK;
  }
  if (inRange(CODE_FLOAT_CONFIG, row->C)) {
    le::StoreF32(data, 0, le::LoadF32(FloatNewConfigAt(a, code - CODE_FLOAT_CONFIG), 0));
    *out = 4;
    return PARAM_OK;
  }
  const bool all = code == CODE_ALL_PARAMS;
  if (all || code == CODE_ALL_CONFIG) {
    const std::uint32_t words = all ? row->P : row->K;
    const std::uint32_t floats = all ? row->F : row->C;
    // Same size as MultiFloatOffset(words + 1, floats): P = 3 and F = 2 give 4 + 6 + 8 = 18.
    // Tested before the first byte is written, so an oversized answer leaves the request's data
    // untouched.
    const std::uint32_t length = 4 + 2 * words + 4 * floats;
    if (length > PARAM_DATA_BYTES) return PARAM_BAD_LENGTH;
    data[0] = static_cast<unsigned char>(words + 1);
    data[1] = static_cast<unsigned char>(floats);
    le::StoreI16(data, 2, static_cast<std::int16_t>(BlockTypeOf(block)));
    for (std::uint32_t i = 0; i < words; ++i)
      le::StoreI16(data, MultiWordOffset(1 + i), le::LoadI16(all ? IntPendingAt(a, i) : IntNewConfigAt(a, i), 0));
    for (std::uint32_t i = 0; i < floats; ++i)
      le::StoreF32(data, MultiFloatOffset(words + 1, i),
                   le::LoadF32(all ? FloatPendingAt(a, i) : FloatNewConfigAt(a, i), 0));
    *out = static_cast<std::uint16_t>(length);
    return PARAM_OK;
  }
  return PARAM_UNDEFINED_CODE;
}

std::uint8_t BlockNoParaStub(ParamRequest*, std::uint16_t* out) {
  *out = 0;
  return PARAM_UNDEFINED_CODE;
}

void CommitStagedParamValues(std::int16_t block, void (*derive)(std::int16_t)) {
  const BlockTypeRow* row = BlockRow(block);
  if (row == nullptr || block < 1) return;
  const Areas a{InstanceBytes(block), LayoutOf(*row), row};
  // The active values change even when the write cannot be queued; the flag then stays 1 and the
  // next call repeats both steps.
  if (PendingParamFlags.floatFlag[block] == 1) {
    std::memmove(FloatParamAt(a, 0), FloatPendingAt(a, 0), 4u * row->F);
    if (PersistFloatParams(block, 1, static_cast<std::int16_t>(row->F)) == 0) {
      PendingParamFlags.floatFlag[block] = 0;
      // With integers waiting too, derive is left to the second part so that it sees both new
      // sets. If the integers cannot be queued, it waits with them until a later call.
      if (PendingParamFlags.intFlag[block] == 0 && derive) derive(block);
    }
  }
  if (PendingParamFlags.intFlag[block] == 1) {
    std::memmove(IntParamAt(a, 0), IntPendingAt(a, 0), 2u * row->P);
    if (PersistIntParams(block, 1, static_cast<std::int16_t>(row->P)) == 0) {
      PendingParamFlags.intFlag[block] = 0;
      // Runs even if the floats could not be queued yet; they then trigger derive again in the
      // call that queues them.
      if (derive) derive(block);
    }
  }
}

void TakeOverNewConfig(std::int16_t block) {
  const BlockTypeRow* row = BlockRow(block);
  if (row == nullptr) return;
  const Areas a{InstanceBytes(block), LayoutOf(*row), row};
  // The new copies are left as they are, so a second call activates the same values again.
  std::memmove(a.inst + a.l.floatConfig, FloatNewConfigAt(a, 0), 4u * row->C);
  std::memmove(a.inst + a.l.intConfig, IntNewConfigAt(a, 0), 2u * row->K);
}

// Serves as a type's init, so it relies on CurrentBlock being set before the call.
void StandardBlockInit() { StandardStartHelper(CurrentBlock); }

void StandardStartHelper(std::int16_t block) {
  TakeOverNewConfig(block);
  if (WarmStart != 1) SetAnalogOutput(block, 1, ReadAnalogCell(UnconnectedAnalog));
}
