// Run states of the engineering and the block scheduler.
//
// Once per device cycle DeviceRunStates runs the display cycle, the system
// block and the CANopen manager, moves the engineering through its run states
// and, while it runs, schedules the blocks: the fixed-number blocks in four
// fixed groups and the chain blocks by time group in an 8-phase rotation.
//
//   RunState   meaning
//   1          stopped
//   2          running
//   3          start pass (CallBlock calls the init operations)
//   4          waiting for the first measurement
//   5          warm-up (16 cycles)
//   6          service mode
//
//   phase p (0..7) of ScheduleBlocks: bus blocks, chain 1, chain 2 (p even) or
//   3 (p odd), chain 4 + (p & 3), chain 8 + p, signal blocks.
//
// Fixed groups: RunInputBlocks 61..70, 91; RunBusBlocks 21..40, 51, 98, 99;
// RunSignalBlocks 41..46, 90, 96, 97; RunOutputBlocks 81..85, 95.
#pragma once

#include <cstdint>

#include "runtime/engine/DeviceStatus.h"
#include "runtime/engine/EngineeringLinker.h"

constexpr std::uint16_t WARM_UP_CYCLES = 16;

extern std::uint16_t SchedulerPhase;
extern std::uint16_t WarmUpCounter;
extern const float SampleTimeTable[TIME_GROUPS];

void DeviceRunStates();
void ScheduleBlocks();
void RunAllBlocksOnce();
void RunInputBlocks();
void RunBusBlocks();
void RunSignalBlocks();
void RunOutputBlocks();
void RunBlockChain(std::uint16_t group);
void UpdateErrorSummary();
// What ClearEngineering empties above the engine: the fieldbus data records,
// the LED byte, and analog input 1 back to 0..20 mA. Registered as the
// engine's EngineeringIoClearHook.
void ClearEngineeringIo();
