// The controller core shared by the controller blocks CONTR (90), CONTR+ (91)
// and DUROV (93).
//
// A controller block computes nothing of the control itself. It copies its
// inputs, parameters and operating commands into six records that live in its
// private and persistent words, calls ControllerCoreInit from its init and
// ControllerCoreCycle from its calc, and copies the results back. The core is
// a set of plain functions over these records; it keeps no state of its own.
//
// The records are byte-exact (they lie in pool words and the retained one in
// the stored engineering). Each is a packed struct with a fixed size; the
// block loads it with memcpy at the start of init/calc and stores it back at
// the end. Bytes not named here are free and stay 0.
//
//   record               bytes  where it lies
//   ControllerInputs     110    private words, first
//   ControllerOutputs     60    private words
//   ControllerParams     352    private words
//   ControllerConfig      40    private words
//   ControllerState      448    private words
//   ControllerRetained    42    persistent data words (stored format)
//
// Core type codes (bits 8-15 of functionWord):
//   0 signaller, one contact       1 signaller, two contacts
//   2 two-point                    3 three-point (heating/cooling contacts)
//   4 continuous heat/switch cool  5 switch heat/continuous cool
//   6 two-point + extra contact    7 stepping, no position feedback
//   8 stepping with feedback Yp    9 continuous
//   16 split range                 17 continuous with feedback
//   10..15 and above 17: no output stage (only its common closing steps).
//
// Conventions: process values, setpoints and outputs are 32-bit floats
// computed as written; outputs are percent; flags are bytes 0/1; requests
// from the block to the core are bytes the core clears when it takes them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "controllers/ClampValue.h"

// ---------------------------------------------------------------------------
// Core type codes and configuration fields.

enum ControllerCoreType : std::uint8_t {
  CORE_SIGNAL1 = 0,
  CORE_SIGNAL2 = 1,
  CORE_TWO_POINT = 2,
  CORE_THREE_POINT = 3,
  CORE_CONT_SWITCH = 4,
  CORE_SWITCH_CONT = 5,
  CORE_TWO_POINT_AUX = 6,
  CORE_STEPPING = 7,
  CORE_STEPPING_YP = 8,
  CORE_CONTINUOUS = 9,
  CORE_SPLIT_RANGE = 16,
  CORE_CONTINUOUS_YP = 17,
};

// "Not set" / "off" marker of gradients, pulse length and contact distance.
constexpr float CONTROLLER_OFF_VALUE = -32000.0f;

// The most parameter sets a controller has (CONTR+).
constexpr int CONTROLLER_MAX_PARAM_SETS = 6;
constexpr int CONTROLLER_SET_VALUES = 10;

// Mode states of the mode machine (ControllerState.modeState).
enum ControllerModeStateCode : std::uint8_t {
  MODE_AUTOMATIC = 0,
  MODE_TUNING = 1,
  MODE_TUNING_ERROR = 2,
  MODE_FAIL = 3,
  MODE_MANUAL = 5,
  MODE_Y2 = 7,
  MODE_YHM = 8,
  MODE_OFF = 9,
  MODE_LEAVING_TUNING = 10,
};

// Targets of the mode machine when it leaves the self-tuning.
enum ControllerModeTargetCode : std::uint8_t {
  TARGET_AUTOMATIC = 1,
  TARGET_FAIL = 2,
  TARGET_MANUAL = 4,
  TARGET_Y2 = 5,
  TARGET_YHM = 6,
  TARGET_OFF = 7,
};

#pragma pack(push, 1)

// Inputs and commands, written by the block before every cycle.
struct ControllerInputs {
  std::uint8_t keyInc, keyDec;
  std::uint8_t manualCmd;
  std::uint8_t w2Cmd;
  std::uint8_t wiCmd;
  std::uint8_t offCmd, yhmCmd, y2Cmd;
  std::uint8_t paramSetInput;
  std::uint8_t tuneCmd;
  std::uint8_t pOnlyCmd;
  std::uint8_t blockSpare;  // cleared by the block's configuration
  std::uint8_t wHandOver;
  std::uint8_t wRestore;
  std::uint8_t stepCmd;
  std::uint8_t presetCmd;
  std::uint8_t lastSetWritten;
  std::uint8_t holdReq;
  std::uint8_t resetReq;
  std::uint8_t rampRecalc;
  std::uint8_t rampRearm;
  std::uint8_t pendingSetWritten, pendingHold, pendingReset, pendingRampRecalc, pendingRampRearm;
  float presetValue;
  float outputMemory;
  float outputStep;
  float wRetainedCopy;
  float wInternal;
  std::uint8_t dinInc, dinDec, dinXFail, dinYpFail, dinManual, dinW2, dinWi, dinPOnly, dinOvcPlus, dinOvcMinus,
      dinTrack, dinY2, dinOff, dinYhm;
  std::uint8_t tuneStartEdge;
  std::uint8_t wStop;
  std::uint8_t rampOn;
  std::uint8_t rampStartEdge;
  std::uint8_t paramSetIndex;
  std::uint8_t wExtChanged;
  float x1, x2, x3;
  float wExt;
  float ovcPlus, ovcMinus;
  float yp;
  float yhm;
  float yAdd;
  std::uint8_t wExtHold;
  std::uint8_t spare[7];
};

// Results, copied by the block to its outputs and status word.
struct ControllerOutputs {
  std::uint8_t y1, y2;
  std::uint8_t trackOrHold;
  std::uint8_t xFail;
  std::uint8_t wExtHold;
  std::uint8_t ypFail;
  std::uint8_t failActive;
  std::uint8_t offActive;
  std::uint8_t manualActive;
  std::uint8_t y2Active;
  std::uint8_t internalActive;
  std::uint8_t w2Active;
  std::uint8_t rampAtTarget;
  std::uint8_t setpointStatus;
  std::uint8_t pOnlyActive;
  std::uint8_t tuneRunning;
  std::uint8_t processStable;
  std::uint8_t tuneError;
  std::uint8_t paramSetActive;
  std::uint8_t xwSuppress;
  std::uint8_t yhmActive;
  std::uint8_t overrideState;
  std::uint8_t spare[2];
  float wEff;
  float x;
  float y;
  float xw;
  float w;
  float yOut1, yOut2;
  float xPercent, wPercent;
};

// Working copy of the parameters. A set holds xp1, xp2, tn, tv, tp1, tp2 and
// four further values.
struct ControllerParams {
  float ratioOffset;
  float a;
  float meanFactor;
  float w0, w100;
  float w2;
  float grwPlus, grwMinus, grw2;
  float xsh;
  float tpuls;
  float tm;
  float xsd1;
  float lw;
  float xsd2;
  float xsh1, xsh2;
  float y2;
  float yMin, yMax;
  float y0;
  float yOptm;
  float dYopt;
  std::uint8_t tuneSet;
  std::uint8_t spare1[3];
  float paramSets[CONTROLLER_MAX_PARAM_SETS][CONTROLLER_SET_VALUES];
  std::uint8_t spare2[16];
};

// Indices into a parameter set.
enum ControllerSetValue : int { SET_XP1 = 0, SET_XP2, SET_TN, SET_TV, SET_TP1, SET_TP2 };

// Configuration, written by the block's init; read-only for the core.
struct ControllerConfig {
  std::uint16_t functionWord;  // core type << 8 | CType << 4 | WFunc
  std::uint16_t actionWord;    // CMode << 12 | CDiff << 8 | CFail << 4
  std::uint16_t spareWord;
  std::uint16_t overrideWord;  // COVC << 4
  std::uint16_t trackWord;     // WTrac << 12
  std::uint16_t ratioWord;     // ratio formula << 12 | decimals
  std::uint16_t tuneWord;      // OMode << 12 | OCond << 4 | set source
  std::uint8_t paramSetCount;  // sets the block has (0 counts as 1); every set index is kept below it
  std::uint8_t spare1;
  float rangeLow;
  float rangeHigh;
  float ratioFactor;
  std::uint8_t spare2[12];
};

// Operator selections and tuning results kept over a restart. The byte
// positions are a stored format.
struct ControllerRetained {
  std::uint8_t offRetained;       // 0
  std::uint8_t yhmRetained;       // 1
  std::uint8_t y2Retained;        // 2
  std::uint8_t manualRetained;    // 3
  std::uint8_t wiRetained;        // 4
  std::uint8_t w2Retained;        // 5
  std::uint8_t paramSetRetained;  // 6
  std::uint8_t tuneResultHeat;    // 7
  std::uint8_t tuneResultCool;    // 8
  std::uint8_t spare1;            // 9
  float wRetained;                // 10
  float heatDelay;                // 14
  float heatRise;                 // 18
  float spare2;                   // 22
  float coolDelay;                // 26
  float coolRise;                 // 30
  float spare3;                   // 34
  float spare4;                   // 38
};

// Pulse area: one block uses one of the two layouts.
struct ControllerPwmArea {
  float compSum;
  float compPending;
  std::int32_t pwmBalance;
  std::uint8_t pwmY1, pwmY2;
};
struct ControllerStepArea {
  float pulseBalance;
  float onThreshold;
  float offThreshold;
  float reach;
  float minDemand;
};
union ControllerPulseArea {
  ControllerPwmArea pwm;
  ControllerStepArea step;
};

// The core's working record.
struct ControllerState {
  std::uint8_t presetReq;
  std::uint8_t stepReq;
  std::uint8_t tuneActive;
  std::uint8_t tuneNoAuxContact;
  std::uint8_t resetReq;
  std::uint8_t holdReq;
  std::uint8_t bumplessReq;
  std::uint8_t dBlock;
  std::uint8_t manual;
  float sampleTime;
  float xPercent;
  float wPercent;
  float deviation;
  float ratioDivisor;
  float ratioFactor;
  float ratioReciprocal;
  float rangeScale;
  float rangeLow;
  std::uint8_t deviationJump;
  float paramSet[CONTROLLER_SET_VALUES];
  std::uint8_t offMode, y2Mode, yhmMode;
  std::uint8_t pOnly;
  std::uint8_t tuneRequest;
  std::uint8_t failMode;
  std::uint8_t manualEntered, failEntered, yhmEntered, y2Entered;
  std::uint8_t paramSetReselect;
  std::uint8_t paramSetBumpless;
  std::uint8_t modeCoreType, modeFailBehaviour, modeState, modeTarget, pOnlyCmdSeen;
  std::uint8_t retainOffChanged, retainYhmChanged, retainY2Changed, retainManualChanged;
  float wTarget;
  float rampStepW2, rampStepDown, rampStepUp;
  float prevWEff;
  float rampCarryW2, rampCarryDown, rampCarryUp;
  float xwSuppressTime;
  float snapBand;
  float prevX3;
  std::uint8_t x3Connected;
  std::uint8_t setpointFirst;
  std::uint8_t rampFromX, rampFromXW2;
  std::uint8_t prevXFail, prevWExtHold;
  std::uint8_t prevW2Active, prevInternalActive;
  std::uint8_t snapLatched;
  std::uint8_t retainWChanged, retainWiChanged, retainW2Changed;
  float restX, gradX0;
  std::int8_t slopeResult;
  std::uint8_t slopeRiseCount;
  std::int32_t slopeSamples;
  float regY0, regT, regSumT, regSumT2, regSumY, regSumTY;
  float stepHeight;
  float delaySeconds, slopeDelay, factorG, factorF;
  std::int32_t gradCounter;
  float yFiltered, xFiltered, gradient, tuneW, tuneYStart, tuneYBase, xPredicted, heatSlope, maxSlope, delayCycles;
  std::uint8_t tuneCondition, drifting, restRestart, stepApplied, twoSided, actuatorKind, steppingTune, tuneCoreType,
      tuneInverse, tuneState, tuneTooClose;
  std::uint8_t slopeStart, analysisState, analysisResult;
  std::uint8_t tuneResultReady;
  std::uint8_t tuneResultRetain;
  std::uint8_t paramSetChanged;
  float keyHoldTime;
  float manualValue;
  float yMaxEff, yMinEff;
  float manualOutput;
  float positionStep;
  float yOffset;
  std::uint8_t failBehaviour;
  std::uint8_t notAuto;
  std::uint8_t feedback;
  std::uint8_t override;
  std::uint8_t overrideLatch;
  std::uint8_t positionStepApply;
  std::uint8_t signalForced, signalForcedValue, signal1;
  std::uint8_t signal2;
  float dPrevInput, dPart;
  std::uint8_t inverse;
  std::uint8_t dOnDeviation;
  float piPrevInput, integral;
  std::uint8_t outputFamily;
  std::uint8_t yLimited;
  ControllerPulseArea pulse;
  std::int32_t stepCount;
  std::uint8_t prevNotAuto, stepUp, stepDown;
  float pdValue;
  float y;
  float yCompensated;
  float minPulse, neutralZone;
  std::uint8_t coreType;
  std::uint8_t actuatorMoving;
  float prevWPercent;
  std::uint8_t prevManualOrYhm;
  std::uint32_t adaptState;  // DUROV: instance byte of its adaptation state (marks it present); else 0
  std::uint8_t spare[50];
};

#pragma pack(pop)

static_assert(sizeof(ControllerInputs) == 110);
static_assert(sizeof(ControllerOutputs) == 60);
static_assert(sizeof(ControllerParams) == 352);
static_assert(sizeof(ControllerConfig) == 40);
static_assert(sizeof(ControllerState) == 448);
static_assert(sizeof(ControllerRetained) == 42);
static_assert(offsetof(ControllerRetained, wRetained) == 10);
static_assert(offsetof(ControllerRetained, heatDelay) == 14);
static_assert(offsetof(ControllerRetained, coolDelay) == 26);
static_assert(offsetof(ControllerRetained, spare4) == 38);
static_assert(sizeof(ControllerPulseArea) == 20);

// Configuration fields.
inline std::uint8_t ConfigCoreType(const ControllerConfig* c) {
  return static_cast<std::uint8_t>(c->functionWord >> 8);
}
inline std::uint8_t ConfigStructure(const ControllerConfig* c) { return (c->functionWord >> 4) & 15; }
inline std::uint8_t ConfigSetpointFunction(const ControllerConfig* c) { return c->functionWord & 15; }
inline std::uint8_t ConfigAction(const ControllerConfig* c) { return (c->actionWord >> 12) & 15; }
inline std::uint8_t ConfigDiffInput(const ControllerConfig* c) { return (c->actionWord >> 8) & 15; }
inline std::uint8_t ConfigFailBehaviour(const ControllerConfig* c) { return (c->actionWord >> 4) & 15; }
inline std::uint8_t ConfigOverride(const ControllerConfig* c) { return (c->overrideWord >> 4) & 15; }
inline std::uint8_t ConfigTracking(const ControllerConfig* c) { return (c->trackWord >> 12) & 15; }
inline std::uint8_t ConfigRatioFormula(const ControllerConfig* c) { return (c->ratioWord >> 12) & 15; }
inline std::uint8_t ConfigTuneCondition(const ControllerConfig* c) { return (c->tuneWord >> 4) & 15; }
inline std::uint8_t ConfigSetSource(const ControllerConfig* c) { return c->tuneWord & 15; }
// A set index kept inside the block's sets; stored and outside values may be anything.
std::uint8_t ControllerSetIndex(const ControllerConfig* c, unsigned index);

// ---------------------------------------------------------------------------
// Core (init and cycle).

void ControllerCoreInit(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par, ControllerConfig* cfg,
                        ControllerState* st, ControllerRetained* ret);
void ControllerCoreCycle(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par, ControllerConfig* cfg,
                         ControllerState* st, ControllerRetained* ret);
void ControllerTypeSetup(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par, ControllerConfig* cfg,
                         ControllerState* st);
void ControllerProcessValue(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par, ControllerConfig* cfg,
                            ControllerState* st);

// Whether the device starts warm (outputs keep their last values). The
// controller blocks' glue to the runtime answers it.
bool ControllerWarmStart();

// Process-model adaptation of DUROV (DurovAdapt.h): they work on the record
// attached with DurovAttachAdaptState.
void DurovAdaptInit(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par, ControllerState* st);
void DurovAdaptCycle(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par, ControllerState* st);

// ---------------------------------------------------------------------------
// Operating modes.

void ControllerModeInit(ControllerInputs* in, ControllerOutputs* out, ControllerConfig* cfg, ControllerState* st,
                        ControllerRetained* ret);
void ControllerModeCycle(ControllerInputs* in, ControllerOutputs* out, ControllerConfig* cfg, ControllerState* st,
                         ControllerRetained* ret);

// ---------------------------------------------------------------------------
// Setpoint.

void ControllerSetpointInit(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par, ControllerConfig* cfg,
                            ControllerState* st, ControllerRetained* ret);
void ControllerSetpointCycle(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par, ControllerConfig* cfg,
                             ControllerState* st, ControllerRetained* ret);
void ControllerExternalSetpoint(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par,
                                ControllerConfig* cfg, ControllerState* st, ControllerRetained* ret);
void ControllerTrackOnSwitch(ControllerInputs* in, ControllerOutputs* out, ControllerConfig* cfg, ControllerState* st,
                             ControllerRetained* ret);
void ControllerRampSteps(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par, ControllerState* st);
void ControllerSetpointSnap(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par, ControllerConfig* cfg,
                            ControllerState* st, float target);
void ControllerRetainW2Selection(ControllerInputs* in, ControllerState* st, ControllerRetained* ret);
void ControllerRetainWiSelection(ControllerInputs* in, ControllerState* st, ControllerRetained* ret);
std::uint8_t CopyIfChanged(const std::uint8_t* source, std::uint8_t* destination, std::uint8_t wired);

// ---------------------------------------------------------------------------
// Output stage.

void ControllerOutputStage(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par, ControllerState* st);
void ControllerManualValue(ControllerInputs* in, ControllerParams* par, ControllerState* st);
void ControllerStepManual(ControllerInputs* in, ControllerParams* par, ControllerState* st);
void ControllerSignalForce(ControllerInputs* in, ControllerParams* par, ControllerState* st);
std::uint8_t ControllerSignal1(float d, ControllerParams* par, ControllerState* st);
std::uint8_t ControllerSignal2(float d, ControllerParams* par, ControllerState* st);
float ControllerPdElement(float d, ControllerParams* par, ControllerState* st);
float ControllerPiElement(float u, ControllerParams* par, ControllerState* st);
float ControllerPulseCompensation(float y, ControllerParams* par, ControllerState* st);
// Contact 1 in the low byte, contact 2 in the high byte.
std::uint16_t ControllerPwmOutput(float y, ControllerParams* par, ControllerState* st);
// Up in the low byte, down in the high byte.
std::uint16_t ControllerStepPulses(float change, ControllerInputs* in, ControllerParams* par, ControllerState* st);
std::uint16_t ControllerStepOverride(std::uint16_t pair, ControllerInputs* in, ControllerOutputs* out,
                                     ControllerParams* par, ControllerState* st);

// ---------------------------------------------------------------------------
// Parameter sets and self-tuning.

void ControllerParamSetInit(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par, ControllerConfig* cfg,
                            ControllerState* st, ControllerRetained* ret);
void ControllerParamSetCycle(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par, ControllerConfig* cfg,
                             ControllerState* st, ControllerRetained* ret);
// The preset and step commands become requests while no self-tuning runs.
void ControllerTakeOutputCommands(const ControllerInputs* in, const ControllerOutputs* out, ControllerState* st);
void ControllerSelectParamSet(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par,
                              ControllerConfig* cfg, ControllerState* st, ControllerRetained* ret);
void ControllerIdentification(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par,
                              ControllerConfig* cfg, ControllerState* st, ControllerRetained* ret);
// kind 0 main side, 1 cooling side, 2 cooling side derived from the main side.
void ControllerTuningRules(std::uint8_t kind, float delayCycles, float risePerCycle, ControllerParams* par,
                           ControllerState* st);
void TuneRemoveDrift(float pair[2], ControllerState* st);
std::uint8_t TuneSetpointNear(const float pair[2], ControllerState* st);
std::uint8_t TuneNormaliseSlope(ControllerState* st);
std::int8_t TuneSlopeWindow(const float pair[2], ControllerState* st);
void TuneSlopeWindowReset(const float pair[2], ControllerState* st);
