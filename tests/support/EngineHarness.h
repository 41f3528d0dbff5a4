// Drives the block engine headless for tests and benchmarks: boot a built
// engineering, run cycles of the run-state machine as the device cycle does
// (NV write queue freed first, queued jobs drained after), start it.
#pragma once

#include <cstdint>

#include "engineering/EngineeringBuilder.h"

// ResetDevice, then the state a device start-up leaves before booting: normal
// service mode, system record set up, pools cleared.
void ResetEngine();
// ResetEngine, write the image, BootEngineering; returns its result.
std::uint8_t BootFrom(const EngineeringBuilder& builder, BuiltEngineering* built = nullptr);
// One device cycle of the engine. With measured, FirstMeasurementFlag follows
// the run switch as if the inputs had been measured long ago.
void EngineCycle(bool measured = true);
void EngineCycles(int n, bool measured = true);
// Switches the engineering to run and cycles until it runs (at most 40
// cycles); true when RunState reached 2.
bool StartEngineering();
