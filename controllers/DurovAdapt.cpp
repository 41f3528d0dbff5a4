// DUROV's adaptation: set-up, parameters, inputs, the PID law and the
// write-back of identified parameters.
#include "controllers/DurovAdapt.h"

#include <cmath>

#include "interfaces/FloatToInt.h"

namespace {

// One pointer serves all blocks of this type, so the state of the block about to run must be
// attached before DurovAdaptInit or DurovAdaptCycle. While it is null, both return without
// touching anything.
DurovAdaptState* g_attached = nullptr;

DurovContext ContextOf(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par, ControllerState* st) {
  return DurovContext{g_attached, in, out, par, st};
}

// Kinds 3 and 4 are set by DurovAdaptSetup for the stepping controllers with and without Yp.
bool Stepping(const DurovAdaptState* a) { return a->outputKind == 3 || a->outputKind == 4; }

// A written result, limited to its parameter's bounds and rounded to 0.001.
float RoundResult(float v, float low, float high) {
  const float limited = ClampValue(v, low, high);
  return static_cast<float>(fconv::TruncToInt32(limited * 1000.0f + 0.5f)) * 0.001f;
}

// The result values into the parameter set and the active parameters.
void WriteResults(DurovContext& c) {
  DurovAdaptState* a = c.a;
  c.SetSet(DSET_KP, RoundResult(a->resultKp > 0.001f ? a->resultKp : 0.001f, 0.001f, 999999.0f));
  c.SetSet(DSET_TN, RoundResult(a->resultTn, 0.0f, 999999.0f));
  c.SetSet(DSET_TV, RoundResult(a->resultTv, 0.0f, 999999.0f));
  c.SetSet(DSET_VD, RoundResult(a->resultVd > 1.0f ? a->resultVd : 1.0f, 1.0f, 999999.0f));
  c.SetSet(DSET_BWP, RoundResult(a->resultBwp, 0.0f, 1.0f));
  c.SetSet(DSET_CWD, RoundResult(a->resultCwd, 0.0f, 1.0f));
  // Read back from the set, so the active values are the rounded ones that are stored.
  a->kp = c.Set(DSET_KP);
  a->tn = c.Set(DSET_TN);
  a->tv = c.Set(DSET_TV);
  a->vd = c.Set(DSET_VD);
  a->bwp = c.Set(DSET_BWP);
  a->cwd = c.Set(DSET_CWD);
  // Makes DurovAdaptParams raise a hold request in the next cycle, through which the law's
  // coefficients are derived anew.
  a->paramsWritten = 1;
  c.st->tuneResultReady = 1;
}

// The result is a bit pattern that DurovAdaptReset takes apart: 4 proportional, 2 integral, 1
// derivative. Tn = 40 with Tv = 0 gives 6, a PI controller; a zero time switches its part off.
std::int32_t StructureOf(const DurovContext& c) {
  const bool noTn = c.Set(DSET_TN) == 0.0f, noTv = c.Set(DSET_TV) == 0.0f;
  if (noTn && noTv) return 4;
  if (noTn) return 5;
  if (noTv) return 6;
  return 7;
}

}  // namespace

void DurovAttachAdaptState(DurovAdaptState* a) { g_attached = a; }

// The order matters: DurovAdaptParams needs the output kind from DurovAdaptSetup, and
// DurovAdaptStart computes coefficients from the sample time and parameters that both have loaded.
void DurovAdaptInit(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par, ControllerState* st) {
  DurovContext c = ContextOf(in, out, par, st);
  if (c.a == nullptr) return;
  DurovAdaptSetup(c);
  DurovAdaptParams(c);
  DurovAdaptStart(c.a);
  if (st->coreType == CORE_STEPPING) {
    DurovStep7Init(c, &c.a->step7);
    DurovStep7Params(c, &c.a->step7);
    DurovStep7Reset(&c.a->step7);
  } else if (st->coreType == CORE_STEPPING_YP) {
    DurovStep8Init(c, &c.a->step8);
    DurovStep8Params(c, &c.a->step8);
    DurovStep8Reset(&c.a->step8);
  }
}

// The stepping part comes last because it acts on this cycle's result. The position and busy flag
// that DurovAdaptInputs reads from step7 are therefore those of the cycle before.
void DurovAdaptCycle(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par, ControllerState* st) {
  DurovContext c = ContextOf(in, out, par, st);
  if (c.a == nullptr) return;
  DurovAdaptInputs(c);
  DurovAdaptParams(c);
  DurovAdaptRun(c.a);
  DurovAdaptRoundParams(c);
  if (st->coreType == CORE_STEPPING) {
    DurovStep7Inputs(c, &c.a->step7);
    DurovStep7Params(c, &c.a->step7);
    DurovStep7Run(&c.a->step7);
    DurovStep7Outputs(c, &c.a->step7);
  } else if (st->coreType == CORE_STEPPING_YP) {
    DurovStep8Inputs(c, &c.a->step8);
    DurovStep8Params(c, &c.a->step8);
    DurovStep8Run(&c.a->step8);
    DurovStep8Outputs(c, &c.a->step8);
  }
}

void DurovAdaptSetup(DurovContext& c) {
  DurovAdaptState* a = c.a;
  a->sampleTime = c.st->sampleTime;
  a->direct = c.st->inverse ? 0 : 1;
  a->outputKind = c.st->coreType == CORE_STEPPING ? 4 : c.st->coreType == CORE_STEPPING_YP ? 3 : 1;
}

void DurovAdaptParams(DurovContext& c) {
  DurovAdaptState* a = c.a;
  ControllerState* st = c.st;
  st->holdReq |= a->paramsWritten != 0 ? 1 : 0;
  a->paramsWritten = 0;
  // The set's values are taken over on request, while the limits and settings below are refreshed
  // in each cycle. The request just leaves reinit set; DurovAdaptRun applies it when the
  // identification allows.
  if (st->resetReq || st->holdReq) {
    a->structure = StructureOf(c);
    a->kp = c.Set(DSET_KP);
    a->tn = c.Set(DSET_TN);
    a->tv = c.Set(DSET_TV);
    st->paramSet[SET_TP1] = c.Set(DSET_TP1);
    st->paramSet[SET_TP2] = c.Set(DSET_TP2);
    a->vd = c.Set(DSET_VD);
    a->bwp = c.Set(DSET_BWP);
    a->cwd = c.Set(DSET_CWD);
    a->tsat = c.Set(DSET_TSAT);
    a->reinit = 1;
  }
  if (Stepping(a)) {
    a->yMaxLim = c.par->yMax;
    a->yMinLim = c.par->yMin;
  } else {
    a->yMaxLim = st->yMaxEff;
    a->yMinLim = st->yMinEff;
  }
  a->xsh = c.Set(DSET_XSH);
  a->idStructure = a->structure;
  a->pType = a->pTypeParam;
  a->driftComp = a->driftCompParam != 0 ? 1 : 0;
  a->cSpeed = a->cSpeedParam;
  a->tDrift = DurovTdrift(c.par);
  a->tNoise = DurovTnoise(c.par);
  a->dYopt = c.par->dYopt;
  a->xLimit = DurovXlimit(c.par);
}

void DurovAdaptInputs(DurovContext& c) {
  DurovAdaptState* a = c.a;
  ControllerState* st = c.st;
  a->yOffset = st->yOffset;
  a->w = c.out->wEff;
  a->x = c.out->x;
  a->yManual = st->manualOutput;
  // Frozen while tuning is requested, so a change of mode during the test does not reach the law.
  if (!st->tuneRequest) a->notAuto = st->notAuto;
  if (st->coreType == CORE_STEPPING) {
    // The estimated position is a fraction and the law works in percent: 0.42 becomes 42.
    const float estimate = a->step7.positionOut * 100.0f;
    a->yActual = a->notAuto ? estimate : float{st->y};
    a->yManual = estimate;
    a->stepperBusy = a->step7.busy;
    a->yOffset = 0.0f;
  } else if (st->coreType == CORE_STEPPING_YP) {
    a->yOffset = 0.0f;
    if (a->notAuto && !st->tuneRequest) {
      a->yActual = a->yManual = c.in->yp;
    } else {
      a->yActual = st->y;
    }
  } else {
    a->yActual = st->y;
  }
  // idRequest still holds the last cycle's request here, so this detects the start of a new one
  // and clears the old error. It must stay ahead of the assignment below.
  if (a->idRequest == 0 && st->tuneRequest == 1) c.out->tuneError = 0;
  a->idRequest = st->tuneRequest;
  a->idWithdrawn = (!st->tuneRequest && a->idRunning) ? 1 : 0;
}

// Derives the law's coefficients from the parameters. Returns false and changes nothing unless the
// identification is in its ready state.
bool DurovAdaptReset(DurovAdaptState* a) {
  if (a->idState != ID_READY) return false;
  const std::int32_t s = a->structure;
  a->cP = (s & 4) ? 1.0f : 0.0f;
  a->cI = (s & 2) ? 1.0f : 0.0f;
  a->cD = (s & 1) ? 1.0f : 0.0f;
  if (a->cI == 0.0f) a->integral = 0.0f;
  // Direct action turns the sign: with Kp = 2, bW_p = 1, w = 50 and x = 53 the proportional part
  // is (50 - 53) * -2 = +6, so the output rises with x.
  a->sign = a->direct ? -1.0f : 1.0f;
  a->bwpEff = a->bwp;
  a->cwdEff = a->cwd;
  a->kP = a->sign * a->cP * a->kp;
  a->kI = a->tn > 0.0f ? a->cI * a->sign * a->kp / a->tn : 0.0f;
  const float T = a->tn > 0.0f ? a->tn : 5.0f * a->sampleTime;
  // The feedback rate against windup is 1/Tsat. A Tsat below the sample time, zero included, would
  // give too large a rate or a division by zero, so 2/Tn is used instead, or five sample times in
  // place of a zero Tn.
  a->kAw = a->tsat < a->sampleTime ? 2.0f * a->cI / T : a->cI / a->tsat;
  // In manual the integral closes 1/2.6, about 38 percent, of a steady difference per cycle,
  // whatever the sample time, because halfStep cancels it.
  a->kAwManual = a->cI / (a->sampleTime * 2.6f);
  a->halfStep = a->cI * a->sampleTime * 0.5f;
  if (a->tv > 0.0f && a->vd > 0.0f) {
    // With VD = 4, Tv = 10 and a sample time of 0.1 alpha is exp(-0.04), about 0.96: a step in x
    // acts on the derivative part in full and then fades by 4 percent per cycle.
    a->alpha = static_cast<float>(std::exp(-static_cast<double>(a->vd * a->sampleTime / a->tv)));
    a->oneMinusAlpha = 1.0f - a->alpha;
    a->kD = a->vd * a->sign * a->cD * a->kp;
  } else {
    a->alpha = 0.0f;
    a->oneMinusAlpha = 1.0f;
    a->kD = 0.0f;
  }
  return true;
}

void DurovAdaptStart(DurovAdaptState* a) {
  // Must come first, since DurovAdaptReset refuses to work in another state.
  a->idState = ID_READY;
  DurovAdaptReset(a);
  a->iInputPrev = a->eIPrev = a->integral = a->wFiltered = a->xFiltered = a->uRaw = 0.0f;
  a->kPPrev = a->kP;
  a->bwpPrev = a->bwp;
  DurovIdentifyStart(a);
  a->yPrev = a->y = a->yChange = 0.0f;
  a->idRunning = a->idError = 0;
  a->idCode = 0;
  a->idRemaining = 0.0f;
}

void DurovAdaptRun(DurovAdaptState* a) {
  // A parameter change during a test waits for the end of the test.
  if (a->reinit && DurovAdaptReset(a)) a->reinit = 0;
  DurovIdentifyTriggers(a);

  const float p = (a->bwpEff * a->w - a->x) * a->kP;
  // The proportional part with the old coefficients but the present w and x. The integral takes up
  // the difference, so new parameters cause no jump: a gain going from 2 to 3 at w - x = 2 changes
  // p from 4 to 6, and the integral drops by 2.
  const float pOld = (a->bwpPrev * a->w - a->x) * a->kPPrev;
  a->bwpPrev = a->bwpEff;
  a->kPPrev = a->kP;

  const float wFilteredOld = a->wFiltered, xFilteredOld = a->xFiltered;
  a->wFiltered = a->w * a->oneMinusAlpha + a->alpha * a->wFiltered;
  a->xFiltered = a->alpha * a->xFiltered + a->x * a->oneMinusAlpha;

  float e = a->w - a->x;
  // The dead band acts on the integral part alone; p and the derivative still see the full w and
  // x.
  if (std::fabs(e) < a->xsh || a->stepperBusy) e = 0.0f;

  const bool automatic = !a->notAuto;
  float demand = 0.0f;
  // For kind 4 the integral action leaves as a change of position, so e is cleared to keep it from
  // being integrated a second time below.
  if (a->outputKind == 4) {
    const float ei = e * a->kI;
    if (automatic && (a->idState == ID_READY || a->idState == ID_REST)) demand = (a->eIPrev + ei) * a->halfStep;
    a->eIPrev = ei;
    e = 0.0f;
  }

  // uRaw is still last cycle's demand. If it was 110 while the output stood at 100, a rate of 0.2
  // pulls the integral down by 2 per second.
  const float aw = (a->yActual - a->uRaw) * (automatic ? float{a->kAw} : float{a->kAwManual});
  const float i = a->kI * e + aw;
  if (a->cI > 0.0f)
    a->integral = (a->iInputPrev + i) * a->halfStep + a->integral + pOld - p;
  else
    a->integral = 0.0f;
  a->iInputPrev = i;

  a->uRaw = a->integral + a->yOffset + a->kD * (a->cwdEff * (a->w - wFilteredOld) - (a->x - xFilteredOld)) + p;

  DurovIdentifyStep(a);

  if (a->outputKind == 4) {
    a->y = a->yOut;
    a->yChange = demand;
  } else {
    const float limited = ClampValue(a->yOut, a->yMinLim, a->yMaxLim);
    // Reaching an output limit during a test ends it with error 6.
    if (limited != a->yOut && a->idRunning) DurovIdentifyFail(a, 6);
    a->y = limited;
    a->yChange = a->y - a->yPrev;
  }
  a->yPrev = a->y;
  a->idRemaining = a->remaining;
  if (a->refresh) {
    a->resultKp = a->newKp;
    a->resultTn = a->newTn;
    a->resultTv = a->newTv;
    a->resultVd = a->newVd;
    a->resultBwp = a->newBwp;
    a->resultCwd = a->newCwd;
    a->refresh = 0;
  }
}

void DurovAdaptRoundParams(DurovContext& c) {
  DurovAdaptState* a = c.a;
  ControllerState* st = c.st;
  ControllerOutputs* out = c.out;
  st->y = a->y;
  out->tuneRunning = a->idRunning;
  // Armed while no request is present and disarmed when a test ends, so a request that stays up
  // yields one result. DurovAdaptRun must have set idRunning by the cycle in which the request
  // appears, or the test counts as finished here.
  if (!st->tuneRequest) a->armed = 1;
  if (a->armed && st->tuneRequest) {
    st->analysisResult = a->idError;
    if (!a->idRunning) {
      if (!a->idError) {
        a->newParamsAvailable = 1;
        WriteResults(c);
        // A successful test returns the controller to automatic; after a failed one manual stays
        // as it was.
        out->manualActive = 0;
        st->manual = 0;
      }
      a->armed = 0;
      out->tuneError = a->idError;
      st->tuneResultRetain = 1;
    }
  }
  // Once a test has succeeded, changing CSpeed writes the results again without a new test.
  if (a->newParamsAvailable && a->cSpeedParam != a->cSpeedPrev) WriteResults(c);
  a->cSpeedPrev = a->cSpeedParam;

  if (a->idCode <= 0) {
    // Codes from 0 down select texts from 12 up, so -3 gives 15. For -1 and -2 the time counts up,
    // from -3 down it shows what remains.
    a->statusText = static_cast<std::int16_t>(12 - a->idCode);
    a->statusCode = 13;
    if (a->idCode == -1 || a->idCode == -2)
      a->statusTime += a->sampleTime;
    else if (a->idCode <= -3)
      a->statusTime = a->idRemaining;
    else {
      a->statusTime = 0.0f;
      a->statusCode = 0;
    }
  } else {
    a->statusText = 12;
    a->statusTime = 0.0f;
    a->statusCode = static_cast<std::int16_t>(a->idCode);
  }
}
