// Controller parameter sets and self-tuning.
//
// The self-tuning waits for the process to rest with the output at a start
// value, applies an output step, follows the step response with a sliding
// least-squares line to find the delay and the maximum rate of rise, and
// turns these into control parameters by fixed rules. Two-sided outputs then
// repeat the test on the cooling side.
//
// Tuning states (tuneState):
//   0 idle            1 stepping w/o feedback: driving closed
//   2 start value, waiting for rest, then step     3 heating step, evaluating
//   4 cooling side: waiting for rest, then step    5 cooling step, evaluating
//   6 finished        7 error, waits for the request to go
// Analysis states (analysisState):
//   0 idle  1 rest test  2 step applied  3 evaluating  4 identified
//   5 identified, hard to control  6 abort
// Result codes (analysisResult, tuneResultHeat/Cool):
//   1 moved against the step  2 identified (>= 3 rising windows)
//   3 no reaction in 3600 s   4 identified (< 3 rising windows)
//   5 setpoint reached first  6 identified as the setpoint came near
//   7 step below 5 %          8 no rest in 3600 s / beyond the setpoint band
#include <cmath>

#include "controllers/ControllerCore.h"
#include "interfaces/FloatToInt.h"

// Keeps the working parameter set in st->paramSet up to date and runs the self-tuning that can
// replace it. ControllerParamSetInit has to run first; ControllerParamSetCycle then selects a set,
// takes output commands and calls ControllerIdentification. There TuningState drives the output,
// RestMonitor removes drift and judges rest, and Analysis evaluates the response, in that order.
// TuningState and Analysis talk through analysisState, so a result found in one cycle is acted on
// by TuningState in the next. An index past the configured count falls back to the last set.
std::uint8_t ControllerSetIndex(const ControllerConfig* c, unsigned index) {
  unsigned count = c->paramSetCount;
  if (count < 1) count = 1;
  if (count > CONTROLLER_MAX_PARAM_SETS) count = CONTROLLER_MAX_PARAM_SETS;
  return static_cast<std::uint8_t>(index < count ? index : count - 1);
}

namespace {

enum TuneStateCode : std::uint8_t {
  TUNE_IDLE = 0,
  TUNE_DRIVE_CLOSED = 1,
  TUNE_WAIT_HEAT = 2,
  TUNE_EVAL_HEAT = 3,
  TUNE_WAIT_COOL = 4,
  TUNE_EVAL_COOL = 5,
  TUNE_DONE = 6,
  TUNE_ERROR = 7,
};

// Analysis moves through these states, while TuningState puts them back to idle before a test.
// From idle a pending request leads straight to the rest test.
enum AnalysisStateCode : std::uint8_t {
  ANALYSIS_IDLE = 0,
  ANALYSIS_REST = 1,
  ANALYSIS_STEP = 2,
  ANALYSIS_EVAL = 3,
  ANALYSIS_FOUND = 4,
  ANALYSIS_FOUND_HARD = 5,
  ANALYSIS_ABORT = 6,
};

// Does not check the index, so callers pass it through ControllerSetIndex first.
void LoadSet(ControllerState* st, const ControllerParams* par, unsigned index) {
  for (int i = 0; i < CONTROLLER_SET_VALUES; ++i) st->paramSet[i] = par->paramSets[index][i];
}

void StoreSet(ControllerParams* par, unsigned index, const ControllerState* st) {
  for (int i = 0; i < CONTROLLER_SET_VALUES; ++i) par->paramSets[index][i] = st->paramSet[i];
}

// Sets direction and rest condition from the configuration again, because the cooling test changes
// both. The error flag is left alone and stays visible until the next start or initialisation.
void Finish(ControllerOutputs* out, ControllerConfig* cfg, ControllerState* st) {
  out->tuneRunning = 0;
  st->tuneInverse = ConfigAction(cfg) == 0;
  st->restRestart = 1;
  st->tuneCondition = ConfigTuneCondition(cfg);
  st->tuneState = TUNE_IDLE;
}

void Abort(ControllerState* st, std::uint8_t code) {
  st->analysisResult = code;
  st->analysisState = ANALYSIS_ABORT;
}

// Output back to the start value of the tuning.
void RestoreStart(ControllerInputs* in, ControllerOutputs* out, ControllerState* st) {
  // Manual mode keeps the controller from moving the output away from the restored value.
  st->manual = 1;
  switch (st->actuatorKind) {
    case 0:
      in->outputMemory = st->tuneYStart;
      st->presetReq = 1;
      break;
    case 1:
      // With position feedback the way back is relative: a start value of 30 and a position of 50
      // give a step of -20.
      in->outputStep = st->tuneYStart - out->y;
      st->stepReq = 1;
      break;
    default:
      // There is no feedback to measure the way back, so the step is longer than the full 100 %
      // stroke and ends at the closed stop from any position.
      in->outputStep = -110.0f;
      st->stepReq = 1;
      break;
  }
}

void TuningState(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par, ControllerConfig* cfg,
                 ControllerState* st, ControllerRetained* ret) {
  const float ts = st->sampleTime;
  // Results go to the set named by tuneSet, which need not be the active one.
  const unsigned tuneSet = ControllerSetIndex(cfg, par->tuneSet);
  switch (st->tuneState) {
    case TUNE_IDLE:
      if (!st->tuneRequest) {
        st->tuneActive = st->tuneNoAuxContact = 0;
        st->analysisState = ANALYSIS_IDLE;
        break;
      }
      out->tuneRunning = 1;
      out->tuneError = 0;
      ret->tuneResultHeat = ret->tuneResultCool = 0;
      ret->heatDelay = ret->heatRise = ret->coolDelay = ret->coolRise = 0.0f;
      LoadSet(st, par, tuneSet);
      // Four sample times is also the lower limit that ControllerTuningRules puts on these two
      // values.
      st->paramSet[SET_TP1] = st->paramSet[SET_TP2] = 4.0f * ts;
      st->resetReq = 1;
      st->tuneW = st->wPercent;
      st->tuneTooClose = 0;
      // If position feedback has failed, the actuator is handled like one that never had it, and
      // its start value is reached by way of the closed stop.
      if (st->tuneCoreType == CORE_STEPPING_YP) st->actuatorKind = out->ypFail ? 2 : 1;
      if (st->actuatorKind == 2) {
        st->tuneYStart = par->yOptm;
        st->restRestart = 1;
        in->outputStep = -110.0f;  // drive fully closed first
        st->stepReq = 1;
      } else {
        // In manual the present output is the start value, so the output does not move and the
        // rest time gathered so far still counts. In automatic the output moves to yOptm and the
        // rest monitor has to start over.
        st->tuneYStart = st->manual ? out->y : par->yOptm;
        st->restRestart = st->manual ? 0 : 1;
        if (st->actuatorKind == 0) {
          in->outputMemory = st->tuneYStart;
          st->presetReq = 1;
        } else {
          in->outputStep = st->tuneYStart - out->y;
          st->stepReq = 1;
        }
      }
      st->manual = 1;
      st->tuneActive = 1;
      st->tuneNoAuxContact = 1;
      st->analysisState = ANALYSIS_IDLE;
      st->tuneState = st->actuatorKind == 2 ? TUNE_DRIVE_CLOSED : TUNE_WAIT_HEAT;
      break;

    case TUNE_DRIVE_CLOSED:
      st->tuneW = st->wPercent;
      if (st->analysisState == ANALYSIS_ABORT) {
        st->tuneState = TUNE_ERROR;
      } else if (!st->stepReq && !st->actuatorMoving) {
        in->outputStep = st->tuneYStart;  // drive open to the start value
        st->stepReq = 1;
        st->tuneState = TUNE_WAIT_HEAT;
      }
      break;

    case TUNE_WAIT_HEAT:
      st->tuneW = st->wPercent;
      if (st->analysisState == ANALYSIS_STEP) {
        // Without feedback the output cannot be read back, so the commanded start value serves as
        // the base.
        const float base = st->actuatorKind == 2 ? st->tuneYStart : st->yFiltered;
        st->tuneYBase = base;
        // Adds the removed drift back to the filtered value, giving the process value expected at
        // the moment of the step. The cooling test later uses it as its setpoint.
        st->xPredicted = static_cast<float>(st->gradCounter) * st->gradient + st->xFiltered;
        if (st->actuatorKind == 0) {
          const float next = ClampValue(base + par->dYopt, par->yMin, par->yMax);
          in->outputMemory = next;
          st->presetReq = 1;
          // The height is taken after the limits because the slope is scaled by it. With a base of
          // 80, dYopt of 30 and yMax of 100 the step is 20, not 30.
          st->stepHeight = next - base;
        } else {
          const float next = ClampValue(base + par->dYopt, 0.0f, 100.0f);
          st->stepHeight = next - base;
          in->outputMemory = next;
          in->outputStep = st->stepHeight;
          st->stepReq = 1;
        }
        // Freezes the filtered start values in RestMonitor, so the response is measured against
        // the state before the step.
        st->stepApplied = 1;
        st->tuneState = TUNE_EVAL_HEAT;
      } else if (st->analysisState == ANALYSIS_ABORT) {
        ret->tuneResultHeat = st->analysisResult;
        st->tuneState = TUNE_ERROR;
      }
      break;

    case TUNE_EVAL_HEAT:
      if (st->analysisState == ANALYSIS_FOUND || st->analysisState == ANALYSIS_FOUND_HARD ||
          st->analysisState == ANALYSIS_ABORT) {
        // Cycles become seconds and a slope per cycle becomes a slope per second. An abort is
        // recorded too, with whatever had been found by then.
        ret->heatDelay = st->delayCycles * ts;
        ret->heatRise = st->maxSlope / ts;
        ret->tuneResultHeat = st->analysisResult;
      }
      if (st->analysisState == ANALYSIS_FOUND) {
        ControllerTuningRules(0, st->delayCycles, st->maxSlope, par, st);
        if (!st->twoSided) {
          st->tuneState = TUNE_DONE;
        } else {
          // The heating result is stored before cooling begins, so it survives if the cooling side
          // never comes to rest.
          StoreSet(par, tuneSet, st);
          st->paramSet[SET_TP2] = 4.0f * ts;
          st->resetReq = 1;
          st->manual = 0;  // automatic at the setpoint for the cooling test
          st->tuneW = st->xPredicted;
          // Cooling moves the process the other way, so the direction test is reversed; Finish
          // sets it back from the configuration.
          st->tuneInverse = !st->tuneInverse;
          st->tuneResultReady = st->tuneResultRetain = 1;
          // Kept because TuneNormaliseSlope needs it to take the heating share out of a cooling
          // step that crosses zero.
          st->heatSlope = st->maxSlope;
          st->tuneCondition = 0;
          st->restRestart = 1;
          st->analysisState = ANALYSIS_IDLE;
          st->tuneState = TUNE_WAIT_COOL;
        }
      } else if (st->analysisState == ANALYSIS_FOUND_HARD || st->analysisState == ANALYSIS_ABORT) {
        st->tuneState = TUNE_ERROR;
      }
      break;

    case TUNE_WAIT_COOL:
      // Here the flag stands for a control deviation that is still too large, which keeps Analysis
      // in its rest test. With wPercent at 60 the deviation must come down to 6 or less.
      st->actuatorMoving = std::fabs(st->wPercent - st->xPercent) > 0.1f * st->wPercent ? 1 : 0;
      st->tuneW = st->xPredicted;
      if (st->analysisState == ANALYSIS_STEP) {
        st->manual = 1;
        st->tuneYBase = st->yFiltered;
        // The cooling step goes to an absolute output, not to an offset from the base. With a
        // filtered output of 20 and dYopt of 30 the target is -30, within the limits, and the
        // height becomes -50.
        const float next = ClampValue(-par->dYopt, par->yMin, par->yMax);
        in->outputMemory = next;
        st->presetReq = 1;
        st->stepApplied = 1;
        st->stepHeight = next - st->tuneYBase;
        st->tuneState = TUNE_EVAL_COOL;
      } else if (st->analysisState == ANALYSIS_ABORT) {
        ret->tuneResultCool = st->analysisResult;
        st->tuneState = TUNE_ERROR;
      }
      break;

    case TUNE_EVAL_COOL:
      if (st->analysisState == ANALYSIS_FOUND || st->analysisState == ANALYSIS_FOUND_HARD ||
          st->analysisState == ANALYSIS_ABORT) {
        ret->coolDelay = st->delayCycles * ts;
        ret->coolRise = st->maxSlope / ts;
        ret->tuneResultCool = st->analysisResult;
        // A clear result gives the cooling values from the measurement, a hard one derives them
        // from the heating side. After an abort XP2 keeps its heating value and TP2 is copied from
        // TP1, since it was set to four sample times for the test. All three outcomes end in a
        // stored set.
        if (st->analysisState == ANALYSIS_FOUND)
          ControllerTuningRules(1, st->delayCycles, st->maxSlope, par, st);
        else if (st->analysisState == ANALYSIS_FOUND_HARD)
          ControllerTuningRules(2, st->delayCycles, st->maxSlope, par, st);
        else
          st->paramSet[SET_TP2] = st->paramSet[SET_TP1];
        st->tuneState = TUNE_DONE;
      }
      break;

    case TUNE_DONE:
      StoreSet(par, tuneSet, st);
      st->tuneResultReady = st->tuneResultRetain = 1;
      Finish(out, cfg, st);
      break;

    case TUNE_ERROR:
      out->tuneError = 1;
      // Stays here until the request is withdrawn, so a standing request cannot restart a failed
      // tuning.
      if (!st->tuneRequest) Finish(out, cfg, st);
      break;

    default: Finish(out, cfg, st); break;
  }
}

// Rest monitor: gradient, drift removal and the filtered start values.
void RestMonitor(ControllerOutputs* out, ControllerState* st, float pair[2], std::int32_t n) {
  // Taken before the drift correction further down, so gradients are measured on the real process
  // value.
  const float x0 = pair[0];
  if (st->restRestart) {
    st->drifting = 1;
    st->gradCounter = 0;
    st->gradient = 0.0f;
    st->gradX0 = st->restX = x0;
    st->yFiltered = out->y;
    st->xFiltered = x0;
    st->stepApplied = 0;
    st->restRestart = 0;
  }
  if (st->tuneCondition == 0) {
    // With condition 0 no drift is removed. A move of more than 0.5 from restX starts the rest
    // time again from the new value.
    if (st->drifting) {
      st->gradient = 0.0f;
      st->gradCounter = 0;
      st->drifting = 0;
      st->restX = x0;
      st->yFiltered = out->y;
    }
  } else if (st->drifting && st->gradCounter > n / 2) {
    // Measured over a little more than half a minute. At a 0.5 s sample time n is 120, so after 61
    // cycles a rise of 0.61 gives 0.01 per cycle.
    st->gradient = (x0 - st->gradX0) / static_cast<float>(st->gradCounter);
    st->gradX0 = x0;
    st->gradCounter = 0;
    if (st->tuneCondition == 1) {
      // Turned so that movement toward the setpoint is positive. Condition 1 keeps waiting while
      // that movement is 0.05 per minute or more; movement away from the setpoint counts as
      // settled. Other conditions accept any steady gradient, which is then subtracted as drift.
      const float g = st->tuneInverse ? st->gradient : -st->gradient;
      st->drifting = g >= 0.05f / static_cast<float>(n) ? 1 : 0;
    } else {
      st->drifting = 0;
    }
    st->restX = x0;
    st->yFiltered = out->y;
  }
  TuneRemoveDrift(pair, st);
  if (!st->stepApplied) {
    const float x = pair[0];
    if (std::fabs(st->restX - x) > 0.5f) st->drifting = 1;
    // Rest means n further cycles, about 60 s, since the counter was last cleared, without leaving
    // the 0.5 band around restX.
    out->processStable = (!st->drifting && st->gradCounter >= n) ? 1 : 0;
    // Larger moves are taken over at once, so the filter does not lag; smaller ones are smoothed,
    // for example 50 and 50.4 give 50.06.
    if (std::fabs(st->xFiltered - x) > 0.5f)
      st->xFiltered = x;
    else
      st->xFiltered = 0.85f * st->xFiltered + 0.15f * x;
    st->yFiltered = 0.85f * st->yFiltered + 0.15f * out->y;
  }
}

void Analysis(ControllerOutputs* out, ControllerParams* par, ControllerState* st, const float pair[2]) {
  // Withdrawing the request ends a running analysis in any state, and TuningState then leaves
  // through its error state.
  if (st->analysisState != ANALYSIS_IDLE && !st->tuneRequest) st->analysisState = ANALYSIS_ABORT;
  // Makes (r - x) * d the remaining way to the setpoint in the direction of the step, whichever
  // side is being tested.
  const float d = st->tuneInverse ? 1.0f : -1.0f;
  // A tenth of the scaled setpoint range: a range of 400 with a rangeScale of 0.25 gives 10.
  const float band = (par->w100 - par->w0) * st->rangeScale * 0.1f;
  const float x = pair[0], r = pair[1];

  switch (st->analysisState) {
    case ANALYSIS_IDLE:
      st->analysisResult = 0;
      if (st->tuneRequest) st->analysisState = ANALYSIS_REST;
      break;

    case ANALYSIS_REST: {
      const float xp = st->xPercent;  // the comparisons use the uncorrected value
      // The step needs room before the setpoint is reached. With a band of 10 and a setpoint of 60
      // the process must rest below 50 when it is going to rise.
      if (out->processStable && (r - xp) * d > band && !st->actuatorMoving) {
        st->analysisState = ANALYSIS_STEP;
        st->analysisResult = 0;
        st->tuneTooClose = 0;
      } else {
        // Tells the case where only the distance is missing from the case where the process is
        // still moving.
        st->tuneTooClose = (out->processStable && !st->actuatorMoving && (r - xp) * d <= band) ? 1 : 0;
        const std::int32_t hour = fconv::TruncToInt32(3600.0f / st->sampleTime);
        if ((std::fabs(st->gradX0 - xp) < 0.5f && st->gradCounter > hour) || (xp - r) * d > band) Abort(st, 8);
      }
      break;
    }

    case ANALYSIS_STEP:
      // TuningState has set the height earlier in this same cycle, so the limited value is what
      // gets checked. The limit counts for steps in both directions.
      if (std::fabs(st->stepHeight) < 5.0f) {
        Abort(st, 7);
        break;
      }
      // Makes the first TuneSlopeWindow call below reset its sums instead of adding a sample; it
      // is cleared again at the end of the evaluation.
      st->slopeStart = 1;
      st->analysisState = ANALYSIS_EVAL;
      [[fallthrough]];

    case ANALYSIS_EVAL: {
      const float xf = st->xFiltered;
      // The setpoint lies on the side the step should move to, so more than 0.5 the other way is
      // the wrong reaction.
      if ((xf < st->tuneW && x < xf - 0.5f) || (st->tuneW <= xf && x > xf + 0.5f)) {
        Abort(st, 1);
      } else {
        // Both values are distances from the start value, so heating and cooling responses look
        // alike to the slope search.
        const float window[2] = {std::fabs(x - xf), std::fabs(r - xf)};
        switch (TuneSlopeWindow(window, st)) {
          case 1:
            if (TuneNormaliseSlope(st))
              st->analysisState = st->delayCycles * st->maxSlope >= 0.4f ? ANALYSIS_FOUND_HARD : ANALYSIS_FOUND;
            else
              st->analysisState = ANALYSIS_ABORT;
            st->analysisResult = 4;
            break;
          case 2:
            if (TuneNormaliseSlope(st)) {
              st->analysisState = ANALYSIS_FOUND;
              st->analysisResult = 2;
            } else {
              Abort(st, 4);
            }
            break;
          case 4: Abort(st, 3); break;
          case -2:
            // Has to run before TuneNormaliseSlope, because it compares with the slope as
            // measured, not with the slope scaled to a full step.
            if (TuneSetpointNear(window, st)) {
              if (TuneNormaliseSlope(st)) {
                st->analysisState = ANALYSIS_FOUND;
                st->analysisResult = 6;
              } else {
                Abort(st, 5);
              }
            }
            break;
          default:
            // With fewer than three rising windows there is too little to build on when the
            // setpoint comes near, so the test ends without a result.
            if (TuneSetpointNear(window, st)) Abort(st, 5);
            break;
        }
      }
      st->slopeStart = 0;
      break;
    }

    default: break;
  }
}

}  // namespace

void ControllerParamSetInit(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par, ControllerConfig* cfg,
                            ControllerState* st, ControllerRetained* ret) {
  const std::uint8_t set = ControllerSetIndex(cfg, ret->paramSetRetained);
  out->paramSetActive = set;
  in->paramSetIndex = set;
  LoadSet(st, par, set);
  st->holdReq = 1;

  const std::uint8_t type = ConfigCoreType(cfg);
  st->tuneCoreType = type;
  st->twoSided =
      (type == CORE_THREE_POINT || type == CORE_CONT_SWITCH || type == CORE_SWITCH_CONT || type == CORE_SPLIT_RANGE)
          ? 1
          : 0;
  // Kind 2 has no position feedback, kind 1 has it, and kind 0 is set by absolute output values.
  st->actuatorKind = type == CORE_STEPPING ? 2 : type == CORE_STEPPING_YP ? 1 : 0;
  st->steppingTune = (type == CORE_STEPPING || type == CORE_STEPPING_YP) ? 1 : 0;

  st->tuneInverse = ConfigAction(cfg) == 0;
  st->restRestart = 1;
  st->tuneCondition = ConfigTuneCondition(cfg);
  out->tuneRunning = out->processStable = out->tuneError = 0;
  st->tuneState = TUNE_IDLE;
}

void ControllerSelectParamSet(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par,
                              ControllerConfig* cfg, ControllerState* st, ControllerRetained* ret) {
  st->paramSetChanged = 0;
  // Starts from the bumpless request; the cases below can only add a hold, not remove one.
  st->holdReq = st->paramSetBumpless;
  switch (ConfigSetSource(cfg)) {
    case 2: {
      const std::uint8_t set = ControllerSetIndex(cfg, in->paramSetInput);
      if (set != out->paramSetActive) {
        ret->paramSetRetained = out->paramSetActive = set;
        st->paramSetChanged = 1;
        st->holdReq = 1;
      }
      break;
    }
    // Unlike the wired input above, this source neither updates the retained index nor raises
    // paramSetChanged.
    case 3: {
      const std::uint8_t set = ControllerSetIndex(cfg, in->paramSetIndex);
      if (set != out->paramSetActive) {
        out->paramSetActive = set;
        st->holdReq = 1;
      }
      break;
    }
    default:
      in->paramSetIndex = 0;
      out->paramSetActive = 0;
      break;
  }
  // The configured count may have become smaller since the index was stored, so it is limited
  // again before use.
  out->paramSetActive = ControllerSetIndex(cfg, out->paramSetActive);
  // Loaded even when the index is unchanged, so edited values of the active set take effect.
  LoadSet(st, par, out->paramSetActive);
  if (in->lastSetWritten == out->paramSetActive) st->holdReq = 1;
}

// Commands are merged into pending requests with OR, so an earlier request is not lost. During
// tuning they are ignored, and the cycle clears them all the same, so they do not come up later.
void ControllerTakeOutputCommands(const ControllerInputs* in, const ControllerOutputs* out, ControllerState* st) {
  if (!out->tuneRunning) {
    st->presetReq |= in->presetCmd;
    st->stepReq |= in->stepCmd;
  }
}

void ControllerParamSetCycle(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par, ControllerConfig* cfg,
                             ControllerState* st, ControllerRetained* ret) {
  if (st->paramSetReselect) ControllerSelectParamSet(in, out, par, cfg, st, ret);
  // Cleared only after the selection above has read them; 255 means that no set was written.
  st->paramSetBumpless = 0;
  in->lastSetWritten = 255;
  ControllerTakeOutputCommands(in, out, st);
  in->presetCmd = in->stepCmd = 0;
  ControllerIdentification(in, out, par, cfg, st, ret);
}

void ControllerIdentification(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par,
                              ControllerConfig* cfg, ControllerState* st, ControllerRetained* ret) {
  TuningState(in, out, par, cfg, st, ret);

  // The number of cycles in one minute: 120 at a sample time of 0.5 s.
  const std::int32_t n = fconv::TruncToInt32(60.0f / st->sampleTime);
  float pair[2] = {st->xPercent, st->tuneW};
  RestMonitor(out, st, pair, n);
  Analysis(out, par, st, pair);

  const std::uint8_t a = st->analysisState;
  const std::uint8_t t = st->tuneState;
  const bool waiting = (t == TUNE_WAIT_HEAT || t == TUNE_WAIT_COOL) && a == ANALYSIS_ABORT;
  const bool evaluated = (t == TUNE_EVAL_HEAT || t == TUNE_EVAL_COOL) &&
                         (a == ANALYSIS_FOUND || a == ANALYSIS_FOUND_HARD || a == ANALYSIS_ABORT);
  // Runs after Analysis, so the output goes back in the very cycle that finds a result.
  // TuningState leaves these states in the next cycle, so the return is requested once.
  if (waiting || evaluated) RestoreStart(in, out, st);
}

// Process value and setpoint are shifted alike, so their distance does not change. A gradient of
// 0.01 after 50 cycles takes 0.5 off both. The counter keeps running after the step, so the old
// drift is extended under the response.
void TuneRemoveDrift(float pair[2], ControllerState* st) {
  const float drift = static_cast<float>(st->gradCounter) * st->gradient;
  pair[0] -= drift;
  pair[1] -= drift;
  st->gradCounter += 1;
}

// Delay times slope is the further rise to expect before a changed output shows. With 20 cycles
// and 0.1 per cycle that is 2, so at 39 a setpoint of 40 is already too near.
std::uint8_t TuneSetpointNear(const float pair[2], ControllerState* st) {
  return pair[1] < st->delayCycles * st->maxSlope + pair[0] ? 1 : 0;
}

std::uint8_t TuneNormaliseSlope(ControllerState* st) {
  // Scales the slope to a step of 100 %, so a slope of 0.05 from a step of 20 becomes 0.25. The
  // absolute value takes care of negative steps.
  st->maxSlope = std::fabs(100.0f / st->stepHeight * st->maxSlope);
  if (st->tuneYBase + st->stepHeight >= 0.0f) return 1;
  // A cooling step to a negative output: the heating part of the step is
  // taken out with the slope found on the heating side.
  const float q = st->tuneYBase > 0.0f ? std::fabs(st->tuneYBase / (st->tuneYBase + st->stepHeight)) : 0.0f;
  const float h = q * st->heatSlope;
  st->maxSlope = (q + 1.0f) * st->maxSlope - h;
  return st->maxSlope >= h ? 1 : 0;
}

// The start point is (0, 0) in window coordinates and adds nothing to the sums, so the next sample
// begins at time 1.
void TuneSlopeWindowReset(const float pair[2], ControllerState* st) {
  st->regY0 = pair[0];
  st->regT = 1.0f;
  st->regSumT = st->regSumT2 = st->regSumY = st->regSumTY = 0.0f;
}

// Collects samples until the value has moved more than 0.5 from the window start, then fits a
// line, so slow processes get longer windows. Results -1 and -2 mean still rising, with fewer than
// three rising windows or at least three; 1 and 2 mean the same counts with the maximum passed, 4
// means no reaction and 0 nothing yet.
std::int8_t TuneSlopeWindow(const float pair[2], ControllerState* st) {
  if (st->slopeStart) {
    st->slopeResult = 0;
    st->slopeRiseCount = 0;
    st->slopeSamples = 0;
    st->maxSlope = 0.0f;
    st->delayCycles = 0.0f;
    TuneSlopeWindowReset(pair, st);
    return st->slopeResult;
  }
  st->slopeSamples += 1;
  const float y = pair[0] - st->regY0;
  const float t = st->regT;
  st->regSumT += t;
  st->regSumT2 += t * t;
  st->regSumY += y;
  st->regSumTY += y * t;
  st->regT = t + 1.0f;
  const float n = st->regT;  // points including the start point at t = 0

  if (std::fabs(y) > 0.5f) {
    const float den = 1.0f / (n * st->regSumT2 - st->regSumT * st->regSumT);
    // Values of 0.2, 0.4 and 0.6 give n = 4, sums of 6, 14, 1.2 and 2.8, and a slope of (11.2 -
    // 7.2) / 20 = 0.2.
    const float slope = (n * st->regSumTY - st->regSumY * st->regSumT) * den;
    // Only a rising slope can be the maximum: a flat one would make the
    // delay a division by zero.
    if (slope >= st->maxSlope && slope > 0.0f) {
      st->maxSlope = slope;
      const float intercept = (st->regSumY * st->regSumT2 - st->regSumT * st->regSumTY) * den;
      // Finds where the steepest line crosses the start value, in cycles since the step. With 13
      // samples, n = 4, a window start of 0.6, no intercept and a slope of 0.2 this is 9.5 - 3 =
      // 6.5.
      float delay = (static_cast<float>(st->slopeSamples) + 0.5f - n) - (intercept + st->regY0) / slope;
      if (!(delay >= 0.0f)) delay = 0.0f;
      st->delayCycles = delay;
      if (st->slopeRiseCount < 255) st->slopeRiseCount += 1;
      st->slopeResult = st->slopeRiseCount < 3 ? -1 : -2;
    } else if (slope < st->maxSlope - 0.0183f / n) {
      // Flipping the sign reports that the maximum has passed. The margin keeps small fluctuations
      // from ending the search, and with no rising window so far the result stays 0.
      st->slopeResult = static_cast<std::int8_t>(-st->slopeResult);
    }
    TuneSlopeWindowReset(pair, st);
    return st->slopeResult;
  }
  if (static_cast<float>(st->slopeSamples) > 3600.0f / st->sampleTime && st->slopeRiseCount == 0) st->slopeResult = 4;
  return st->slopeResult;
}

void ControllerTuningRules(std::uint8_t kind, float tu, float v, ControllerParams* par, ControllerState* st) {
  // A delay of at least two cycles keeps the divisions below defined and limits factorG to 1.5 at
  // this point.
  if (tu < 2.0f) tu = 2.0f;
  const float ts = st->sampleTime;
  const float a = tu * v;
  const float tus = tu * ts;
  float f = 0.04f * a + 0.6f;
  const float g = ts / tus + 1.0f;
  st->slopeDelay = a;
  st->delaySeconds = tus;
  st->factorG = g;

  // Worked on a local copy: the record is packed.
  float set[CONTROLLER_SET_VALUES];
  for (int i = 0; i < CONTROLLER_SET_VALUES; ++i) set[i] = st->paramSet[i];
  const bool hasTn = set[SET_TN] != 0.0f, hasTv = set[SET_TV] != 0.0f;
  // A zero TN or TV in the loaded set marks that action as unused, so tuning keeps the structure
  // it finds.
  const int structure = hasTn ? (hasTv ? 3 : 2) : (hasTv ? 1 : 0);  // P, PD, PI, PID

  if (kind == 0) {
    float xp1 = 0.0f;
    switch (structure) {
      case 0:
        xp1 = g * a;
        set[SET_TN] = set[SET_TV] = 0.0f;
        break;
      case 1:
        set[SET_TN] = 0.0f;
        xp1 = 0.5f * g * a;
        if (a > 10.0f) f = 0.95f - 0.005f * a;
        set[SET_TV] = ClampValue(g * f * tus, 1.0f, 9999.0f);
        break;
      case 2:
        if (!st->steppingTune) {
          xp1 = 2.6f * g * a;
          set[SET_TN] = 6.0f * g * f * tus;
        } else {
          // Limited to 1 to 2: with tus equal to tm it is 1.5. It replaces the general factor in
          // the stored factorG as well.
          const float g2 = ClampValue(tus / par->tm + 0.5f, 1.0f, 2.0f);
          st->factorG = g2;
          xp1 = 0.8666666f * g2 * a;
          set[SET_TN] = 6.0f * f * tus / g2;
        }
        set[SET_TV] = 0.0f;
        break;
      default: {
        // For a delay of 20 cycles, v = 0.5 and ts = 0.5 s, a is 10, tus 10, g 1.05 and f 1, which
        // gives XP1 = 17.85 and TN = TV = 21.
        xp1 = 1.7f * g * a;
        set[SET_TN] = 2.0f * g * f * tus;
        float tv = set[SET_TN];
        // Meets the other rule at a = 10, where both factors are 1; above that TN keeps growing
        // while this factor falls.
        if (a > 10.0f) tv = 2.0f * (1.055f - 0.0055f * a) * g * tus;
        set[SET_TV] = ClampValue(tv, 1.0f, 9999.0f);
        break;
      }
    }
    // Applied only where TN is in use, because the lower limit of 1 would otherwise switch it on.
    if (structure >= 2) set[SET_TN] = ClampValue(set[SET_TN], 1.0f, 9999.0f);
    xp1 = ClampValue(xp1, 0.1f, 999.9f);
    set[SET_XP1] = xp1;
    // XP2 starts out equal to XP1 and stays so unless a cooling test replaces it.
    set[SET_XP2] = xp1;
    set[SET_TP1] = set[SET_TP2] = ClampValue(0.25f * tus, 4.0f * ts, 999.9f);
  } else if (kind == 1) {
    // Indexed by structure in the order P, PD, PI, PID. Cooling changes only XP2 and TP2; TN and
    // TV stay as heating left them.
    static constexpr float kFactor[4] = {1.0f, 0.5f, 2.6f, 1.7f};
    set[SET_XP2] = ClampValue(kFactor[structure] * g * a, 0.1f, 999.9f);
    set[SET_TP2] = ClampValue(0.25f * tus, 4.0f * ts, 999.9f);
  } else {
    // The measured cooling values are not used here: half of XP1 is taken, so 17.85 gives about
    // 8.9.
    set[SET_XP2] = ClampValue(0.5f * set[SET_XP1], 0.1f, 999.9f);
    set[SET_TP2] = set[SET_TP1];
  }
  st->factorF = f;
  for (int i = 0; i < CONTROLLER_SET_VALUES; ++i) st->paramSet[i] = set[i];
}
