/*
 * Gives block types by-number access to their parameter, configuration and input slot data, plus
 * the services that answer parameter write requests. A write-all service confirms a live block of
 * the type and the request's shape, writes the values into the pending or new copies, then checks
 * the limits and puts the old copies back on refusal. Accepted parameters go through the staging
 * functions, which either copy them to the active values or set the flag in PendingParamFlags;
 * configuration stays in the new copies. The remaining helpers turn pool pointers into checkable
 * references and fill the head of a display area.
 */
#include "blocks/BlockSupport.h"

#include "interfaces/LeBytes.h"
#include "runtime/display/BlockDisplayArea.h"
#include "runtime/device/DeviceRunStates.h"

namespace {
// Bounded copies of a whole area, for snapshots.
constexpr int MAX_AREA = 64;
}  // namespace

// Element numbers n count from 1 in all these accessors. A pending or new setter changes that copy
// alone; the active value follows only when the copy is taken over.
float GetPendingFloatParam(std::int16_t b, std::uint8_t n) { return ViewOfBlock(b).PendingFloatParam(n); }
void SetPendingFloatParam(std::int16_t b, std::uint8_t n, float v) { ViewOfBlock(b).SetPendingFloatParam(n, v); }
void SetFloatParam(std::int16_t b, std::uint8_t n, float v) { ViewOfBlock(b).SetFloatParam(n, v); }
std::int16_t GetPendingIntParam(std::int16_t b, std::uint8_t n) { return ViewOfBlock(b).PendingIntParam(n); }
void SetPendingIntParam(std::int16_t b, std::uint8_t n, std::int16_t v) { ViewOfBlock(b).SetPendingIntParam(n, v); }
void SetIntParam(std::int16_t b, std::uint8_t n, std::int16_t v) { ViewOfBlock(b).SetIntParam(n, v); }
float GetNewFloatConfig(std::int16_t b, std::uint8_t n) { return ViewOfBlock(b).NewFloatConfig(n); }
void SetNewFloatConfig(std::int16_t b, std::uint8_t n, float v) { ViewOfBlock(b).SetNewFloatConfig(n, v); }
std::int16_t GetNewIntConfig(std::int16_t b, std::uint8_t n) { return ViewOfBlock(b).NewIntConfig(n); }
void SetNewIntConfig(std::int16_t b, std::uint8_t n, std::int16_t v) { ViewOfBlock(b).SetNewIntConfig(n, v); }

// Expects the pending copies to be written already. The direct path copies values only and leaves
// the flag and any derived private words alone, so BOUNCE's cycle count, for example, is not
// recomputed here.
void StageFloatParams(std::int16_t b) {
  const BlockTypeRow* row = BlockRow(b);
  if (row == nullptr || b < 1 || row->F == 0) return;
  if (RunSwitch == SWITCH_RUN) {
    PendingParamFlags.floatFlag[b] = 1;
    return;
  }
  for (std::uint8_t n = 1; n <= row->F; ++n) SetFloatParam(b, n, GetPendingFloatParam(b, n));
}

void StageIntParams(std::int16_t b) {
  const BlockTypeRow* row = BlockRow(b);
  if (row == nullptr || b < 1 || row->P == 0) return;
  if (RunSwitch == SWITCH_RUN) {
    PendingParamFlags.intFlag[b] = 1;
    return;
  }
  for (std::uint8_t n = 1; n <= row->P; ++n) SetIntParam(b, n, GetPendingIntParam(b, n));
}

// With 2.0 active and 5.0 staged, a write of 2.0 must count as a change; compared with the active
// copy it would be dropped and 5.0 would still take effect.
float FloatParamCompareValue(std::int16_t b, std::uint8_t n) {
  return PendingParamFlags.floatFlag[b] ? GetPendingFloatParam(b, n) : GetFloatParam(b, n);
}
std::int16_t IntParamCompareValue(std::int16_t b, std::uint8_t n) {
  return PendingParamFlags.intFlag[b] ? GetPendingIntParam(b, n) : GetIntParam(b, n);
}

// Does nothing when the block has no such input slot; otherwise the slot's u32 is replaced,
// whatever it pointed at.
void SetAnalogSlotCell(std::int16_t b, std::uint8_t n, std::uint32_t cell) {
  unsigned char* p = nullptr;
  if (GetAnalogInputSlot(b, n, &p)) le::StoreU32(p, 0, cell);
}
void SetDigitalSlotCell(std::int16_t b, std::uint8_t n, std::uint32_t cell) {
  unsigned char* p = nullptr;
  if (GetDigitalInputSlot(b, n, &p)) le::StoreU32(p, 0, cell);
}
// A wired input keeps its source. Once repointed to another cell, the input counts as connected
// for AnalogInputConnected, so a caller that needs the original state must ask first.
void RepointUnconnectedAnalog(std::int16_t b, std::uint8_t n, std::uint32_t cell) {
  if (GetAnalogSlotCell(b, n) == UnconnectedAnalog) SetAnalogSlotCell(b, n, cell);
}
void RepointUnconnectedDigital(std::int16_t b, std::uint8_t n, std::uint32_t cell) {
  if (GetDigitalSlotCell(b, n) == UnconnectedDigital) SetDigitalSlotCell(b, n, cell);
}

float SampleTimeOf(std::int16_t b) { return SampleTimeOfInstance(InstanceBytes(b)); }

// The group is the u16 at byte 6 of the instance. A number past the table uses the last group, so
// the lookup stays inside SampleTimeTable.
float SampleTimeOfInstance(const unsigned char* inst) {
  std::uint16_t g = inst ? le::LoadU16(inst, 6) : 0;
  if (g >= TIME_GROUPS) g = TIME_GROUPS - 1;
  return SampleTimeTable[g];
}

std::uint8_t WriteThenCheckFloatParams(int type, ParamRequest* req, std::uint16_t* out) {
  *out = 0;
  const std::int16_t b = req->block;
  if (!LiveBlockOfType(b, type)) return PARAM_NO_BLOCK;
  const BlockTypeRow& row = BlockTypeTable[type];
  const std::uint32_t F = row.F;
  // The snapshot array below holds MAX_AREA values, and the casts of F to 8 bits rely on this
  // bound too.
  if (F > MAX_AREA) return PARAM_UNDEFINED_CODE;
  const std::uint8_t shape = CheckRequestShape(req, 1, static_cast<std::uint8_t>(F));
  if (shape) return shape;
  float saved[MAX_AREA];
  // Saves and overwrites in one pass, before any check, because a limit function may read a
  // neighbour's pending copy and must find the requested value there.
  for (std::uint32_t i = 0; i < F; ++i) {
    saved[i] = GetPendingFloatParam(b, static_cast<std::uint8_t>(i + 1));
    SetPendingFloatParam(b, static_cast<std::uint8_t>(i + 1), le::LoadF32(req->data, MultiFloatOffset(1, i)));
  }
  auto restore = [&] {
    for (std::uint32_t i = 0; i < F; ++i) SetPendingFloatParam(b, static_cast<std::uint8_t>(i + 1), saved[i]);
  };
  // Stops at the first refused value and reports its number counted from 1; out stays 0 for every
  // other result.
  for (std::uint32_t i = 0; i < F; ++i) {
    if (!CheckFloatLimits(le::LoadF32(req->data, MultiFloatOffset(1, i)), row.descriptors->floatParams[i], b)) {
      restore();
      *out = static_cast<std::uint16_t>(i + 1);
      return PARAM_LIMITS;
    }
  }
  bool differs = false;
  for (std::uint32_t i = 0; i < F && !differs; ++i) {
    // The pending copy already holds the request, so FloatParamCompareValue would compare a staged
    // value with itself; the snapshot stands in for it.
    const float before = PendingParamFlags.floatFlag[b] ? saved[i] : GetFloatParam(b, static_cast<std::uint8_t>(i + 1));
    differs = le::LoadF32(req->data, MultiFloatOffset(1, i)) != before;
  }
  // Nothing is staged for an unchanged set. The pending copies still go back, since with the flag
  // clear they were not what the request was compared with.
  if (!differs) {
    restore();
    return PARAM_OK;
  }
  StageFloatParams(b);
  return PARAM_OK;
}

// Works like the float form, but the values are words 1 to P of the request; with P = 2 the shape
// is (3, 0) and words 1 and 2 are read. Word 0 is not read here.
std::uint8_t WriteThenCheckIntParams(int type, ParamRequest* req, std::uint16_t* out) {
  *out = 0;
  const std::int16_t b = req->block;
  if (!LiveBlockOfType(b, type)) return PARAM_NO_BLOCK;
  const BlockTypeRow& row = BlockTypeTable[type];
  const std::uint32_t P = row.P;
  if (P > MAX_AREA) return PARAM_UNDEFINED_CODE;
  const std::uint8_t shape = CheckRequestShape(req, static_cast<std::uint8_t>(P + 1), 0);
  if (shape) return shape;
  std::int16_t saved[MAX_AREA];
  for (std::uint32_t i = 0; i < P; ++i) {
    saved[i] = GetPendingIntParam(b, static_cast<std::uint8_t>(i + 1));
    SetPendingIntParam(b, static_cast<std::uint8_t>(i + 1), le::LoadI16(req->data, MultiWordOffset(1 + i)));
  }
  auto restore = [&] {
    for (std::uint32_t i = 0; i < P; ++i) SetPendingIntParam(b, static_cast<std::uint8_t>(i + 1), saved[i]);
  };
  for (std::uint32_t i = 0; i < P; ++i) {
    if (!CheckIntLimits(le::LoadI16(req->data, MultiWordOffset(1 + i)), row.descriptors->intParams[i], b)) {
      restore();
      *out = static_cast<std::uint16_t>(i + 1);
      return PARAM_LIMITS;
    }
  }
  bool differs = false;
  for (std::uint32_t i = 0; i < P && !differs; ++i) {
    const std::int16_t before =
        PendingParamFlags.intFlag[b] ? saved[i] : GetIntParam(b, static_cast<std::uint8_t>(i + 1));
    differs = le::LoadI16(req->data, MultiWordOffset(1 + i)) != before;
  }
  if (!differs) {
    restore();
    return PARAM_OK;
  }
  StageIntParams(b);
  return PARAM_OK;
}

// Integers lie in words 1 to K and the floats follow them. Unlike the parameter forms, it neither
// compares with the old values nor stages anything: accepted values wait in the new copies until
// the type takes them over, as CHAR does in its start helper.
std::uint8_t WriteThenCheckConfig(int type, ParamRequest* req, std::uint16_t* out) {
  *out = 0;
  const std::int16_t b = req->block;
  if (!LiveBlockOfType(b, type)) return PARAM_NO_BLOCK;
  const BlockTypeRow& row = BlockTypeTable[type];
  const std::uint32_t K = row.K, C = row.C;
  if (K > MAX_AREA || C > MAX_AREA) return PARAM_UNDEFINED_CODE;
  const std::uint8_t shape = CheckRequestShape(req, static_cast<std::uint8_t>(K + 1), static_cast<std::uint8_t>(C));
  if (shape) return shape;
  // The offset one past the last float is the end of the request's data, which must fit the data
  // field before any float is read.
  if (MultiFloatOffset(K + 1, C) > PARAM_DATA_BYTES) return PARAM_BAD_LENGTH;
  std::int16_t savedInt[MAX_AREA];
  float savedFloat[MAX_AREA];
  for (std::uint32_t i = 0; i < K; ++i) {
    savedInt[i] = GetNewIntConfig(b, static_cast<std::uint8_t>(i + 1));
    SetNewIntConfig(b, static_cast<std::uint8_t>(i + 1), le::LoadI16(req->data, MultiWordOffset(1 + i)));
  }
  for (std::uint32_t i = 0; i < C; ++i) {
    savedFloat[i] = GetNewFloatConfig(b, static_cast<std::uint8_t>(i + 1));
    SetNewFloatConfig(b, static_cast<std::uint8_t>(i + 1), le::LoadF32(req->data, MultiFloatOffset(K + 1, i)));
  }
  // Restores both areas, even when only an integer was refused, because both were overwritten
  // before the checks.
  auto fail = [&](std::uint32_t index) {
    for (std::uint32_t i = 0; i < K; ++i) SetNewIntConfig(b, static_cast<std::uint8_t>(i + 1), savedInt[i]);
    for (std::uint32_t i = 0; i < C; ++i) SetNewFloatConfig(b, static_cast<std::uint8_t>(i + 1), savedFloat[i]);
    *out = static_cast<std::uint16_t>(index);
    return PARAM_LIMITS;
  };
  for (std::uint32_t i = 0; i < K; ++i)
    if (!CheckIntLimits(le::LoadI16(req->data, MultiWordOffset(1 + i)), row.descriptors->intConfig[i], b))
      return fail(i + 1);
  // Float numbers continue after the integers: with K = 1, a refused third float (i = 2) is
  // reported as 4.
  for (std::uint32_t i = 0; i < C; ++i)
    if (!CheckFloatLimits(le::LoadF32(req->data, MultiFloatOffset(K + 1, i)), row.descriptors->floatConfig[i], b))
      return fail(K + i + 1);
  return PARAM_OK;
}

std::uint8_t NonNegativeFloatPara(int type, ParamRequest* req, std::uint16_t* out) {
  *out = 0;
  const std::int16_t b = req->block;
  if (!LiveBlockOfType(b, type)) return PARAM_NO_BLOCK;
  float v;
  if (req->code == CODE_FLOAT_PARAM) {
    v = le::LoadF32(req->data, 0);
    // Written as a negation because a comparison with a non-number is false, so "v < 0" would let
    // it pass. Negative zero is accepted.
    if (!(v >= 0.0f)) return PARAM_LIMITS;
  } else if (req->code == CODE_ALL_PARAMS) {
    const std::uint8_t shape = CheckRequestShape(req, 1, 1);
    if (shape) return shape;
    v = le::LoadF32(req->data, MultiFloatOffset(1, 0));
    if (!(v >= 0.0f)) {
      *out = 1;
      return PARAM_LIMITS;
    }
  } else {
    return PARAM_UNDEFINED_CODE;
  }
  // An equal value is not staged, so the commit has no reason to run the derive, which in BOUNCE
  // would restart a running count.
  if (v == FloatParamCompareValue(b, 1)) return PARAM_OK;
  SetPendingFloatParam(b, 1, v);
  StageFloatParams(b);
  return PARAM_OK;
}

// Counts 16-bit words: byte offset 6 is word 3 and gives reference 4. A null pointer or one
// outside the pool gives 0.
std::uint32_t PoolRefOf(const unsigned char* p) {
  const auto* base = reinterpret_cast<const unsigned char*>(BlockDataPool);
  if (p == nullptr || p < base || p >= base + sizeof BlockDataPool) return 0;
  return static_cast<std::uint32_t>((p - base) / 2) + 1;
}

// Reference 0 is refused before the subtraction, which would wrap around to a huge word number.
std::int16_t PoolRefBlock(std::uint32_t ref, int type) {
  return ref == 0 || ref > BLOCK_DATA_POOL_WORDS ? 0 : LiveBlockAtPoolWord(ref - 1, type);
}

// Returns null when no live block of the type holds the word, so callers must test the result at
// each use.
const unsigned char* ResolvePoolRef(std::uint32_t ref, int type, std::uint32_t size) {
  if (PoolRefBlock(ref, type) == 0) return nullptr;
  return PoolCellBytes(PoolCell(ref - 1), size);
}

void CopyPageInputs(std::int16_t block, unsigned char* area, std::uint8_t hideInput, std::uint8_t lockInput) {
  SetPageInputs(area, ReadDigitalInput(block, hideInput), lockInput == 0 ? 0 : ReadDigitalInput(block, lockInput));
}

void SetPageInputs(unsigned char* area, std::uint16_t hidden, std::uint16_t locked) {
  const BlockDisplayArea head{area};
  head.SetPageClosed(static_cast<std::uint8_t>(hidden));
  head.SetKeysLocked(static_cast<std::uint8_t>(locked));
}

void StartDisplayArea(std::int16_t block, unsigned char* area, int type, std::uint8_t hideInput,
                      std::uint8_t lockInput) {
  // The table keeps the pointer, not a copy, so the area must stay valid for as long as the entry
  // refers to it.
  BlockInstanceTable[block].displayArea = area;
  const BlockDisplayArea head{area};
  CopyPageInputs(block, area, hideInput, lockInput);
  head.SetRefreshRequest(0);
  head.SetAhToggle(0);
  head.SetType(static_cast<std::int16_t>(type));
  unsigned char* text = nullptr;
  // Without a first text the name in the area is left as it was.
  if (GetBlockTextPtr(block, 1, &text)) head.SetName(text);
}
