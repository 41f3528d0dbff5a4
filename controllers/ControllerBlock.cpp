// The controller blocks CONTR, CONTR+ and DUROV around the controller core:
// start, cycle and parameter access, written once against
// ControllerTypeLayout.
#include "controllers/ControllerBlock.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "interfaces/FloatToInt.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/device/DeviceRunStates.h"
#include "controllers/ControllerBlockView.h"
#include "runtime/engine/ControllerLink.h"

namespace {
void RefreshParams(ctl_block::Ctl& c);
}  // namespace

const ControllerTypeLayout ContrLayout{.type = CONTR_TYPE,
                                       .sets = 1,
                                       .setValues = 6,
                                       .setWriteFirst = 0,
                                       .floatCount = 28,
                                       .intCount = 1,
                                       .wBlockParam = 1,
                                       .poptParam = 0,
                                       .cascInput = 10,
                                       .parNoInput = 0,
                                       .blNoOutput = 8,
                                       .parNoOutput = 0,
                                       .xdpWord = 239,
                                       .privateWords = CTL_PRIVATE_WORDS,
                                       .adaptOff = 0,
                                       .blockStateOff = CTL_BLOCK_STATE_OFF,
                                       .displayOff = CTL_DISPLAY_OFF,
                                       .displayRoom = ctl_display::kRoom,
                                       .floatNo = SameNumbers<FP_SET1>(),
                                       .intConfigNo = SameNumbers<KC_OCOND>(),
                                       .dinNo = SameNumbers<DIN_OPLOCK>(),
                                       .doutNo = SameNumbers<DOUT_XWSUP>(),
                                       .coreTypeOf = &ContrCoreTypeOf,
                                       .adjustToFunction = &ContrAdjustToFunction,
                                       .refresh = &RefreshParams,
                                       .markFloat = &ContrMarkFloat,
                                       .tuneStepDown = &TuneStepDown,
                                       .tuneStepUp = &TuneStepUp};
const ControllerTypeLayout ContrPlusLayout{.type = CONTR_PLUS_TYPE,
                                           .sets = 6,
                                           .setValues = 6,
                                           .setWriteFirst = 0,
                                           .floatCount = 58,
                                           .intCount = 2,
                                           .wBlockParam = 2,
                                           .poptParam = 1,
                                           .cascInput = 11,
                                           .parNoInput = 10,
                                           .blNoOutput = 9,
                                           .parNoOutput = 8,
                                           .xdpWord = 365,
                                           .privateWords = CTL_PRIVATE_WORDS,
                                           .adaptOff = 0,
                                           .blockStateOff = CTL_BLOCK_STATE_OFF,
                                           .displayOff = CTL_DISPLAY_OFF,
                                           .displayRoom = ctl_display::kRoom,
                                           .floatNo = SameNumbers<FP_SET1>(),
                                           .intConfigNo = SameNumbers<KC_OCOND>(),
                                           .dinNo = SameNumbers<DIN_OPLOCK>(),
                                           .doutNo = SameNumbers<DOUT_XWSUP>(),
                                           .coreTypeOf = &ContrCoreTypeOf,
                                           .adjustToFunction = &ContrAdjustToFunction,
                                           .refresh = &RefreshParams,
                                           .markFloat = &ContrMarkFloat,
                                           .tuneStepDown = &TuneStepDown,
                                           .tuneStepUp = &TuneStepUp};

const ControllerTypeLayout* ControllerLayoutOf(int type) {
  if (type == CONTR_TYPE) return &ContrLayout;
  if (type == CONTR_PLUS_TYPE) return &ContrPlusLayout;
  if (type == DUROV_TYPE) return &DurovLayout;
  return nullptr;
}

std::uint8_t ContrCoreTypeOf(std::int16_t cfunc) {
  if (cfunc == 10 || cfunc == 11) return static_cast<std::uint8_t>(cfunc + 6);
  return static_cast<std::uint8_t>(cfunc);
}

using namespace ctl_block;

void ctl_block::RaiseToAtLeast(Ctl& c, int n, float minimum) {
  if (c.FloatParam(n) < minimum) {
    c.SetFloatParam(n, minimum);
    c.SetFloatStaged(n, minimum);
  }
}

void ctl_block::CopySharedParams(Ctl& c) {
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

namespace {

void RefreshParams(Ctl& c) {
  const float ts = c.st.sampleTime;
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

}  // namespace

// ---------------------------------------------------------------------------
// Limit checks and limit functions.

bool ControllerCheckFloat(float value, const FloatParamRow& row, std::int16_t block) {
  if (std::isnan(value)) return false;
  const float max = row.maxFn ? row.maxFn(block) : row.max;
  if (value > max) return false;
  const float min = row.minFn ? row.minFn(block) : row.min;
  if (value >= min) return true;
  return value == NO_VALUE_F && row.min == NO_VALUE_F;
}

bool ControllerCheckInt(std::int16_t value, const IntParamRow& row, std::int16_t block) {
  const std::int16_t max = row.maxFn ? row.maxFn(block) : row.max;
  if (value > max) return false;
  const std::int16_t min = row.minFn ? row.minFn(block) : row.min;
  return value >= min;
}

namespace {
float StagedFloat(std::int16_t block, int n) {
  Ctl c;
  return c.Open(block) ? c.FloatStaged(n) : 0.0f;
}
std::int16_t StagedCFunc(std::int16_t block) {
  Ctl c;
  return c.Open(block) ? c.IntConfigStaged(KC_CFUNC) : 9;
}
}  // namespace

float ContrStagedW0(std::int16_t block) { return StagedFloat(block, FP_W0); }
float ContrStagedW100(std::int16_t block) { return StagedFloat(block, FP_W100); }
float ContrGradientMin(std::int16_t) { return 0.001f; }
float ContrLwMin(std::int16_t) { return -29999.0f; }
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
  c.Load();
  const ControllerTypeLayout& L = *c.L;
  const bool plus = L.type == CONTR_PLUS_TYPE;

  c.ActivateConfig();
  BlockInstanceTable[block].displayArea = c.D.p;

  std::uint16_t group = 0;
  if (const unsigned char* w = WiringBytes(block)) group = le::LoadU16(w, 4);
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
    if (covc == 3) covc = plusWired ? (minusWired ? 3 : 1) : (minusWired ? 2 : 0);
  }
  c.SetIntConfig(KC_COVC, covc);
  c.SetIntConfigStaged(KC_COVC, covc);

  auto nib = [&](ControllerIntConfig n) { return static_cast<std::uint16_t>(c.IntConfig(n) & 15); };
  c.cfg.functionWord = static_cast<std::uint16_t>(coreType << 8 | nib(KC_CTYPE) << 4 | nib(KC_WFUNC));
  c.cfg.actionWord = static_cast<std::uint16_t>(nib(KC_CMODE) << 12 | nib(KC_CDIFF) << 8 | nib(KC_CFAIL) << 4);
  c.cfg.overrideWord = static_cast<std::uint16_t>(nib(KC_COVC) << 4);
  c.cfg.trackWord = static_cast<std::uint16_t>(nib(KC_WTRAC) << 12);
  c.cfg.ratioWord = static_cast<std::uint16_t>(nib(KC_RATIO) << 12 | nib(KC_XDP));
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
  c.bs.manualRequest = c.ret.manualRetained;
  d.SetU16(ctl_display::kBlockType, static_cast<std::uint16_t>(L.type));
  unsigned char* text = nullptr;
  if (GetBlockTextPtr(block, 1, &text)) std::memcpy(d.p + ctl_display::kTitle, text, 16);
  if (GetBlockTextPtr(block, 2, &text)) std::memcpy(d.p + ctl_display::kUnitText, text, 16);
  const PageIntValue setField = d.Number(ctl_display::kParamSetField);
  if (plus) {
    const bool wired = source == 3;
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
  d.SetU16(ctl_display::kInfoWord1, c.ret.tuneResultHeat);
  d.SetF32(ctl_display::kInfoValue1, c.ret.heatDelay);
  d.SetF32(ctl_display::kInfoValue2, c.ret.heatRise);
  d.SetU16(ctl_display::kInfoWord2, c.ret.tuneResultCool);
  d.SetF32(ctl_display::kInfoValue3, c.ret.coolDelay);
  d.SetF32(ctl_display::kInfoValue4, c.ret.coolRise);
  c.bs.tuneOffer = 11;
  d.SetF32(ctl_display::kYValue, c.AO(COUT_Y));
  std::uint16_t ps = d.U16(ctl_display::kPageStatus);
  ps = static_cast<std::uint16_t>(c.in.dinYpFail == 1 ? (ps | 0x0200) : (ps & ~0x0200));
  d.SetU16(ctl_display::kPageStatus, ps);

  c.in.blockSpare = 0;
  if (!c.AnalogWired(CIN_WEXT) && !c.DigitalWired(DIN_WEWI)) c.in.dinWi = 1;
  c.st.x3Connected = c.AnalogWired(CIN_X3) ? 1 : 0;

  c.SetDO(DOUT_WEWI, 1);
  for (ControllerDigitalOutput n :
       {DOUT_Y1, DOUT_CFAIL, DOUT_OFF, DOUT_AM, DOUT_Y2ACTIVE, DOUT_PIP, DOUT_ORUN, DOUT_OSTAB, DOUT_OERR, DOUT_XWSUP})
    c.SetDO(n, 0);
  c.SetAO(L.blNoOutput, static_cast<float>(block));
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
  const IntParamRow& failRow = d.intConfig[L.intConfigNo[KC_CFAIL] - 1];
  const IntParamRow& covcRow = d.intConfig[L.intConfigNo[KC_COVC] - 1];
  const FloatParamRow& yminRow = d.floatParams[L.floatNo[FP_YMIN] - 1];
  const FloatParamRow& ymaxRow = d.floatParams[L.floatNo[FP_YMAX] - 1];
  const std::int16_t cfail = c.IntConfigStaged(KC_CFAIL);
  if (cfail > failRow.maxFn(block) || cfail < 0) c.SetIntConfigStaged(KC_CFAIL, 1);
  const std::int16_t covc = c.IntConfigStaged(KC_COVC);
  if (covc > covcRow.maxFn(block) || covc < 0) c.SetIntConfigStaged(KC_COVC, 0);
  const float ymin = c.FloatStaged(FP_YMIN), ymax = c.FloatStaged(FP_YMAX);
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
  ControllerConfigureBlock(block);
  ControllerRefreshBlockParams(block);
  Ctl c;
  c.Open(block);
  c.Load();
  // adaptState only marks the record as present: its instance byte. The
  // core reaches the loaded record through the attach.
  c.st.adaptState = 0;
  if (DurovAdaptState* a = c.Adapt()) {
    a->paramSet = static_cast<std::uint32_t>(c.priv - c.inst) + static_cast<std::uint32_t>(CTL_PARAMS_OFF) +
                  static_cast<std::uint32_t>(offsetof(ControllerParams, paramSets));
    c.st.adaptState = static_cast<std::uint32_t>(c.priv - c.inst) + layout.adaptOff;
  }
  DurovAttachAdaptState(c.Adapt());
  ControllerCoreInit(&c.in, &c.out, &c.par, &c.cfg, &c.st, &c.ret);
  DurovAttachAdaptState(nullptr);
  c.Store();
}

namespace {

// One calc of a controller block: the opened block, its page record and what
// the phases pass on to each other.
struct ControllerCalc {
  ControllerCalc(Ctl& ctl, const ControllerTypeLayout& l)
      : c(ctl),
        layout(l),
        D(ctl.D),
        in(ctl.in),
        out(ctl.out),
        block(ctl.block),
        plus(l.type == CONTR_PLUS_TYPE),
        wBlock(ctl.IntParam(l.wBlockParam)),
        disp(ctl.IntConfig(KC_DISP)),
        coreType(ctl.CoreType()) {}

  // Cascade partners: a slave passes its page entries to its master while
  // its page is closed, a master shows the bar its slave asks for.
  void ServeCascade();
  // The refresh request is taken, a preset output memory loaded, and the
  // operating lock keeps the manual request while it is on.
  void TakeLockAndPreset();
  // Digital inputs.
  void ReadDigitalInputs();
  // Edges of the self-tuning start (ostart) and ramp start (rstart) inputs.
  void ReadStartEdges();
  // Analog inputs; CONTR+ also its parameter set number.
  void ReadAnalogInputs();
  // Manual operation asked for on the page (refused while the operating lock
  // is on), and CONTR+'s parameter set field.
  void TakeManualRequest();
  // Setpoint, setpoint choice, second setpoint, the page's increase and
  // decrease keys, and CONTR+'s self-tuning parameter set.
  void TakePageFields();
  // Self-tuning asked for on the page or by the ostart input.
  void TakeTuningRequest();
  // The page follows manual operation the core entered or left, and a
  // finished self-tuning request is dropped.
  void FollowManualAndTuning();
  // Outputs, and the hide and lock inputs for the page.
  void WriteOutputs();
  // Page status word.
  void WritePageStatus();
  // Override indication in the bar kind.
  void WriteOverrideIndication();
  // Value fields of the page.
  void WriteValueFields();
  // The bar (it reads the records from the instance), the output value and
  // the self-tuning state and results for the page.
  void WriteBarAndTuningInfo();
  // Self-tuning results into the parameters.
  void TakeTuningResults();
  // Take-over of staged parameters, stored; retried while the store cannot
  // be queued.
  void TakeOverStagedParameters();
  // Retained data, stored when any of it changed.
  void PersistRetainedData();
  // The inputs and requests the next calc compares with.
  void RememberInputs();

  Ctl& c;
  const ControllerTypeLayout& layout;
  const ControllerDisplayRecord& D;
  ControllerInputs& in;
  const ControllerOutputs& out;
  const std::int16_t block;
  const bool plus;
  const std::int16_t wBlock;
  const std::int16_t disp;
  const std::uint8_t coreType;         // the configuration does not change during a calc
  ControllerDisplayRecord M{nullptr};  // the master of a slave
  bool slave = false;
  bool closed = false;  // a slave whose page is closed
  std::uint16_t oplock = 0;
  std::uint16_t ostart = 0;
  std::uint16_t rstart = 0;
  bool parNoWired = false;
};

void ControllerCalc::ServeCascade() {
  M = MasterOf(D);
  slave = (D.Status() & CTL_STATUS_SLAVE) && M.p != nullptr;
  if (slave) {
    M.SetStatusBits(CTL_STATUS_MASTER, true);
    const PageEnumValue casc = D.Choice(ctl_display::kCascadeField);
    casc.SetLocked((wBlock == 0 || wBlock == 1) ? 1 : 0);
    const std::uint16_t ps = D.U16(ctl_display::kPageStatus);
    const bool open = !((ps & 0x20) && !(ps & 0x10));
    D.SetStatusBits(CTL_STATUS_OPEN, open);
    D.SetStatusBits(CTL_STATUS_CLOSED, !open);
    if (!open) {
      const PageEnumValue sel = D.Choice(ctl_display::kSelectField);
      if (sel.Committed()) {
        const PageEnumValue msel = M.Choice(ctl_display::kSelectField);
        msel.SetValue(sel.Value());
        msel.SetCommitted(sel.Committed());
        sel.SetValue(0);
        sel.SetCommitted(0);
      }
      const PageFloatValue sp = D.Value(ctl_display::kSetpointField);
      if (sp.Committed()) {
        const PageFloatValue msp = M.Value(ctl_display::kSetpointField);
        msp.SetValue(sp.Value());
        msp.SetCommitted(sp.Committed());
        sp.SetCommitted(0);
      }
      if (D.Status() & CTL_STATUS_REFRESH) {
        M.SetStatusBits(CTL_STATUS_SHOW_XW | CTL_STATUS_SHOW_X, false);
        if (disp == 1) M.SetStatusBits(CTL_STATUS_SHOW_XW, true);
        if (disp == 2) M.SetStatusBits(CTL_STATUS_SHOW_X, true);
      }
    }
    if (casc.Committed()) {
      if (casc.Value() == 0) {
        in.wiCmd = 0;
        in.w2Cmd = 0;
      } else {
        in.wiCmd = 1;
      }
      casc.SetCommitted(0);
    }
  } else if (D.Status() & CTL_STATUS_MASTER) {
    // For the allowed-mode marks in the page status; c still holds the
    // records as stored.
    std::uint16_t flags[5] = {1, 0, 0, 0, 0};
    BuildModeList(c, c.in, c.cfg, flags);
    D.SetStatusBits(CTL_STATUS_W_LOCKED, wBlock == 0);
    const std::uint16_t st = D.Status(), kind = D.BarKind();
    if ((st & CTL_STATUS_SHOW_XW) && !(kind & CTL_BAR_XW)) {
      SelectDisplayBar(1, block);
    } else if ((st & CTL_STATUS_SHOW_X) && !(kind & CTL_BAR_X)) {
      SelectDisplayBar(2, block);
    } else if ((st & CTL_STATUS_REFRESH) && (kind & (CTL_BAR_X | CTL_BAR_XW))) {
      D.SetStatusBits(CTL_STATUS_SHOW_XW | CTL_STATUS_SHOW_X, false);
      SelectDisplayBar(static_cast<std::uint16_t>(disp), block);
    }
  }
  closed = slave && (D.Status() & CTL_STATUS_CLOSED);
}

void ControllerCalc::TakeLockAndPreset() {
  D.SetStatusBits(CTL_STATUS_REFRESH, false);
  if (in.presetCmd) in.outputMemory = in.presetValue;
  oplock = c.DI(DIN_OPLOCK);
  if (oplock == 0) {
    c.bs.manualLatch = 0;
  } else if (c.DI(DIN_AM) == 1 && in.dinManual == 0 && c.bs.manualLatch == 0) {
    c.bs.manualLatch = 1;
    c.bs.manualRequest = 0;
    D.SetU8(ctl_display::kManualState, 0);
    in.manualCmd = 0;
  }
}

void ControllerCalc::ReadDigitalInputs() {
  in.dinInc = c.DIBit(DIN_INC);
  in.dinDec = c.DIBit(DIN_DEC);
  in.dinXFail = c.DIBit(DIN_XF);
  in.dinYpFail = c.DIBit(DIN_YPF);
  in.dinManual = c.DIBit(DIN_AM);
  in.dinW2 = c.DIBit(DIN_W2);
  if (c.AnalogWired(CIN_WEXT) || c.DigitalWired(DIN_WEWI)) in.dinWi = c.DIBit(DIN_WEWI);
  in.dinPOnly = c.DIBit(DIN_PIP);
  in.dinOvcPlus = c.DIBit(DIN_OVC_PLUS);
  in.dinOvcMinus = c.DIBit(DIN_OVC_MINUS);
  in.dinTrack = c.DIBit(DIN_TRACK);
  in.dinY2 = c.DIBit(DIN_Y2);
  in.dinOff = c.DIBit(DIN_OFF);
  in.dinYhm = c.DIBit(DIN_SMHM);
  in.wStop = c.DIBit(DIN_WSTOP);
  const std::uint16_t grOff = c.DI(DIN_GROFF);
  if (grOff == 0) in.rampOn = 1;
  if (grOff == 1) in.rampOn = 0;
}

void ControllerCalc::ReadStartEdges() {
  ostart = c.DI(DIN_OSTART);
  rstart = c.DI(DIN_RSTART);
  if (ostart != c.bs.lastOstart) {
    if (c.bs.lastOstart == 0 && ostart == 1) {
      in.tuneStartEdge = 1;
    } else {
      in.tuneStartEdge = 0;
      in.tuneCmd = 0;
    }
  }
  if (rstart != c.bs.lastRstart && c.bs.lastRstart == 0 && rstart == 1) in.rampStartEdge = 1;
}

void ControllerCalc::ReadAnalogInputs() {
  const float wExt = c.AI(CIN_WEXT);
  in.wExtChanged = wExt != in.wExt ? 1 : 0;
  in.x1 = c.AI(CIN_X1);
  in.x2 = c.AI(CIN_X2);
  in.x3 = c.AI(CIN_X3);
  in.wExt = wExt;
  in.ovcPlus = c.AI(CIN_OVC_PLUS);
  in.ovcMinus = c.AI(CIN_OVC_MINUS);
  in.yp = c.AI(CIN_YP);
  in.yhm = c.AI(CIN_YHM);
  in.yAdd = c.AI(CIN_YADD);
  parNoWired = plus && c.AnalogWired(layout.parNoInput);
  if (plus) {
    const float v = ClampValue(c.AI(layout.parNoInput), 1.0f, 6.0f);
    in.paramSetIndex = static_cast<std::uint8_t>(fconv::TruncToInt32(v) - 1);
  }
}

void ControllerCalc::TakeManualRequest() {
  const std::uint8_t manualState = D.U8(ctl_display::kManualState);
  if (c.bs.manualRequest != manualState) {
    if (oplock != 0) {
      D.SetU8(ctl_display::kManualState, static_cast<std::uint8_t>(c.bs.manualRequest));
      in.manualCmd = static_cast<std::uint8_t>(c.bs.manualRequest);
    } else {
      in.manualCmd = manualState;
      c.bs.manualRequest = manualState;
    }
  }
  if (plus && !parNoWired) {
    const PageIntValue f = D.Number(ctl_display::kParamSetField);
    if (f.Committed()) {
      std::int16_t v = f.Value();
      if (v < 1) v = 1;
      if (v > 6) v = 6;
      f.SetValue(v);
      in.paramSetInput = static_cast<std::uint8_t>(v - 1);
    }
  }
}

void ControllerCalc::TakePageFields() {
  const PageFloatValue sp = D.Value(ctl_display::kSetpointField);
  if (sp.Committed() == 1) {
    in.wHandOver = 2;
    in.wInternal = sp.Value();
    sp.SetCommitted(0);
  }
  const PageEnumValue sel = D.Choice(ctl_display::kSelectField);
  std::uint8_t selLocked;
  if (closed)
    selLocked = (M.Status() & CTL_STATUS_W_LOCKED) ? 1 : 0;
  else
    selLocked = (wBlock == 0 || (wBlock == 2 && ConfigSetpointFunction(&c.cfg) != 1)) ? 1 : 0;
  sel.SetLocked(selLocked);
  if (sel.Committed()) {
    switch (sel.Value()) {
      case 1: in.wiCmd = 0; break;
      case 2: in.wiCmd = 1; break;
      case 3: in.w2Cmd = 1; break;
      case 4: in.w2Cmd = 0; break;
      default: break;  // not in the list: ignored
    }
    sel.SetValue(0);
    sel.SetCommitted(0);
  }
  const PageFloatValue sp2 = D.Value(ctl_display::kSetpointField2);
  if (sp2.Committed() == 1) {
    in.wHandOver = 2;
    in.wInternal = sp2.Value();
    sp2.SetCommitted(0);
  }
  in.keyInc = D.U8(ctl_display::kPageKeyInc) ? 1 : 0;
  in.keyDec = D.U8(ctl_display::kPageKeyDec) ? 1 : 0;
  D.SetU8(ctl_display::kPageKeyInc, 0);
  D.SetU8(ctl_display::kPageKeyDec, 0);
  if (plus) {
    const PageIntValue popt = D.Number(ctl_display::kPoptField);
    if (popt.Committed()) {
      std::int16_t v = popt.Value();
      if (v < 1) v = 1;
      if (v > 6) v = 6;
      c.SetIntParam(layout.poptParam, v);
      c.SetIntStaged(layout.poptParam, v);
      popt.SetValue(v);
      popt.SetCommitted(0);
    } else {
      popt.SetValue(static_cast<std::int16_t>(c.TuneSet() + 1));
    }
    c.par.tuneSet = c.TuneSet();
  }
}

void ControllerCalc::TakeTuningRequest() {
  const PageEnumValue opt = D.Choice(ctl_display::kOptimiseField);
  if (opt.Committed() == 1) {
    if (opt.Value() == 10) c.bs.pageTuneRequest = 1;
    if (opt.Value() == 11) c.bs.pageTuneRequest = 0;
  }
  if (c.bs.pageTuneRequest != c.bs.lastPageTuneRequest || ostart != c.bs.lastOstart)
    in.tuneCmd = c.bs.pageTuneRequest ? 1 : in.tuneStartEdge;
}

void ControllerCalc::FollowManualAndTuning() {
  if (in.manualCmd == 0) {
    if (c.bs.manualRequest == 1) {
      D.SetU8(ctl_display::kManualState, 0);
      c.bs.manualRequest = 0;
    }
    if (in.dinManual == 0 && out.manualActive == 1) {
      D.SetU8(ctl_display::kManualState, 1);
      c.bs.manualRequest = 1;
    }
  }
  if (in.tuneCmd == 0) {
    c.bs.pageTuneRequest = 0;
    in.tuneStartEdge = 0;
  }
}

void ControllerCalc::WriteOutputs() {
  c.SetDO(DOUT_Y1, out.y1);
  c.SetDO(DOUT_Y2, out.y2);
  c.SetDO(DOUT_CFAIL, out.failActive);
  c.SetDO(DOUT_OFF, out.offActive);
  c.SetDO(DOUT_AM, out.manualActive);
  c.SetDO(DOUT_Y2ACTIVE, out.y2Active);
  c.SetDO(DOUT_WEWI, out.internalActive);
  c.SetDO(DOUT_PIP, out.pOnlyActive);
  c.SetDO(DOUT_ORUN, out.tuneRunning);
  c.SetDO(DOUT_OSTAB, out.processStable);
  c.SetDO(DOUT_OERR, out.tuneError);
  c.SetDO(DOUT_XWSUP, out.xwSuppress);
  c.SetAO(COUT_WEFF, out.wEff);
  c.SetAO(COUT_X, out.x);
  c.SetAO(COUT_Y, out.y);
  c.SetAO(COUT_XW, out.xw);
  c.SetAO(COUT_W, out.w);
  c.SetAO(COUT_YOUT1, out.yOut1);
  c.SetAO(COUT_YOUT2, out.yOut2);
  D.SetU8(ctl_display::kHideInput, c.DIBit(DIN_HIDE));
  D.SetU8(ctl_display::kLockInput, c.DIBit(DIN_LOCK));
  if (plus) {
    const std::int16_t active = static_cast<std::int16_t>(out.paramSetActive + 1);
    c.SetAO(layout.parNoOutput, static_cast<float>(active));
    const PageIntValue f = D.Number(ctl_display::kParamSetField);
    f.SetValue(active);
    f.SetMinimum(1);
    f.SetMaximum(6);
    f.SetLocked(ConfigSetSource(&c.cfg) == 2 ? 0 : 1);
    if (c.st.holdReq == 0) f.SetCommitted(0);
  }
}

void ControllerCalc::WritePageStatus() {
  const std::uint8_t sps = out.setpointStatus;
  std::uint16_t ps = 0;
  if (sps & 8) ps |= 1u << 0;
  if (out.manualActive) ps |= 1u << 1;
  if (sps & 4) ps |= 1u << 2;
  if (sps & 1) ps |= 1u << 4;
  if (!(sps & 2) && ConfigSetpointFunction(&c.cfg) == 1) ps |= 1u << 5;
  if (out.xFail) ps |= 1u << 6;
  if (out.y2Active) ps |= 1u << 7;
  if (out.yhmActive) ps |= 1u << 8;
  if (in.dinYpFail) ps |= 1u << 9;
  if (out.offActive) ps |= 1u << 10;
  if (out.tuneRunning) ps |= 1u << 11;
  if (c.st.modeState == MODE_TUNING_ERROR) ps |= 1u << 12;
  D.SetU16(ctl_display::kPageStatus, ps);
}

void ControllerCalc::WriteOverrideIndication() {
  {
    const std::uint8_t covc = ConfigOverride(&c.cfg);
    std::uint16_t kind = D.BarKind();
    auto setBit = [&](std::uint16_t bit, bool on) { kind = static_cast<std::uint16_t>(on ? kind | bit : kind & ~bit); };
    const float y = out.y, ymin = c.par.yMin, ymax = c.par.yMax;
    if (SteppingCoreType(coreType)) {
      if (covc == 1) setBit(CTL_BAR_OVC_PLUS, out.overrideState == 2);
      if (covc == 2) setBit(CTL_BAR_OVC_MINUS, out.overrideState == 1);
    } else if (covc == 1) {
      setBit(CTL_BAR_OVC_PLUS, y == in.ovcPlus || y == ymin + 1.0f);
    } else if (covc == 2) {
      setBit(CTL_BAR_OVC_MINUS, y == in.ovcMinus || y == ymax - 1.0f);
    } else if (covc == 3) {
      setBit(CTL_BAR_OVC_PLUS, y == c.st.yMaxEff && y < ymax - 0.1f);
      setBit(CTL_BAR_OVC_MINUS, y == c.st.yMinEff && y > ymin + 0.1f);
    }
    D.SetBarKind(kind);
  }
}

void ControllerCalc::WriteValueFields() {
  const std::uint8_t xdp = c.XDp();
  const float w0 = c.FloatParam(FP_W0), w100 = c.FloatParam(FP_W100);
  D.SetValueField(ctl_display::kXField, out.x, c.FloatConfig(FC_XN0), c.FloatConfig(FC_XN100), xdp, 1);
  for (std::size_t off : {ctl_display::kWeffField, ctl_display::kWeffField2}) {
    const PageFloatValue f = D.Value(off);
    f.SetValue(out.wEff);
    f.SetMinimum(w0);
    f.SetMaximum(w100);
    f.SetDecimals(xdp);
  }
  if (closed) {
    const PageFloatValue m = M.Value(ctl_display::kSetpointField);
    const PageFloatValue f = D.Value(ctl_display::kSetpointField);
    f.SetValue(m.Value());
    f.SetMinimum(m.Minimum());
    f.SetMaximum(m.Maximum());
    f.SetDecimals(m.Decimals());
    f.SetLocked(m.Locked());
  } else {
    D.SetValueField(ctl_display::kSetpointField, in.wInternal, w0, w100, xdp, 0);
  }
  D.SetValueField(ctl_display::kSetpointField2, in.wInternal, w0, w100, xdp, 0);
  D.SetU8(ctl_display::kCalcDone, 1);
  {
    const std::uint8_t t = coreType;
    float yShown = out.y;
    if (t == CORE_SIGNAL1 || t == CORE_SIGNAL2 || t == CORE_STEPPING) yShown = 0.0f;
    if (t == CORE_CONTINUOUS_YP) yShown = out.yOut1;
    const PageFloatValue yf = D.Value(ctl_display::kYField);
    yf.SetValue(yShown);
    yf.SetLocked(c.st.modeState == MODE_MANUAL ? 0 : 1);
  }
}

void ControllerCalc::WriteBarAndTuningInfo() {
  WriteDisplayBarValue(c, out, c.st.deviation);
  const PageEnumValue opt = D.Choice(ctl_display::kOptimiseField);
  D.SetF32(ctl_display::kYValue, out.y);
  D.SetU8(ctl_display::kOptHide, c.DIBit(DIN_OHIDE));
  // A step function keeps its index for the life of the process: the field
  // is rewritten only when it names another function (the search for an
  // index walks the whole table).
  const auto& stepFunctions = EnumStepFunctions();
  if (stepFunctions.Get(opt.PreviousRef()) != layout.tuneStepDown) opt.SetPrevious(layout.tuneStepDown);
  if (stepFunctions.Get(opt.NextRef()) != layout.tuneStepUp) opt.SetNext(layout.tuneStepUp);
  opt.SetCommitted(0);
  if (const DurovAdaptState* a = c.Adapt()) {
    std::int16_t v = a->statusText;
    if (!out.tuneRunning && out.tuneError && c.st.tuneRequest != 0) v = 9;
    opt.SetValue(v);
    c.ret.tuneResultHeat = static_cast<std::uint8_t>(a->statusCode & 0xFF);
    D.SetU16(ctl_display::kInfoWord1, static_cast<std::uint16_t>(a->statusCode));
    D.SetF32(ctl_display::kInfoValue1, c.par.paramSets[0][DSET_KP]);
    D.SetF32(ctl_display::kInfoValue2, c.par.paramSets[0][DSET_TN]);
    D.SetF32(ctl_display::kInfoValue3, static_cast<float>(fconv::SatToInt16(a->statusTime)));
    D.SetF32(ctl_display::kInfoValue4, c.par.paramSets[0][DSET_TV]);
    return;
  }
  {
    std::int16_t v = c.st.tuneState;
    if (c.st.tuneTooClose == 1 && (c.st.tuneState == 2 || c.st.tuneState == 7))
      v = 8;
    else if (c.st.tuneState == 7 && out.tuneError == 1)
      v = 9;
    opt.SetValue(v);
  }
  D.SetU16(ctl_display::kInfoWord1, c.ret.tuneResultHeat);
  D.SetF32(ctl_display::kInfoValue1, c.ret.heatDelay);
  D.SetF32(ctl_display::kInfoValue2, c.ret.heatRise);
  D.SetU16(ctl_display::kInfoWord2, c.ret.tuneResultCool);
  D.SetF32(ctl_display::kInfoValue3, c.ret.coolDelay);
  D.SetF32(ctl_display::kInfoValue4, c.ret.coolRise);
}

void ControllerCalc::TakeTuningResults() {
  if (c.st.tuneResultReady == 1 && c.Adapt() != nullptr) {
    // The adaptation wrote its results into set 0 of the working copy; the
    // commands stay.
    for (int k = 0; k <= DSET_CWD; ++k) {
      c.SetFloatParam(c.SetParam(0) + k, c.par.paramSets[0][k]);
      c.SetFloatStaged(c.SetParam(0) + k, c.par.paramSets[0][k]);
    }
    D.SetU8(ctl_display::kManualState, 0);
    c.bs.manualRequest = 0;
    c.FloatFlag() = 1;
    c.st.tuneResultReady = 0;
  } else if (c.st.tuneResultReady == 1) {
    const std::uint8_t set = plus ? c.TuneSet() : 0;
    for (int k = 0; k < CONTROLLER_SET_VALUES; ++k) c.par.paramSets[set][k] = c.st.paramSet[k];
    for (int k = 0; k < 6; ++k) {
      c.SetFloatParam(c.SetParam(set) + k, c.st.paramSet[k]);
      c.SetFloatStaged(c.SetParam(set) + k, c.st.paramSet[k]);
    }
    if (c.st.tuneState != 4) {
      in.tuneStartEdge = 0;
      in.tuneCmd = 0;
      in.dinManual = 0;
    }
    D.SetU8(ctl_display::kManualState, 0);
    c.bs.manualRequest = 0;
    c.FloatFlag() = 1;
    c.st.tuneResultReady = 0;
  }
}

void ControllerCalc::TakeOverStagedParameters() {
  bool refresh = false;
  if (c.FloatFlag() == 1) {
    c.ActivateFloats();
    LatchMarks(in);
    if (PersistFloatParams(block, 1, static_cast<std::int16_t>(layout.floatCount)) == 0) {
      c.FloatFlag() = 0;
      if (c.IntFlag() == 0) refresh = true;
    }
  }
  if (c.IntFlag() == 1) {
    c.ActivateInts();
    if (PersistIntParams(block, 1, static_cast<std::int16_t>(layout.intCount)) == 0) {
      c.IntFlag() = 0;
      refresh = true;
    }
  }
  if (refresh) layout.refresh(c);
}

void ControllerCalc::PersistRetainedData() {
  ControllerState& st = c.st;
  if (c.bs.persistRequest == 1 || st.retainOffChanged || st.retainY2Changed || st.retainManualChanged ||
      st.retainWChanged || st.retainWiChanged || st.retainW2Changed || st.tuneResultRetain || st.paramSetChanged) {
    c.Store();
    if (PersistBlockData(block, 1, static_cast<std::int16_t>(CTL_PERSISTENT_WORDS)) == 0) {
      c.bs.persistRequest = 0;
      st.retainOffChanged = st.retainY2Changed = st.retainManualChanged = 0;
      st.retainWChanged = st.retainWiChanged = st.retainW2Changed = 0;
      st.tuneResultRetain = st.paramSetChanged = 0;
    }
  }
}

void ControllerCalc::RememberInputs() {
  c.bs.lastOstart = ostart;
  c.bs.lastRstart = rstart;
  c.bs.lastPageTuneRequest = c.bs.pageTuneRequest;
  c.Store();
}

}  // namespace

void ControllerBlockCalc(const ControllerTypeLayout& layout) {
  Ctl c(unfilled);
  if (!c.Open(CurrentBlock) || c.L != &layout) return;
  // A cascade input wired to anything but a master: nothing is computed.
  if (c.D.Status() & CTL_STATUS_CASC_ERROR) return;
  c.Load();
  ControllerCalc x(c, layout);
  x.ServeCascade();
  x.TakeLockAndPreset();
  x.ReadDigitalInputs();
  x.ReadStartEdges();
  x.ReadAnalogInputs();
  x.TakeManualRequest();
  x.TakePageFields();
  x.TakeTuningRequest();
  DurovAttachAdaptState(c.Adapt());
  ControllerCoreCycle(&c.in, &c.out, &c.par, &c.cfg, &c.st, &c.ret);
  DurovAttachAdaptState(nullptr);
  x.FollowManualAndTuning();
  x.WriteOutputs();
  x.WritePageStatus();
  x.WriteOverrideIndication();
  x.WriteValueFields();
  x.WriteBarAndTuningInfo();
  x.TakeTuningResults();
  x.TakeOverStagedParameters();
  x.PersistRetainedData();
  x.RememberInputs();
}
