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

constexpr std::uint16_t RUN_STOPPED = 1;
constexpr std::uint16_t RUN_RUNNING = 2;
constexpr std::uint16_t RUN_START_PASS = 3;
constexpr std::uint16_t RUN_WAITING = 4;
constexpr std::uint16_t RUN_WARM_UP = 5;
constexpr std::uint16_t RUN_SERVICE = 6;

constexpr std::uint16_t SWITCH_STOP = 1;
constexpr std::uint16_t SWITCH_RUN = 2;

constexpr int TIME_GROUPS = 16;  // 0 (fixed blocks) and 1..15
constexpr std::uint16_t WARM_UP_CYCLES = 16;

extern std::uint16_t RunState;
extern std::uint16_t RunSwitch;
extern std::uint16_t WarmStart;
extern std::uint16_t SchedulerPhase;
extern std::int16_t StartDelayCounter;
extern std::uint8_t FirstMeasurementFlag;
extern std::uint16_t WarmUpCounter;
extern std::uint16_t ChainHeads[TIME_GROUPS];  // index 1..15
extern const float SampleTimeTable[TIME_GROUPS];
extern std::uint16_t DisplayRunState;
extern std::uint8_t DisplayHoldCounter;
extern std::uint8_t EngineeringFlags;
extern std::uint8_t DeviceStartFlags;
extern std::uint8_t DeviceErrorBytes[4];
extern std::uint8_t DeviceErrorSummary;

// EngineeringFlags bits.
constexpr std::uint8_t ENG_LOADED = 0x01;
constexpr std::uint8_t ENG_LINKED = 0x02;
constexpr std::uint8_t ENG_STOPPED = 0x04;
constexpr std::uint8_t ENG_START_REQUESTED = 0x08;
constexpr std::uint8_t ENG_CHANGED = 0x10;

// DeviceStartFlags bits.
constexpr std::uint8_t START_COLD = 0x01;
constexpr std::uint8_t START_STATUS_SET = 0x02;
constexpr std::uint8_t START_IN_PROGRESS = 0x04;

// The engineering error bit: bit 3 of DeviceErrorBytes[3].
constexpr std::uint8_t ENGINEERING_ERROR_BIT = 0x08;
void SetEngineeringError();
void ClearEngineeringError();

void DeviceRunStates();
void ScheduleBlocks();
void RunAllBlocksOnce();
void RunInputBlocks();
void RunBusBlocks();
void RunSignalBlocks();
void RunOutputBlocks();
void RunBlockChain(std::uint16_t group);
void UpdateErrorSummary();

// The warm-start setting of the system block (setting 8, image byte 245).
std::uint8_t WarmStartSetting();
