// The controller blocks CONTR, CONTR+ and DUROV around the controller core:
// start, cycle and parameter access, written once against
// ControllerTypeLayout.
#include "controllers/ControllerBlock.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "interfaces/FloatToInt.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/Hook.h"
#include "runtime/device/DeviceRunStates.h"
#include "controllers/ControllerBlockView.h"
#include "controllers/ControllerLink.h"

namespace {

// constinit has the table ready before any registrar's constructor runs; the registrars live in
// other source files, and the order in which those are initialised is not fixed.
constinit TypeRows<ControllerTypeLayout, BLOCK_TYPE_COUNT> Layouts;

}  // namespace

ControllerLayoutRegistrar::ControllerLayoutRegistrar(const ControllerTypeLayout& layout) {
  Layouts.Enter(layout.type, layout, "controller layout");
}

const ControllerTypeLayout* ControllerLayoutOf(int type) { return Layouts.Of(type); }

// Maps CFunc 10 to 16 and 11 to 17 and passes the others unchanged.
std::uint8_t ContrCoreTypeOf(std::int16_t cfunc) {
  if (cfunc == 10 || cfunc == 11) return static_cast<std::uint8_t>(cfunc + 6);
  return static_cast<std::uint8_t>(cfunc);
}

using namespace ctl_block;

// Raises the active and the staged value together; if only the active one were raised, the next
// activation would bring the low one back.
void ctl_block::RaiseToAtLeast(Ctl& c, int n, float minimum) {
  if (c.FloatParam(n) < minimum) {
    c.SetFloatParam(n, minimum);
    c.SetFloatStaged(n, minimum);
  }
}

void ctl_block::CopySharedParams(Ctl& c) {
  // Goes first so that the copy of Tpuls below already has the raised value.
  RaiseToAtLeast(c, c.L->floatNo[FP_TPULS], c.st.sampleTime);
  ControllerParams& p = c.par;
  p.ratioOffset = c.FloatParam(FP_N0);
  p.a = c.FloatParam(FP_A);
  p.w0 = c.FloatParam(FP_W0);
  p.w100 = c.FloatParam(FP_W100);
  p.w2 = c.FloatParam(FP_W2);
  p.grwPlus = c.FloatParam(FP_GRW_PLUS);
  p.grwMinus = c.FloatParam(FP_GRW_MINUS);
  p.grw2 = c.FloatParam(FP_GRW2);
  p.xsh = c.FloatParam(FP_XSH);
  p.tpuls = c.FloatParam(FP_TPULS);
  p.tm = c.FloatParam(FP_TM);
  p.xsd1 = c.FloatParam(FP_XSD1);
  p.lw = c.FloatParam(FP_LW);
  p.xsd2 = c.FloatParam(FP_XSD2);
  p.xsh1 = c.FloatParam(FP_XSH1);
  p.xsh2 = c.FloatParam(FP_XSH2);
  p.y2 = c.FloatParam(FP_Y2);
  p.yMin = c.FloatParam(FP_YMIN);
  p.yMax = c.FloatParam(FP_YMAX);
  p.y0 = c.FloatParam(FP_Y0);
  p.yOptm = c.FloatParam(FP_YOPTM);
  p.dYopt = c.FloatParam(FP_DYOPT);
}

void ctl_block::RefreshContrParams(Ctl& c) {
  const float ts = c.st.sampleTime;
  // Tp1 and Tp2 of each set get a floor of four sample times before they are copied: at a sample
  // time of 0.5 the floor is 2, so 1.2 becomes 2 and 5 stays. The sample time must already be set,
  // which is why the configuration runs before this.
  for (int s = 0; s < c.L->sets; ++s) {
    RaiseToAtLeast(c, c.SetParam(s) + SET_TP1, 4.0f * ts);
    RaiseToAtLeast(c, c.SetParam(s) + SET_TP2, 4.0f * ts);
  }
  CopySharedParams(c);
  ControllerParams& p = c.par;
  for (int s = 0; s < c.L->sets; ++s)
    for (int k = 0; k < 6; ++k) p.paramSets[s][k] = c.FloatParam(c.SetParam(s) + k);
  // CONTR+ tunes the set POpt names, kept inside the six sets.
  p.tuneSet = c.TuneSet();
}

// ---------------------------------------------------------------------------
// Limit checks and limit functions.

bool ControllerCheckFloat(float value, const FloatParamRow& row, std::int16_t block) {
  if (std::isnan(value)) return false;
  const float max = row.maxFn ? row.maxFn(block) : row.max;
  if (value > max) return false;
  const float min = row.minFn ? row.minFn(block) : row.min;
  if (value >= min) return true;
  // Reached when the value is below the minimum. NO_VALUE_F still passes if the row carries it as
  // its fixed minimum, even though a minFn supplies the real one; with ContrGradientMin, 0 would
  // fail and NO_VALUE_F pass in such a row.
  return value == NO_VALUE_F && row.min == NO_VALUE_F;
}

bool ControllerCheckInt(std::int16_t value, const IntParamRow& row, std::int16_t block) {
  const std::int16_t max = row.maxFn ? row.maxFn(block) : row.max;
  if (value > max) return false;
  const std::int16_t min = row.minFn ? row.minFn(block) : row.min;
  return value >= min;
}

namespace {
// Limits are judged by staged values, so that parameters written together are checked against each
// other and not against the active ones. A block that does not open yields 0.
float StagedFloat(std::int16_t block, int n) {
  Ctl c;
  return c.Open(block) ? c.FloatStaged(n) : 0.0f;
}
// A block that does not open counts as CFunc 9, which gives the limits 0 and 105 for Ymin and
// Ymax, 4 for CFail and 3 for COVC.
std::int16_t StagedCFunc(std::int16_t block) {
  Ctl c;
  return c.Open(block) ? c.IntConfigStaged(KC_CFUNC) : 9;
}
}  // namespace

float ContrStagedW0(std::int16_t block) { return StagedFloat(block, FP_W0); }
float ContrStagedW100(std::int16_t block) { return StagedFloat(block, FP_W100); }
float ContrGradientMin(std::int16_t) { return 0.001f; }
float ContrLwMin(std::int16_t) { return -29999.0f; }
// Together with ContrYmaxMax this frames the output range: CFunc 3 allows -100 to 100, 4 allows
// -100 to 105, 5 allows -105 to 100, 10 allows -105 to 105.
float ContrYminMin(std::int16_t block) {
  const std::int16_t f = StagedCFunc(block);
  if (CFuncIn(f, {3, 4})) return -100.0f;
  if (CFuncIn(f, {5, 7, 8, 10})) return -105.0f;
  return 0.0f;
}
float ContrYminMax(std::int16_t block) { return StagedFloat(block, FP_YMAX); }
float ContrYmaxMin(std::int16_t block) { return StagedFloat(block, FP_YMIN); }
float ContrYmaxMax(std::int16_t block) { return CFuncIn(StagedCFunc(block), {4, 7, 8, 9, 10, 11}) ? 105.0f : 100.0f; }
float ContrStagedXn0(std::int16_t block) {
  Ctl c;
  return c.Open(block) ? c.FloatConfigStaged(FC_XN0) : 0.0f;
}
float ContrStagedXn100(std::int16_t block) {
  Ctl c;
  return c.Open(block) ? c.FloatConfigStaged(FC_XN100) : 0.0f;
}
std::int16_t ContrCFailMax(std::int16_t block) { return CFuncIn(StagedCFunc(block), {0, 1, 7, 8}) ? 2 : 4; }
std::int16_t ContrCovcMax(std::int16_t block) { return CFuncIn(StagedCFunc(block), {7, 8}) ? 2 : 3; }

// ---------------------------------------------------------------------------
// Configuration and parameters.

void ControllerConfigureBlock(std::int16_t block) {
  Ctl c;
  if (!c.Open(block)) return;
  // From here on the records in c are working copies; what is changed in them reaches the block
  // with c.Store() near the end.
  c.Load();
  const ControllerTypeLayout& L = *c.L;
  const bool plus = L.type == CONTR_PLUS_TYPE;

  // Has to precede the reads of FloatConfig and IntConfig, which return active values.
  c.ActivateConfig();
  BlockInstanceTable[block].displayArea = c.D.p;

  std::uint16_t group = 0;
  if (const unsigned char* w = WiringBytes(block)) group = le::LoadU16(w, 4);
  // No wiring record gives group 0, and a group number outside the table also falls back to 0.
  c.st.sampleTime = SampleTimeTable[group < TIME_GROUPS ? group : 0];

  c.cfg.rangeLow = c.FloatConfig(FC_XN0);
  c.cfg.rangeHigh = c.FloatConfig(FC_XN100);
  c.cfg.ratioFactor = c.FloatConfig(FC_SFAC);

  // Override control only with its inputs wired (active and staged together).
  const std::uint8_t coreType = c.CoreType();
  std::int16_t covc = c.IntConfig(KC_COVC);
  if (SteppingCoreType(coreType)) {
    if (covc > 2) covc = 0;
  } else {
    const bool plusWired = c.AnalogWired(CIN_OVC_PLUS), minusWired = c.AnalogWired(CIN_OVC_MINUS);
    if (covc == 1 && !plusWired) covc = 0;
    if (covc == 2 && !minusWired) covc = 0;
    // A choice of 3 shrinks to what is wired: with OVC+ alone it becomes 1, with OVC- alone 2,
    // with neither 0.
    if (covc == 3) covc = plusWired ? (minusWired ? 3 : 1) : (minusWired ? 2 : 0);
  }
  c.SetIntConfig(KC_COVC, covc);
  // Staged as well, or the next activation would restore the choice just withdrawn.
  c.SetIntConfigStaged(KC_COVC, covc);

  // Each setting is cut to four bits so that it cannot spill into its neighbour. Core type 16 with
  // CType 2 and WFunc 1 packs to 0x1021.
  auto nib = [&](ControllerIntConfig n) { return static_cast<std::uint16_t>(c.IntConfig(n) & 15); };
  c.cfg.functionWord = static_cast<std::uint16_t>(coreType << 8 | nib(KC_CTYPE) << 4 | nib(KC_WFUNC));
  c.cfg.actionWord = static_cast<std::uint16_t>(nib(KC_CMODE) << 12 | nib(KC_CDIFF) << 8 | nib(KC_CFAIL) << 4);
  c.cfg.overrideWord = static_cast<std::uint16_t>(nib(KC_COVC) << 4);
  c.cfg.trackWord = static_cast<std::uint16_t>(nib(KC_WTRAC) << 12);
  c.cfg.ratioWord = static_cast<std::uint16_t>(nib(KC_RATIO) << 12 | nib(KC_XDP));
  // Stays 0 for types other than CONTR+, which enters 3 when ParNo is wired and 2 when not; the
  // set field below is locked on the same condition.
  std::uint16_t source = 0;
  if (plus) source = c.AnalogWired(static_cast<std::uint8_t>(L.parNoInput)) ? 3 : 2;
  c.cfg.tuneWord = static_cast<std::uint16_t>(nib(KC_OMODE) << 12 | nib(KC_OCOND) << 4 | source);
  c.cfg.paramSetCount = L.sets;

  // The display record's start values.
  const ControllerDisplayRecord& d = c.D;
  // DUROV keeps the core type for the plant coupling, which overwrites it.
  if (L.adaptOff != 0) d.SetU8(ctl_display::kCoreType, coreType);
  const std::uint8_t xdp = c.XDp();
  const float xn0 = c.FloatConfig(FC_XN0), xn100 = c.FloatConfig(FC_XN100);
  const float w0 = c.FloatParam(FP_W0), w100 = c.FloatParam(FP_W100);
  d.SetU8(ctl_display::kHideInput, c.DIBit(DIN_HIDE));
  d.SetU8(ctl_display::kLockInput, c.DIBit(DIN_LOCK));
  d.SetU8(ctl_display::kCalcDone, 0);
  d.SetU8(ctl_display::kManualState, c.ret.manualRetained);
  // The retained manual state feeds the display, the request and, further down, the command, so
  // the block comes back in the mode it was left in.
  c.bs.manualRequest = c.ret.manualRetained;
  d.SetU16(ctl_display::kBlockType, static_cast<std::uint16_t>(L.type));
  unsigned char* text = nullptr;
  if (GetBlockTextPtr(block, 1, &text)) std::memcpy(d.p + ctl_display::kTitle, text, 16);
  if (GetBlockTextPtr(block, 2, &text)) std::memcpy(d.p + ctl_display::kUnitText, text, 16);
  const PageIntValue setField = d.Number(ctl_display::kParamSetField);
  if (plus) {
    const bool wired = source == 3;
    // Set indices count from 0, the display from 1: a retained index of 2 shows set 3. The clamp
    // keeps an index out of range within 1 to 6.
    int value = wired ? c.in.paramSetIndex + 1 : c.ret.paramSetRetained + 1;
    if (value < 1) value = 1;
    if (value > 6) value = 6;
    setField.SetValue(static_cast<std::int16_t>(value));
    setField.SetMinimum(1);
    setField.SetMaximum(6);
    setField.SetLocked(wired ? 1 : 0);
    setField.SetCommitted(1);
  } else {
    setField.SetLocked(2);
  }
  d.SetValueField(ctl_display::kXField, 0.0f, xn0, xn100, xdp, 1);
  d.Value(ctl_display::kXField).SetCommitted(0);
  d.SetValueField(ctl_display::kWeffField, 0.0f, xn0, xn100, xdp, 1);
  d.Value(ctl_display::kWeffField).SetCommitted(0);
  d.SetValueField(ctl_display::kSetpointField, 0.0f, w0, w100, xdp, 0);
  d.Value(ctl_display::kSetpointField).SetCommitted(0);
  d.SetValueField(ctl_display::kWeffField2, 0.0f, xn0, xn100, xdp, 1);
  d.Value(ctl_display::kWeffField2).SetCommitted(0);
  d.SetValueField(ctl_display::kSetpointField2, 0.0f, w0, w100, xdp, 0);
  d.Value(ctl_display::kSetpointField2).SetCommitted(0);
  const float yLow = PositiveCoreType(coreType) ? 0.0f : -100.0f;
  d.SetValueField(ctl_display::kYField, 0.0f, yLow, 100.0f, 1, 0);
  d.Value(ctl_display::kYField).SetCommitted(0);

  const PageEnumValue casc = d.Choice(ctl_display::kCascadeField);
  casc.SetValue(1);
  casc.SetPrevious(&CascadeStepDown);
  casc.SetNext(&CascadeStepUp);
  casc.SetLocked(2);
  casc.SetCommitted(0);
  const PageEnumValue select = d.Choice(ctl_display::kSelectField);
  select.SetValue(0);
  select.SetPrevious(&PrevAllowedControllerMode);
  select.SetNext(&NextAllowedControllerMode);
  select.SetLocked(1);
  select.SetCommitted(0);
  const PageIntValue popt = d.Number(ctl_display::kPoptField);
  if (plus) {
    popt.SetValue(static_cast<std::int16_t>(c.TuneSet() + 1));
    popt.SetMinimum(1);
    popt.SetMaximum(6);
  } else {
    popt.SetValue(1);
    popt.SetMinimum(1);
    popt.SetMaximum(1);
  }
  popt.SetLocked(0);
  popt.SetCommitted(0);
  const PageEnumValue opt = d.Choice(ctl_display::kOptimiseField);
  opt.SetValue(2);
  opt.SetPrevious(L.tuneStepDown);
  opt.SetNext(L.tuneStepUp);
  opt.SetLocked(0);
  opt.SetCommitted(0);
  ShowTuningResults(d, c.ret);
  c.bs.tuneOffer = 11;
  // Read before the outputs are cleared further down, so the display keeps the last Y output.
  d.SetF32(ctl_display::kYValue, c.AO(COUT_Y));
  std::uint16_t ps = d.U16(ctl_display::kPageStatus);
  ps = static_cast<std::uint16_t>(c.in.dinYpFail == 1 ? (ps | 0x0200) : (ps & ~0x0200));
  d.SetU16(ctl_display::kPageStatus, ps);

  c.in.blockSpare = 0;
  // With neither input wired, dinWi is forced to 1; if either is wired, the loaded value stays.
  if (!c.AnalogWired(CIN_WEXT) && !c.DigitalWired(DIN_WEWI)) c.in.dinWi = 1;
  c.st.x3Connected = c.AnalogWired(CIN_X3) ? 1 : 0;

  c.SetDO(DOUT_WEWI, 1);
  for (ControllerDigitalOutput n :
       {DOUT_Y1, DOUT_CFAIL, DOUT_OFF, DOUT_AM, DOUT_Y2ACTIVE, DOUT_PIP, DOUT_ORUN, DOUT_OSTAB, DOUT_OERR, DOUT_XWSUP})
    c.SetDO(n, 0);
  c.SetAO(L.blNoOutput, static_cast<float>(block));
  // Relies on the outputs from COUT_WEFF to COUT_YOUT2 having consecutive numbers; Bl-no lies
  // outside them and keeps the block number set above.
  for (std::uint8_t n = COUT_WEFF; n <= COUT_YOUT2; ++n) c.SetAO(n, 0.0f);

  c.in.manualCmd = c.ret.manualRetained;
  if (plus) {
    c.SetAO(L.parNoOutput, 1.0f);
  } else {
    c.in.paramSetInput = 0;
    c.in.paramSetIndex = 0;
    c.ret.paramSetRetained = 0;
  }
  c.in.pendingSetWritten = 255;
  c.Store();

  // These two get the block number and not c, so they follow Store and find the finished records.
  SelectDisplayBar(static_cast<std::uint16_t>(c.IntConfig(KC_DISP)), block);
  LinkCascadeMaster(block);
}

void ControllerRefreshBlockParams(std::int16_t block) {
  Ctl c;
  if (!c.Open(block)) return;
  c.Load();
  c.L->refresh(c);
  c.Store();
}

void ContrConfigure(std::int16_t block) { ControllerConfigureBlock(block); }
void ContrPlusConfigure(std::int16_t block) { ControllerConfigureBlock(block); }
void ContrRefreshParams(std::int16_t block) { ControllerRefreshBlockParams(block); }
void ContrPlusRefreshParams(std::int16_t block) { ControllerRefreshBlockParams(block); }

void LatchParamChangeMarks(std::int16_t block) {
  Ctl c;
  if (!c.Open(block)) return;
  // Loads and stores the inputs record alone; a full Load and Store would write back the other
  // records too.
  ControllerInputs in = le::Load<ControllerInputs>(c.priv, CTL_INPUTS_OFF);
  LatchMarks(in);
  le::Store(c.priv, CTL_INPUTS_OFF, in);
}

// Staged CFail, COVC, Ymin and Ymax made to fit a newly written CFunc, by
// the limit functions of the type's rows.
void ContrAdjustToFunction(std::int16_t block) {
  Ctl c;
  if (!c.Open(block)) return;
  const ControllerTypeLayout& L = *c.L;
  const ParamDescriptor& d = *c.row->descriptors;
  // Numbers in the layout count from 1, the rows from 0. The bound functions are called without a
  // null test, so the CFail, COVC and Ymax rows must have a maxFn and the Ymin row a minFn.
  const IntParamRow& failRow = d.intConfig[L.intConfigNo[KC_CFAIL] - 1];
  const IntParamRow& covcRow = d.intConfig[L.intConfigNo[KC_COVC] - 1];
  const FloatParamRow& yminRow = d.floatParams[L.floatNo[FP_YMIN] - 1];
  const FloatParamRow& ymaxRow = d.floatParams[L.floatNo[FP_YMAX] - 1];
  const std::int16_t cfail = c.IntConfigStaged(KC_CFAIL);
  // A CFail of 3 kept from another function exceeds the maximum of 2 for CFunc 7 and goes to 1; in
  // the same case a COVC of 3 goes to 0.
  if (cfail > failRow.maxFn(block) || cfail < 0) c.SetIntConfigStaged(KC_CFAIL, 1);
  const std::int16_t covc = c.IntConfigStaged(KC_COVC);
  if (covc > covcRow.maxFn(block) || covc < 0) c.SetIntConfigStaged(KC_COVC, 0);
  const float ymin = c.FloatStaged(FP_YMIN), ymax = c.FloatStaged(FP_YMAX);
  // One bad end resets both: a Ymax of 105 left from CFunc 10 is beyond the 100 that CFunc 3
  // allows, so Ymin is replaced too.
  const bool ok = ymin >= yminRow.minFn(block) && ymin <= ymax && ymax >= ymin && ymax <= ymaxRow.maxFn(block);
  if (!ok) {
    const bool positive = PositiveCoreType(L.coreTypeOf(c.IntConfigStaged(KC_CFUNC))) &&
                          !SteppingCoreType(L.coreTypeOf(c.IntConfigStaged(KC_CFUNC)));
    c.SetFloatStaged(FP_YMIN, positive ? 0.0f : -100.0f);
    c.SetFloatStaged(FP_YMAX, 100.0f);
  }
}

bool ControllerStatusBytes(std::int16_t block, std::uint8_t bytes[5]) {
  Ctl c;
  if (!c.Open(block)) return false;
  const ControllerOutputs out = le::Load<ControllerOutputs>(c.priv, CTL_OUTPUTS_OFF);
  bytes[0] = out.manualActive;
  bytes[1] = out.internalActive;
  bytes[2] = out.w2Active;
  bytes[3] = out.y2Active;
  bytes[4] = out.failActive;
  return true;
}

// The plant coupling keeps pool byte offsets of the five status bytes and of
// the kind byte, so that it reads them every cycle without opening the block.
bool ControllerStatusByteOffsets(std::int16_t block, std::uint32_t offsets[5]) {
  Ctl c;
  if (!c.Open(block)) return false;
  // Distance in bytes from the start of the pool to the outputs record. The offsets hold as long
  // as the block keeps its place in the pool.
  const std::uint32_t base = static_cast<std::uint32_t>(c.priv - reinterpret_cast<unsigned char*>(BlockDataPool)) +
                             static_cast<std::uint32_t>(CTL_OUTPUTS_OFF);
  offsets[0] = base + offsetof(ControllerOutputs, manualActive);
  offsets[1] = base + offsetof(ControllerOutputs, internalActive);
  offsets[2] = base + offsetof(ControllerOutputs, w2Active);
  offsets[3] = base + offsetof(ControllerOutputs, y2Active);
  offsets[4] = base + offsetof(ControllerOutputs, failActive);
  return true;
}

bool ControllerKindByteOffset(std::int16_t block, std::uint32_t* offset) {
  Ctl c;
  if (!c.Open(block)) return false;
  *offset = static_cast<std::uint32_t>(c.D.p - reinterpret_cast<unsigned char*>(BlockDataPool)) +
            static_cast<std::uint32_t>(ctl_display::kCoreType);
  return true;
}

// ---------------------------------------------------------------------------
// Init and calc.

void ControllerBlockInit(const ControllerTypeLayout& layout) {
  const std::int16_t block = CurrentBlock;
  {
    Ctl c;
    if (!c.Open(block) || c.L != &layout) return;
  }
  // Configuration first: the refresh needs the sample time it stores.
  ControllerConfigureBlock(block);
  ControllerRefreshBlockParams(block);
  Ctl c;
  c.Open(block);
  // Loads afresh, since the two calls above have changed the stored records.
  c.Load();
  // adaptState only marks the record as present: its instance byte. The
  // core reaches the loaded record through the attach.
  c.st.adaptState = 0;
  if (DurovAdaptState* a = c.Adapt()) {
    // Kept as a byte distance from the start of the instance, not as a pointer: first to the
    // private words, then to the parameter record, then to its sets.
    a->paramSet = static_cast<std::uint32_t>(c.priv - c.inst) + static_cast<std::uint32_t>(CTL_PARAMS_OFF) +
                  static_cast<std::uint32_t>(offsetof(ControllerParams, paramSets));
    c.st.adaptState = static_cast<std::uint32_t>(c.priv - c.inst) + layout.adaptOff;
  }
  DurovAttachAdaptState(c.Adapt());
  ControllerCoreInit(&c.in, &c.out, &c.par, &c.cfg, &c.st, &c.ret);
  // Detached again because the attached record belongs to c, which ends with this function.
  DurovAttachAdaptState(nullptr);
  // The core worked on the copies in c, so its results reach the block only here.
  c.Store();
}
