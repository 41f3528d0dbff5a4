// Internal to the controller blocks: a controller instance with its records
// loaded into ordinary RAM, and small helpers shared by init, calc and para.
#pragma once

#include <cstring>
#include <initializer_list>

#include "controllers/ControllerBlock.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/BlockTypes.h"

namespace ctl_block {

inline bool IsControllerType(int type) { return type == CONTR_TYPE || type == CONTR_PLUS_TYPE || type == DUROV_TYPE; }

// A controller block's instance with its records loaded into ordinary RAM.
// The display record is not copied: D addresses it in place.
struct Ctl {
  std::int16_t block = 0;
  const ControllerTypeLayout* L = nullptr;
  const BlockTypeRow* row = nullptr;
  unsigned char* inst = nullptr;
  InstanceLayout il{};
  unsigned char* priv = nullptr;
  unsigned char* retainedBytes = nullptr;

  ControllerInputs in{};
  ControllerOutputs out{};
  ControllerParams par{};
  ControllerConfig cfg{};
  ControllerState st{};
  ControllerRetained ret{};
  ControllerBlockState bs{};
  ControllerDisplayRecord D{nullptr};

  bool Open(std::int16_t b) {
    row = BlockRow(b);
    if (row == nullptr) return false;
    L = ControllerLayoutOf(BlockTypeOf(b));
    if (L == nullptr || row->F != L->floatCount || row->P != L->intCount) return false;
    std::uint16_t count = 0;
    if (!GetPrivateWords(b, &priv, &count) || count < CTL_PRIVATE_WORDS) return false;
    if (!GetPersistentWordPtr(b, 1, &retainedBytes)) return false;
    block = b;
    inst = InstanceBytes(b);
    il = LayoutOf(*row);
    D = ControllerDisplayRecord{priv + CTL_DISPLAY_OFF};
    return true;
  }
  void Load() {
    in = le::Load<ControllerInputs>(priv, CTL_INPUTS_OFF);
    out = le::Load<ControllerOutputs>(priv, CTL_OUTPUTS_OFF);
    par = le::Load<ControllerParams>(priv, CTL_PARAMS_OFF);
    cfg = le::Load<ControllerConfig>(priv, CTL_CONFIG_OFF);
    st = le::Load<ControllerState>(priv, CTL_STATE_OFF);
    bs = le::Load<ControllerBlockState>(priv, CTL_BLOCK_STATE_OFF);
    ret = le::Load<ControllerRetained>(retainedBytes, 0);
  }
  void Store() const {
    le::Store(priv, CTL_INPUTS_OFF, in);
    le::Store(priv, CTL_OUTPUTS_OFF, out);
    le::Store(priv, CTL_PARAMS_OFF, par);
    le::Store(priv, CTL_CONFIG_OFF, cfg);
    le::Store(priv, CTL_STATE_OFF, st);
    le::Store(priv, CTL_BLOCK_STATE_OFF, bs);
    le::Store(retainedBytes, 0, ret);
  }

  std::uint32_t F() const { return row->F; }
  float FloatParam(int n) const { return le::LoadF32(inst, il.floatParam + 4u * (n - 1)); }
  float FloatStaged(int n) const { return le::LoadF32(inst, il.floatParam + 4u * (F() + n - 1)); }
  void SetFloatParam(int n, float v) const { le::StoreF32(inst, il.floatParam + 4u * (n - 1), v); }
  void SetFloatStaged(int n, float v) const { le::StoreF32(inst, il.floatParam + 4u * (F() + n - 1), v); }
  std::int16_t IntParam(int n) const { return le::LoadI16(inst, il.intParam + 2u * (n - 1)); }
  std::int16_t IntStaged(int n) const { return le::LoadI16(inst, il.intParam + 2u * (row->P + n - 1)); }
  void SetIntParam(int n, std::int16_t v) const { le::StoreI16(inst, il.intParam + 2u * (n - 1), v); }
  void SetIntStaged(int n, std::int16_t v) const { le::StoreI16(inst, il.intParam + 2u * (row->P + n - 1), v); }
  float FloatConfig(int n) const { return le::LoadF32(inst, il.floatConfig + 4u * (n - 1)); }
  float FloatConfigStaged(int n) const { return le::LoadF32(inst, il.floatConfig + 4u * (row->C + n - 1)); }
  void SetFloatConfigStaged(int n, float v) const { le::StoreF32(inst, il.floatConfig + 4u * (row->C + n - 1), v); }
  std::int16_t IntConfig(int n) const { return le::LoadI16(inst, il.intConfig + 2u * (n - 1)); }
  std::int16_t IntConfigStaged(int n) const { return le::LoadI16(inst, il.intConfig + 2u * (row->K + n - 1)); }
  void SetIntConfig(int n, std::int16_t v) const { le::StoreI16(inst, il.intConfig + 2u * (n - 1), v); }
  void SetIntConfigStaged(int n, std::int16_t v) const { le::StoreI16(inst, il.intConfig + 2u * (row->K + n - 1), v); }
  // Staged configuration -> active.
  void ActivateConfig() const {
    std::memcpy(inst + il.floatConfig, inst + il.floatConfig + 4u * row->C, 4u * row->C);
    std::memcpy(inst + il.intConfig, inst + il.intConfig + 2u * row->K, 2u * row->K);
  }
  void ActivateFloats() const { std::memcpy(inst + il.floatParam, inst + il.floatParam + 4u * F(), 4u * F()); }
  void ActivateInts() const { std::memcpy(inst + il.intParam, inst + il.intParam + 2u * row->P, 2u * row->P); }

  float AI(std::uint8_t n) const { return ReadAnalogInput(block, n); }
  std::uint16_t DI(std::uint8_t n) const { return ReadDigitalInput(block, n); }
  std::uint8_t DIBit(std::uint8_t n) const { return DI(n) != 0 ? 1 : 0; }
  bool AnalogWired(std::uint8_t n) const {
    unsigned char* slot = nullptr;
    return GetAnalogInputSlot(block, n, &slot) && le::LoadU32(slot, 0) != UnconnectedAnalog;
  }
  bool DigitalWired(std::uint8_t n) const {
    unsigned char* slot = nullptr;
    return GetDigitalInputSlot(block, n, &slot) && le::LoadU32(slot, 0) != UnconnectedDigital;
  }
  void SetAO(std::uint8_t n, float v) const { SetAnalogOutput(block, n, v); }
  float AO(std::uint8_t n) const { return GetAnalogOutput(block, n); }
  void SetDO(std::uint8_t n, std::uint8_t v) const { SetDigitalOutput(block, n, v ? 1 : 0); }
  std::uint16_t DO(std::uint8_t n) const { return GetDigitalOutput(block, n); }

  std::uint8_t XDp() const { return static_cast<std::uint8_t>(IntConfig(KC_XDP)); }
  std::uint8_t& FloatFlag() const { return PendingParamFlags.floatFlag[block]; }
  std::uint8_t& IntFlag() const { return PendingParamFlags.intFlag[block]; }
  // The 0-based parameter set self-tuning works on.
  std::uint8_t TuneSet() const {
    if (L->poptParam == 0) return 0;
    const std::int16_t popt = IntParam(L->poptParam);
    return static_cast<std::uint8_t>((popt < 1 ? 1 : popt > 6 ? 6 : popt) - 1);
  }
  // First float parameter of set s (0-based).
  int SetParam(int s) const { return FP_SET1 + 6 * s; }
};

// The record of a cascade master: master holds a block number, taken only
// when it still names a controller block.
inline ControllerDisplayRecord MasterOf(const ControllerDisplayRecord& d) {
  const std::uint32_t m = d.U32(ctl_display::kMaster);
  if (m == 0 || m > MAX_BLOCK) return ControllerDisplayRecord{nullptr};
  const std::int16_t mb = static_cast<std::int16_t>(m);
  if (!IsControllerType(BlockTypeOf(mb))) return ControllerDisplayRecord{nullptr};
  return ControllerDisplayOf(mb);
}

// CFunc of a CONTR / CONTR+ as a core type.
inline std::uint8_t CoreTypeOfCFunc(std::int16_t cfunc) {
  if (cfunc == 10 || cfunc == 11) return static_cast<std::uint8_t>(cfunc + 6);
  return static_cast<std::uint8_t>(cfunc);
}

inline bool CFuncIn(std::int16_t cfunc, std::initializer_list<int> list) {
  for (int v : list)
    if (cfunc == v) return true;
  return false;
}

inline void LatchMarks(ControllerInputs& in) {
  in.lastSetWritten = in.pendingSetWritten;
  in.holdReq = in.pendingHold;
  in.resetReq = in.pendingReset;
  in.rampRecalc = in.pendingRampRecalc;
  in.rampRearm = in.pendingRampRearm;
  in.pendingSetWritten = 255;
  in.pendingHold = in.pendingReset = in.pendingRampRecalc = in.pendingRampRearm = 0;
}

}  // namespace ctl_block
