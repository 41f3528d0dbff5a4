// The plant model of one plug-in channel: actuator, two dead-time lines,
// disturbance and one of nine process model types.
//
//   drives (KvxInput) --> actuator --> dead time (types 2-6) --+--> type blocks --> y
//                                          disturbance -------/                     |
//   process value = y scaled by the range (type 1) or y + offset, + disturbance <--+
//
// Every value here lives in ordinary memory; only the Kvx* records cross the
// library's border. One step is a fixed amount of arithmetic: no allocation,
// no search. A model that leaves the finite range (|y| > MODEL_OUTPUT_LIMIT
// or not a number) holds its last output and steps no more until it is set
// up again.
#pragma once

#include "plantplugin/ModelTypes.h"

namespace kvx {

// Disturbance settings of a channel (its list 1).
struct DisturbParams {
  int enabled;       // 0/1
  double amplitude;  //
  double period;     // s
  int target;        // DISTURB_TO_*
  int shape;         // DISTURB_*
};
enum { DISTURB_SQUARE = 0, DISTURB_SINE = 1, DISTURB_TRIANGLE = 2, DISTURB_RANDOM = 3 };
enum { DISTURB_TO_OUTPUT = 0, DISTURB_TO_DRIVE1 = 1, DISTURB_TO_DRIVE2 = 2 };

struct DisturbGenerator {
  double dt;
  DisturbParams params;
  double toDrive1, toDrive2, toOutput;
  int lastShape;
  double lastAmplitude;
  double slope;
  double randomTimer;
  double value;
  double phase;      // radians, kept within one period
  double phaseStep;  // radians per step
};

struct PlantModelState {
  PlantParams params;  // the channel's set; its cycleTime is refreshed every cycle
  // Cycle values from KvxPara.
  int direction;
  int stepping;
  double travelTime;
  double rangeStart;
  double rangeEnd;
  DisturbParams disturb;
  // The channel's drive inputs, linked once.
  const int* up;
  const int* down;
  const double* input1;
  const double* input2;
  double processValue;
  double position;
  PlantParams initParams;  // the set of the last InitPlantModel; the step runs on it
  double positionState;    // stepping actuator, %
  double zeroInput;        // always 0
  DisturbGenerator disturbGen;
  DeadTimeLine line1, line2;
  double drive1, drive2;  // actuator outputs
  double x1, x2;          // block inputs after dead time and disturbance
  ModelBlocks blocks;
  int diverged;  // 1: the output left the finite range; no step until set up again
};

// (Re)initialises the model from its params.
void InitPlantModel(PlantModelState* model);
// One cycle; 1 after a step, 0 when none ran (cycle time not finite or not
// above 0, or the model diverged): outputs are then kept.
int StepPlantModel(PlantModelState* model);

void DisturbInit(DisturbGenerator* gen);
void DisturbStep(DisturbGenerator* gen);

// The random-step disturbance's own 15-bit generator (one per library,
// never seeded): x = x * 214013 + 2531011 mod 2^32, r = (x >> 16) & 0x7FFF.
int DisturbRandom();
void DisturbRandomReset();  // back to its start state, for tests

}  // namespace kvx
