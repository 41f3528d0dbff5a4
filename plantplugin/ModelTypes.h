// The nine process model types of a plant channel: their parameter areas,
// defaults, the model blocks they set up and the step they compute.
//
//   type  model                                   inputs        blocks
//    1    two lags per drive from Tu and Tg       drives        LagChain x2
//    2    chains of up to 10 first-order lags     dead time     LagChain x2
//    3    continuous transfer function, n <= 10   dead time     TransferFunction x2
//    4    discrete transfer function, n <= 10     dead time     DiscreteFilter x2
//    5    continuous state space, n <= 10         dead time     StateSpace
//    6    discrete state space, n <= 10           dead time     StateSpace
//    7    temperature process, heat exchanger     drives        Type7
//    8    eight coupled zones                     drives        Type8
//    9    nonlinear temperature process + pulse   drives        Type9
//
// Drive 1 is the heating side, drive 2 the cooling side (negative while
// cooling). The block output y is what the frame (PlantModel.h) then scales
// or offsets. Types 3 and 5 integrate in equal sub-steps, as few as keep the
// step stable (one whenever that is): the plain Euler form diverges for
// poles faster than 2 / dt.
#pragma once

#include "plantplugin/DeadTimeLine.h"

namespace kvx {

constexpr int MODEL_TYPE_COUNT = 9;
constexpr int MAX_ORDER = 10;      // lag chains, transfer functions
constexpr int MAX_STATES = 10;     // state space
constexpr int ZONE_COUNT = 8;      // type 8
constexpr int MAX_SUBSTEPS = 100;  // types 3 and 5
// A model output beyond this (or not a number) stops the model.
constexpr double MODEL_OUTPUT_LIMIT = 1e9;
// The type-9 delay measurement runs at most this many steps.
constexpr int TYPE9_MAX_MEASURE_STEPS = 1000000;

struct Type1Params {
  double gain;
  double tu;  // delay time, s
  double tg;  // balance time, s
};

struct LagChainParams {
  double t[MAX_ORDER];  // time constants, s
  double gain;
  int order;  // 0..10
};

struct TransferFunctionParams {
  double a[MAX_ORDER + 1];  // denominator a0..an
  double b[MAX_ORDER + 1];  // numerator b0..bm
  int order;                // n
  int numOrder;             // m <= n
  double gain;
};

struct DiscreteFilterParams {
  double a[MAX_ORDER + 1];  // a[j] is a(j+1); a0 is 1
  double b[MAX_ORDER + 1];  // b0..bn
  double gain;
  int order;  // n
};

// Matrices row-major, element (r, c) at MAX_STATES * r + c.
struct StateSpaceParams {
  double a[MAX_STATES * MAX_STATES];
  double b[MAX_STATES * MAX_STATES];
  double c[MAX_STATES * MAX_STATES];
  double d[MAX_STATES * MAX_STATES];
  int discrete;  // 0 type 5, 1 type 6
  int n;         // states 1..10
  int m;         // inputs, always 2
  int p;         // outputs, always 1
};

// Type 7's values in row order.
enum { T7_DM, T7_DPHI, T7_DP, T7_DKK, T7_DTEMP_COOL, T7_DTWE, T7_DKWE, T7_DT0WE, T7_DKPU, T7_SPARE, T7_VALUE_COUNT };
struct Type7Params {
  int outputSelect;  // 0: B, 1: A
  double value[T7_VALUE_COUNT];
};

// Type 8 zone parameters p0..p9 (gains, couplings, time constants).
struct Type8Zone {
  double p[10];
};

struct Type9ModelParams {
  int outputSelect;  // 1: output 1 (y + base), 0: output 2 (s3 + base)
  double p61, p62, p64, p63;
  double base;
};

// Type 9's pulse input: in the channel's disturbance list.
struct Type9Params {
  double pulseHeight;
  double pulseDuration;  // s
  int pulseArmed;
};

// One parameter set of a channel. Each type keeps its own area.
struct PlantParams {
  int type;  // 1..9
  double offset;
  double cycleTime;  // s
  int zone;          // type 8: the output zone 1..8
  double deadTime1, deadTime2;
  Type1Params type1[2];
  LagChainParams lag[2];
  TransferFunctionParams tf[2];
  DiscreteFilterParams df[2];
  StateSpaceParams ss;
  Type7Params t7;
  Type8Zone t8[ZONE_COUNT];
  Type9ModelParams t9;
};

// The running blocks of the type set up last.
struct ModelBlocks {
  LagChainParams chain[2];  // types 1, 2
  double lagState[2][MAX_ORDER];
  TransferFunctionParams tf[2];  // type 3
  double tfState[2][MAX_ORDER];
  int tfSubsteps[2];
  DiscreteFilterParams df[2];  // type 4
  double dfHistory[2][MAX_ORDER];
  StateSpaceParams ss;  // types 5, 6
  double ssState[MAX_STATES];
  int ssSubsteps;
  // type 7
  double t7A, t7B, t7C, t7D, t7K, t7T;
  // type 8
  double zoneState[ZONE_COUNT][6];
  double zoneOut[ZONE_COUNT];
  // type 9
  double t9s[6];
  double t9k[6];
  double t9y, t9Out1, t9Out2, t9G, t9K3;
  double t9Tu;          // measured delay, s
  double t9DeadIn;      // input of the internal dead time
  double pulseTimer;    // s of pulse left
  int pulseTrigger;     // set when the channel applies list 1 with the pulse armed
  Type9Params pulse;    // the model's copy of the pulse values
  DeadTimeLine t9Line;  // the internal dead time
};

// Delay time and balance time to the two lag time constants (false, outputs
// untouched, when no two lags show them).
bool SolveTwoLags(double tu, double tg, double* t1, double* t2);

// Writes the defaults of a type into its area of p (cycleTime: the sampling
// time the discrete types' defaults are made for).
void WriteTypeDefaults(PlantParams* p, int type, double cycleTime);

// Sets up the blocks of p.type for the step size dt. False when the set
// cannot run (the model then reports itself diverged).
bool SetUpModelBlocks(const PlantParams& p, double dt, ModelBlocks* blocks);
// One step of the blocks with the block inputs x1, x2; the block output y.
double StepModelBlocks(const PlantParams& p, double dt, double x1, double x2, ModelBlocks* blocks);

// The lag chain alone: states s (order of them), one step, the output.
double LagChainStep(const LagChainParams& chain, double* s, double x, double dt);

// Sub-steps a continuous linear step needs (1..MAX_SUBSTEPS): the smallest
// m whose m-fold step of size dt / m does not grow (spectral radius of the
// step matrix, to the m-th, at most 1); the one that grows least otherwise.
int TransferFunctionSubsteps(const TransferFunctionParams& tf, double dt);
int StateSpaceSubsteps(const StateSpaceParams& ss, double dt);
// Spectral radius of the n x n matrix m (row stride n), by repeated squaring.
double SpectralRadius(const double* m, int n);

}  // namespace kvx
