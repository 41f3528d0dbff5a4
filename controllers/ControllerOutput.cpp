// Controller output stage: manual handling, PID, pulse compensation,
// time-proportional contacts, limit signallers and three-point stepping.
#include <cmath>

#include "controllers/ControllerCore.h"
#include "interfaces/FloatToInt.h"

namespace {

// Turns the control deviation into contacts, stepping pulses or continuous outputs.
// ControllerOutputStage is the entry: it collects the one-cycle requests, runs the chain for the
// core type and clears the requests at the end. Pulsed and continuous types go through manual
// value, PD element and PI element, the pulsed ones then through pulse compensation and time
// proportioning. Stepping types turn the PI increment into motor pulses, and signallers compare
// the deviation with a hysteresis. The manual step has to precede the PD and PI elements, because
// it sets the notAuto flag, limits and manual output they read from ControllerState.
float Xp1(const ControllerState* st) { return st->paramSet[SET_XP1]; }
float Xp2(const ControllerState* st) { return st->paramSet[SET_XP2]; }
float Tn(const ControllerState* st) { return st->paramSet[SET_TN]; }
float Tv(const ControllerState* st) { return st->paramSet[SET_TV]; }
float Tp1(const ControllerState* st) { return st->paramSet[SET_TP1]; }
float Tp2(const ControllerState* st) { return st->paramSet[SET_TP2]; }

// Packs two contacts into one word, the first in the low byte and the second in the high byte:
// Pair(1, 1) is 0x0101. Low() and High() take them apart.
std::uint16_t Pair(std::uint8_t low, std::uint8_t high) {
  return static_cast<std::uint16_t>((low ? 1 : 0) | ((high ? 1 : 0) << 8));
}
std::uint8_t Low(std::uint16_t pair) { return pair & 0xFF; }
std::uint8_t High(std::uint16_t pair) { return pair >> 8; }

// Effective output limits with the override inputs OVC+ / OVC-.
void OverrideLimits(ControllerInputs* in, ControllerParams* par, ControllerState* st) {
  // Override is ignored while tuning is active. Code 1 moves the upper limit, 2 the lower one, 3
  // both, keeping a gap of at least 1. With yMin 0 and yMax 100, an ovcPlus of 40 gives 0 to 40,
  // and an ovcPlus of -20 is raised to 1.
  const std::uint8_t c = st->tuneActive ? 0 : st->override;
  const float yMin = par->yMin, yMax = par->yMax;
  switch (c) {
    case 1:
      st->yMaxEff = ClampValue(in->ovcPlus, yMin + 1.0f, yMax);
      st->yMinEff = yMin > st->yMaxEff ? st->yMaxEff - 1.0f : yMin;
      break;
    case 2:
      st->yMaxEff = yMax;
      st->yMinEff = ClampValue(in->ovcMinus, yMin > yMax ? yMax - 1.0f : yMin, yMax - 1.0f);
      break;
    case 3:
      st->yMaxEff = ClampValue(in->ovcPlus, yMin + 1.0f, yMax);
      st->yMinEff = ClampValue(in->ovcMinus, yMin > st->yMaxEff ? st->yMaxEff - 1.0f : yMin, st->yMaxEff - 1.0f);
      break;
    default:
      st->yMaxEff = yMax;
      st->yMinEff = yMin;
      break;
  }
  // The upper limit wins when the two are crossed, so later clamps get an ordered range.
  if (st->yMaxEff < st->yMinEff) st->yMinEff = st->yMaxEff;
}

void ClearKeys(ControllerInputs* in) { in->keyInc = in->keyDec = in->dinInc = in->dinDec = 0; }

// ControllerStepPulses() turns both contacts off on this reset. The keys are cleared as well, so a
// held key is not acted on.
void StepReset(ControllerInputs* in, ControllerState* st) {
  st->resetReq = 1;
  ClearKeys(in);
}

// Drive a stepping actuator to value (Y2 or Yhm) when the feedback is usable.
void StepToValue(ControllerInputs* in, ControllerState* st, float value, std::uint8_t apply) {
  if (st->feedback && !in->dinYpFail) {
    // The travel still to go, in percent: a target of 60 at a position of 45 gives 15. Callers
    // pass an entry flag as apply, so the distance is loaded once and not added again every cycle.
    st->positionStep = value - in->yp;
    st->positionStepApply = apply;
    ClearKeys(in);
  } else {
    StepReset(in, st);
  }
}

}  // namespace

void ControllerManualValue(ControllerInputs* in, ControllerParams* par, ControllerState* st) {
  const bool inc = in->keyInc || in->dinInc;
  const bool dec = in->keyDec || in->dinDec;
  if (inc || dec)
    st->keyHoldTime += st->sampleTime;
  else
    st->keyHoldTime = 0.0f;
  // Step per cycle while a key is held, growing with the hold time. With a sampleTime of 0.1 it is
  // 0.1001 at first, 0.25025 once keyHoldTime exceeds 3 and 1.001 once it exceeds 6.
  float rate = st->sampleTime + 0.0001f;
  if (st->keyHoldTime > 6.0f)
    rate *= 10.0f;
  else if (st->keyHoldTime > 3.0f)
    rate *= 2.5f;

  // Has to run before the branches below: the failure cases read the effective limits, and off
  // overwrites them.
  OverrideLimits(in, par, st);

  bool follow = false;
  auto manualAdjust = [&](float base) {
    float v = base;
    if (inc) v += rate;
    if (dec) v -= rate;
    if (st->stepReq) v += in->outputStep;
    st->manualValue = v;
  };

  // Same priority as the mode machine. Off sets both limits to 0, so the clamp further down cannot
  // bring back another value.
  if (st->offMode) {
    st->notAuto = 1;
    st->manualValue = st->yMaxEff = st->yMinEff = 0.0f;
    st->resetReq = 1;
  } else if (st->yhmMode) {
    st->notAuto = 1;
    st->manualValue = in->yhm;
  } else if (st->y2Mode) {
    st->notAuto = 1;
    st->manualValue = par->y2;
  } else if (st->manual) {
    st->notAuto = 1;
    manualAdjust(st->presetReq ? in->outputMemory : st->manualValue);
    // Without a preset the output moves toward manualValue by at most one rate step per cycle, so
    // a large outputStep becomes a ramp. A preset jumps straight to its value.
    follow = !st->presetReq;
  } else if (!st->failMode) {
    st->notAuto = 0;
    // In automatic the manual value tracks the last output, so a change to manual starts from
    // there.
    st->manualValue = in->outputMemory;
  } else {
    st->notAuto = 1;
    switch (st->failBehaviour) {
      case 1: st->manualValue = st->yMinEff; break;
      case 2: st->manualValue = st->yMaxEff; break;
      case 3: st->manualValue = par->y2; break;
      case 4: {
        // On entry the adjustment starts from y2. After that the operator moves the value as in
        // manual, and a preset restarts it from the last output.
        const float base = st->failEntered ? par->y2 : st->presetReq ? in->outputMemory : st->manualValue;
        manualAdjust(base);
        follow = !(st->presetReq || st->failEntered);
        break;
      }
      default:
        st->manualValue = st->yMaxEff = st->yMinEff = 0.0f;
        st->resetReq = 1;
        break;
    }
  }

  st->manualValue = ClampValue(st->manualValue, st->yMinEff, st->yMaxEff);

  float m = follow ? ClampValue(st->manualValue, st->manualOutput - rate, st->manualOutput + rate) : st->manualValue;
  // Values less than one step from zero become exactly 0. The rest is rounded to tenths, halves
  // away from zero: 12.34 gives 12.3 and -12.36 gives -12.4.
  if (m > -rate && m < rate) m = 0.0f;
  float t = m * 10.0f;
  t = t >= 0.0f ? t + 0.5f : t - 0.5f;
  st->manualOutput = static_cast<float>(fconv::TruncToInt32(t)) * 0.1f;

  st->yOffset = in->yAdd + par->y0;
}

// Stepping counterpart of ControllerManualValue(). It sets no absolute output but a travel in
// positionStep, which ControllerStepPulses() loads when positionStepApply is set.
void ControllerStepManual(ControllerInputs* in, ControllerParams* par, ControllerState* st) {
  if (st->offMode) {
    st->notAuto = 1;
    StepReset(in, st);
  } else if (st->yhmMode) {
    st->notAuto = 1;
    StepToValue(in, st, in->yhm, st->yhmEntered);
  } else if (st->y2Mode) {
    st->notAuto = 1;
    StepToValue(in, st, par->y2, st->y2Entered);
  } else if (st->manual) {
    st->notAuto = 1;
    if (st->manualEntered) {
      // Entering manual stops a movement still under way; later cycles pass on the operator's
      // steps.
      st->resetReq = 1;
      st->positionStep = 0.0f;
      st->positionStepApply = 0;
    } else {
      st->positionStep = in->outputStep;
      st->positionStepApply = st->stepReq;
    }
  } else if (st->failMode) {
    st->notAuto = 1;
    switch (st->failBehaviour) {
      case 1:
      case 2:
        // Drive fully closed or fully open.
        st->positionStep = st->failBehaviour == 1 ? -110.0f : 110.0f;
        // 110 percent is more than the full travel, so the end is reached from any starting
        // position. It is loaded on entry only, while the keys stay blocked throughout the
        // failure.
        st->positionStepApply = st->failEntered;
        ClearKeys(in);
        break;
      case 3: StepToValue(in, st, par->y2, st->failEntered); break;
      case 4:
        if (st->failEntered) {
          StepToValue(in, st, par->y2, 1);
        } else {
          st->positionStep = in->outputStep;
          st->positionStepApply = st->stepReq;
        }
        break;
      default: StepReset(in, st); break;
    }
  } else {
    st->notAuto = 0;
  }
}

// Has to run before the ControllerSignal functions in the same cycle, as they read the forced
// state. Off forces the contacts to 0; a failure forces 1 for behaviour 2 and 0 for the others.
void ControllerSignalForce(ControllerInputs*, ControllerParams*, ControllerState* st) {
  if (st->offMode) {
    st->signalForced = 1;
    st->signalForcedValue = 0;
  } else if (st->failMode) {
    st->signalForced = 1;
    st->signalForcedValue = st->failBehaviour == 2 ? 1 : 0;
  } else {
    st->signalForced = 0;
  }
}

std::uint8_t ControllerSignal1(float d, ControllerParams* par, ControllerState* st) {
  // Half the switching band. With xsd1 = 2 and rangeScale = 0.5 it is 0.5: a controller that is
  // not inverse switches on at d = -0.5 and off at d = 0.5, and keeps its state in between.
  const float h = par->xsd1 * st->rangeScale * 0.5f;
  const float e = st->inverse ? d : -d;
  if (st->resetReq)
    st->signal1 = 0;
  else if (st->signalForced)
    st->signal1 = st->signalForcedValue;
  else if (e >= h)
    st->signal1 = 1;
  else if (e <= -h)
    st->signal1 = 0;
  return st->signal1;
}

std::uint8_t ControllerSignal2(float d, ControllerParams* par, ControllerState* st) {
  const float h = par->xsd2 * st->rangeScale * 0.5f;
  if (st->resetReq) {
    st->signal2 = 0;
  } else if (st->signalForced) {
    st->signal2 = st->signalForcedValue;
  } else if (par->lw == CONTROLLER_OFF_VALUE) {
    // Contact 2 switched off by its distance parameter.
    st->signal2 = 0;
  } else {
    // Here the band lies entirely on one side of the distance lw. Not inverse, with lw = 5, xsd2 =
    // 2 and rangeScale = 1, the contact switches on at d = -7 and off at d = -5.
    const float e = st->inverse ? d + par->lw * st->rangeScale : -d - par->lw * st->rangeScale;
    if (e - h >= h)
      st->signal2 = 1;
    else if (e - h <= -h)
      st->signal2 = 0;
  }
  return st->signal2;
}

float ControllerPdElement(float d, ControllerParams* par, ControllerState* st) {
  const float tv = Tv(st);
  // Decay factor of the derivative part; a tv of 0 gives 0 and switches the part off. With tv = 6
  // and sampleTime = 0.5 it is 0.75: an input step of 1 adds 3, which fades to 2.25 and then 1.69.
  const float alpha = tv / (4.0f * st->sampleTime + tv);
  float u;
  // The dead zone is subtracted, not just blanked, so u has no jump at its edge: d = 1.5 with xsh1
  // = 1 gives 0.5.
  if (d > par->xsh1)
    u = d - par->xsh1;
  else if (d < -par->xsh2)
    u = d + par->xsh2;
  else
    u = 0.0f;

  float input = st->dOnDeviation ? u : u - st->wPercent;
  // A jump during hold is replaced by the previous input, so its difference is 0 and the
  // derivative part merely decays.
  if (st->holdReq && st->deviationJump && !st->resetReq && !st->dBlock) input = st->dPrevInput;

  float result;
  if (!st->resetReq && !st->dBlock && !st->notAuto && alpha != 0.0f) {
    st->dPart = alpha * st->dPart + 4.0f * alpha * (input - st->dPrevInput);
    result = u + st->dPart;
  } else {
    st->dPart = 0.0f;
    result = u;
  }
  if (!st->inverse) result = -result;

  // In the other cases the previous input keeps following even while the derivative part is off,
  // so switching it on does not see an old difference.
  if (st->dBlock && !st->holdReq && st->dOnDeviation)
    st->dPrevInput = 0.0f;
  else
    st->dPrevInput = input;
  return result;
}

float ControllerPiElement(float u, ControllerParams*, ControllerState* st) {
  const float ts = st->sampleTime;
  const float tn = Tn(st);
  if (st->outputFamily != 1) {
    // Incremental form: the result is the output change of this cycle.
    const float beta = (tn == 0.0f || st->pOnly) ? 1.0f : ts / std::fmax(tn, 5.0f * ts);
    if (st->resetReq) {
      st->piPrevInput = u;
      return 0.0f;
    }
    const float r = (100.0f / Xp1(st)) * (u - (1.0f - beta) * st->piPrevInput);
    st->piPrevInput = u;
    return r;
  }

  const float gamma = (tn == 0.0f || st->pOnly) ? 0.0f : ts / std::fmax(tn, 5.0f * ts);
  if (st->resetReq) st->yLimited = 0;
  const bool automatic = !st->notAuto;

  if (gamma == 0.0f || st->resetReq) {
    st->integral = 0.0f;
  } else if (automatic && !st->holdReq) {
    st->integral += gamma * st->piPrevInput;
  } else {
    // Works the integral back from the output in force, so automatic can take over without a jump.
    // With manualOutput = 30, no offset, Xp1 = 50 and u = 5 it becomes 30 / 2 - 5 = 10, and u plus
    // integral give 30 again.
    const float r = (st->holdReq ? st->y : st->manualOutput) - st->yOffset;
    st->integral = r < 0.0f ? r / (100.0f / Xp2(st)) - u : r / (100.0f / Xp1(st)) - u;
  }

  const float s = u + st->integral;
  // Each output direction has its own band, chosen by the sign of the sum.
  const float xp = s < 0.0f ? Xp2(st) : Xp1(st);
  float y;
  float unlimited;
  if (automatic) {
    if (st->holdReq) {
      y = unlimited = st->y;
    } else {
      unlimited = (100.0f / xp) * s + st->yOffset;
      y = unlimited;
      st->yLimited = 0;
      if (y > st->yMaxEff) {
        y = st->yMaxEff;
        st->yLimited = 1;
      } else if (y < st->yMinEff) {
        y = st->yMinEff;
        st->yLimited = 1;
      }
    }
  } else {
    y = unlimited = st->holdReq ? st->y : st->manualOutput;
    st->yLimited = 0;
  }

  if (st->pOnly) {
    st->piPrevInput = 0.0f;
  } else {
    // Keeps the integral from winding up at a limit. With a gain of 2, u = 20, an unlimited 130
    // and a limit of 100, the stored input is -30 * 3 / 2 + 20 = -25, so the integral runs back in
    // the next cycle. Unlimited, it is simply u.
    st->piPrevInput = (y - unlimited) * 3.0f / (100.0f / xp) + u;
  }
  return y;
}

float ControllerPulseCompensation(float y, ControllerParams*, ControllerState* st) {
  ControllerPwmArea& a = st->pulse.pwm;
  const float k = Tn(st) == 0.0f ? 0.0f : Tp1(st) / st->sampleTime;
  if (!st->notAuto && !st->resetReq) {
    if (k == 0.0f) {
      a.compSum = a.compPending = 0.0f;
    } else {
      // compSum follows k * y, so a change of y is boosted once and a steady y passes unchanged.
      // With k = 4, a step from 10 to 12 adds 8 for one cycle.
      a.compSum += a.compPending;
      a.compPending = ClampValue(k * y - a.compSum, -st->yMaxEff, st->yMaxEff);
    }
  } else {
    a.compPending = 0.0f;
    // Outside automatic the sum is kept level with y, so the return brings no boost.
    a.compSum = k * y;
  }
  const float out = ClampValue(y + a.compPending, st->yMinEff, st->yMaxEff);
  // Records what was really applied after limiting, so a part that was cut off is made up in later
  // cycles.
  a.compPending = out - y;
  return out;
}

std::uint16_t ControllerPwmOutput(float y, ControllerParams*, ControllerState* st) {
  ControllerPwmArea& a = st->pulse.pwm;
  if (st->resetReq) {
    a.pwmBalance = 0;
    a.pwmY1 = a.pwmY2 = 0;
  }
  // 32-bit integer balance; wraps like the unit's own arithmetic.
  const std::int64_t next =
      static_cast<std::int64_t>(a.pwmBalance) + 1000 * (a.pwmY2 - a.pwmY1) + fconv::TruncToInt32(10.0f * y);
  a.pwmBalance = static_cast<std::int32_t>(static_cast<std::uint32_t>(next));
  // Contact 1 switches on at this balance and off at 0. Each cycle adds 10 * y, and an on cycle
  // takes away 1000. With Tp1 = 20 and sampleTime = 0.5 it is 10000: at y = 50 the contact is off
  // for 20 cycles and on for 20, so the period equals Tp1.
  const std::int32_t on1 = fconv::TruncToInt32(1000.0f * Tp1(st) / (4.0f * st->sampleTime));
  if (a.pwmBalance >= on1) {
    a.pwmY1 = 1;
    const std::int64_t cap = static_cast<std::int64_t>(on1) + 1000;
    // Keeps at most one cycle's worth above the threshold, so a long full demand does not delay
    // switching off.
    if (a.pwmBalance > cap) a.pwmBalance = static_cast<std::int32_t>(cap > INT32_MAX ? INT32_MAX : cap);
  } else if (a.pwmBalance <= 0) {
    a.pwmY1 = 0;
  }
  const std::int32_t on2 = fconv::TruncToInt32(-1000.0f * Tp2(st) / (4.0f * st->sampleTime));
  if (a.pwmBalance <= on2) {
    a.pwmY2 = 1;
    const std::int64_t floor = static_cast<std::int64_t>(on2) - 1000;
    if (a.pwmBalance < floor) a.pwmBalance = static_cast<std::int32_t>(floor < INT32_MIN ? INT32_MIN : floor);
  } else if (a.pwmBalance >= 0) {
    a.pwmY2 = 0;
  }
  return Pair(a.pwmY1, a.pwmY2);
}

std::uint16_t ControllerStepPulses(float change, ControllerInputs* in, ControllerParams* par, ControllerState* st) {
  ControllerStepArea& a = st->pulse.step;
  const float ts = st->sampleTime;
  const float k = par->tm / (ts * 100.0f);  // cycles per percent of travel

  if (st->resetReq) {
    if (!st->notAuto) {
      a.pulseBalance = 0.0f;
    } else {
      // A travel requested in the reset cycle itself is still loaded; the contacts start in the
      // next cycle. With k = 1.2, 15 percent becomes 18 cycles.
      st->stepCount = st->positionStepApply ? fconv::TruncToInt32(k * st->positionStep) : 0;
    }
    st->stepUp = st->stepDown = 0;
  } else if (st->notAuto) {
    // Drops a count left over from an earlier manual phase.
    if (st->notAuto != st->prevNotAuto) st->stepCount = 0;
    if (st->positionStepApply) {
      const std::int64_t sum = static_cast<std::int64_t>(st->stepCount) + fconv::TruncToInt32(k * st->positionStep);
      st->stepCount = static_cast<std::int32_t>(sum < INT32_MIN ? INT32_MIN : sum > INT32_MAX ? INT32_MAX : sum);
    }
    const std::int32_t lo = fconv::TruncToInt32(-k * 110.0f), hi = fconv::TruncToInt32(k * 110.0f);
    if (st->stepCount < lo) st->stepCount = lo;
    if (st->stepCount > hi) st->stepCount = hi;
    if (st->stepCount == 0) {
      st->stepUp = st->stepDown = 0;
    } else if (st->stepCount > 0) {
      // A reversal pauses one cycle: the other direction must be off first.
      if (!st->stepDown) {
        st->stepUp = 1;
        st->stepCount -= 1;
      }
      st->stepDown = 0;
    } else {
      if (!st->stepUp) {
        st->stepDown = 1;
        st->stepCount += 1;
      }
      st->stepUp = 0;
    }
    // The keys act directly on top of the counted travel. A running direction keeps its contact,
    // and up wins when both keys are pressed.
    st->stepUp = (!st->stepDown && (st->stepUp || in->keyInc || in->dinInc)) ? 1 : 0;
    if (!st->stepUp)
      st->stepDown = (st->stepDown || in->keyDec || in->dinDec) ? 1 : 0;
    else
      st->stepDown = 0;
  } else {
    if (st->prevNotAuto) {
      st->stepUp = st->stepDown = 0;
      // Offsets this cycle's demand, which is added again at the end, so the change on returning
      // to automatic causes no pulse.
      a.pulseBalance = -(k * change);
    }
    const float xp1 = Xp1(st);
    const float nz = st->neutralZone;
    const bool pulseSet = st->minPulse != CONTROLLER_OFF_VALUE;
    float hyst, zone;
    // Far from the setpoint the switching zone is widened. With Xp1 = 50, no minimum pulse and a
    // neutral zone of 1, the zone is 2.2 beyond a deviation of 10 and 1 below it.
    if (std::fabs(st->deviation) > 0.2f * xp1) {
      hyst = xp1 <= 10.0f ? 0.1f * xp1 : 1.0f;
      if (pulseSet) {
        const float h = st->minPulse * xp1 / par->tm;
        if (!(h < hyst)) hyst = h;
      }
      zone = 2.0f * hyst + 0.2f;
      if (zone < nz) {
        zone = nz;
        hyst = 0.06f * nz + 0.08f;
      }
    } else if (pulseSet) {
      hyst = (st->minPulse - 0.5f * ts) * xp1 / par->tm;
      zone = std::fmax(nz, 2.0f * hyst + 0.02f);
    } else {
      zone = nz;
      hyst = 0.06f * nz + 0.08f;
    }
    if (st->pOnly) {
      a.pulseBalance = 0.0f;
      zone = nz;
      hyst = 0.06f * nz + 0.08f;
    }
    const float kd = (100.0f / xp1) * k;
    a.onThreshold = kd * zone * 0.5f;
    // The gap between the thresholds sets the shortest pulse, since each on cycle takes 1 from the
    // balance. With hyst = minPulse * xp1 / tm the gap is minPulse / ts cycles.
    a.offThreshold = a.onThreshold - hyst * kd;
    // An on cycle removes a whole unit, so the threshold is raised to at least 1 and the demand is
    // lifted by the same amount. Thresholds of 0.4 and 0.1 become 1 and 0.7, with a reach of 0.6.
    if (a.onThreshold < 1.0f) {
      a.reach = 1.0f - a.onThreshold;
      a.minDemand = a.offThreshold;
      a.onThreshold = 1.0f;
      a.offThreshold = a.reach + a.minDemand;
    } else {
      a.reach = a.minDemand = 0.0f;
    }
    // Ties the stored demand to the present PD value, so old demand does not keep the motor
    // running once the deviation has gone.
    const float limit = std::fabs(st->pdValue) * kd + a.reach;
    const float d = k * change;
    float s;
    if (d > a.minDemand)
      s = d + a.reach;
    else if (d < -a.minDemand)
      s = d - a.reach;
    else
      s = 0.0f;
    if (!st->pOnly) a.pulseBalance = ClampValue(a.pulseBalance, -limit, limit);
    s += a.pulseBalance;
    const std::uint8_t oldUp = st->stepUp;
    if (s > a.onThreshold) {
      // On a reversal the old contact opens first and the new one closes a cycle later at the
      // earliest.
      st->stepUp = !st->stepDown;
      st->stepDown = 0;
    } else if (s >= -a.offThreshold) {
      st->stepDown = 0;
      if (s <= a.offThreshold) st->stepUp = 0;
    } else if (s >= -a.onThreshold) {
      st->stepUp = 0;
    } else {
      st->stepDown = !oldUp;
      st->stepUp = 0;
    }
    a.pulseBalance += d + static_cast<float>(st->stepDown - st->stepUp);
  }
  st->prevNotAuto = st->notAuto;
  return Pair(st->stepUp, st->stepDown);
}

std::uint16_t ControllerStepOverride(std::uint16_t pair, ControllerInputs* in, ControllerOutputs* out,
                                     ControllerParams*, ControllerState* st) {
  if (st->resetReq) st->overrideLatch = 1;
  const std::uint8_t c = st->tuneActive ? 0 : st->override;
  const std::uint8_t up = Low(pair), down = High(pair);
  // overrideLatch = 1 lets the controller's own pulses through. With code 1, OVC- takes over when
  // the controller is not closing, and control returns once OVC- is off and the controller itself
  // wants to close. Code 2 mirrors this for opening.
  if (c == 1) {
    if (st->overrideLatch) {
      if (!down && in->dinOvcMinus) {
        st->overrideLatch = 0;
        out->overrideState = 2;
      }
    } else if (!(in->dinOvcMinus || !down)) {
      st->overrideLatch = 1;
      out->overrideState = 0;
    }
  } else if (c == 2) {
    if (st->overrideLatch) {
      if (!up && in->dinOvcPlus) {
        st->overrideLatch = 0;
        out->overrideState = 1;
      }
    } else if (!(in->dinOvcPlus || !up)) {
      st->overrideLatch = 1;
      out->overrideState = 0;
    }
  } else {
    st->overrideLatch = 1;
    out->overrideState = 0;
  }
  if (st->overrideLatch) return pair;
  // With both inputs set, down wins, so both contacts are never on together.
  if (in->dinOvcPlus && in->dinOvcMinus) return Pair(0, 1);
  return Pair(in->dinOvcPlus, in->dinOvcMinus);
}

void ControllerOutputStage(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par, ControllerState* st) {
  const std::uint8_t type = st->coreType;
  const bool stepping = type == CORE_STEPPING || type == CORE_STEPPING_YP;
  if (!stepping) in->resetReq = 0;

  // Leaving manual or Yhm holds the output for one cycle, in which the PI element matches its
  // integral to that output.
  if (!st->manual && !st->yhmMode && st->prevManualOrYhm) st->bumplessReq = 1;
  st->prevManualOrYhm = (st->manual || st->yhmMode) ? 1 : 0;

  // The external requests are merged and cleared at once, so each one acts for a single cycle.
  st->resetReq |= in->resetReq;
  st->holdReq = (st->holdReq || in->holdReq || st->bumplessReq) ? 1 : 0;
  in->resetReq = in->holdReq = 0;

  // A setpoint jump of more than half the band toward the process value
  // restarts the output stage instead of letting the integral wind.
  {
    const float xp = st->adaptState != 0 ? 100.0f / par->paramSets[0][0] : Xp1(st);
    const float rise = st->wPercent - st->prevWPercent;
    if (out->rampAtTarget && st->modeState == MODE_AUTOMATIC && std::fabs(rise) > 0.5 * xp &&
        ((rise > 0.0f && st->deviation < 0.5 * xp) || (rise < 0.0f && st->deviation > -0.5 * xp)))
      st->resetReq = 1;
    st->prevWPercent = st->wPercent;
  }

  if (st->resetReq) {
    out->y1 = out->y2 = 0;
    out->y = out->yOut1 = out->yOut2 = 0.0f;
    st->actuatorMoving = 0;
    st->y = 0.0f;
  }

  auto splitOutputs = [&]() {
    if (st->y > 0.0f) {
      out->yOut1 = st->y;
      out->yOut2 = 0.0f;
    } else {
      out->yOut1 = 0.0f;
      out->yOut2 = -st->y;
    }
  };
  auto feedbackOutput = [&]() {
    if (type == CORE_STEPPING) {
      out->y = 0.0f;
      out->ypFail = 0;
    } else if (type == CORE_STEPPING_YP) {
      out->y = in->yp;
      out->ypFail = in->dinYpFail;
    } else if (type == CORE_CONTINUOUS_YP) {
      out->y = in->dinYpFail ? st->y : in->yp;
      out->ypFail = in->dinYpFail;
    } else {
      out->y = st->y;
      out->ypFail = 0;
    }
  };

  if (st->adaptState != 0) {
    if (stepping) {
      st->minPulse = par->tpuls;
      st->neutralZone = par->xsh;
      ControllerStepManual(in, par, st);
      DurovAdaptCycle(in, out, par, st);
      out->yOut1 = out->yOut2 = 0.0f;
    } else {
      ControllerManualValue(in, par, st);
      // Takes the place of the PD and PI elements during adaptation; the pulse stages then work on
      // st->y as usual.
      DurovAdaptCycle(in, out, par, st);
      st->yCompensated = ControllerPulseCompensation(st->y, par, st);
      const std::uint16_t c = ControllerPwmOutput(st->yCompensated, par, st);
      out->y1 = Low(c);
      out->y2 = High(c);
      splitOutputs();
    }
    feedbackOutput();
  } else {
    out->ypFail = 0;
    switch (type) {
      case CORE_SIGNAL1:
      case CORE_SIGNAL2:
        ControllerSignalForce(in, par, st);
        out->y1 = ControllerSignal1(st->deviation, par, st);
        if (type == CORE_SIGNAL2) out->y2 = ControllerSignal2(st->deviation, par, st);
        break;
      case CORE_TWO_POINT:
      case CORE_TWO_POINT_AUX: {
        // A two-point controller has a single output direction, so the dead zone is removed and
        // the second band and period are set equal to the first. This overwrites the values in par
        // and st.
        par->xsh1 = par->xsh2 = 0.0f;
        st->paramSet[SET_XP2] = st->paramSet[SET_XP1];
        st->paramSet[SET_TP2] = st->paramSet[SET_TP1];
        ControllerManualValue(in, par, st);
        st->y = ControllerPiElement(ControllerPdElement(st->deviation, par, st), par, st);
        st->yCompensated = ControllerPulseCompensation(st->y, par, st);
        ControllerSignalForce(in, par, st);
        std::uint8_t c2 = type == CORE_TWO_POINT_AUX ? ControllerSignal2(st->deviation, par, st) : 0;
        if (st->tuneNoAuxContact) c2 = 0;
        out->y2 = c2;
        out->y1 = Low(ControllerPwmOutput(st->yCompensated, par, st));
        out->y = st->y;
        break;
      }
      case CORE_THREE_POINT:
      case CORE_CONT_SWITCH:
      case CORE_SWITCH_CONT: {
        ControllerManualValue(in, par, st);
        st->y = ControllerPiElement(ControllerPdElement(st->deviation, par, st), par, st);
        st->yCompensated = ControllerPulseCompensation(st->y, par, st);
        const std::uint16_t c = ControllerPwmOutput(st->yCompensated, par, st);
        if (type == CORE_THREE_POINT) {
          out->y1 = Low(c);
          out->y2 = High(c);
        } else if (type == CORE_CONT_SWITCH) {
          out->y1 = 0;
          out->y2 = High(c);
          // The positive side is continuous and the negative side uses contact 2. yOut1 stays 0
          // while that contact is still on, so both sides do not act together.
          out->yOut1 = (st->y > 0.0f && !High(c)) ? st->y : 0.0f;
        } else {
          out->y2 = 0;
          out->y1 = Low(c);
          out->yOut2 = (st->y < 0.0f && !Low(c)) ? -st->y : 0.0f;
        }
        out->y = st->y;
        break;
      }
      case CORE_STEPPING:
      case CORE_STEPPING_YP: {
        par->xsh1 = par->xsh2 = 0.0f;
        st->minPulse = par->tpuls;
        st->neutralZone = par->xsh;
        ControllerStepManual(in, par, st);
        st->pdValue = ControllerPdElement(st->deviation, par, st);
        const float change = ControllerPiElement(st->pdValue, par, st);
        st->y = change;
        const std::uint16_t c = ControllerStepOverride(ControllerStepPulses(change, in, par, st), in, out, par, st);
        out->y1 = Low(c);
        out->y2 = High(c);
        // An increment is no output position, so it must not reach outputMemory below. In P-only
        // the value is kept.
        if (!st->pOnly) st->y = 0.0f;
        feedbackOutput();
        st->actuatorMoving = (st->notAuto && (st->stepReq || out->y1 || out->y2)) ? 1 : 0;
        st->positionStepApply = 0;
        break;
      }
      case CORE_CONTINUOUS:
      case CORE_CONTINUOUS_YP:
      case CORE_SPLIT_RANGE:
        if (type != CORE_SPLIT_RANGE) st->paramSet[SET_XP2] = st->paramSet[SET_XP1];
        ControllerManualValue(in, par, st);
        st->y = ControllerPiElement(ControllerPdElement(st->deviation, par, st), par, st);
        splitOutputs();
        feedbackOutput();
        break;
      default: break;
    }
  }

  // The requests are cleared last, since the steps above read them throughout the cycle.
  // outputMemory then gives the next cycle its starting value for presets and for tracking in
  // automatic.
  st->stepReq = st->presetReq = 0;
  st->resetReq = st->holdReq = 0;
  st->manualEntered = st->failEntered = st->yhmEntered = st->y2Entered = 0;
  in->outputMemory = st->y;
  st->dBlock = st->bumplessReq = 0;
}
