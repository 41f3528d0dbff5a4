// DUROV's process identification: a pulse test by moments.
//
// The process is watched at rest for Tdrift + Tnoise to measure noise and
// drift; the output is then raised by dYopt until the process value has
// moved by Xlimit, and returned. The response is followed through its
// maximum and its exponential tail; its area, mean time and spread give the
// gain K, the mean time Tm and the shape z = spread / Tm, and the tuning
// table gives Kp, Tn, Tv, VD and bW_p from z by structure, process type and
// speed.
#include <algorithm>
#include <cmath>

#include "controllers/DurovAdapt.h"
#include "interfaces/FloatToInt.h"

// Advances one identification as a state machine whose memory lies entirely in the DurovAdaptState
// record. DurovIdentifyStart prepares that record, DurovIdentifyTriggers turns request edges into
// a state change, and DurovIdentifyStep then works through rest, pulse, model and table lookup.
// The rest phase hands its drift, noise and predicted end value to the pulse; the pulse hands raw
// moment sums, its length t1 and a tail fit to the model. A failure only marks ID_ERROR, which the
// step turns into a reported code and a fallback output. The finished model is kept, so a changed
// structure or speed needs no new pulse.
const float DurovTuningTable[12][13] = {
    // PI, self-regulating, CSpeed 1..3
    {0.41071f, -3.9672f, 22.937f, -35.847f, 20.778f, 0.34044f, 1.675f, -3.0768f, 5.7897f, -3.7928f, 0.0f, 0.8f, 0.0f},
    {0.32199f, -4.1097f, 26.399f, -41.351f, 23.047f, 0.30482f, -1.0167f, 10.328f, -15.289f, 6.4194f, 0.0f, 0.8f, 0.0f},
    {0.28158f, -1.4656f, 11.879f, -16.92f, 10.397f, 0.24423f, 2.7278f, -8.1765f, 14.094f, -8.6601f, 0.0f, 0.8f, 0.0f},
    // PI, integrating
    {0.44206f, -0.20027f, 1.1301f, -1.4172f, 1.184f, 4.2858f, -0.12626f, 0.48793f, -0.52231f, 0.1575f, 0.0f, 0.4f,
     0.0f},
    {0.48385f, 0.12644f, -0.056234f, 0.21254f, 0.54521f, 3.6846f, 0.21681f, -0.84411f, 1.3946f, -0.75969f, 0.0f, 0.35f,
     0.0f},
    {0.53788f, -0.15448f, 1.0666f, -1.4112f, 1.3573f, 3.4047f, 0.026631f, -0.13368f, 0.40747f, -0.34532f, 0.0f, 0.3f,
     0.0f},
    // PID, self-regulating
    {0.51782f, -3.6155f, 21.496f, -31.578f, 16.671f, 0.40386f, 1.3965f, -1.8948f, 2.8729f, -2.3113f, 2.0f, 0.3f,
     0.202f},
    {0.42871f, -2.4274f, 17.126f, -23.311f, 11.776f, 0.39898f, -0.50608f, 6.01f, -8.4416f, 2.4547f, 4.0f, 0.0f,
     0.2229f},
    {0.43882f, -1.9978f, 14.195f, -19.057f, 10.53f, 0.30555f, 3.6707f, -12.49f, 20.654f, -12.986f, 8.0f, 0.0f, 0.2355f},
    // PID, integrating
    {0.39032f, 1.2472f, -0.16404f, -2.1899f, 3.4223f, 3.8314f, -3.0383f, 7.0358f, -5.8216f, 1.0268f, 2.0f, 0.0f,
     0.202f},
    {0.37339f, 5.3763f, -15.944f, 21.858f, -8.4492f, 4.442f, -6.5756f, 19.431f, -22.186f, 8.0837f, 4.0f, 0.0f,
     0.22229f},
    {0.70028f, 1.5417f, -5.0322f, 10.316f, -4.2884f, 2.2215f, -1.1895f, 3.3026f, -2.0923f, -1.015f, 8.0f, 0.0f,
     0.2355f},
};

namespace {

bool Within(float v, float low, float high) { return v >= low && v <= high; }

float ExpF(double v) { return static_cast<float>(std::exp(v)); }

// Two-stage low-pass of v; its slope per second.
float FilteredSlope(DurovAdaptState* a, float v) {
  // The second stage's slope follows from its own equation, filterTime * d(filt2)/dt = filt1 -
  // filt2, so no noisy difference of successive samples is needed. Both stages carry over between
  // calls; each phase must preset them to the level of its own input.
  const float b = a->filterBeta;
  a->filt1 = (1.0f - b) * v + b * a->filt1;
  a->filt2 = (1.0f - b) * a->filt1 + b * a->filt2;
  return (a->filt1 - a->filt2) / a->filterTime;
}

bool Automatic(const DurovAdaptState* a) { return !a->manualStart; }

// State 2: the unperturbed loop at rest; noise, drift and the predicted
// output at the end of the window.
void Rest(DurovAdaptState* a) {
  // In automatic mode the controller keeps running and the line is fitted to its output uRaw; in
  // manual mode the output stands still and the line is fitted to x. drift, intercept and
  // yPredicted therefore mean an output or a process value depending on how the test was started,
  // and PulseTest reads them accordingly.
  const float ts = a->sampleTime;
  if (a->initState) {
    a->initState = 0;
    a->k = 0;
    a->sumA = a->sumB = 0.0;
    a->nDrift = fconv::SatToInt32(a->tDrift / ts);
    a->n = fconv::SatToInt32((a->tNoise + a->tDrift) / ts);
    // Floors keep the fit and the noise window populated: n is at least 15, and nDrift falls back
    // to 10 if it is too short or leaves no window before n. With Ts 0.5 s, Tdrift 30 s and Tnoise
    // 10 s, nDrift is 60 and n is 80, so 81 samples are summed.
    if (a->n < 16) a->n = 15;
    if (a->nDrift <= 10 || a->nDrift >= a->n) a->nDrift = 10;
    // Starting both stages at x makes the first slope 0 instead of a jump from an old filter
    // state.
    a->filt1 = a->filt2 = a->x;
    a->idCode = -1;
    // -1 stands for an unknown remaining time; PulseTest leaves it alone and counts down other
    // values.
    a->remaining = -1.0f;
  }
  if (Automatic(a)) a->yOut = a->uRaw;
  const float v = Automatic(a) ? float{a->uRaw} : float{a->x};
  a->sumA += static_cast<double>(a->k) * v;
  a->sumB += v;
  a->k += 1;
  const float slope = FilteredSlope(a, a->x);
  a->r = slope;
  // The extremes start after nDrift cycles, when the slope filter has had time to settle, so its
  // transient does not count as noise.
  if (a->k == a->nDrift) {
    a->xMin = a->xMax = a->x;
    a->rMin = a->rMax = slope;
  } else if (a->k > a->nDrift) {
    a->xMin = DurovMin(a->xMin, a->x);
    a->xMax = DurovMax(a->xMax, a->x);
    a->rMin = DurovMin(a->rMin, slope);
    a->rMax = DurovMax(a->rMax, slope);
  }
  if (a->k <= a->n) return;

  a->noiseX = (a->xMax - a->xMin) / 2.0f;
  a->noiseD = (a->rMax - a->rMin) / 2.0f;
  // Least squares of v over t = k Ts, k = 0..n.
  const double n = a->n, N = n + 1.0, T = ts;
  const double st = n * (n + 1.0) / 2.0 * T;
  const double st2 = n * (n + 1.0) * (2.0 * n + 1.0) / 6.0 * T * T;
  const double stv = a->sumA * T;
  const double den = N * st2 - st * st;
  const double drift = (N * stv - a->sumB * st) / den;
  const double intercept = (a->sumB * st2 - st * stv) / den;
  a->drift = static_cast<float>(drift);
  a->intercept = static_cast<float>(intercept);
  // The fitted line evaluated at the end of the window gives a start value for the pulse that is
  // free of the noise of a single sample.
  a->yPredicted = (a->tNoise + a->tDrift) * a->drift + a->intercept;
  a->driftAbs = std::fabs(a->drift);
  // Half the peak-to-peak noise may be at most a fifth of Xlimit. Written as a negated comparison
  // so that a NaN fails as well.
  if (!(5.0f * a->noiseX <= a->xLimit)) {
    DurovIdentifyFail(a, 1);
    return;
  }
  // Output kind 4 has no known position, so there are no limits to hold the step against.
  if (a->outputKind != 4) {
    const float top = Automatic(a) ? a->dYopt + a->yPredicted : a->yOut + a->dYopt;
    if (!Within(top, a->yMinLim, a->yMaxLim)) {
      DurovIdentifyFail(a, 2);
      return;
    }
  }
  a->idState = ID_PULSE;
  a->initState = 1;
}

// Phase 2: the search for the maximum of the response.
void SearchMaximum(DurovAdaptState* a) {
  const float ts = a->sampleTime;
  // m1 / m0 is the centroid of the response so far, and the common factor Ts/2 still missing from
  // both sums cancels. Three times the distance from there to the newest maximum estimates the
  // time scale, refreshed at every new maximum. With tEst 50 s and Ts 0.1 s, w1 is 10 s, w3 is 30
  // s and the remaining time 60 + 30 = 90 s.
  if (a->r > a->rMax) {
    a->rMax = a->r;
    a->kMax = a->k;
    a->tEst = 3.0f * (a->t * a->m0 - a->m1) / a->m0;
    a->w1 = DurovMax(0.2f * a->tEst, 10.0f * ts);
    a->w3 = 3.0f * a->w1;
    a->remaining = 1.2f * a->tEst + a->w3;
  } else if (a->r < a->rMin) {
    a->rMin = a->r;
  }
  const float s = static_cast<float>(a->k - a->kMax) * ts;
  // The maximum counts as found once r has dropped below 80 % for longer than w1, below 60 % at
  // once, or when no higher value came within w3. The three cases keep noise on a flat top from
  // ending the search early without waiting forever.
  if ((s > a->w1 && a->r < 0.8f * a->rMax) || s > a->w3 || a->r < 0.6f * a->rMax) {
    a->rMaxValue = a->rMax;
    a->phase2 = 0;
    a->phase3 = 1;
    a->idCode = -4;
    if (a->pType == 2 && a->rMaxValue < 5.0f * a->noiseD) {
      DurovIdentifyFail(a, 4);
    } else if (a->rMin < -0.25f * a->rMax) {
      DurovIdentifyFail(a, 8);
    }
  } else if (100.0f * a->t1 < a->t) {
    DurovIdentifyFail(a, 5);
  }
}

// Phase 4: ln r over t fitted while the tail lasts.
void FitTail(DurovAdaptState* a) {
  // Samples at or below 20 % of the maximum are left out: noise weighs heavily in their logarithm,
  // and the bound keeps the argument positive.
  if (a->r > 0.2f * a->rMax) {
    const double lr = std::log(static_cast<double>(a->r)), t = a->t;
    a->sumA += t * lr;
    a->sumB += lr;
    a->sumC += t * t;
    a->sumD += t;
    a->n += 1;
  }
  const bool ended = (a->t >= a->tailEnd && a->r < 0.6f * a->rMax) || a->r <= 0.2f * a->rMax || a->t > a->tailLimit;
  if (!ended) return;
  // From here on tailEnd is the actual end of the measurement, the point where Model continues the
  // response analytically.
  a->tailEnd = a->t;
  const double n = a->n;
  const double den = n * a->sumC - a->sumD * a->sumD;
  // For r = A exp(-t / tau), ln r is a line with slope -1 / tau and intercept ln A. A slope that
  // does not fall has no tau; the 1.0 is a filler, since the check below then fails the test.
  const double s = (n * a->sumA - a->sumB * a->sumD) / den;
  a->tailTau = s < 0.0 ? static_cast<float>(-1.0 / s) : 1.0f;
  a->tailAmp = ExpF((a->sumC * a->sumB - a->sumA * a->sumD) / den);
  a->n -= 1;
  a->phase4 = 0;
  a->fitDone = 1;
  a->idCode = 0;
  a->remaining = 0.0f;
  // n was already lowered by one, so at least 11 fitted samples are required.
  if (a->n < 10 || !(s < 0.0)) DurovIdentifyFail(a, 9);
}

// State 3: the pulse and the response to it.
void PulseTest(DurovAdaptState* a) {
  const float ts = a->sampleTime;
  if (a->initState) {
    a->initState = 0;
    a->k = 0;
    float base;
    // The fitted value replaces whichever quantity was fitted at rest: in automatic mode the base
    // output, in manual mode the reference x0 of the process value.
    if (Automatic(a)) {
      a->x0 = a->x;
      base = a->yPredicted;
    } else {
      a->x0 = a->yPredicted;
      base = a->yOut;
    }
    a->yBefore = base;
    a->yOut = base + a->dYopt;
    a->m0 = a->m1 = a->m2 = a->rPrev = a->t = a->tPrev = a->rMin = a->rMax = 0.0f;
    a->kMax = 0;
    // The filters start at 0 here because they now receive the deviation from x0, not x itself.
    a->filt1 = a->filt2 = 0.0f;
    a->n = 0;
    a->sumA = a->sumB = a->sumC = a->sumD = 0.0;
    a->phase1 = 1;
    a->phase2 = a->phase3 = a->phase4 = a->fitDone = 0;
    a->idCode = -2;
    a->remaining = -1.0f;
  }
  // Drift is removed on the side where it was measured: in manual mode it is subtracted from x
  // here, in automatic mode the output is ramped along further down.
  const float xc = (a->manualStart && a->driftComp) ? a->x - a->t * a->drift : a->x;
  float r = xc - a->x0;
  const bool rising = (!a->direct && a->dYopt > 0.0f) || (a->direct && a->dYopt < 0.0f);
  // The response is turned so that the expected direction is positive, whatever the signs of
  // action and step; the searches and moments rely on that.
  if (!rising) r = -r;
  a->rRaw = r;
  // An integrating process does not return after a pulse, but its slope does, so the slope takes
  // the place of the response. rRaw keeps the unfiltered deviation for the Xlimit comparisons.
  if (a->pType == 2) r = FilteredSlope(a, r);
  a->r = r;

  // Trapezoid sums of r, t r and t² r without the factor Ts/2, which Model applies once at the
  // end.
  a->m0 += a->r + a->rPrev;
  a->m1 += a->t * a->r + a->tPrev * a->rPrev;
  a->m2 += a->t * a->t * a->r + a->tPrev * a->tPrev * a->rPrev;

  if (Automatic(a) && a->driftComp) {
    a->yOut += a->drift * ts;
    if (a->outputKind != 4 && !Within(a->yOut, a->yMinLim, a->yMaxLim)) {
      DurovIdentifyFail(a, 6);
      return;
    }
  }

  if (a->phase1) {
    if (a->rRaw > a->xLimit) {
      // Subtracting the step, rather than restoring the base value, keeps the drift ramp
      // accumulated so far.
      a->yOut -= a->dYopt;
      a->t1 = a->t;
      a->phase1 = 0;
      a->phase2 = 1;
      a->idCode = -3;
      // Without compensation, drift alone could have covered Xlimit within t1; the pulse would
      // then say nothing about the process.
      if (a->manualStart && !a->driftComp && a->xLimit < a->driftAbs * a->t1) {
        DurovIdentifyFail(a, 3);
        return;
      }
    } else if (a->rRaw < -a->xLimit) {
      DurovIdentifyFail(a, 12);
      return;
    }
  } else if (a->phase2) {
    SearchMaximum(a);
    if (a->idState == ID_ERROR) return;
  } else if (a->phase3) {
    a->t3 = a->t;
    const float d = DurovMax(0.6f * a->tEst, 10.0f * ts);
    a->tailEnd = a->t + d;
    a->tailLimit = a->t + 2.0f * d;
    a->remaining = 2.0f * d;
    a->phase3 = 0;
    a->phase4 = 1;
  } else if (a->phase4) {
    FitTail(a);
    if (a->idState == ID_ERROR) return;
  }

  if (a->fitDone) a->idState = ID_MODEL;
  if (a->remaining != -1.0f) a->remaining = DurovMax(0.0f, a->remaining - ts);
  a->rPrev = a->r;
  a->tPrev = a->t;
  a->k += 1;
  // Recomputed from the counter so that rounding errors do not add up over a long test.
  a->t = static_cast<float>(a->k) * ts;
}

// State 4: the moments of the response give the model.
void Model(DurovAdaptState* a) {
  const float h = a->sampleTime / 2.0f;
  a->m0 *= h;
  a->m1 *= h;
  a->m2 *= h;
  const float tau = a->tailTau, te = a->tailEnd;
  // The unmeasured rest of the response is the integral of the fitted exponential from te to
  // infinity, with matching terms for the first and second moment. For te 10 and tau 5 these are
  // 15 E and (100 + 150) E.
  const float E = a->tailAmp * ExpF(-static_cast<double>(te / tau)) * tau;
  a->m0 += E;
  a->m1 += (tau + te) * E;
  a->m2 += (te * te + 2.0f * tau * (tau + te)) * E;

  // The area of the response divided by the area of the pulse is the gain. A rectangular pulse of
  // length t1 itself adds t1 / 2 to the mean and t1² / 12 to the variance; for t1 = 6 s that is 3
  // s and 3 s², taken off again here.
  const float K = a->m0 / (a->t1 * std::fabs(a->dYopt));
  const float mean = a->m1 / a->m0;
  float Tm = mean - 0.5f * a->t1;
  float var = a->m2 / a->m0 - mean * mean - a->t1 * a->t1 * 0.083333336f;
  const bool finite = std::isfinite(K) && std::isfinite(Tm) && std::isfinite(var);
  if (!finite || !(K > 0.0f && Tm > 0.0f && var > 0.0f && var < 1.2f * Tm * Tm)) {
    DurovIdentifyFail(a, 10);
    return;
  }
  if (a->pType == 2) {
    // The slope filter's two stages add filterTime to the mean and its square to the variance
    // apiece. The differences can turn negative, hence the second check.
    var -= 2.0f * a->filterTime * a->filterTime;
    Tm -= 2.0f * a->filterTime;
  }
  if (!(Tm > 0.0f && var > 0.0f)) {
    DurovIdentifyFail(a, 10);
    return;
  }
  a->sigma = static_cast<float>(std::sqrt(static_cast<double>(var)));
  a->z = ClampValue(a->sigma / Tm, 0.1f, 0.95f);
  a->gainK = K;
  a->meanTime = Tm;
  a->variance = var;
  a->idState = ID_PARAMS;
}

// State 5: parameters from the tuning table. Only PI and PID rows exist,
// and PType / CSpeed are stored bytes: anything else reads no row.
void Parameters(DurovAdaptState* a) {
  const bool rowExists = (a->idStructure == 6 || a->idStructure == 7) && (a->pType == 1 || a->pType == 2) &&
                         a->cSpeed >= 1 && a->cSpeed <= 3;
  // Noted before the row check, so a choice without a row is not tried again in every cycle.
  a->prevStructure = a->idStructure;
  a->prevSpeed = a->cSpeed;
  if (!rowExists) {
    // Without a running test this is a recalculation after a changed setting; it ends quietly and
    // the earlier parameters stay.
    if (a->idRunning) {
      DurovIdentifyFail(a, 7);
    } else {
      a->idState = ID_END;
    }
    return;
  }
  // Example: PID, integrating, speed 2 gives row 6 + 3 + 1 = 10.
  const int row = (a->idStructure == 7 ? 6 : 0) + (a->pType == 2 ? 3 : 0) + (a->cSpeed - 1);
  const float* c = DurovTuningTable[row];
  const double z = a->z;
  a->timeScale = a->pType == 1 ? 1.0f : a->meanTime;
  // The gain of an integrating process is per unit of time, so meanTime scales it. In row 0 with z
  // = 0.1, Kp is about 0.336 / K and Tn about 0.392 times the mean time.
  a->newKp = c[0] * ExpF(c[1] * z + c[2] * z * z + c[3] * z * z * z + c[4] * z * z * z * z) / (a->timeScale * a->gainK);
  a->newTn = ExpF(c[6] * z + c[7] * z * z + c[8] * z * z * z + c[9] * z * z * z * z) * a->meanTime * c[5];
  a->newTv = a->idStructure == 7 ? a->newTn * c[12] : 0.0f;
  a->newVd = c[10];
  a->newBwp = c[11];
  a->newCwd = 0.0f;
  a->modelValid = 1;
  a->refresh = 1;
  a->idState = ID_END;
}

}  // namespace

void DurovIdentifyStart(DurovAdaptState* a) {
  a->idState = ID_READY;
  a->initState = 0;
  a->errorCode = 0;
  a->phase1 = a->phase2 = a->phase3 = a->phase4 = a->fitDone = 0;
  a->prevRequest = a->prevWithdrawn = a->manualStart = a->modelValid = a->refresh = 0;
  a->newKp = a->newTn = a->newTv = a->newVd = a->newBwp = a->newCwd = 0.0f;
  a->resultKp = a->resultTn = a->resultTv = a->resultVd = a->resultBwp = a->resultCwd = 0.0f;
  a->gainK = a->meanTime = a->variance = a->sigma = a->z = 0.0f;
  a->remaining = 0.0f;
  a->filterTime = 30.0f * a->sampleTime;
  // exp(-Ts / filterTime) with filterTime = 30 Ts, hence the same factor at any sample time.
  a->filterBeta = ExpF(-1.0 / 30.0);
  a->prevStructure = a->idStructure;
  a->prevSpeed = a->cSpeed;
}

void DurovIdentifyFail(DurovAdaptState* a, std::int32_t code) {
  a->errorCode = code;
  a->idState = ID_ERROR;
}

void DurovIdentifyTriggers(DurovAdaptState* a) {
  if (a->idRequest && !a->prevRequest) {
    a->yBefore = a->yPrev;
    if (a->idState == ID_READY) {
      const bool pidOrPi = a->idStructure == 6 || a->idStructure == 7;
      // A zero or non-finite step would never end the pulse.
      const bool stepUsable = a->dYopt != 0.0f && std::isfinite(a->dYopt);
      // In manual mode the output is already known, so the limits are checked now; in automatic
      // mode Rest checks them with the predicted output.
      const bool fits = !a->notAuto || Within(a->yManual + a->dYopt, a->yMinLim, a->yMaxLim);
      if (pidOrPi && stepUsable && fits) {
        a->manualStart = a->notAuto;
        a->idRunning = 1;
        a->initState = 1;
        a->idError = 0;
        a->idCode = a->errorCode = 0;
        a->idState = ID_REST;
      } else {
        DurovIdentifyFail(a, pidOrPi ? 2 : 7);
      }
      // yOut still holds the previous cycle's value; a failure before the pulse returns to it.
      a->yBefore = a->yOut;
    }
  }
  a->prevRequest = a->idRequest;

  if (a->idWithdrawn && !a->prevWithdrawn) {
    if (a->idState == ID_READY) {
      // When no test is running, the withdrawal just clears the last error.
      a->idError = 0;
      a->errorCode = a->idCode = 0;
    } else {
      DurovIdentifyFail(a, 11);
    }
  }
  a->prevWithdrawn = a->idWithdrawn;

  if (a->modelValid && a->idState == ID_READY && (a->idStructure != a->prevStructure || a->cSpeed != a->prevSpeed))
    a->idState = ID_PARAMS;
}

void DurovIdentifyStep(DurovAdaptState* a) {
  switch (a->idState) {
    case ID_REST: Rest(a); break;
    case ID_PULSE: PulseTest(a); break;
    case ID_MODEL: Model(a); break;
    default: break;
  }
  // Plain tests after the switch instead of cases let a finished model pass through parameters and
  // end to ready within one cycle.
  if (a->idState == ID_PARAMS) Parameters(a);
  if (a->idState == ID_END) {
    a->idRunning = 0;
    a->idState = ID_READY;
  }
  if (a->idState == ID_ERROR) {
    // The output goes back to where it was before the test.
    a->idRunning = 0;
    a->idError = 1;
    a->remaining = 0.0f;
    a->idCode = a->errorCode;
    a->yOut = a->yBefore;
    a->idState = ID_READY;
    // Returning here keeps yBefore as this cycle's output; from the next cycle on the ready state
    // follows the manual value or the control law again.
    return;
  }
  if (a->idState == ID_READY) a->yOut = a->notAuto ? float{a->yManual} : float{a->uRaw};
}
