// Internal to the controller blocks: one calc of CONTR, CONTR+ or DUROV,
// written once and compiled for each type with its template and layout, so
// that every element the calc reads or writes sits at a constant offset and
// every element the type lacks is known at compile time. Included by the
// type files only.
#pragma once

#include <cstdint>

#include "controllers/ControllerBlock.h"
#include "controllers/ControllerBlockView.h"
#include "interfaces/FloatToInt.h"
#include "runtime/engine/BlockPins.h"
#include "controllers/ControllerLink.h"

namespace ctl_block {

// CONTR and CONTR+ differ only in their counts and element numbers.
struct ContrFamilyShape {
  std::int16_t type;
  std::uint8_t sets, floatCount, intCount, wBlockParam, poptParam, cascInput, parNoInput, blNoOutput, parNoOutput;
  std::uint16_t xdpWord;
};
// Holds what CONTR and CONTR+ have in common, so a shape states just the counts and numbers that
// differ. SameNumbers maps each named element to its own number, so none of them counts as
// lacking, and adaptOff 0 stands for no adaptation record. Being constexpr, the result can
// initialise a constant layout whose fields the templates below resolve at compile time.
constexpr ControllerTypeLayout ContrFamilyLayout(const ContrFamilyShape& s) {
  return ControllerTypeLayout{.type = s.type,
                              .sets = s.sets,
                              .setValues = 6,
                              .setWriteFirst = 0,
                              .floatCount = s.floatCount,
                              .intCount = s.intCount,
                              .wBlockParam = s.wBlockParam,
                              .poptParam = s.poptParam,
                              .cascInput = s.cascInput,
                              .parNoInput = s.parNoInput,
                              .blNoOutput = s.blNoOutput,
                              .parNoOutput = s.parNoOutput,
                              .xdpWord = s.xdpWord,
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
                              .refresh = &RefreshContrParams,
                              .markFloat = &ContrMarkFloat,
                              .tuneStepDown = &TuneStepDown,
                              .tuneStepUp = &TuneStepUp};
}

// The named elements (CONTR's numbering) of one controller type through its
// pins: the same reads and writes as Ctl's accessors, with the numbers and
// offsets resolved at compile time.
template <const BlockTemplate& T, const ControllerTypeLayout& L>
struct ControllerPins {
  BlockPins<T> p;

  // Takes the element number as it is: the layout has no mapping table for analog inputs, so the
  // CIN_ numbers must hold for each type compiled with this template. CONTR+'s extra input is
  // passed as L.parNoInput.
  float AI(std::uint8_t n) const { return p.AnalogInput(n); }
  bool AnalogWired(std::uint8_t n) const { return p.AnalogSlotCell(n) != UnconnectedAnalog; }
  // A lacking element has number 0 and reads as 0, as if switched off, without touching the pins.
  // The word is returned unreduced, so callers that compare with 1 treat other non-zero values
  // differently from DIBit.
  std::uint16_t DI(ControllerDigitalInput n) const { return L.dinNo[n] ? p.DigitalInput(L.dinNo[n]) : 0; }
  std::uint8_t DIBit(ControllerDigitalInput n) const { return DI(n) != 0 ? 1 : 0; }
  // The number is tested first, so the slot of a lacking element is never looked up.
  bool DigitalWired(ControllerDigitalInput n) const {
    return L.dinNo[n] && p.DigitalSlotCell(L.dinNo[n]) != UnconnectedDigital;
  }
  void SetAO(std::uint8_t n, float v) const { p.SetAnalogOutput(n, v); }
  // Writes to an output the type lacks are dropped, which lets WriteOutputs list the outputs once
  // for all types. Any non-zero value is written as 1.
  void SetDO(ControllerDigitalOutput n, std::uint8_t v) const {
    if (L.doutNo[n]) p.SetDigitalOutput(L.doutNo[n], v ? 1 : 0);
  }
  float FloatParam(ControllerFloatParam n) const { return L.floatNo[n] ? p.FloatParam(L.floatNo[n]) : 0.0f; }
  void SetFloatParam(int n, float v) const { p.SetFloatParam(static_cast<unsigned>(n), v); }
  // Sets the staged copy; SetFloatParam sets the active one. A value changed from inside the calc
  // goes to both, since the next take-over makes the staged values active and would otherwise
  // bring back the old one. The integer pair below works the same way.
  void SetFloatStaged(int n, float v) const { p.SetPendingFloatParam(static_cast<unsigned>(n), v); }
  std::int16_t IntParam(int n) const { return p.IntParam(static_cast<unsigned>(n)); }
  void SetIntParam(int n, std::int16_t v) const { p.SetIntParam(static_cast<unsigned>(n), v); }
  void SetIntStaged(int n, std::int16_t v) const { p.SetPendingIntParam(static_cast<unsigned>(n), v); }
  float FloatConfig(int n) const { return p.FloatConfig(static_cast<unsigned>(n)); }
  std::int16_t IntConfig(ControllerIntConfig n) const {
    return L.intConfigNo[n] ? p.IntConfig(L.intConfigNo[n]) : std::int16_t{0};
  }
  std::uint8_t CoreType() const { return L.coreTypeOf(IntConfig(KC_CFUNC)); }
  std::uint8_t XDp() const { return static_cast<std::uint8_t>(IntConfig(KC_XDP)); }
  // The 0-based parameter set self-tuning works on.
  std::uint8_t TuneSet() const {
    // Without POpt the set is always 0. Otherwise the parameter is limited to 1..6 before 1 is
    // taken off: 0 gives index 0, 3 gives 2 and 9 gives 5, so the result can index the six sets
    // directly.
    if (L.poptParam == 0) return 0;
    const std::int16_t popt = IntParam(L.poptParam);
    return static_cast<std::uint8_t>((popt < 1 ? 1 : popt > 6 ? 6 : popt) - 1);
  }
  // First float parameter of set s (0-based).
  int SetParam(int s) const { return L.floatNo[FP_SET1] + L.setValues * s; }
};

// One calc of a controller block: the opened block, its page record and what
// the phases pass on to each other.
template <const BlockTemplate& T, const ControllerTypeLayout& L>
struct ControllerCalc {
  // Members are initialised in the order of their declaration, not of this list: e has to stay
  // declared before wBlock, disp and coreType, which read through it. The references bind to the
  // records inside ctl, so ctl must outlive this object.
  ControllerCalc(Ctl& ctl, BlockPins<T> pins)
      : c(ctl),
        e{pins},
        D(ctl.D),
        in(ctl.in),
        out(ctl.out),
        block(ctl.block),
        wBlock(e.IntParam(L.wBlockParam)),
        disp(e.IntConfig(KC_DISP)),
        coreType(e.CoreType()) {}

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

  // A compile-time constant, but used in plain if statements: the CONTR+ branches are still
  // compiled for the other types, where L.parNoInput, L.parNoOutput and L.poptParam may be 0, and
  // must stay valid code there.
  static constexpr bool plus = L.type == CONTR_PLUS_TYPE;

  Ctl& c;
  const ControllerPins<T, L> e;  // the block's elements at the type's offsets
  const ControllerDisplayRecord& D;
  ControllerInputs& in;
  const ControllerOutputs& out;
  const std::int16_t block;
  // Read at construction, so a staged value taken over near the end of this calc takes effect in
  // the next one.
  const std::int16_t wBlock;
  const std::int16_t disp;
  const std::uint8_t coreType;         // the configuration does not change during a calc
  // Null until ServeCascade sets it, and possibly null afterwards. It may be used only where slave
  // or closed is true, as both imply a master was found.
  ControllerDisplayRecord M{nullptr};  // the master of a slave
  bool slave = false;
  bool closed = false;  // a slave whose page is closed
  // The raw input words of this calc, kept so that later phases and RememberInputs work with the
  // same readings that the edge detection used.
  std::uint16_t oplock = 0;
  std::uint16_t ostart = 0;
  std::uint16_t rstart = 0;
  bool parNoWired = false;
};

// Runs first because it needs marks that later phases change: the refresh request, which
// TakeLockAndPreset clears, and the page status word, which WritePageStatus rewrites. A block that
// is both slave and master takes the slave branch alone.
template <const BlockTemplate& T, const ControllerTypeLayout& L>
inline void ControllerCalc<T, L>::ServeCascade() {
  M = MasterOf(D);
  slave = (D.Status() & CTL_STATUS_SLAVE) && M.p != nullptr;
  if (slave) {
    // Set anew in each calc of the slave; the master finds the mark in its own calc and then takes
    // the other branch below.
    M.SetStatusBits(CTL_STATUS_MASTER, true);
    const PageEnumValue casc = D.Choice(ctl_display::kCascadeField);
    casc.SetLocked((wBlock == 0 || wBlock == 1) ? 1 : 0);
    // This is the word WritePageStatus left in the previous calc, so the state follows one calc
    // late. 0x20 without 0x10 means closed; 0x30, 0x10 and 0 all mean open.
    const std::uint16_t ps = D.U16(ctl_display::kPageStatus);
    const bool open = !((ps & 0x20) && !(ps & 0x10));
    D.SetStatusBits(CTL_STATUS_OPEN, open);
    D.SetStatusBits(CTL_STATUS_CLOSED, !open);
    if (!open) {
      const PageEnumValue sel = D.Choice(ctl_display::kSelectField);
      // The choice moves to the master's field, where the master's own calc picks it up. Clearing
      // it here keeps TakePageFields from also applying it to this block.
      if (sel.Committed()) {
        const PageEnumValue msel = M.Choice(ctl_display::kSelectField);
        msel.SetValue(sel.Value());
        msel.SetCommitted(sel.Committed());
        sel.SetValue(0);
        sel.SetCommitted(0);
      }
      // The setpoint moves in the same way. Its value needs no clearing, because WriteValueFields
      // overwrites the field with the master's setpoint while the page is closed.
      const PageFloatValue sp = D.Value(ctl_display::kSetpointField);
      if (sp.Committed()) {
        const PageFloatValue msp = M.Value(ctl_display::kSetpointField);
        msp.SetValue(sp.Value());
        msp.SetCommitted(sp.Committed());
        sp.SetCommitted(0);
      }
      if (D.Status() & CTL_STATUS_REFRESH) {
        // Both marks are cleared first so that at most one remains: disp 1 asks for XW and disp 2
        // for X. With another kind neither is set, and the master can go back to its own bar.
        M.SetStatusBits(CTL_STATUS_SHOW_XW | CTL_STATUS_SHOW_X, false);
        if (disp == 1) M.SetStatusBits(CTL_STATUS_SHOW_XW, true);
        if (disp == 2) M.SetStatusBits(CTL_STATUS_SHOW_X, true);
      }
    }
    // Handled whether the page is open or closed. Value 0 also takes back the second setpoint
    // command; any other value sets wiCmd and leaves w2Cmd as it is.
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
    // A closed slave reads this mark through M and locks its own choice field by it.
    D.SetStatusBits(CTL_STATUS_W_LOCKED, wBlock == 0);
    // The bar is prepared again only when its kind does not match the request yet. When the master
    // itself is refreshed while it shows XW or X, the slave's requests are dropped and the bar
    // returns to the master's configured kind.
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
  // Tested together with slave, since a block that has lost its master may still carry the closed
  // mark from an earlier calc.
  closed = slave && (D.Status() & CTL_STATUS_CLOSED);
}

template <const BlockTemplate& T, const ControllerTypeLayout& L>
inline void ControllerCalc<T, L>::TakeLockAndPreset() {
  D.SetStatusBits(CTL_STATUS_REFRESH, false);
  // Done ahead of the core cycle, so the core already works from the preset value.
  if (in.presetCmd) in.outputMemory = in.presetValue;
  oplock = e.DI(DIN_OPLOCK);
  if (oplock == 0) {
    // Releasing the lock rearms the latch, so the page's manual request can be dropped once in
    // each period the lock is on.
    c.bs.manualLatch = 0;
  } else if (e.DI(DIN_AM) == 1 && in.dinManual == 0 && c.bs.manualLatch == 0) {
    // The condition is a rising edge: the input is 1 now while in.dinManual still holds the
    // earlier value. This must therefore run before ReadDigitalInputs. Request, page byte and
    // command are cleared together, or TakeManualRequest would see a difference and put the
    // request back.
    c.bs.manualLatch = 1;
    c.bs.manualRequest = 0;
    D.SetU8(ctl_display::kManualState, 0);
    in.manualCmd = 0;
  }
}

template <const BlockTemplate& T, const ControllerTypeLayout& L>
inline void ControllerCalc<T, L>::ReadDigitalInputs() {
  in.dinInc = e.DIBit(DIN_INC);
  in.dinDec = e.DIBit(DIN_DEC);
  in.dinXFail = e.DIBit(DIN_XF);
  in.dinYpFail = e.DIBit(DIN_YPF);
  in.dinManual = e.DIBit(DIN_AM);
  in.dinW2 = e.DIBit(DIN_W2);
  // With neither the external setpoint nor the switch input wired, dinWi keeps its stored value
  // instead of being forced to 0.
  if (e.AnalogWired(CIN_WEXT) || e.DigitalWired(DIN_WEWI)) in.dinWi = e.DIBit(DIN_WEWI);
  in.dinPOnly = e.DIBit(DIN_PIP);
  in.dinOvcPlus = e.DIBit(DIN_OVC_PLUS);
  in.dinOvcMinus = e.DIBit(DIN_OVC_MINUS);
  in.dinTrack = e.DIBit(DIN_TRACK);
  in.dinY2 = e.DIBit(DIN_Y2);
  in.dinOff = e.DIBit(DIN_OFF);
  in.dinYhm = e.DIBit(DIN_SMHM);
  in.wStop = e.DIBit(DIN_WSTOP);
  // Words other than 0 and 1 leave the ramp setting unchanged. A type without this input reads 0
  // and so has the ramp on.
  const std::uint16_t grOff = e.DI(DIN_GROFF);
  if (grOff == 0) in.rampOn = 1;
  if (grOff == 1) in.rampOn = 0;
}

template <const BlockTemplate& T, const ControllerTypeLayout& L>
inline void ControllerCalc<T, L>::ReadStartEdges() {
  ostart = e.DI(DIN_OSTART);
  rstart = e.DI(DIN_RSTART);
  // A change from 0 to 1 asks for a start; any other change, such as the fall back to 0, withdraws
  // the edge and the running command. TakeTuningRequest combines the result with the page's
  // request.
  if (ostart != c.bs.lastOstart) {
    if (c.bs.lastOstart == 0 && ostart == 1) {
      in.tuneStartEdge = 1;
    } else {
      in.tuneStartEdge = 0;
      in.tuneCmd = 0;
    }
  }
  // This phase only raises the mark; a falling rstart does not take it back.
  if (rstart != c.bs.lastRstart && c.bs.lastRstart == 0 && rstart == 1) in.rampStartEdge = 1;
}

template <const BlockTemplate& T, const ControllerTypeLayout& L>
inline void ControllerCalc<T, L>::ReadAnalogInputs() {
  const float wExt = e.AI(CIN_WEXT);
  // Compared before in.wExt is overwritten below; moved after that assignment it would never see a
  // change. The comparison is exact, so the smallest step counts.
  in.wExtChanged = wExt != in.wExt ? 1 : 0;
  in.x1 = e.AI(CIN_X1);
  in.x2 = e.AI(CIN_X2);
  in.x3 = e.AI(CIN_X3);
  in.wExt = wExt;
  in.ovcPlus = e.AI(CIN_OVC_PLUS);
  in.ovcMinus = e.AI(CIN_OVC_MINUS);
  in.yp = e.AI(CIN_YP);
  in.yhm = e.AI(CIN_YHM);
  in.yAdd = e.AI(CIN_YADD);
  parNoWired = plus && e.AnalogWired(L.parNoInput);
  if (plus) {
    // Limited before the conversion, so out-of-range values cannot produce a bad index, and the
    // fraction is cut off: 3.7 gives set 3 and index 2, while 0 gives index 0 and 8 gives index 5.
    const float v = ClampValue(e.AI(L.parNoInput), 1.0f, 6.0f);
    in.paramSetIndex = static_cast<std::uint8_t>(fconv::TruncToInt32(v) - 1);
  }
}

template <const BlockTemplate& T, const ControllerTypeLayout& L>
inline void ControllerCalc<T, L>::TakeManualRequest() {
  const std::uint8_t manualState = D.U8(ctl_display::kManualState);
  // manualRequest is the last accepted state, so a difference means the page byte was changed.
  // Under the lock the accepted state is written back to the page; otherwise the new state becomes
  // both the command and the accepted state.
  if (c.bs.manualRequest != manualState) {
    if (oplock != 0) {
      D.SetU8(ctl_display::kManualState, static_cast<std::uint8_t>(c.bs.manualRequest));
      in.manualCmd = static_cast<std::uint8_t>(c.bs.manualRequest);
    } else {
      in.manualCmd = manualState;
      c.bs.manualRequest = manualState;
    }
  }
  // A wired ParNo input takes precedence over the page field. The entry is limited to 1..6 and
  // handed on 0-based, so 4 becomes 3. It stays committed here; WriteOutputs clears it after the
  // core cycle once holdReq is 0.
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

template <const BlockTemplate& T, const ControllerTypeLayout& L>
inline void ControllerCalc<T, L>::TakePageFields() {
  const PageFloatValue sp = D.Value(ctl_display::kSetpointField);
  // For a closed slave ServeCascade has already moved this entry to the master, so nothing is
  // taken here.
  if (sp.Committed() == 1) {
    in.wHandOver = 2;
    in.wInternal = sp.Value();
    sp.SetCommitted(0);
  }
  const PageEnumValue sel = D.Choice(ctl_display::kSelectField);
  std::uint8_t selLocked;
  // A closed slave shows the master's lock. Otherwise wBlock 0 locks the field, and wBlock 2 locks
  // it unless the setpoint function is 1.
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
    // Cleared for unknown values too, so that they are not looked at again in the next calc.
    sel.SetValue(0);
    sel.SetCommitted(0);
  }
  const PageFloatValue sp2 = D.Value(ctl_display::kSetpointField2);
  // Taken after the first field, so this one wins if both are committed. It is not passed to the
  // master: even a closed slave applies it to itself.
  if (sp2.Committed() == 1) {
    in.wHandOver = 2;
    in.wInternal = sp2.Value();
    sp2.SetCommitted(0);
  }
  // The keys are read and then cleared, so one press acts for one calc unless the page sets it
  // again.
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
      // Written to the active and the staged parameter, so a later take-over of staged integers
      // keeps the page's choice.
      e.SetIntParam(L.poptParam, v);
      e.SetIntStaged(L.poptParam, v);
      popt.SetValue(v);
      popt.SetCommitted(0);
    } else {
      // Without an entry the field follows the parameter, shown in its limited 1-based form.
      popt.SetValue(static_cast<std::int16_t>(e.TuneSet() + 1));
    }
    // Set after the page entry was taken, so the core cycle of this calc already works on the
    // newly chosen set.
    c.par.tuneSet = e.TuneSet();
  }
}

template <const BlockTemplate& T, const ControllerTypeLayout& L>
inline void ControllerCalc<T, L>::TakeTuningRequest() {
  const PageEnumValue opt = D.Choice(ctl_display::kOptimiseField);
  if (opt.Committed() == 1) {
    // 10 starts and 11 stops self-tuning from the page; other values are ignored. The entry stays
    // committed until WriteBarAndTuningInfo clears it.
    if (opt.Value() == 10) c.bs.pageTuneRequest = 1;
    if (opt.Value() == 11) c.bs.pageTuneRequest = 0;
  }
  // The command is set only when one of the two sources changed, so a command that has ended is
  // not started again by a steady request. The page has priority: if ostart falls while the page
  // request is 1, ReadStartEdges clears tuneCmd and this line sets it back to 1.
  if (c.bs.pageTuneRequest != c.bs.lastPageTuneRequest || ostart != c.bs.lastOstart)
    in.tuneCmd = c.bs.pageTuneRequest ? 1 : in.tuneStartEdge;
}

template <const BlockTemplate& T, const ControllerTypeLayout& L>
inline void ControllerCalc<T, L>::FollowManualAndTuning() {
  // Evaluated after the core cycle, on the command as it now stands. The old request is dropped
  // first; if manual operation is active without the digital input asking for it, page and request
  // are set to 1 together. Keeping the two equal stops TakeManualRequest from taking the change
  // for an operator entry.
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

template <const BlockTemplate& T, const ControllerTypeLayout& L>
inline void ControllerCalc<T, L>::WriteOutputs() {
  e.SetDO(DOUT_Y1, out.y1);
  e.SetDO(DOUT_Y2, out.y2);
  e.SetDO(DOUT_CFAIL, out.failActive);
  e.SetDO(DOUT_OFF, out.offActive);
  e.SetDO(DOUT_AM, out.manualActive);
  e.SetDO(DOUT_Y2ACTIVE, out.y2Active);
  e.SetDO(DOUT_WEWI, out.internalActive);
  e.SetDO(DOUT_PIP, out.pOnlyActive);
  e.SetDO(DOUT_ORUN, out.tuneRunning);
  e.SetDO(DOUT_OSTAB, out.processStable);
  e.SetDO(DOUT_OERR, out.tuneError);
  e.SetDO(DOUT_XWSUP, out.xwSuppress);
  e.SetAO(COUT_WEFF, out.wEff);
  e.SetAO(COUT_X, out.x);
  e.SetAO(COUT_Y, out.y);
  e.SetAO(COUT_XW, out.xw);
  e.SetAO(COUT_W, out.w);
  e.SetAO(COUT_YOUT1, out.yOut1);
  e.SetAO(COUT_YOUT2, out.yOut2);
  D.SetU8(ctl_display::kHideInput, e.DIBit(DIN_HIDE));
  D.SetU8(ctl_display::kLockInput, e.DIBit(DIN_LOCK));
  if (plus) {
    // The core counts sets from 0; the output and the page count from 1, so index 2 appears as 3.
    const std::int16_t active = static_cast<std::int16_t>(out.paramSetActive + 1);
    e.SetAO(L.parNoOutput, static_cast<float>(active));
    const PageIntValue f = D.Number(ctl_display::kParamSetField);
    f.SetValue(active);
    f.SetMinimum(1);
    f.SetMaximum(6);
    f.SetLocked(ConfigSetSource(&c.cfg) == 2 ? 0 : 1);
    // The entry taken in TakeManualRequest is acknowledged here, but not while the core has a hold
    // request.
    if (c.st.holdReq == 0) f.SetCommitted(0);
  }
}

template <const BlockTemplate& T, const ControllerTypeLayout& L>
inline void ControllerCalc<T, L>::WritePageStatus() {
  // The setpoint bits move to new places: 8 to bit 0, 4 to bit 2 and 1 to bit 4. Bit 5 needs bit 2
  // of the source clear and setpoint function 1. With that function, status 1 gives 0x30 and
  // status 0 gives 0x20, which ServeCascade reads in the next calc as open and closed.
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

template <const BlockTemplate& T, const ControllerTypeLayout& L>
inline void ControllerCalc<T, L>::WriteOverrideIndication() {
  {
    const std::uint8_t covc = ConfigOverride(&c.cfg);
    // Starts from the stored kind and changes just the override bits of the configured mode, so
    // the bar selection in the other bits is kept.
    std::uint16_t kind = D.BarKind();
    auto setBit = [&](std::uint16_t bit, bool on) { kind = static_cast<std::uint16_t>(on ? kind | bit : kind & ~bit); };
    const float y = out.y, ymin = c.par.yMin, ymax = c.par.yMax;
    // Stepping types take the indication from the core's override state instead of comparing y
    // with a limit; for mode 3 they leave both bits as they were.
    if (SteppingCoreType(coreType)) {
      if (covc == 1) setBit(CTL_BAR_OVC_PLUS, out.overrideState == 2);
      if (covc == 2) setBit(CTL_BAR_OVC_MINUS, out.overrideState == 1);
    } else if (covc == 1) {
      // The comparison is exact: with ovcPlus 60, y must be 60 and not 59.9. The bit is also on at
      // 1 above the lower limit, for example y 1 with ymin 0.
      setBit(CTL_BAR_OVC_PLUS, y == in.ovcPlus || y == ymin + 1.0f);
    } else if (covc == 2) {
      setBit(CTL_BAR_OVC_MINUS, y == in.ovcMinus || y == ymax - 1.0f);
    } else if (covc == 3) {
      // The effective limit must lie more than 0.1 inside the configured range. With ymax 100 and
      // an effective limit of 80, y 80 sets the bit; with an effective limit of 100, y 100 does
      // not, so ordinary limiting is not shown as an override.
      setBit(CTL_BAR_OVC_PLUS, y == c.st.yMaxEff && y < ymax - 0.1f);
      setBit(CTL_BAR_OVC_MINUS, y == c.st.yMinEff && y > ymin + 0.1f);
    }
    D.SetBarKind(kind);
  }
}

template <const BlockTemplate& T, const ControllerTypeLayout& L>
inline void ControllerCalc<T, L>::WriteValueFields() {
  const std::uint8_t xdp = e.XDp();
  const float w0 = e.FloatParam(FP_W0), w100 = e.FloatParam(FP_W100);
  D.SetValueField(ctl_display::kXField, out.x, e.FloatConfig(FC_XN0), e.FloatConfig(FC_XN100), xdp, 1);
  for (std::size_t off : {ctl_display::kWeffField, ctl_display::kWeffField2}) {
    const PageFloatValue f = D.Value(off);
    f.SetValue(out.wEff);
    f.SetMinimum(w0);
    f.SetMaximum(w100);
    f.SetDecimals(xdp);
  }
  if (closed) {
    // A closed slave shows the master's setpoint with its range, decimals and lock, matching
    // ServeCascade, which sends entries made in this field to the master.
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
    // This affects just the page field: the analog output and the page's kYValue still carry
    // out.y. The field can be edited only in manual mode.
    if (t == CORE_SIGNAL1 || t == CORE_SIGNAL2 || t == CORE_STEPPING) yShown = 0.0f;
    if (t == CORE_CONTINUOUS_YP) yShown = out.yOut1;
    const PageFloatValue yf = D.Value(ctl_display::kYField);
    yf.SetValue(yShown);
    yf.SetLocked(c.st.modeState == MODE_MANUAL ? 0 : 1);
  }
}

template <const BlockTemplate& T, const ControllerTypeLayout& L>
inline void ControllerCalc<T, L>::WriteBarAndTuningInfo() {
  WriteDisplayBarValue(c, out, c.st.deviation);
  const PageEnumValue opt = D.Choice(ctl_display::kOptimiseField);
  D.SetF32(ctl_display::kYValue, out.y);
  D.SetU8(ctl_display::kOptHide, e.DIBit(DIN_OHIDE));
  // A step function keeps its index for the life of the process: the field
  // is rewritten only when it names another function (the search for an
  // index walks the whole table).
  const auto& stepFunctions = EnumStepFunctions();
  if (stepFunctions.Get(opt.PreviousRef()) != L.tuneStepDown) opt.SetPrevious(L.tuneStepDown);
  if (stepFunctions.Get(opt.NextRef()) != L.tuneStepUp) opt.SetNext(L.tuneStepUp);
  // The page's tuning entry is finished here, after TakeTuningRequest has seen it; from now on the
  // field's value shows the tuning state.
  opt.SetCommitted(0);
  // Types with an adaptation record show its status and the values of set 0, then return, so the
  // state mapping and ShowTuningResults below serve the other types.
  if (const DurovAdaptState* a = c.Adapt()) {
    std::int16_t v = a->statusText;
    // Code 9 replaces the adaptation's text when tuning has stopped with an error while a tuning
    // request is still set.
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
    // Code 8 has priority over the error code: state 7 with both tuneTooClose and tuneError set
    // shows 8, not 9. All other states are shown unchanged.
    if (c.st.tuneTooClose == 1 && (c.st.tuneState == 2 || c.st.tuneState == 7))
      v = 8;
    else if (c.st.tuneState == 7 && out.tuneError == 1)
      v = 9;
    opt.SetValue(v);
  }
  ShowTuningResults(D, c.ret);
}

template <const BlockTemplate& T, const ControllerTypeLayout& L>
inline void ControllerCalc<T, L>::TakeTuningResults() {
  if (c.st.tuneResultReady == 1 && c.Adapt() != nullptr) {
    // The adaptation wrote its results into set 0 of the working copy; the
    // commands stay.
    for (int k = 0; k <= DSET_CWD; ++k) {
      // Active and staged values are set alike, because the flag raised below makes
      // TakeOverStagedParameters activate the whole staged list in this same calc.
      e.SetFloatParam(e.SetParam(0) + k, c.par.paramSets[0][k]);
      e.SetFloatStaged(e.SetParam(0) + k, c.par.paramSets[0][k]);
    }
    D.SetU8(ctl_display::kManualState, 0);
    c.bs.manualRequest = 0;
    c.FloatFlag() = 1;
    c.st.tuneResultReady = 0;
  } else if (c.st.tuneResultReady == 1) {
    const std::uint8_t set = plus ? e.TuneSet() : 0;
    // The working copy is updated at once, since the refresh from the parameters waits until they
    // could be queued for storing.
    for (int k = 0; k < CONTROLLER_SET_VALUES; ++k) c.par.paramSets[set][k] = c.st.paramSet[k];
    for (int k = 0; k < 6; ++k) {
      // Sets lie one after another in the float parameters. With six values per set and the first
      // at 23, set index 2 covers 35 to 40.
      e.SetFloatParam(e.SetParam(set) + k, c.st.paramSet[k]);
      e.SetFloatStaged(e.SetParam(set) + k, c.st.paramSet[k]);
    }
    // In state 4 the commands stay. Otherwise they are cleared after FollowManualAndTuning has
    // run, so the page's tuning request itself is dropped by that phase in the next calc.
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

template <const BlockTemplate& T, const ControllerTypeLayout& L>
inline void ControllerCalc<T, L>::TakeOverStagedParameters() {
  bool refresh = false;
  if (c.FloatFlag() == 1) {
    // Activation and marks come before storing and are repeated in the next calc if the store is
    // refused, because the flag is cleared only on result 0.
    c.ActivateFloats();
    LatchMarks(in);
    if (PersistFloatParams(block, 1, static_cast<std::int16_t>(L.floatCount)) == 0) {
      c.FloatFlag() = 0;
      // With integers still staged the refresh is left to the block below, so that the core's
      // working copy is rebuilt from new floats and new integers together.
      if (c.IntFlag() == 0) refresh = true;
    }
  }
  if (c.IntFlag() == 1) {
    c.ActivateInts();
    if (PersistIntParams(block, 1, static_cast<std::int16_t>(L.intCount)) == 0) {
      c.IntFlag() = 0;
      refresh = true;
    }
  }
  if (refresh) L.refresh(c);
}

template <const BlockTemplate& T, const ControllerTypeLayout& L>
inline void ControllerCalc<T, L>::PersistRetainedData() {
  ControllerState& st = c.st;
  if (c.bs.persistRequest == 1 || st.retainOffChanged || st.retainY2Changed || st.retainManualChanged ||
      st.retainWChanged || st.retainWiChanged || st.retainW2Changed || st.tuneResultRetain || st.paramSetChanged) {
    // The calc works on loaded records, so they are written back to the instance before its
    // persistent words are queued. The change marks are cleared only when queuing succeeded;
    // otherwise the next calc tries again.
    c.Store();
    if (PersistBlockData(block, 1, static_cast<std::int16_t>(CTL_PERSISTENT_WORDS)) == 0) {
      c.bs.persistRequest = 0;
      st.retainOffChanged = st.retainY2Changed = st.retainManualChanged = 0;
      st.retainWChanged = st.retainWiChanged = st.retainW2Changed = 0;
      st.tuneResultRetain = st.paramSetChanged = 0;
    }
  }
}

template <const BlockTemplate& T, const ControllerTypeLayout& L>
inline void ControllerCalc<T, L>::RememberInputs() {
  // Must follow every phase that compares with these values; updated earlier, the edges of this
  // calc would be lost. The final Store also writes back all record changes made since the last
  // one, including the marks cleared above.
  c.bs.lastOstart = ostart;
  c.bs.lastRstart = rstart;
  c.bs.lastPageTuneRequest = c.bs.pageTuneRequest;
  c.Store();
}

// The calc of a controller type: FbContrCalc, FbContrPlusCalc and FbDurovCalc
// call it with their template and layout.
template <const BlockTemplate& T, const ControllerTypeLayout& L>
inline void ControllerBlockCalc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = BlockPins<T>::Of(b);
  if (!pins) return;
  Ctl c(unfilled);
  // The layout is compared by address, so the block's registered layout must be the very object
  // this template was compiled with. On a mismatch the block is left untouched.
  if (!c.Open(b, pins.View()) || c.L != &L) return;
  // A cascade input wired to anything but a master: nothing is computed.
  if (c.D.Status() & CTL_STATUS_CASC_ERROR) return;
  // Fills the records, which were left unfilled until the checks had passed. The phases after it
  // rely on them.
  c.Load();
  ControllerCalc<T, L> x(c, pins);
  x.ServeCascade();
  x.TakeLockAndPreset();
  x.ReadDigitalInputs();
  x.ReadStartEdges();
  x.ReadAnalogInputs();
  x.TakeManualRequest();
  x.TakePageFields();
  x.TakeTuningRequest();
  // The adaptation record is attached for the core cycle alone and detached right after it, so
  // that the cycle of another controller does not find this block's record. Types without one pass
  // null.
  DurovAttachAdaptState(c.Adapt());
  ControllerCoreCycle(&c.in, &c.out, &c.par, &c.cfg, &c.st, &c.ret);
  DurovAttachAdaptState(nullptr);
  x.FollowManualAndTuning();
  x.WriteOutputs();
  x.WritePageStatus();
  x.WriteOverrideIndication();
  x.WriteValueFields();
  x.WriteBarAndTuningInfo();
  // Has to come before the take-over: it fills the staged values and raises the float flag that
  // the next phase acts on, so tuning results are queued for storing in the same calc.
  x.TakeTuningResults();
  x.TakeOverStagedParameters();
  x.PersistRetainedData();
  x.RememberInputs();
}

}  // namespace ctl_block
