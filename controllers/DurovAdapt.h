// The process-model adaptation of DUROV (93): its own PID law with setpoint
// weighting, a pulse-test identification that finds gain, mean time and
// spread of the process and derives the controller parameters from tables,
// and its own pulse logic for stepping actuators.
//
// DUROV runs on the controller core for process value, modes, setpoint and
// manual handling. The core skips its parameter sets and self-tuning while
// ControllerState.adaptState is not 0 and calls DurovAdaptInit from its type
// setup and DurovAdaptCycle from its output stage. adaptState is a 32-bit
// reference that only marks "present" (the instance byte of the record); the
// block attaches the record it loaded into RAM with DurovAttachAdaptState
// before it calls the core, and the adaptation reaches it through the
// context below.
//
// DurovAdaptState lies in the block's private words after the five core
// records (private byte 1010, 885 bytes) and is byte-exact: packed, loaded
// and stored with memcpy, free bytes 0.
//
//   bytes    group
//   0..240   control law (inputs, parameters, coefficients, filter states)
//   241..507 identification (rest measurement, pulse test, model, results)
//   508..602 DurovStep8 (stepping with position feedback)
//   603..738 DurovStep7 (stepping without position feedback)
//   739..774 write-back, status and the block's copies
//   775..884 free
//
// The regression sums are doubles: sums over rest windows of up to 2e7
// cycles lose samples in 32-bit floats.
//
// Identification codes (idCode): -1 measuring noise and drift, -2 pulse
// applied, -3 searching the maximum, -4 fitting the tail, 0 idle or
// finished; errors:
//   1 noise too large          7 structure neither PI nor PID
//   2 step does not fit        8 undershoot below -0.25 x the maximum
//   3 drift too large          9 tail fit failed
//   4 slope maximum too small  10 implausible model
//   5 no maximum in 100 t1     11 request withdrawn
//   6 output reached a limit   12 process moved against the step
#pragma once

#include <cstddef>
#include <cstdint>

#include "controllers/ControllerCore.h"

#pragma pack(push, 1)

// Stepping actuator without position feedback (core type 7). Fractions of
// the full travel; tm is the full travel time in s.
struct DurovStep7 {
  float target, demand, y0;
  std::uint8_t keyUp, keyDown;
  float stepValue;
  std::uint8_t stepCmd, manual;
  float sampleTime;
  std::uint8_t recompute;
  float onThr, offThr;
  float minPulse, minPause;
  float tm;
  std::uint8_t pOnlyPositioning;
  float tsat;
  std::uint8_t outUp, outDown;
  float positionOut;
  std::uint8_t busy;
  float stepCycles, pendingUp, pendingDown, thrCycles, onCycles, offCycles, halfStep, lastSpeed, position,
      positionError, lastTarget;
  std::uint8_t upActive, downActive, upHold, downHold, clearWants, wantUp, wantDown, pulseUp, pulseDown;
  std::int32_t minOnCycles, minOffCycles, timer, pulseState, manualCount, maxCount;
  std::uint8_t prevStepCmd, moving;
};

// Stepping actuator with position feedback Yp (core type 8).
struct DurovStep8 {
  float target, actual;
  std::uint8_t keyUp, keyDown;
  float stepValue;
  std::uint8_t stepCmd, manual;
  float sampleTime;
  std::uint8_t recompute;
  float onThr, offThr;
  float minPulse, minPause;
  float tm;
  std::uint8_t outUp, outDown;
  float error;
  float prevTarget, prevActual;
  float band, offBand;
  std::uint8_t upHold, downHold, firstCycle;
  std::uint8_t wantUp, wantDown, pulseUp, pulseDown;
  std::int32_t minOnCycles, minOffCycles, timer, pulseState, manualCount, maxCount;
  std::uint8_t prevStepCmd;
};

struct DurovAdaptState {
  // Control law.
  float yOffset, w, x, yActual, yManual;
  std::uint8_t notAuto, stepperBusy, idRequest, idWithdrawn;
  float sampleTime;
  std::uint8_t reinit;
  std::int32_t structure;  // 4 P, 5 PD, 6 PI, 7 PID
  std::uint8_t direct;
  float kp, tn, tv, vd, bwp, cwd, tsat;
  float yMaxLim, yMinLim;
  float xsh;
  std::int32_t outputKind;  // 1 positional, 3 stepping with Yp, 4 stepping
  std::int32_t idStructure;
  std::int32_t pType;
  std::uint8_t driftComp;
  float tDrift, tNoise, dYopt, xLimit;
  std::int32_t cSpeed;
  float y, yChange;
  std::uint8_t idRunning, idError;
  std::int32_t idCode;
  float idRemaining;
  float resultKp, resultTn, resultTv, resultVd, resultBwp, resultCwd;
  float cP, cI, cD;
  float sign;
  float kP, kPPrev, kI, kAw, halfStep, iInputPrev, integral, alpha, oneMinusAlpha, kD, uRaw, bwpPrev, bwpEff, cwdEff,
      wFiltered, xFiltered, yPrev, eIPrev, kAwManual;
  // Identification.
  float noiseX, driftAbs, x0, yBefore, xMax, xMin;
  double sumA, sumB, sumC, sumD;
  float drift, intercept;
  float m0, m1, m2;
  float r, rPrev, t, tPrev, rMin, rMax, tEst, w1, t1, rMaxValue, t3, tailEnd, tailAmp, tailTau;
  float gainK, meanTime, variance, sigma, z;
  float newKp, newTn, newTv, newVd, newBwp, newCwd;
  float yOut, filt1, filt2, rRaw, filterBeta, filterTime, timeScale, yPredicted, noiseD, w3, tailLimit, remaining;
  std::uint8_t initState;
  std::int32_t idState, k, n, errorCode, kMax;
  std::uint8_t phase1, phase2, phase3, phase4, fitDone, prevRequest, prevWithdrawn, manualStart, modelValid, refresh;
  std::int32_t prevStructure, prevSpeed, nDrift;
  // Stepping.
  DurovStep8 step8;
  DurovStep7 step7;
  // Write-back and status.
  std::int32_t armed, paramsWritten;
  std::int16_t statusText, statusCode;
  std::int16_t pTypeParam;
  std::int32_t newParamsAvailable;
  std::uint32_t driftCompParam;
  std::int16_t cSpeedParam, cSpeedPrev;
  float statusTime;
  std::int16_t stepRegime;
  std::uint32_t paramSet;  // marks set 0 of ControllerParams: the only set
  std::uint8_t spare[110];
};

#pragma pack(pop)

static_assert(sizeof(DurovStep7) == 136);
static_assert(sizeof(DurovStep8) == 95);
static_assert(offsetof(DurovAdaptState, noiseX) == 241);
static_assert(offsetof(DurovAdaptState, step8) == 508);
static_assert(offsetof(DurovAdaptState, step7) == 603);
static_assert(offsetof(DurovAdaptState, spare) == 775);
static_assert(sizeof(DurovAdaptState) == 885);

// Values of DurovAdaptState.idState.
enum DurovIdState : std::int32_t {
  ID_READY = 1,
  ID_REST = 2,
  ID_PULSE = 3,
  ID_MODEL = 4,
  ID_PARAMS = 5,
  ID_END = 6,
  ID_ERROR = 8
};

// Values of a DUROV parameter set (set 0 of ControllerParams.paramSets).
enum DurovSetValue : int {
  DSET_KP = 0,
  DSET_TN,
  DSET_TV,
  DSET_TP1,
  DSET_TP2,
  DSET_VD,
  DSET_BWP,
  DSET_CWD,
  DSET_TSAT,
  DSET_XSH
};

// DUROV's parameters in the slots of ControllerParams it reuses.
inline float DurovXlimit(const ControllerParams* p) { return p->xsd1; }
inline float DurovTdrift(const ControllerParams* p) { return p->lw; }
inline float DurovTnoise(const ControllerParams* p) { return p->xsd2; }
inline float DurovThron(const ControllerParams* p) { return p->xsh1; }
inline float DurovThroff(const ControllerParams* p) { return p->xsh2; }
inline float DurovTpause(const ControllerParams* p) { return p->yOptm; }

// The larger and the smaller of two values, taken by value: the records are
// packed, so their fields must not bind to references.
inline float DurovMax(float a, float b) { return a < b ? b : a; }
inline float DurovMin(float a, float b) { return b < a ? b : a; }

// What the adaptation's steps work on: the attached record, the stepping
// record of the type and the core's records.
struct DurovContext {
  DurovAdaptState* a;
  ControllerInputs* in;
  ControllerOutputs* out;
  ControllerParams* par;
  ControllerState* st;
  // Value k of set 0 of par->paramSets; indexed in place, since the record
  // is packed.
  float Set(int k) const { return par->paramSets[0][k]; }
  void SetSet(int k, float v) const { par->paramSets[0][k] = v; }
};

// The record DurovAdaptInit and DurovAdaptCycle work on until the next
// attach; nullptr detaches (the adaptation then does nothing).
void DurovAttachAdaptState(DurovAdaptState* a);

// The tuning table: 12 rows of c0..c12; row (PID ? 6 : 0) + (integrating ?
// 3 : 0) + CSpeed - 1.
extern const float DurovTuningTable[12][13];

// Control law (adaptation).
void DurovAdaptSetup(DurovContext& c);
void DurovAdaptParams(DurovContext& c);
void DurovAdaptInputs(DurovContext& c);
void DurovAdaptRoundParams(DurovContext& c);
void DurovAdaptStart(DurovAdaptState* a);
// Recomputes the coefficients; only while the identification is ready
// (state 1). True when it ran.
bool DurovAdaptReset(DurovAdaptState* a);
void DurovAdaptRun(DurovAdaptState* a);

// Identification, called from DurovAdaptRun: the triggers before the law,
// the state step after it (it forms yOut).
void DurovIdentifyStart(DurovAdaptState* a);
void DurovIdentifyTriggers(DurovAdaptState* a);
void DurovIdentifyStep(DurovAdaptState* a);
// Fails the running test with code (state 8, handled by the next step).
void DurovIdentifyFail(DurovAdaptState* a, std::int32_t code);

// Stepping actuators.
std::uint8_t DurovStepThresholds(float* on, float* off, DurovContext& c);
void DurovStep7Init(DurovContext& c, DurovStep7* s);
void DurovStep7Params(DurovContext& c, DurovStep7* s);
void DurovStep7Counts(DurovStep7* s);
void DurovStep7Reset(DurovStep7* s);
void DurovStep7Inputs(DurovContext& c, DurovStep7* s);
void DurovStep7Run(DurovStep7* s);
void DurovStep7Outputs(DurovContext& c, DurovStep7* s);
void DurovStep8Init(DurovContext& c, DurovStep8* s);
void DurovStep8Params(DurovContext& c, DurovStep8* s);
void DurovStep8Counts(DurovStep8* s);
void DurovStep8Reset(DurovStep8* s);
void DurovStep8Inputs(DurovContext& c, DurovStep8* s);
void DurovStep8Run(DurovStep8* s);
void DurovStep8Outputs(DurovContext& c, DurovStep8* s);
