/*
 * Simulates one process per channel in fixed time steps. InitPlantModel snapshots the parameter
 * set and clears the actuator, dead-time lines, disturbance and blocks; it must run, and the drive
 * inputs must be linked, before the first StepPlantModel. A step carries the drives through the
 * actuator, the dead time and the blocks to the process value, with the disturbance added behind
 * the dead time or at the output. Models share one state, the random generator's.
 */
#include "plantplugin/PlantModel.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "interfaces/FloatToInt.h"

namespace kvx {

namespace {

// The generator's state is the library's own; each .so keeps its copy.
std::uint32_t g_randomState = 1;

bool ValidStep(double dt) { return std::isfinite(dt) && dt > 0.0; }

bool WithinOutputLimit(double v) { return std::isfinite(v) && std::fabs(v) <= MODEL_OUTPUT_LIMIT; }

// Types with the two dead-time lines in front of their blocks.
bool UsesDeadTime(int type) { return type >= 2 && type <= 6; }

}  // namespace

int DisturbRandom() {
  // Unsigned arithmetic supplies the wrap modulo 2^32. From state 1 the first call makes the state
  // 2745024 and returns 41.
  g_randomState = g_randomState * 214013u + 2531011u;
  return static_cast<int>((g_randomState >> 16) & 0x7FFFu);
}

void DisturbRandomReset() { g_randomState = 1; }

// The small factor lifts a quotient that rounding left just below a whole number: 0.3 / 0.1 is
// 2.9999999999999996 in doubles but has to count as 3 samples. A dead time of not-a-number gives
// 0.
int DeadTimeSamples(double deadTime, double dt) {
  if (!ValidStep(dt) || !(deadTime > 0.0)) return 0;
  return fconv::SatToInt32(deadTime / dt * (1.0 + 1e-6));
}

void DeadTimeInit(DeadTimeLine* line) {
  std::memset(line->ring, 0, sizeof line->ring);
  line->sum = 0.0;
  line->sampleCount = 0;
  line->readIndex = 0;
  const int n = DeadTimeSamples(line->deadTime, line->dt);
  // A delay with at least as many samples as the ring has slots packs several into one slot, so
  // the write index always starts less than a full ring ahead of the read index. With n = 5 and a
  // larger ring, the first input is read on step 6, five steps later.
  line->samplesPerSlot = n / DEAD_TIME_SLOTS + 1;
  line->writeIndex = n / line->samplesPerSlot;
  line->output = 0.0;
}

void DeadTimeStep(DeadTimeLine* line) {
  line->sum += *line->input;
  line->sampleCount += 1;
  if (line->sampleCount >= line->samplesPerSlot) {
    line->writeIndex = (line->writeIndex + 1) % DEAD_TIME_SLOTS;
    line->readIndex = (line->readIndex + 1) % DEAD_TIME_SLOTS;
    line->ring[line->writeIndex] = line->sum / line->samplesPerSlot;
    line->sum = 0.0;
    line->sampleCount = 0;
  }
  line->output = line->ring[line->readIndex];
}

void DisturbInit(DisturbGenerator* gen) {
  gen->value = 0.0;
  gen->phase = 0.0;
  gen->phaseStep = 0.0;
  gen->slope = 0.0;
  gen->randomTimer = 0.0;
  gen->lastShape = 0;
  gen->toDrive1 = gen->toDrive2 = gen->toOutput = 0.0;
}

void DisturbStep(DisturbGenerator* gen) {
  const DisturbParams& p = gen->params;
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  // A new shape or amplitude restarts the wave. The triangle starts at pi/2, where its formula
  // gives A * (2 * 0.5 - 1) = 0, so it too leaves from zero.
  if (p.shape != gen->lastShape || p.amplitude != gen->lastAmplitude) {
    gen->lastShape = p.shape;
    gen->lastAmplitude = p.amplitude;
    gen->value = 0.0;
    gen->randomTimer = 0.0;
    gen->phase = p.shape == DISTURB_TRIANGLE ? std::numbers::pi / 2.0 : 0.0;
  }
  // A period of 10 s at dt 0.1 s makes d = 100 steps. Without a positive period the phase stands
  // still, while the random shape draws a new value on every step.
  if (p.period > 0.0) {
    const double d = p.period / gen->dt;
    gen->phaseStep = kTwoPi / d;
    gen->slope = 4.0 * p.amplitude / d;
  } else {
    gen->phaseStep = 0.0;
    gen->slope = 0.0;
  }
  // The phase stays within one period, so neither sine nor triangle drifts.
  gen->phase = std::fmod(gen->phase + gen->phaseStep, kTwoPi);
  const double s = std::sin(gen->phase);
  switch (p.shape) {
    case DISTURB_SQUARE: gen->value = s >= 0.0 ? p.amplitude : -p.amplitude; break;
    case DISTURB_SINE: gen->value = s * p.amplitude; break;
    case DISTURB_TRIANGLE:
      // -A at phase 0, +A at pi, back to -A at 2 pi: from the phase, not
      // summed step by step, so rounding never accumulates.
      if (gen->phase <= std::numbers::pi)
        gen->value = p.amplitude * (2.0 * gen->phase / std::numbers::pi - 1.0);
      else
        gen->value = p.amplitude * (3.0 - 2.0 * gen->phase / std::numbers::pi);
      break;
    case DISTURB_RANDOM:
      gen->randomTimer += gen->dt;
      if (gen->randomTimer > p.period) {
        gen->randomTimer = 0.0;
        // Maps 0..32767 to the span from -A to just under +A: a draw of 0 gives -A, 16384 gives 0.
        gen->value = (DisturbRandom() - 16384) * p.amplitude / 16384.0;
      }
      break;
    default: gen->value = 0.0; break;
  }
  gen->toDrive1 = gen->toDrive2 = gen->toOutput = 0.0;
  if (p.enabled == 0) return;
  switch (p.target) {
    case DISTURB_TO_OUTPUT: gen->toOutput = gen->value; break;
    case DISTURB_TO_DRIVE1: gen->toDrive1 = gen->value; break;
    case DISTURB_TO_DRIVE2: gen->toDrive2 = gen->value; break;
    default: break;
  }
}

void InitPlantModel(PlantModelState* model) {
  model->initParams = model->params;
  const PlantParams& p = model->initParams;
  const double dt = p.cycleTime;
  model->positionState = 0.0;
  model->zeroInput = 0.0;
  model->drive1 = model->drive2 = model->x1 = model->x2 = 0.0;
  model->disturbGen.dt = dt;
  DisturbInit(&model->disturbGen);
  model->line1.dt = dt;
  model->line1.deadTime = p.deadTime1;
  // The lines point into this same object, so a copied model must be initialised again before it
  // steps.
  model->line1.input = &model->drive1;
  model->line2.dt = dt;
  model->line2.deadTime = p.deadTime2;
  model->line2.input = &model->drive2;
  DeadTimeInit(&model->line1);
  DeadTimeInit(&model->line2);
  // The pulse values and trigger are the channel's, not the set's: kept.
  const Type9Params pulse = model->blocks.pulse;
  const int trigger = model->blocks.pulseTrigger;
  std::memset(&model->blocks, 0, sizeof model->blocks);
  model->blocks.pulse = pulse;
  model->blocks.pulseTrigger = trigger;
  model->diverged = 0;
  if (!ValidStep(dt) || !SetUpModelBlocks(p, dt, &model->blocks)) model->diverged = 1;
  model->processValue = p.offset;
  model->position = model->positionState;
}

int StepPlantModel(PlantModelState* model) {
  if (!ValidStep(model->params.cycleTime)) return 0;
  // Sample counts and blocks were worked out for the old cycle time, so a new one restarts the
  // model with the whole current set. Coming before the diverged test, this can also revive a
  // stopped model.
  if (model->params.cycleTime != model->initParams.cycleTime) InitPlantModel(model);
  if (model->diverged) return 0;
  const PlantParams& p = model->initParams;
  const double dt = p.cycleTime;

  model->disturbGen.params = model->disturb;
  DisturbStep(&model->disturbGen);

  const int up = *model->up, down = *model->down;
  if (model->stepping == 1) {
    const double travel = model->travelTime;
    if (travel > 0.0 && std::isfinite(travel)) {
      // Travel time covers the full stroke: 20 s at a 0.1 s cycle moves 0.5 % per step.
      model->positionState += (up - down) * (dt / travel) * 100.0;
    } else if (up != down) {
      // No travel time: the actuator is at the end it is driven to.
      model->positionState = up > down ? 100.0 : 0.0;
    }
    if (model->positionState > 100.0) model->positionState = 100.0;
    if (!(model->positionState >= 0.0)) model->positionState = 0.0;
    model->drive1 = model->positionState;
    model->drive2 = 0.0;
  } else {
    model->drive1 = 100.0 * up + *model->input1;
    model->drive2 = -100.0 * down - *model->input2;
  }

  double in1 = model->drive1, in2 = model->drive2;
  if (UsesDeadTime(p.type)) {
    DeadTimeStep(&model->line1);
    DeadTimeStep(&model->line2);
    in1 = model->line1.output;
    in2 = model->line2.output;
  }
  model->x1 = in1 + model->disturbGen.toDrive1;
  model->x2 = in2 + model->disturbGen.toDrive2;

  double y = StepModelBlocks(p, dt, model->x1, model->x2, &model->blocks);
  if (!WithinOutputLimit(y)) {
    model->diverged = 1;
    return 0;
  }
  if (p.type == 1) {
    // y counts in percent of the range: with 0 to 200, y = 25 gives 150 for direction 0 and 50
    // otherwise.
    const double span = (model->rangeEnd - model->rangeStart) * 0.01;
    y = model->direction == 0 ? model->rangeEnd - y * span : model->rangeStart + y * span;
  } else {
    y += p.offset;
  }
  // Added after the scaling, the disturbance counts in process units. A value refused below does
  // not mark the model diverged, so the blocks keep stepping and the output returns once it is
  // usable.
  const double pv = y + model->disturbGen.toOutput;
  // A range or offset that makes the value unusable keeps the last one.
  if (!WithinOutputLimit(pv)) return 0;
  model->processValue = pv;
  model->position = model->positionState;
  return 1;
}

}  // namespace kvx
