// Controller operating modes: the mode machine run once per cycle.
//
// Requests, highest priority first: off, Yhm, Y2, manual, fail, self-tuning.
// Each is the OR of a digital input and an operator command; the operator
// commands off, Yhm, Y2 and manual are also retained over a restart.
#include "controllers/ControllerCore.h"

namespace {

// Runs the operating mode as a state machine and turns requests into the flags the output stage
// acts on. ControllerModeInit restores a retained mode at start; after that ControllerModeCycle
// calls one handler per cycle, picked by st->modeState. A handler tests the requests in priority
// order, drops the flags of the mode it leaves and calls an Enter method, so the new mode's own
// handler first runs in the next cycle. The Retain methods copy changed operator commands into the
// retained record. Tuning is left through an extra state that waits until the tuner has stopped.
struct ModeContext {
  ControllerInputs* in;
  ControllerOutputs* out;
  ControllerConfig* cfg;
  ControllerState* st;
  ControllerRetained* ret;

  bool OffReq() const { return in->dinOff || in->offCmd; }
  bool YhmReq() const { return in->dinYhm || in->yhmCmd; }
  bool Y2Req() const { return in->dinY2 || in->y2Cmd; }
  bool ManualReq() const { return in->dinManual || in->manualCmd; }
  bool Failed() const { return out->xFail != 0; }

  void EnterOff() {
    out->offActive = 1;
    st->offMode = 1;
    st->modeState = MODE_OFF;
  }
  // The Entered flags mark the first cycle of a mode. ControllerOutputStage() clears them at its
  // end, so the mode cycle has to run before the output stage for an entry to be noticed.
  void EnterYhm() {
    out->yhmActive = 1;
    st->yhmMode = 1;
    st->yhmEntered = 1;
    st->modeState = MODE_YHM;
  }
  void EnterY2() {
    out->y2Active = 1;
    st->y2Mode = 1;
    st->y2Entered = 1;
    st->modeState = MODE_Y2;
  }
  void EnterManual() {
    st->manualEntered = 1;
    out->manualActive = 1;
    st->manual = 1;
    st->modeState = MODE_MANUAL;
  }
  void EnterFail() {
    st->failEntered = 1;
    out->failActive = 1;
    st->failMode = 1;
    // With behaviour 4 the output can still be adjusted by hand during a failure, so manual is
    // reported too. st->manual is not set, and Fail() has to take manualActive back when it
    // leaves.
    if (st->modeFailBehaviour == 4) out->manualActive = 1;
    st->modeState = MODE_FAIL;
  }
  void EnterTuning() {
    st->paramSetReselect = 0;
    st->tuneRequest = 1;
    st->modeState = MODE_TUNING;
  }
  void ClearTune() { in->tuneCmd = 0; }

  // Compares first, so handlers can call this every cycle without flagging an unchanged command.
  // Callers pass the operator command, not the digital input: a mode held by a contact alone is
  // not restored after a restart.
  static void Retain(std::uint8_t cmd, std::uint8_t& retained, std::uint8_t& flag) {
    if (retained != cmd) {
      retained = cmd;
      flag = 1;
    }
  }
  void RetainOff() { Retain(in->offCmd, ret->offRetained, st->retainOffChanged); }
  void RetainYhm() { Retain(in->yhmCmd, ret->yhmRetained, st->retainYhmChanged); }
  void RetainY2() { Retain(in->y2Cmd, ret->y2Retained, st->retainY2Changed); }
  void RetainManual() { Retain(in->manualCmd, ret->manualRetained, st->retainManualChanged); }
  void RetainAll() {
    RetainOff();
    RetainYhm();
    RetainY2();
    RetainManual();
  }
  void RetainFromYhm() {
    RetainYhm();
    RetainY2();
    RetainManual();
  }
  void RetainFromY2() {
    RetainY2();
    RetainManual();
  }
  // A retained byte forced to 0, flagged only when it changes.
  static void ClearRetained(std::uint8_t& retained, std::uint8_t& flag) {
    if (retained != 0) {
      retained = 0;
      flag = 1;
    }
  }

  void Automatic();
  void Tuning();
  void Fail();
  void Manual();
  void SecondOutput();
  void HandStation();
  void Off();
  void LeavingTuning();
};

// A tuning command that arrives together with a stronger request is discarded, not kept for later.
void ModeContext::Automatic() {
  if (OffReq()) {
    EnterOff();
    RetainAll();
    ClearTune();
  } else if (YhmReq()) {
    EnterYhm();
    RetainFromYhm();
    ClearTune();
  } else if (Y2Req()) {
    EnterY2();
    RetainFromY2();
    ClearTune();
  } else if (ManualReq()) {
    EnterManual();
    RetainManual();
    ClearTune();
  } else if (Failed()) {
    EnterFail();
    ClearTune();
  } else if (in->tuneCmd) {
    EnterTuning();
  }
}

// Serves both the running and the error state. A stronger request does not enter its mode
// directly: it is noted in modeTarget and tuneRequest is dropped, and LeavingTuning() completes
// the change. A target of 0 stands for no request, so the TARGET_ codes assigned here must not be
// 0.
void ModeContext::Tuning() {
  std::uint8_t target = 0;
  if (OffReq()) {
    RetainAll();
    target = TARGET_OFF;
  } else if (YhmReq()) {
    RetainFromYhm();
    target = TARGET_YHM;
  } else if (Y2Req()) {
    RetainFromY2();
    target = TARGET_Y2;
  } else if (ManualReq()) {
    RetainManual();
    target = TARGET_MANUAL;
  } else if (Failed()) {
    target = TARGET_FAIL;
  }
  if (target != 0) {
    ClearTune();
    st->tuneRequest = 0;
    st->modeTarget = target;
    st->modeState = MODE_LEAVING_TUNING;
    return;
  }
  // Withdrawing the command cancels the tuning, and it is also the way out of the error state when
  // no stronger request comes.
  if (in->tuneCmd == 0) {
    st->tuneRequest = 0;
    st->modeTarget = TARGET_AUTOMATIC;
    st->modeState = MODE_LEAVING_TUNING;
    return;
  }
  // In the error state the tests below must not run: with tuneError gone and the tuner stopped
  // they would count the failed tuning as finished.
  if (st->modeState != MODE_TUNING) return;
  if (out->tuneError) {
    st->modeState = MODE_TUNING_ERROR;
  } else if (out->tuneRunning == 0) {
    // Normal end. tuneRunning must be up by the first cycle after EnterTuning(), or the tuning
    // ends here at once. Manual is cleared because a tuning started from Manual() kept st->manual
    // set.
    ClearTune();
    st->tuneRequest = 0;
    st->paramSetBumpless = 1;
    st->paramSetReselect = 1;
    out->manualActive = 0;
    st->manual = 0;
    st->modeState = MODE_AUTOMATIC;
  }
}

// manualActive is cleared on the way out because EnterFail() may have set it. Yhm, Y2 and
// automatic restart the output stage through resetReq; manual does not, so ControllerManualValue()
// can go on from the last manual value.
void ModeContext::Fail() {
  if (OffReq()) {
    out->manualActive = out->failActive = st->failMode = 0;
    EnterOff();
    RetainAll();
    ClearTune();
  } else if (YhmReq()) {
    out->manualActive = out->failActive = st->failMode = 0;
    EnterYhm();
    st->resetReq = 1;
    RetainFromYhm();
    ClearTune();
  } else if (Y2Req()) {
    out->manualActive = out->failActive = st->failMode = 0;
    EnterY2();
    st->resetReq = 1;
    RetainFromY2();
    ClearTune();
  } else if (ManualReq()) {
    out->failActive = st->failMode = 0;
    EnterManual();
    RetainManual();
    ClearTune();
  } else if (!Failed()) {
    out->manualActive = out->failActive = st->failMode = 0;
    st->resetReq = 1;
    ClearTune();
    st->modeState = MODE_AUTOMATIC;
  }
}

void ModeContext::Manual() {
  if (OffReq()) {
    out->manualActive = st->manual = 0;
    EnterOff();
    RetainAll();
    ClearTune();
  } else if (YhmReq()) {
    out->manualActive = st->manual = 0;
    EnterYhm();
    RetainFromYhm();
    ClearTune();
  } else if (Y2Req()) {
    out->manualActive = st->manual = 0;
    EnterY2();
    RetainFromY2();
    // A closed manual contact rules the tuning out. The manual command is withdrawn first,
    // otherwise Tuning() would see ManualReq() in the next cycle and break off at once.
    ClearTune();
  } else if (in->dinManual == 0 && in->tuneCmd && !Failed()) {
    // The tuning starts from the manual output: manual stays set.
    in->manualCmd = 0;
    out->manualActive = 0;
    RetainManual();
    EnterTuning();
  } else if (in->dinManual == 0 && in->manualCmd == 0) {
    out->manualActive = st->manual = 0;
    RetainManual();
    // Manual outranks a failure, so a failure that came up meanwhile takes effect only now.
    if (Failed()) {
      EnterFail();
      ClearTune();
    } else {
      // tuneCmd is already 0 here: without a failure, a set command would have taken the branch
      // above.
      st->modeState = MODE_AUTOMATIC;
    }
  } else {
    ClearTune();
    RetainManual();
  }
}

void ModeContext::SecondOutput() {
  if (OffReq()) {
    out->y2Active = st->y2Mode = 0;
    EnterOff();
    RetainAll();
    ClearTune();
  } else if (YhmReq()) {
    out->y2Active = st->y2Mode = 0;
    EnterYhm();
    RetainFromYhm();
    ClearTune();
  } else if (!Y2Req()) {
    out->y2Active = st->y2Mode = 0;
    RetainY2();
    if (ManualReq()) {
      EnterManual();
      RetainManual();
      ClearTune();
    } else if (!Failed()) {
      // ManualReq() was false, so manualCmd is 0 and the retained byte has to follow it.
      ClearRetained(ret->manualRetained, st->retainManualChanged);
      ClearTune();
      st->modeState = MODE_AUTOMATIC;
    } else {
      ClearRetained(ret->manualRetained, st->retainManualChanged);
      EnterFail();
      ClearTune();
    }
  } else {
    RetainFromY2();
    ClearTune();
  }
}

// While Yhm holds, Y2 and manual commands are retained but do not act. On leaving they are tested
// again in priority order, so one given meanwhile takes over in the same cycle.
void ModeContext::HandStation() {
  if (OffReq()) {
    out->yhmActive = st->yhmMode = 0;
    EnterOff();
    RetainAll();
    ClearTune();
  } else if (!YhmReq()) {
    out->yhmActive = st->yhmMode = 0;
    RetainYhm();
    if (Y2Req()) {
      EnterY2();
      RetainFromY2();
      ClearTune();
    } else if (ManualReq()) {
      EnterManual();
      RetainManual();
      ClearTune();
    } else if (!Failed()) {
      ClearRetained(ret->y2Retained, st->retainY2Changed);
      RetainManual();
      ClearTune();
      st->modeState = MODE_AUTOMATIC;
    } else {
      ClearRetained(ret->manualRetained, st->retainManualChanged);
      EnterFail();
      ClearTune();
    }
  } else {
    RetainFromYhm();
    ClearTune();
  }
}

// Most ways out raise resetReq, so the next mode starts from a cleared output stage. RetainOff()
// stores the withdrawn command, so a restart does not bring off back.
void ModeContext::Off() {
  if (!OffReq()) {
    out->offActive = st->offMode = 0;
    RetainOff();
    if (YhmReq()) {
      EnterYhm();
      st->resetReq = 1;
      RetainFromYhm();
      ClearTune();
    } else if (Y2Req()) {
      EnterY2();
      st->resetReq = 1;
      RetainFromY2();
      ClearTune();
    } else if (ManualReq()) {
      EnterManual();
      st->resetReq = 1;
      RetainFromY2();
      ClearTune();
    } else if (!Failed()) {
      ClearRetained(ret->yhmRetained, st->retainYhmChanged);
      RetainFromY2();
      st->resetReq = 1;
      ClearTune();
      st->modeState = MODE_AUTOMATIC;
    } else {
      ClearRetained(ret->y2Retained, st->retainY2Changed);
      RetainManual();
      EnterFail();
      ClearTune();
    }
  } else {
    RetainAll();
    ClearTune();
  }
}

// The target is not chosen again while waiting. If off arrives when the target is Y2, Y2 is
// entered first and SecondOutput() changes to off one cycle later. The manual target alone leaves
// st->manual set throughout.
void ModeContext::LeavingTuning() {
  if (out->tuneRunning == 0) {
    switch (st->modeTarget) {
      case TARGET_AUTOMATIC:
        out->manualActive = st->manual = 0;
        st->modeState = MODE_AUTOMATIC;
        break;
      case TARGET_FAIL:
        out->manualActive = st->manual = 0;
        EnterFail();
        break;
      case TARGET_MANUAL: EnterManual(); break;
      case TARGET_Y2:
        out->manualActive = st->manual = 0;
        EnterY2();
        break;
      case TARGET_YHM:
        out->manualActive = st->manual = 0;
        EnterYhm();
        break;
      case TARGET_OFF:
        out->manualActive = st->manual = 0;
        EnterOff();
        break;
      default:
        // An unknown target cannot come from this machine; leave to automatic
        // rather than wait for ever.
        out->manualActive = st->manual = 0;
        st->modeState = MODE_AUTOMATIC;
        break;
    }
    st->paramSetBumpless = 1;
    st->paramSetReselect = 1;
  }
  // Also done while still waiting: a new tuning command is dropped, and changed operator commands
  // still reach the retained record.
  ClearTune();
  RetainAll();
}

}  // namespace

void ControllerModeInit(ControllerInputs* in, ControllerOutputs* out, ControllerConfig* cfg, ControllerState* st,
                        ControllerRetained* ret) {
  st->modeCoreType = ConfigCoreType(cfg);
  st->modeFailBehaviour = ConfigFailBehaviour(cfg);
  st->pOnlyCmdSeen = 0;

  out->pOnlyActive = 0;
  st->pOnly = st->tuneRequest = st->failMode = st->manual = st->y2Mode = st->yhmMode = st->offMode = 0;
  st->manualEntered = st->failEntered = st->yhmEntered = st->y2Entered = 0;
  out->failActive = out->manualActive = out->y2Active = out->yhmActive = out->offActive = 0;
  in->manualCmd = in->y2Cmd = in->yhmCmd = in->offCmd = 0;

  st->paramSetBumpless = 1;
  st->paramSetReselect = 1;
  st->resetReq = 1;
  st->modeState = MODE_AUTOMATIC;

  // Only the highest retained mode is restored, together with its command; without the command the
  // next cycle would find no request and leave the mode. Lower retained bytes lapse: with off and
  // Y2 both retained only offCmd becomes 1, and Off() then stores y2Cmd = 0.
  if (ret->offRetained) {
    out->offActive = st->offMode = in->offCmd = 1;
    st->modeState = MODE_OFF;
  } else if (ret->yhmRetained) {
    st->yhmEntered = out->yhmActive = st->yhmMode = in->yhmCmd = 1;
    st->modeState = MODE_YHM;
  } else if (ret->y2Retained) {
    st->y2Entered = out->y2Active = st->y2Mode = in->y2Cmd = 1;
    st->modeState = MODE_Y2;
  } else if (ret->manualRetained) {
    st->manualEntered = out->manualActive = st->manual = in->manualCmd = 1;
    st->modeState = MODE_MANUAL;
  }

  // Comes last, as restoring a mode is no change that needs storing.
  st->retainOffChanged = st->retainYhmChanged = st->retainY2Changed = st->retainManualChanged = 0;
}

void ControllerModeCycle(ControllerInputs* in, ControllerOutputs* out, ControllerConfig* cfg, ControllerState* st,
                         ControllerRetained* ret) {
  out->xFail = in->dinXFail;

  // Clearing the inputs themselves hides them from the Req methods. It also ends a restored mode
  // the core type does not support: a stepping core started in MODE_Y2 loses y2Cmd here, and
  // SecondOutput() leaves that mode in the first cycle.
  if (st->modeCoreType == CORE_SIGNAL1 || st->modeCoreType == CORE_SIGNAL2) {
    in->tuneCmd = 0;
    in->dinManual = in->manualCmd = 0;
    in->dinY2 = in->y2Cmd = 0;
    in->dinYhm = in->yhmCmd = 0;
  } else if (st->modeCoreType == CORE_STEPPING) {
    // Without position feedback there is no output value to drive to.
    in->dinY2 = in->y2Cmd = 0;
    in->dinYhm = in->yhmCmd = 0;
  }

  // P-only is no mode of its own; it is set alongside whichever mode is active.
  const std::uint8_t pOnly = (in->dinPOnly || in->pOnlyCmd) ? 1 : 0;
  out->pOnlyActive = st->pOnly = pOnly;
  st->pOnlyCmdSeen = in->pOnlyCmd;

  ModeContext m{in, out, cfg, st, ret};
  switch (st->modeState) {
    case MODE_AUTOMATIC: m.Automatic(); break;
    case MODE_TUNING:
    case MODE_TUNING_ERROR: m.Tuning(); break;
    case MODE_FAIL: m.Fail(); break;
    case MODE_MANUAL: m.Manual(); break;
    case MODE_Y2: m.SecondOutput(); break;
    case MODE_YHM: m.HandStation(); break;
    case MODE_OFF: m.Off(); break;
    case MODE_LEAVING_TUNING: m.LeavingTuning(); break;
    default:
      // Unused numbers: start over in automatic.
      st->modeState = MODE_AUTOMATIC;
      break;
  }
}
