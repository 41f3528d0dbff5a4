// DUROV's pulse logic for stepping actuators: core type 7 (no position
// feedback; the position is estimated from the pulses given) and core type
// 8 (feedback Yp). Both turn the adaptation's position target into the open
// (y1) and close (y2) contacts with a neutral zone, a minimum pulse Tpuls, a
// minimum pause Tpause, manual keys and manual position steps.
//
// Pulse states: 0 idle, 1 pause, 2 ready, 3 opening (minimum pulse
// running), 4 closing (minimum pulse running), 5 closing after the minimum,
// 6 opening after the minimum. A pulse lasts at least minOnCycles and is
// followed by a pause of at least minOffCycles, so a change of direction
// always passes through the pause.
#include <algorithm>
#include <cmath>

#include "controllers/DurovAdapt.h"
#include "interfaces/FloatToInt.h"

namespace {

// Fields both records share.
template <typename S>
void CommonCounts(S* s) {
  // Both minimum times are at least one cycle, however short they are set.
  s->minOnCycles = std::max(fconv::SatToInt32(s->minPulse / s->sampleTime + 0.5f), std::int32_t{1});
  s->minOffCycles = std::max(fconv::SatToInt32(s->minPause / s->sampleTime + 0.5f), std::int32_t{1});
  // 110 % of the full travel in cycles, enough to drive firmly into an end stop. It limits the
  // manual count and the pending counts of type 7; tm 60 s and Ts 0.5 s give 132.
  s->maxCount = fconv::SatToInt32(s->tm * 1.1f / s->sampleTime);
  s->recompute = 0;
}

template <typename S>
void CommonParams(DurovContext& c, S* s) {
  float on = 0.0f, off = 0.0f;
  // The thresholds are taken over only when the helper reports fresh ones, so they do not move
  // while the deviation stays in the same regime.
  const bool fresh = DurovStepThresholds(&on, &off, c) != 0;
  if (fresh) {
    s->onThr = on;
    s->offThr = off;
  }
  // Read on every call, but the pause count follows only with the next recompute.
  s->minPause = DurovTpause(c.par);
  if (c.st->resetReq || c.st->holdReq || fresh) {
    s->tm = c.par->tm;
    // A Tpuls of 0 means one sample time.
    s->minPulse = c.par->tpuls == 0.0f ? float{s->sampleTime} : float{c.par->tpuls};
    s->recompute = 1;
  }
}

template <typename S>
void CommonInputs(DurovContext& c, S* s) {
  const ControllerInputs* in = c.in;
  s->keyUp = (in->keyInc || in->dinInc) ? 1 : 0;
  s->keyDown = (in->keyDec || in->dinDec) ? 1 : 0;
  s->stepValue = in->outputStep;
  s->stepCmd = in->stepCmd;
  // During the identification the logic stays automatic even if the controller is in manual mode;
  // otherwise the test pulse would not reach the actuator.
  s->manual = (c.a->notAuto && !c.a->idRunning) ? 1 : 0;
}

// Manual keys and manual position steps: one counted cycle per cycle.
template <typename S>
void ManualWants(S* s) {
  // Both keys together cancel out: neither direction is wanted.
  if (s->keyUp && !s->keyDown) {
    s->wantUp = 1;
    s->wantDown = 0;
  } else {
    s->wantDown = (s->keyDown && !s->keyUp) ? 1 : 0;
    s->wantUp = 0;
  }
  if (s->stepCmd && !s->prevStepCmd) {
    // A step in percent of travel becomes cycles on the rising edge of stepCmd; 5 % at tm 60 s and
    // Ts 0.5 s is 6. The sum is formed in 64 bits so that it cannot overflow before it is clamped
    // to maxCount.
    const std::int32_t steps = fconv::SatToInt32(s->tm * s->stepValue / (100.0f * s->sampleTime));
    const std::int64_t sum = static_cast<std::int64_t>(s->manualCount) + steps;
    s->manualCount = static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, -s->maxCount, s->maxCount));
  }
  // A step still being counted down takes precedence over the keys, since it overwrites the wants
  // set above.
  if (s->manualCount < 0) {
    s->wantDown = 1;
    s->wantUp = 0;
    s->manualCount += 1;
  } else if (s->manualCount > 0) {
    s->wantUp = 1;
    s->wantDown = 0;
    s->manualCount -= 1;
  }
  s->prevStepCmd = s->stepCmd;
}

// The pulse state machine; a mark is reached or passed, since the counts
// may be lowered while a pulse or pause runs.
template <typename S>
void PulseMachine(S* s) {
  // The timer must be 0 on entry to states 1, 3 and 4, and each mark clears it for the next state.
  // With minOnCycles 2, a contact closes in one call and can drop two calls later, so it is on for
  // exactly two cycles.
  const bool u = s->wantUp != 0, d = s->wantDown != 0;
  auto ready = [&]() {
    if (u) {
      s->pulseState = 3;
      s->pulseUp = 1;
    } else if (d) {
      s->pulseState = 4;
      s->pulseDown = 1;
    }
  };
  switch (s->pulseState) {
    case 0:
      if (u) {
        s->pulseState = 3;
        s->pulseUp = 1;
        s->pulseDown = 0;
      } else if (d) {
        s->pulseState = 4;
        s->pulseDown = 1;
        s->pulseUp = 0;
      } else {
        s->pulseUp = s->pulseDown = 0;
      }
      break;
    case 1:
      if (++s->timer >= s->minOffCycles) {
        s->timer = 0;
        s->pulseState = 2;
        // Called at once so that a waiting want starts in the cycle in which the pause ends, not
        // one later.
        ready();
      }
      break;
    case 2: ready(); break;
    case 3:
      if (++s->timer >= s->minOnCycles) {
        s->timer = 0;
        s->pulseState = 6;
        // If the want vanished or reversed during the minimum pulse, the contact drops now;
        // otherwise state 6 holds it until that happens.
        if (d || !u) {
          s->pulseState = 1;
          s->pulseUp = 0;
        }
      }
      break;
    case 4:
      if (++s->timer >= s->minOnCycles) {
        s->timer = 0;
        s->pulseState = 5;
        if (u || !d) {
          s->pulseState = 1;
          s->pulseDown = 0;
        }
      }
      break;
    case 5:
      if (u || !d) {
        s->pulseState = 1;
        s->pulseDown = 0;
      }
      break;
    case 6:
      if (d || !u) {
        s->pulseState = 1;
        s->pulseUp = 0;
      }
      break;
    default:
      // An unknown state falls back to idle with both contacts off.
      s->pulseState = 0;
      s->pulseUp = s->pulseDown = 0;
      break;
  }
}

void WantUp(DurovStep7* s) {
  s->wantUp = 1;
  s->wantDown = 0;
  // The hold flags remember which direction the automatic logic switched on, so that only the
  // lower off threshold ends it.
  s->upHold = 1;
  s->downHold = 0;
}
void WantDown(DurovStep7* s) {
  s->wantDown = 1;
  s->wantUp = 0;
  s->downHold = 1;
  s->upHold = 0;
}

// Type 7 step 3: the demand becomes actuator cycles still to drive.
void CountDemand(DurovStep7* s, float d) {
  s->stepCycles = std::fabs(d) * s->tm / s->sampleTime;
  const float cap = static_cast<float>(s->maxCount);
  // A single large demand raises the threshold to its own size; from an empty count it therefore
  // starts moving in a later cycle with less demand.
  s->thrCycles = DurovMax(s->stepCycles, s->onCycles);
  // d drives one direction: its count grows, or the other direction's count
  // shrinks first and turns over into this one.
  auto drive = [&](float same, float other, bool sameActive, float* sameOut, float* otherOut) {
    if (!sameActive) {
      // Example: 5 closing cycles are pending and 8 opening cycles arrive. The difference of -3
      // clears the closing count and becomes 3 opening cycles, and the active direction changes.
      // With 3 arriving instead, 2 closing cycles remain.
      other = DurovMax(other - s->stepCycles, -cap);
      if (other < 0.0f) {
        same = DurovMin(-other, cap);
        other = 0.0f;
        sameActive = true;
      }
    } else {
      same = DurovMin(same + s->stepCycles, cap);
    }
    *sameOut = same;
    *otherOut = other;
    return sameActive;
  };
  // Local copies, because pointers to fields of the packed record could be misaligned.
  float up = s->pendingUp, down = s->pendingDown;
  if (d > 0.0f) {
    if (drive(up, down, s->upActive != 0, &up, &down) && !s->upActive) {
      s->upActive = 1;
      s->downActive = 0;
    }
  } else if (d < 0.0f) {
    if (drive(down, up, s->downActive != 0, &down, &up) && !s->downActive) {
      s->downActive = 1;
      s->upActive = 0;
    }
  }
  s->pendingUp = up;
  s->pendingDown = down;

  if (s->pendingUp > s->thrCycles) {
    WantUp(s);
  } else if (s->pendingDown > s->thrCycles) {
    WantDown(s);
  } else if (s->upHold) {
    // Between offCycles and the threshold the want is kept, which gives the hysteresis.
    if (s->pendingUp < s->offCycles) s->wantUp = s->upHold = 0;
  } else if (s->downHold && s->pendingDown < s->offCycles) {
    s->wantDown = s->downHold = 0;
  }
}

}  // namespace

std::uint8_t DurovStepThresholds(float* on, float* off, DurovContext& c) {
  DurovAdaptState* a = c.a;
  const float kp = c.Set(DSET_KP);
  // xp is the deviation that moves the output by 100 %. Within a fifth of it the hysteresis h
  // comes from the travel of a minimum pulse; outside it is at least a tenth of xp, or 1 for wide
  // bands.
  const float xp = 100.0f / kp;
  const float e = std::fabs(c.st->deviation);
  const float tpuls = c.par->tpuls, tm = c.par->tm;
  const bool near = e <= 0.2f * xp;
  float h;
  if (near) {
    h = (tpuls - 0.5f * a->sampleTime) * xp / tm;
  } else {
    h = xp <= 10.0f ? 0.1f * xp : 1.0f;
    const float byPulse = xp * tpuls / tm;
    if (byPulse >= h) h = byPulse;
  }
  float zone = 2.0f * h + 0.2f;
  // A configured Xsh wider than the computed zone replaces it, and with h = 0 the on and off
  // thresholds coincide, apart from the 1 % floor below.
  const float xshZone = c.Set(DSET_XSH) * kp;
  if (zone < xshZone) {
    zone = xshZone;
    h = 0.0f;
  }
  std::uint8_t result = 0;
  // Fresh values come on the first call, on a change between near and far, and on hold or reset.
  // Keeping them in between avoids thresholds that wander with the deviation.
  if (a->stepRegime == 0 || (!near && a->stepRegime == 1) || (near && a->stepRegime == -1) || c.st->holdReq ||
      c.st->resetReq) {
    // Example near the setpoint: Kp 2, Tpuls 1 s, Ts 0.5 s, tm 60 s and Xsh 0 give h = 0.625 and a
    // zone of 1.45, hence 1.45 % on and 0.2 % off, returned as 0.0145 and 0.002.
    float onV = zone * kp * 0.5f;
    const float offV = onV - h * kp;
    if (onV < 1.0f) onV = 1.0f;
    *on = onV * 0.01f;
    *off = offV * 0.01f;
    result = 1;
  }
  a->stepRegime = near ? 1 : -1;
  return result;
}

// ---------------------------------------------------------------------------
// Type 7.

void DurovStep7Init(DurovContext& c, DurovStep7* s) {
  // Needed before the parameters, which use it for a Tpuls of 0, and before the counts, which
  // divide by it.
  s->sampleTime = c.a->sampleTime;
  s->recompute = 1;
}

void DurovStep7Params(DurovContext& c, DurovStep7* s) {
  CommonParams(c, s);
  if (s->recompute) {
    // Without integral action the estimated position is compared with the target; with it, the
    // changes of the output are counted.
    s->pOnlyPositioning = c.Set(DSET_TN) == 0.0f ? 1 : 0;
    s->tsat = c.a->tsat;
  }
}

void DurovStep7Counts(DurovStep7* s) {
  CommonCounts(s);
  // Thresholds as cycles of travel. With 0.0145 and 0.002 at tm 60 s and Ts 0.5 s, onCycles is
  // 1.74 and offCycles is raised from 0.24 to 0.5.
  s->offCycles = DurovMax(0.5f, s->tm * s->offThr / s->sampleTime);
  s->onCycles = s->thrCycles = DurovMax(s->offCycles, s->tm * s->onThr / s->sampleTime);
  s->halfStep = 0.5f * s->sampleTime;
}

void DurovStep7Reset(DurovStep7* s) {
  DurovStep7Counts(s);
  s->clearWants = 1;
  s->upActive = s->downActive = s->upHold = s->downHold = 0;
  s->pendingUp = s->pendingDown = 0.0f;
  s->timer = s->pulseState = 0;
  s->lastSpeed = 0.0f;
  s->position = s->positionError = s->lastTarget = 0.0f;
  s->manualCount = 0;
  s->prevStepCmd = s->moving = 0;
}

void DurovStep7Inputs(DurovContext& c, DurovStep7* s) {
  s->target = c.a->y * 0.01f;
  s->demand = c.a->yChange * 0.01f;
  s->y0 = c.par->y0;
  CommonInputs(c, s);
}

void DurovStep7Run(DurovStep7* s) {
  if (s->recompute) DurovStep7Counts(s);
  if (s->clearWants) {
    s->wantUp = s->wantDown = 0;
    s->clearWants = 0;
  }
  // The logic works on changes of the target; the extra demand counts only while the actuator
  // stood still in the previous cycle.
  float d = s->target - s->lastTarget;
  s->lastTarget = s->target;
  if (!s->moving) d += s->demand;

  if (!s->pOnlyPositioning) {
    CountDemand(s, d);
  } else {
    // This is the error from the end of the previous cycle, as the position is updated after the
    // pulse decision.
    d += s->positionError;
    if (d > s->onThr) {
      WantUp(s);
    } else if (d < -s->onThr) {
      WantDown(s);
    } else if (s->upHold && d < s->offThr) {
      s->wantUp = s->upHold = 0;
    } else if (s->downHold && d > -s->offThr) {
      s->wantDown = s->downHold = 0;
    }
  }

  // After the automatic decision, so that manual wants override it.
  if (s->manual) ManualWants(s);
  PulseMachine(s);

  if (!s->manual) {
    // Counted by the contact actually given, not by the want. A minimum pulse that overruns leaves
    // a negative count, which reduces later demand in the same direction and adds to demand in the
    // other.
    if (s->pulseUp) s->pendingUp -= 1.0f;
    if (s->pulseDown) s->pendingDown -= 1.0f;
  } else {
    // Clearing the counts keeps old demand from being driven after the return to automatic.
    s->pendingUp = s->pendingDown = 0.0f;
  }
  const std::uint8_t up = s->pulseUp, down = s->pulseDown;

  const float speed = up ? 1.0f / s->tm : down ? -1.0f / s->tm : 0.0f;
  if (!s->manual) {
    // Trapezoid over the last and present speed, limited to the full travel. At tm 60 s and Ts 0.5
    // s the first cycle of a pulse adds 0.0042, the following ones 0.0083.
    s->position = ClampValue(s->position + (s->lastSpeed + speed) * s->halfStep, 0.0f, 1.0f);
  } else {
    s->position = 0.0f;
  }
  s->lastSpeed = speed;
  s->positionError = (s->y0 * 0.01f + s->target - s->position) / s->tsat;

  s->outUp = up;
  s->outDown = down;
  s->positionOut = s->position;
  s->moving = s->busy = (up || down) ? 1 : 0;
}

void DurovStep7Outputs(DurovContext& c, DurovStep7* s) {
  c.out->y1 = s->outUp;
  c.out->y2 = s->outDown;
}

// ---------------------------------------------------------------------------
// Type 8.

void DurovStep8Init(DurovContext& c, DurovStep8* s) {
  s->sampleTime = c.a->sampleTime;
  s->recompute = 1;
}

void DurovStep8Params(DurovContext& c, DurovStep8* s) { CommonParams(c, s); }

void DurovStep8Counts(DurovStep8* s) {
  CommonCounts(s);
  // At least half the travel of one cycle, since the position cannot be set more finely; at Ts 0.5
  // s and tm 60 s that is 0.0042.
  s->offBand = DurovMax(s->offThr, 0.5f * s->sampleTime / s->tm);
}

void DurovStep8Reset(DurovStep8* s) {
  DurovStep8Counts(s);
  s->band = s->onThr;
  s->firstCycle = 1;
  s->upHold = s->downHold = 0;
  s->timer = s->pulseState = 0;
  s->manualCount = 0;
  s->prevStepCmd = 0;
}

void DurovStep8Inputs(DurovContext& c, DurovStep8* s) {
  s->target = c.a->y * 0.01f;
  s->actual = c.in->yp * 0.01f;
  CommonInputs(c, s);
}

void DurovStep8Run(DurovStep8* s) {
  if (s->recompute) DurovStep8Counts(s);
  if (s->firstCycle) {
    s->wantUp = s->wantDown = 0;
    // Presetting the previous values makes both differences 0, so the first band is just onThr.
    s->prevTarget = s->target;
    s->prevActual = s->actual;
    s->firstCycle = 0;
  }
  // The band widens beyond onThr only when target and feedback both moved in this cycle, by the
  // smaller of the two changes.
  s->band = DurovMax(DurovMin(std::fabs(s->target - s->prevTarget), std::fabs(s->actual - s->prevActual)), s->onThr);
  s->error = s->target - s->actual;
  s->prevTarget = s->target;
  s->prevActual = s->actual;
  if (s->error > s->band) {
    s->wantUp = 1;
    s->wantDown = 0;
    s->upHold = 1;
    s->downHold = 0;
  } else if (s->error < -s->band) {
    s->wantDown = 1;
    s->wantUp = 0;
    s->downHold = 1;
    s->upHold = 0;
  } else if (s->upHold) {
    // The want stays until the error falls below offBand, not as soon as it is back inside the
    // band.
    if (s->error < s->offBand) s->wantUp = s->upHold = 0;
  } else if (s->downHold && s->error > -s->offBand) {
    s->wantDown = s->downHold = 0;
  }
  if (s->manual) ManualWants(s);
  PulseMachine(s);
  s->outUp = s->pulseUp;
  s->outDown = s->pulseDown;
}

void DurovStep8Outputs(DurovContext& c, DurovStep8* s) {
  c.out->y1 = s->outUp;
  c.out->y2 = s->outDown;
}
