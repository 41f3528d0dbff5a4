// The built-in plant: an actuator model and a second-order delay process.
//
// While the engineering runs, the first controller block is coupled to a
// simulated plant (PlantCoupling.h). Each device cycle one plant step of
// 0.1 s runs in the plant plug-in when the host has one, otherwise here:
//
//   drive values --> model input u --> Kp / (1 + (T1 + T2) s + T1 T2 s^2) --> y
//
// T1 and T2 are derived from the delay time Tu and balance time Tg the user
// gives. Kinds 7 and 8 put a stepping actuator in front of the process: its
// position moves 100 % per travel time while up or down is on.
//
// Tu, Tg and Kp come from project files, dialogs and scripts: a set-up with
// Kp not finite, Tu or Tg not above 0, or Tu / Tg above what a PT2 step
// response can show is refused, and the model then puts out 0 until a valid
// set-up. All model maths is in double.
#pragma once

#include <cstdint>

#include "interfaces/TwoLagSolver.h"

// The plant step's cycle time in s.
constexpr float PLANT_CYCLE_TIME = 0.1f;

// How the coupled controller drives the plant; handed to the plug-in as is.
struct PlantCoupling {
  std::uint8_t kind;       // controller kind; kinds above 9 are stored plus 6
  std::uint8_t direction;  // 1 = reverse: the process value falls as the model output rises
  float travelTime;        // actuator travel time in s
  float initialPosition;   // actuator position at reset, 0.0
  float gainPositive;      // gain for a positive model input, 1.0
  float gainNegative;      // gain for a negative model input, 1.0
  float kp;
  float tu;  // s
  float tg;  // s
  float rangeStart;
  float rangeEnd;
  std::uint16_t reserved2;  // 2, not read
  std::uint16_t reserved4;  // 4, not read
  float cycleTime;          // PLANT_CYCLE_TIME
};

struct PlantDriveValues {
  float drive1;         // %
  float drive2;         // %
  float inputOffset;    // model input offset, 0
  float processOffset;  // process value offset, 0
  std::int8_t up;       // 1 while the "up" switching output is on
  std::int8_t down;
  std::uint8_t startFlag1;  // 1: reset the model in this step
  std::uint8_t startFlag2;
};

struct PlantResultValues {
  float processValue;      // in the controller's range units
  float actuatorPosition;  // %
  std::uint8_t valid;
};

// Observer-form integrator work for up to second order: [0] = 0, [1..n] the
// states, [n+1] the last output, [n+2..2n+1] the state derivatives.
constexpr int PTN_MAX_ORDER = 2;
constexpr int PTN_WORK_SIZE = 2 * PTN_MAX_ORDER + 2;

struct PlantModelState {
  double actuatorPosition;  // %, kinds 7 and 8
  double a[3];              // denominator a0, a1, a2
  double b[1];              // numerator b0
  double work[PTN_WORK_SIZE];
  std::uint16_t hold[2];    // cleared at coupling
  std::uint8_t modelValid;  // 1 once a set-up was accepted
};

// One trapezoidal step of (b0 + .. + bm s^m) / (a0 + .. + an s^n), n <= 2,
// m <= n, a[n] != 0. reset clears the work and the output first.
void PtnIntegrate(int m, int n, double dt, const double* b, const double* a, double u, double* y, bool reset,
                  double* work);

// One PT2 step. A reset sets the model up from Kp, Tu and Tg; a set-up that is
// refused leaves the model invalid and the output 0 until a valid one.
void Pt2ModelStep(double input, double* output, double dt, double kp, double tu, double tg, bool reset,
                  PlantModelState* state);

void StepInternalPlant(const PlantDriveValues* drive, PlantResultValues* result, const PlantCoupling* coupling,
                       PlantModelState* state);
