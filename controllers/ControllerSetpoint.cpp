// Controller setpoint: internal W, external Wext or second setpoint W2, with
// ramps, bumpless start at the process value, snap band, tracking, the
// deviation-alarm suppression and the retained setpoint selections.
#include <cmath>

#include "controllers/ControllerCore.h"

namespace {

// Works out the effective setpoint wEff once per cycle, with the flags that depend on it.
// ControllerSetpointInit loads the retained values and has to run first; ControllerSetpointCycle
// then settles the internal setpoint, picks W2 or the internal or external source, moves wEff
// toward that target and updates status and alarm suppression. ControllerExternalSetpoint and
// ControllerSetpointSnap are steps of that cycle and rely on flags it has set before the call.
// Switches are found by comparing with the prev fields saved from the cycle before. While wStop is
// set, wEff stays where it is.
constexpr float kMinuteFactor = 0.016666668f;

// Turns a gradient per minute into a step per cycle, with sampleTime in seconds: a gradient of 60
// at 0.5 s gives 0.5. A gradient that is off yields 32000, but the cycle tests GradientSet itself
// and does not rely on that number as a limit.
float RampStep(float sampleTime, float gradient) {
  if (gradient == CONTROLLER_OFF_VALUE) return 32000.0f;
  return sampleTime * kMinuteFactor * gradient;
}

bool GradientSet(float g) { return g != CONTROLLER_OFF_VALUE; }

// A source switch with the ramp needing to travel: the output stage holds.
bool RampWouldMove(const ControllerInputs* in, const ControllerOutputs* out, const ControllerParams* par,
                   const ControllerState* st) {
  // Compares the target with the present wEff, so wTarget and wEff must both be up to date when
  // this is called. A direction without gradient does not count, since it is covered in one cycle.
  return in->rampOn && ((GradientSet(par->grwMinus) && st->wTarget < out->wEff) ||
                        (GradientSet(par->grwPlus) && out->wEff < st->wTarget));
}

}  // namespace

// The copy is made even when the selection is wired, but the return value reports a change to be
// retained only when wired is 0.
std::uint8_t CopyIfChanged(const std::uint8_t* source, std::uint8_t* destination, std::uint8_t wired) {
  if (*source == *destination) return 0;
  *destination = *source;
  return wired == 0 ? 1 : 0;
}

void ControllerRetainW2Selection(ControllerInputs* in, ControllerState* st, ControllerRetained* ret) {
  if (CopyIfChanged(&in->w2Cmd, &ret->w2Retained, in->dinW2)) st->retainW2Changed = 1;
}

void ControllerRetainWiSelection(ControllerInputs* in, ControllerState* st, ControllerRetained* ret) {
  if (CopyIfChanged(&in->wiCmd, &ret->wiRetained, in->dinWi)) st->retainWiChanged = 1;
}

// Recalculates only on request and then clears the request, so a changed gradient or sample time
// has no effect until rampRecalc is set. Clearing rampAtTarget makes the ramp look at its target
// again with the new steps.
void ControllerRampSteps(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par, ControllerState* st) {
  if (!in->rampRecalc) return;
  st->rampStepW2 = RampStep(st->sampleTime, par->grw2);
  st->rampStepDown = RampStep(st->sampleTime, par->grwMinus);
  st->rampStepUp = RampStep(st->sampleTime, par->grwPlus);
  in->rampRecalc = 0;
  out->rampAtTarget = 0;
}

void ControllerSetpointInit(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par, ControllerConfig*,
                            ControllerState* st, ControllerRetained* ret) {
  st->setpointFirst = 1;
  in->wRetainedCopy = in->wInternal = ret->wRetained;
  in->w2Cmd = ret->w2Retained;
  in->wiCmd = ret->wiRetained;
  // One-shot flags that make the first running cycle start from the process value. Without a
  // gradient there is nothing to ramp, and the flag stays 0.
  st->rampFromX = (GradientSet(par->grwMinus) || GradientSet(par->grwPlus)) ? 1 : 0;
  st->rampFromXW2 = GradientSet(par->grw2) ? 1 : 0;
  // Must be set before the call below, which otherwise returns at once and leaves the steps
  // uncalculated.
  in->rampRecalc = 1;
  ControllerRampSteps(in, out, par, st);
  st->rampCarryW2 = st->rampCarryUp = st->rampCarryDown = 0.0f;
  out->xwSuppress = 1;
}

// Puts wEff straight onto the target t when the setpoint is within two bands of it and the process
// value has come within one band or is already past it. With t = 100 and a band of 5, a setpoint
// of 108 snaps at x = 104 but not at x = 106. A setpoint already equal to t never matches, because
// the comparisons are strict.
void ControllerSetpointSnap(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par, ControllerConfig* cfg,
                            ControllerState* st, float t) {
  const bool external = !out->w2Active && !out->internalActive;
  float v = out->wEff;
  if (external) {
    v = in->wExt;
  } else if (!out->w2Active) {
    // With the internal setpoint the latch is dropped here, so each snap raises the requests
    // below. With an external setpoint they are raised once, until the caller clears the latch.
    st->snapLatched = 0;
  }
  st->snapBand = ConfigStructure(cfg) == 2 ? 1.0f : par->a;
  const float band = st->snapBand;
  const float x = out->x;
  if ((t < v && v < t + 2.0f * band && x < t + band) || (t - band < x && t - 2.0f * band < v && v < t)) {
    out->wEff = t;
    if (t == in->x3 && external) st->wTarget = t;
    if (st->snapLatched == 0) {
      st->dBlock = 1;
      st->bumplessReq = 1;
    }
    st->snapLatched = 1;
  }
}

// Makes the internal setpoint take over the process value (mode 2) or the last effective setpoint
// (mode 1) as the source changes. The three copies are written together so that a later restore
// brings back the same value; on an early return they keep their old one.
void ControllerTrackOnSwitch(ControllerInputs* in, ControllerOutputs* out, ControllerConfig* cfg, ControllerState* st,
                             ControllerRetained* ret) {
  const std::uint8_t mode = ConfigTracking(cfg);
  float v;
  if (mode == 2) {
    if (out->xFail || in->wStop) return;
    v = out->x * st->ratioReciprocal;
  } else if (mode == 1) {
    if (st->prevWExtHold) return;
    v = out->wEff;
  } else {
    return;
  }
  ret->wRetained = v;
  in->wRetainedCopy = v;
  in->wInternal = v;
}

void ControllerExternalSetpoint(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par,
                                ControllerConfig* cfg, ControllerState* st, ControllerRetained* ret) {
  ControllerRetainWiSelection(in, st, ret);
  out->internalActive = (in->dinWi || in->wiCmd) ? 1 : 0;

  bool switchRestarts = true;
  if (!out->internalActive) {
    st->wTarget = in->wExt;
    // An external setpoint is snapped only when it has changed while x3 stood still; otherwise the
    // latch is released for the next approach.
    if (st->x3Connected && in->x3 == st->prevX3 && in->wExtChanged && !in->wStop) {
      ControllerSetpointSnap(in, out, par, cfg, st, in->x3);
    } else {
      st->snapLatched = 0;
    }
    out->wExtHold |= in->wExtHold;
  } else {
    const std::uint8_t tracking = ConfigTracking(cfg);
    // True only in the cycle that goes from external to internal, because prevInternalActive still
    // holds the previous state.
    if (in->dinTrack && tracking != 0 && st->prevInternalActive == 0) {
      ControllerTrackOnSwitch(in, out, cfg, st, ret);
      st->retainWChanged = 1;
      // In mode 1 the internal setpoint now equals wEff, so restarting from the process value
      // would create the very jump that tracking avoids.
      if (tracking == 1) switchRestarts = false;
      if (tracking == 2) st->bumplessReq = 1;
    }
    st->wTarget = in->wInternal;
  }

  const bool switched = st->prevInternalActive != out->internalActive;
  // Leaving W2 restarts the ramp from the process value, and so does a source switch unless
  // tracking ruled it out. With a failed process value wEff goes directly to the target.
  if ((st->prevW2Active == 1 || (switched && switchRestarts)) && !in->wStop) {
    out->wEff = out->xFail ? st->wTarget : out->x * st->ratioReciprocal;
    out->rampAtTarget = 0;
    st->dBlock = 1;
    if (RampWouldMove(in, out, par, st)) st->bumplessReq = 1;
  }
}

void ControllerSetpointCycle(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par, ControllerConfig* cfg,
                             ControllerState* st, ControllerRetained* ret) {
  // Restore or hand over the internal setpoint.
  if (in->wRestore) {
    ret->wRetained = in->wRetainedCopy;
    st->retainWChanged = 1;
    in->wRestore = 0;
    in->wInternal = in->wRetainedCopy;
  }
  // Only the value 2 commits the internal setpoint to the retained copies; other nonzero values
  // are just acknowledged. If a restore came in the same cycle, it has already replaced wInternal,
  // so the restored value is what gets committed.
  if (in->wHandOver == 2) {
    in->wRetainedCopy = in->wInternal;
    ret->wRetained = in->wInternal;
    st->retainWChanged = 1;
    in->wHandOver = 0;
    if (!out->w2Active && out->internalActive) {
      st->dBlock = 1;
      if (RampWouldMove(in, out, par, st)) st->bumplessReq = 1;
    }
  } else if (in->wHandOver != 0) {
    in->wHandOver = 0;
  }

  // Re-arm the ramp on any change of its target.
  if (in->rampRearm) {
    out->rampAtTarget = 0;
    in->rampRearm = 0;
  }
  if (in->wExtChanged) out->rampAtTarget = 0;
  // Has to come before out->w is updated, or a changed internal setpoint would go unnoticed and
  // the ramp would stay finished.
  if (out->w != in->wInternal) out->rampAtTarget = 0;
  out->w = in->wInternal;
  ControllerRampSteps(in, out, par, st);

  // The first cycle takes the selections without treating them as switches.
  if (st->setpointFirst) {
    // Seeding the previous states from the same inputs as the current ones makes the comparisons
    // below find no difference.
    st->prevW2Active = (in->dinW2 || in->w2Cmd) ? 1 : 0;
    st->prevInternalActive = (in->dinWi || in->wiCmd) ? 1 : 0;
    st->setpointFirst = 0;
  } else {
    st->prevW2Active = out->w2Active;
    st->prevInternalActive = out->internalActive;
  }

  ControllerRetainW2Selection(in, st, ret);
  out->w2Active = (in->dinW2 || in->w2Cmd) ? 1 : 0;
  if (out->w2Active != st->prevW2Active) {
    out->rampAtTarget = 0;
    st->dBlock = 1;
    if (in->rampOn && GradientSet(par->grw2)) st->bumplessReq = 1;
  }

  out->wExtHold = 0;
  const bool stop = in->wStop != 0;
  const bool restartedAfterFail = st->prevXFail && !out->xFail;

  if (out->w2Active) {
    if ((st->prevW2Active != 1 || st->rampFromXW2 || restartedAfterFail) && !stop) {
      out->wEff = out->x * st->ratioReciprocal;
      st->rampFromXW2 = 0;
      out->rampAtTarget = 0;
      st->rampCarryW2 = 0.0f;
    }
    if (in->rampStartEdge && !stop && in->rampOn && !out->xFail) {
      out->wEff = out->x * st->ratioReciprocal;
      in->rampStartEdge = 0;
      out->rampAtTarget = 0;
      st->dBlock = 1;
      st->bumplessReq = 1;
    }
    if (in->rampOn && !stop && !out->rampAtTarget) {
      const float old = out->wEff;
      if (GradientSet(par->grw2)) {
        out->wEff = ClampValue(par->w2, old - st->rampStepW2 - st->rampCarryW2, old + st->rampStepW2 + st->rampCarryW2);
        // Carries the part of the step that did not show up in wEff. With wEff at 1000 and a step
        // of 0.00001 the float sum stays at 1000, and the ramp would stand still for good; the
        // carry grows until it is large enough to move the value.
        st->rampCarryW2 = st->rampCarryW2 + st->rampStepW2 - std::fabs(out->wEff - old);
      } else {
        // No gradient: the target is reached in one cycle, however far.
        out->wEff = par->w2;
        st->rampCarryW2 = 0.0f;
      }
      ControllerSetpointSnap(in, out, par, cfg, st, par->w2);
      // Exact equality works here because both the clamp and the snap assign the target itself.
      out->rampAtTarget = out->wEff == par->w2 ? 1 : 0;
    }
    if (!in->rampOn && !stop) out->wEff = par->w2;
  } else {
    if (ConfigSetpointFunction(cfg) == 1) {
      ControllerExternalSetpoint(in, out, par, cfg, st, ret);
    } else {
      out->internalActive = 1;
      st->wTarget = in->wInternal;
      if (st->prevW2Active == 1 && !stop) {
        out->wEff = out->xFail ? st->wTarget : out->x * st->ratioReciprocal;
        out->rampAtTarget = 0;
        st->rampCarryUp = st->rampCarryDown = 0.0f;
      }
    }
    if ((restartedAfterFail || (st->prevWExtHold && !out->wExtHold)) && !stop) {
      out->wEff = out->x * st->ratioReciprocal;
      out->rampAtTarget = 0;
    }
    // Left pending while wStop is set, so the start from the process value happens in the first
    // cycle that may move wEff.
    if (st->rampFromX && !stop) {
      st->rampFromX = 0;
      out->wEff = out->x * st->ratioReciprocal;
    }
    // Limits the internal or external target to the setpoint range before the ramp uses it; the W2
    // branch does not pass through here.
    st->wTarget = ClampValue(st->wTarget, par->w0, par->w100);
    if (in->rampStartEdge && !stop && in->rampOn && !out->xFail) {
      out->wEff = out->x * st->ratioReciprocal;
      in->rampStartEdge = 0;
      out->rampAtTarget = 0;
      st->dBlock = 1;
      st->bumplessReq = 1;
    }
    if (in->rampOn && !stop && !out->rampAtTarget) {
      const float old = out->wEff;
      // A direction without gradient reaches its target in one cycle, however far.
      const bool down = GradientSet(par->grwMinus), up = GradientSet(par->grwPlus);
      const float low = down ? old - st->rampStepDown - st->rampCarryDown : -INFINITY;
      const float high = up ? old + st->rampStepUp + st->rampCarryUp : INFINITY;
      out->wEff = ClampValue(st->wTarget, low, high);
      const float d = out->wEff - old;
      // The carry grows only while the target is still ahead. In the cycle that reaches it neither
      // condition holds, so the unused rest of the step is not added.
      if (st->wTarget < out->wEff) st->rampCarryDown += st->rampStepDown - std::fabs(d);
      if (out->wEff < st->wTarget) st->rampCarryUp += st->rampStepUp - std::fabs(d);
      if (!down) st->rampCarryDown = 0.0f;
      if (!up) st->rampCarryUp = 0.0f;
      // An external setpoint had its chance to snap in ControllerExternalSetpoint, against x3
      // instead of the target.
      if (out->internalActive) ControllerSetpointSnap(in, out, par, cfg, st, st->wTarget);
      out->rampAtTarget = out->wEff == st->wTarget ? 1 : 0;
    }
    if (!in->rampOn && !stop) out->wEff = st->wTarget;
  }

  st->prevXFail = out->xFail;
  st->prevWExtHold = out->wExtHold;

  std::uint8_t status = 0;
  if (out->w2Active) status |= 1;
  if (out->internalActive) status |= 2;
  if (stop) status |= 4;
  if (in->rampOn && !stop && !out->rampAtTarget && !out->xFail && !out->wExtHold) status |= 8;
  if (ConfigTracking(cfg) != 0 && in->dinTrack) status |= 16;
  out->setpointStatus = status;

  // Deviation-alarm suppression after any change of Weff.
  if (out->wEff != st->prevWEff) {
    out->xwSuppress = 1;
    st->xwSuppressTime = 0.0f;
  }
  st->prevWEff = out->wEff;
  if (out->xwSuppress) {
    st->xwSuppressTime += st->sampleTime * 1000.0f;
    if (st->xwSuppressTime > 1600.0f) {
      out->xwSuppress = 0;
      st->xwSuppressTime = 0.0f;
    }
  }

  // Edges last for one cycle: a ramp start that arrives during a stop is dropped here, not served
  // later.
  in->wExtChanged = 0;
  in->rampStartEdge = 0;
  st->prevX3 = in->x3;
}
