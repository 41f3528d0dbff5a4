/*
 * Runs the block engine on global state without a device object. Each boot begins with a full
 * reset, so calls do not build on one another until cycles are run.
 */
#include "EngineHarness.h"

#include "runtime/engine/DeviceState.h"
#include "runtime/engine/EngineeringStore.h"
#include "runtime/engine/JobQueue.h"
#include "runtime/engine/NvImage.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/device/DeviceRunStates.h"

void ResetEngine() {
  ResetDevice();
  ServiceMode = 1;
  RunState = RUN_STOPPED;
  RunSwitch = SWITCH_STOP;
  SetUpSystemRecord();
  ClearEngineering();
}

std::uint8_t BootFrom(const EngineeringBuilder& builder, BuiltEngineering* built) {
  ResetEngine();
  const BuiltEngineering b = builder.Write();
  // Handed out before booting, so the caller has it even when the boot fails.
  if (built) *built = b;
  return BootEngineering();
}

void EngineCycle(bool measured) {
  ClearNvWriteQueue();
  if (measured && RunSwitch == SWITCH_RUN) FirstMeasurementFlag = 1;
  DeviceRunStates();
  RunQueuedJobs();
}

void EngineCycles(int n, bool measured) {
  for (int i = 0; i < n; ++i) EngineCycle(measured);
}

bool StartEngineering() {
  RunSwitch = SWITCH_RUN;
  // Ends early once running; the final comparison tells success from forty cycles used up.
  for (int i = 0; i < 40 && RunState != RUN_RUNNING; ++i) EngineCycle(true);
  return RunState == RUN_RUNNING;
}
