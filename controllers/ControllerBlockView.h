// Internal to the controller blocks: a controller instance with its records
// loaded into ordinary RAM, and small helpers shared by init, calc and para.
#pragma once

#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "controllers/ControllerBlock.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/BlockTypes.h"

namespace ctl_block {

inline bool IsControllerType(int type) { return type == CONTR_TYPE || type == CONTR_PLUS_TYPE || type == DUROV_TYPE; }

// A controller block's instance with its records loaded into ordinary RAM.
// The display record is not copied: D addresses it in place.
//
// A Ctl starts with zeroed records. Ctl(ctl_block::unfilled) leaves them
// unset, for a caller that loads them before it reads them or only uses what
// Open finds (the records are some 2 kB, zeroed in vain on every calc).
struct Unfilled {};
inline constexpr Unfilled unfilled{};

struct Ctl {
  Ctl() : in{}, out{}, par{}, cfg{}, st{}, ret{}, bs{}, ad{} {}
  explicit Ctl(Unfilled) {}

  std::int16_t block = 0;
  const ControllerTypeLayout* L = nullptr;
  const BlockTypeRow* row = nullptr;
  unsigned char* inst = nullptr;
  BlockView view{};
  InstanceLayout il{};
  unsigned char* priv = nullptr;
  unsigned char* retainedBytes = nullptr;

  ControllerInputs in;
  ControllerOutputs out;
  ControllerParams par;
  ControllerConfig cfg;
  ControllerState st;
  ControllerRetained ret;
  ControllerBlockState bs;
  DurovAdaptState ad;  // loaded only for a type with an adaptation record
  ControllerDisplayRecord D{nullptr};

  // The block is resolved once: its view gives the row, the private and
  // persistent words and the area offsets.
  bool Open(std::int16_t b) { return Open(b, ViewOfBlock(b)); }
  // The same with the block's view at hand (a calc has it from its pins).
  bool Open(std::int16_t b, const BlockView& v) {
    if (!v.Exists()) return false;
    const int type = b == 0 ? 0 : le::LoadU16(v.inst, 4);
    const ControllerTypeLayout* layout = ControllerLayoutOf(type);
    const BlockTypeRow* r = &BlockTypeTable[type];
    if (layout == nullptr || r->F != layout->floatCount || r->P != layout->intCount) return false;
    const ResolvedLayout& rl = *v.layout;
    const std::uint32_t count = b == 0 ? 5 : rl.privateCount;
    if (count < layout->privateWords) return false;
    unsigned char* persistent = v.Element(AREA_DATA_WORD, 1);
    if (persistent == nullptr) return false;
    row = r;
    L = layout;
    priv = v.inst + rl.privateWords;
    retainedBytes = persistent;
    block = b;
    inst = v.inst;
    view = v;
    il.floatParam = rl.first[AREA_FLOAT_PARAM];
    il.intParam = rl.first[AREA_INT_PARAM];
    il.floatConfig = rl.first[AREA_FLOAT_CONFIG];
    il.intConfig = rl.first[AREA_INT_CONFIG];
    D = ControllerDisplayRecord{priv + L->displayOff};
    return true;
  }
  // The records are copied straight between the instance and the members
  // (a copy by value would go through a temporary: twice the bytes moved).
  void Load() {
    CopyIn(in, priv, CTL_INPUTS_OFF);
    CopyIn(out, priv, CTL_OUTPUTS_OFF);
    CopyIn(par, priv, CTL_PARAMS_OFF);
    CopyIn(cfg, priv, CTL_CONFIG_OFF);
    CopyIn(st, priv, CTL_STATE_OFF);
    CopyIn(bs, priv, L->blockStateOff);
    if (L->adaptOff != 0) CopyIn(ad, priv, L->adaptOff);
    CopyIn(ret, retainedBytes, 0);
  }
  void Store() const {
    CopyOut(priv, CTL_INPUTS_OFF, in);
    CopyOut(priv, CTL_OUTPUTS_OFF, out);
    CopyOut(priv, CTL_PARAMS_OFF, par);
    CopyOut(priv, CTL_CONFIG_OFF, cfg);
    CopyOut(priv, CTL_STATE_OFF, st);
    CopyOut(priv, L->blockStateOff, bs);
    if (L->adaptOff != 0) CopyOut(priv, L->adaptOff, ad);
    CopyOut(retainedBytes, 0, ret);
  }
  template <typename T>
  static void CopyIn(T& record, const unsigned char* base, std::size_t offset) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(&record, base + offset, sizeof(T));
  }
  template <typename T>
  static void CopyOut(unsigned char* base, std::size_t offset, const T& record) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(base + offset, &record, sizeof(T));
  }

  // Named elements (CONTR's numbering) are looked up in the type's layout;
  // an element the type lacks reads 0 and is never written.
  float FloatParam(ControllerFloatParam n) const { return L->floatNo[n] ? FloatParam(int{L->floatNo[n]}) : 0.0f; }
  float FloatStaged(ControllerFloatParam n) const { return L->floatNo[n] ? FloatStaged(int{L->floatNo[n]}) : 0.0f; }
  void SetFloatParam(ControllerFloatParam n, float v) const {
    if (L->floatNo[n]) SetFloatParam(int{L->floatNo[n]}, v);
  }
  void SetFloatStaged(ControllerFloatParam n, float v) const {
    if (L->floatNo[n]) SetFloatStaged(int{L->floatNo[n]}, v);
  }
  std::int16_t IntConfig(ControllerIntConfig n) const {
    return L->intConfigNo[n] ? IntConfig(int{L->intConfigNo[n]}) : std::int16_t{0};
  }
  std::int16_t IntConfigStaged(ControllerIntConfig n) const {
    return L->intConfigNo[n] ? IntConfigStaged(int{L->intConfigNo[n]}) : std::int16_t{0};
  }
  void SetIntConfig(ControllerIntConfig n, std::int16_t v) const {
    if (L->intConfigNo[n]) SetIntConfig(int{L->intConfigNo[n]}, v);
  }
  void SetIntConfigStaged(ControllerIntConfig n, std::int16_t v) const {
    if (L->intConfigNo[n]) SetIntConfigStaged(int{L->intConfigNo[n]}, v);
  }
  std::uint16_t DI(ControllerDigitalInput n) const { return L->dinNo[n] ? DI(std::uint8_t{L->dinNo[n]}) : 0; }
  std::uint8_t DIBit(ControllerDigitalInput n) const { return DI(n) != 0 ? 1 : 0; }
  bool DigitalWired(ControllerDigitalInput n) const { return L->dinNo[n] && DigitalWired(std::uint8_t{L->dinNo[n]}); }
  void SetDO(ControllerDigitalOutput n, std::uint8_t v) const {
    if (L->doutNo[n]) SetDO(std::uint8_t{L->doutNo[n]}, v);
  }
  std::uint16_t DO(ControllerDigitalOutput n) const { return L->doutNo[n] ? DO(std::uint8_t{L->doutNo[n]}) : 0; }
  bool Has(ControllerDigitalOutput n) const { return L->doutNo[n] != 0; }
  // The active CFunc as a core type.
  std::uint8_t CoreType() const { return L->coreTypeOf(IntConfig(KC_CFUNC)); }
  // The adaptation record (DUROV) the core works on, else nullptr.
  DurovAdaptState* Adapt() { return L->adaptOff != 0 ? &ad : nullptr; }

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

  // Element n (from 1) of an area of the opened block, or nullptr: the
  // accessors below read and write as BlockView's, without its check for a
  // missing instance (an opened block has one) and with one compare for 0
  // and numbers beyond the count.
  unsigned char* At(BlockArea area, std::uint32_t n) const {
    if (n - 1u >= view.layout->count[area]) return nullptr;
    return inst + view.layout->first[area] + AREA_WIDTH[area] * (n - 1u);
  }
  float AI(std::uint8_t n) const {
    const unsigned char* slot = At(AREA_ANALOG_SLOT, n);
    return ReadAnalogCell(slot ? le::LoadU32(slot, 0) : std::uint32_t{UnconnectedAnalog});
  }
  std::uint16_t DI(std::uint8_t n) const {
    const unsigned char* slot = At(AREA_DIGITAL_SLOT, n);
    return ReadDigitalCell(slot ? le::LoadU32(slot, 0) : std::uint32_t{UnconnectedDigital});
  }
  std::uint8_t DIBit(std::uint8_t n) const { return DI(n) != 0 ? 1 : 0; }
  bool AnalogWired(std::uint8_t n) const {
    const unsigned char* slot = At(AREA_ANALOG_SLOT, n);
    return slot != nullptr && le::LoadU32(slot, 0) != UnconnectedAnalog;
  }
  bool DigitalWired(std::uint8_t n) const {
    const unsigned char* slot = At(AREA_DIGITAL_SLOT, n);
    return slot != nullptr && le::LoadU32(slot, 0) != UnconnectedDigital;
  }
  void SetAO(std::uint8_t n, float v) const {
    if (unsigned char* p = At(AREA_ANALOG_OUT, n)) le::StoreF32(p, 0, v);
  }
  float AO(std::uint8_t n) const {
    const unsigned char* p = At(AREA_ANALOG_OUT, n);
    return p ? le::LoadF32(p, 0) : 0.0f;
  }
  void SetDO(std::uint8_t n, std::uint8_t v) const {
    if (unsigned char* p = At(AREA_DIGITAL_OUT, n)) le::StoreU16(p, 0, v ? 1 : 0);
  }
  std::uint16_t DO(std::uint8_t n) const {
    const unsigned char* p = At(AREA_DIGITAL_OUT, n);
    return p ? le::LoadU16(p, 0) : 0;
  }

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
  int SetParam(int s) const { return L->floatNo[FP_SET1] + L->setValues * s; }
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

// Core types whose output stage is a stepping actuator.
inline bool SteppingCoreType(std::uint8_t t) { return t == CORE_STEPPING || t == CORE_STEPPING_YP; }
// Core types whose output is never negative.
inline bool PositiveCoreType(std::uint8_t t) {
  return t == CORE_SIGNAL1 || t == CORE_SIGNAL2 || t == CORE_TWO_POINT || t == CORE_TWO_POINT_AUX ||
         t == CORE_STEPPING || t == CORE_STEPPING_YP || t == CORE_CONTINUOUS || t == CORE_CONTINUOUS_YP;
}

inline bool CFuncIn(std::int16_t cfunc, std::initializer_list<int> list) {
  for (int v : list)
    if (cfunc == v) return true;
  return false;
}

// CONTR's and CONTR+'s active parameters into the core's working copy.
void RefreshContrParams(Ctl& c);
// A float parameter below minimum is raised, active and staged.
void RaiseToAtLeast(Ctl& c, int n, float minimum);
// Tpuls raised to the sampling time and the parameters all controller types
// share into the core's working copy.
void CopySharedParams(Ctl& c);
// The self-tuning field's offer kept in the block state; returns it.
std::int16_t SetTuneOffer(std::int16_t block, std::uint16_t offer);
// The bar's value from the block's outputs and deviation.
void WriteDisplayBarValue(const Ctl& c, const ControllerOutputs& out, float deviation);
// The mode list of an opened block whose inputs and configuration are at
// hand; also marks the allowed modes in its page status.
void BuildModeList(const Ctl& c, const ControllerInputs& in, const ControllerConfig& cfg, std::uint16_t flags[5]);

inline void LatchMarks(ControllerInputs& in) {
  in.lastSetWritten = in.pendingSetWritten;
  in.holdReq = in.pendingHold;
  in.resetReq = in.pendingReset;
  in.rampRecalc = in.pendingRampRecalc;
  in.rampRearm = in.pendingRampRearm;
  in.pendingSetWritten = 255;
  in.pendingHold = in.pendingReset = in.pendingRampRecalc = in.pendingRampRearm = 0;
}

// The tuning results the page's info fields show: heating and cooling
// result codes with their delay and rise.
inline void ShowTuningResults(const ControllerDisplayRecord& d, const ControllerRetained& ret) {
  d.SetU16(ctl_display::kInfoWord1, ret.tuneResultHeat);
  d.SetF32(ctl_display::kInfoValue1, ret.heatDelay);
  d.SetF32(ctl_display::kInfoValue2, ret.heatRise);
  d.SetU16(ctl_display::kInfoWord2, ret.tuneResultCool);
  d.SetF32(ctl_display::kInfoValue3, ret.coolDelay);
  d.SetF32(ctl_display::kInfoValue4, ret.coolRise);
}

}  // namespace ctl_block
