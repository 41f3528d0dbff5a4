// A dead time: the input as it was deadTime ago.
//
// n = deadTime / dt samples (truncated, with a relative 1e-6 allowance so
// that a cycle time given as a float, 0.1 widened to 0.10000000149, still
// gives 50 samples for 5 s) are held in at most DEAD_TIME_SLOTS - 1 slots of
// k samples each, k = n / 200 + 1 the smallest that fits; each slot holds
// the average of its k samples, so the line delays by (n / k) * k samples.
// With n = 0 the output is the input just stored.
#pragma once

namespace kvx {

constexpr int DEAD_TIME_SLOTS = 200;

struct DeadTimeLine {
  double dt;
  double deadTime;
  const double* input;
  double output;
  double ring[DEAD_TIME_SLOTS];
  double sum;
  int readIndex;
  int writeIndex;
  int samplesPerSlot;
  int sampleCount;
};

void DeadTimeInit(DeadTimeLine* line);
void DeadTimeStep(DeadTimeLine* line);
// The samples n a dead time of deadTime s means at cycle time dt.
int DeadTimeSamples(double deadTime, double dt);

}  // namespace kvx
