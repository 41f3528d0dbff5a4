#include "runtime/device/DeviceRunStates.h"

#include "runtime/engine/BlockContract.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/EngineeringLinker.h"
#include "runtime/engine/EngineeringStore.h"
#include "runtime/engine/NvImage.h"
#include "runtime/can/CanManager.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/display/DevicePages.h"
#include "runtime/device/SystemBlock.h"
#include "runtime/display/DisplayCycle.h"
#include "runtime/display/Lcd.h"
#include "runtime/display/PageCalls.h"
#include "runtime/io/AnalogInputs.h"
#include "runtime/protocols/FieldbusRecords.h"

DEVICE_STATE(std::uint16_t, SchedulerPhase);
DEVICE_STATE(std::uint16_t, WarmUpCounter);

const float SampleTimeTable[TIME_GROUPS] = {0.0f, 0.1f, 0.2f, 0.2f, 0.4f, 0.4f, 0.4f, 0.4f,
                                            0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f};

namespace {
void RunFixedBlock(std::int16_t block) {
  const int type = BlockTypeOf(block);
  if (type < 0) return;
  CurrentBlock = block;
  CurrentInstance = RunningInstance{RunningKey(block, static_cast<std::uint32_t>(type)), InstanceBytes(block)};
  CallBlockOfRow(BlockTypeTable[type]);
  CurrentInstance = RunningInstance{};
}

void StopEngineeringForStart() {
  EngineeringFlags |= ENG_STOPPED;
  RunSwitch = SWITCH_STOP;
  NvImage[NV_RUN_STOP] = SWITCH_STOP;
  QueueNvWrite(NV_RUN_STOP, NV_RUN_STOP, 1);
}
}  // namespace

void ClearEngineeringIo() {
  ClearFieldbusDataRecords();
  SetChannelInputType(0, 30);
  ClearLedByte();
}

namespace {
const HookRegistrar EngineeringIoClear(EngineeringIoClearHook, &ClearEngineeringIo);
}  // namespace

namespace {
// The fixed blocks of a phase by their numbers, from the i-th on: before a
// sound link, or when a block's operation changed the engineering under the
// phase.
void RunFixedNumbers(const FixedPhaseNumbers& phase, std::uint16_t i) {
  for (; i < phase.count; ++i) RunFixedBlock(phase.numbers[i]);
}

// Runs steps [first, end) with the operation of the pass. Returns nullptr
// when all ran, else the step after whose operation the steps went stale (the
// operation relinked, placed or cleared blocks): the caller goes on by the
// links or numbers. Inlined into both callers, whose own instructions are the
// walk.
[[gnu::always_inline]] inline const ChainStep* RunSteps(std::uint16_t first, std::uint16_t end, bool startPass) {
  BlockCalcFn ChainStep::*const operationOf = startPass ? &ChainStep::init : &ChainStep::calc;
  const ChainStep* const last = ChainSteps.step + end;
  for (const ChainStep* step = ChainSteps.step + first; step != last; ++step) {
    CurrentBlock = step->block;
    CurrentInstance = step->running;
    (step->*operationOf)();
    if (ChainSteps.built == 0) {
      CurrentInstance = RunningInstance{};
      return step;
    }
  }
  CurrentInstance = RunningInstance{};
  return nullptr;
}

void RunFixedPhase(FixedPhase p) {
  const FixedPhaseNumbers& phase = FIXED_PHASE_NUMBERS[p];
  if (ChainSteps.built == 0) {
    RunFixedNumbers(phase, 0);
    return;
  }
  const ChainStep* stale =
      RunSteps(ChainSteps.fixedFirst[p], ChainSteps.fixedFirst[p + 1], RunState == RUN_START_PASS);
  if (stale == nullptr) return;
  std::uint16_t i = 0;
  while (i < phase.count && phase.numbers[i] != stale->block) ++i;
  RunFixedNumbers(phase, static_cast<std::uint16_t>(i + 1));
}
}  // namespace

void RunInputBlocks() { RunFixedPhase(FIXED_INPUT); }
void RunBusBlocks() { RunFixedPhase(FIXED_BUS); }
void RunSignalBlocks() { RunFixedPhase(FIXED_SIGNAL); }
void RunOutputBlocks() { RunFixedPhase(FIXED_OUTPUT); }

namespace {
// The chain followed by its links, from block on: before a sound link, or
// when a block's operation changed the engineering under the walk.
void FollowChainLinks(std::uint16_t block, int callsLeft, bool startPass) {
  // A chain holds each block at most once, so more than MAX_BLOCK calls mean a
  // loop of stale links: stop rather than run for ever. Each block is checked
  // as BlockRow does (a number in range, an instance inside the pool, a type
  // of the table).
  BlockCalcFn BlockTypeRow::*const operationOf = startPass ? &BlockTypeRow::init : &BlockTypeRow::calc;
  const BlockInstanceEntry* const entries = BlockInstanceTable;
  const unsigned char* const pool = reinterpret_cast<const unsigned char*>(BlockDataPool);
  const BlockTypeRow* const rows = BlockTypeTable;
  while (block != 0 && callsLeft-- > 0) {
    if (block > MAX_BLOCK) return;
    const BlockInstanceEntry& entry = entries[block];
    const std::uint32_t ref = entry.instance;
    if (ref - 1u >= BLOCK_DATA_POOL_WORDS) return;
    const std::uint16_t type = le::LoadU16(pool, 2u * (ref - 1u) + 4u);
    if (type >= BLOCK_TYPE_COUNT) return;
    const BlockTypeRow& row = rows[type];
    CurrentBlock = static_cast<std::int16_t>(block);
    if (const BlockCalcFn operation = row.*operationOf) operation();
    block = entry.next;
  }
}
}  // namespace

void RunBlockChain(std::uint16_t group) {
  if (group < 1 || group >= TIME_GROUPS) return;
  // RunState changes only between chains (in DeviceRunStates and at a
  // restart), so the operation every block of the chain gets is chosen once:
  // init in the start pass, else calc.
  const bool startPass = RunState == RUN_START_PASS;
  if (ChainSteps.built == 0) {
    FollowChainLinks(ChainHeads[group], MAX_BLOCK, startPass);
    return;
  }
  const ChainStep* stale = RunSteps(ChainSteps.first[group], ChainSteps.first[group + 1], startPass);
  if (stale == nullptr) return;
  // Go on as the links now say, with the calls left of the walk's bound.
  const int ran = static_cast<int>(stale - (ChainSteps.step + ChainSteps.first[group])) + 1;
  FollowChainLinks(BlockInstanceTable[stale->block].next, MAX_BLOCK - ran, startPass);
}

void ScheduleBlocks() {
  const std::uint16_t p = SchedulerPhase & 7;
  RunBusBlocks();
  RunBlockChain(1);
  RunBlockChain((p & 1) == 0 ? 2 : 3);
  RunBlockChain(static_cast<std::uint16_t>(4 + (p & 3)));
  RunBlockChain(static_cast<std::uint16_t>(8 + p));
  RunSignalBlocks();
}

void RunAllBlocksOnce() {
  static constexpr std::uint16_t ChainOrder[] = {1, 2, 4, 8, 3, 5, 9, 6, 10, 7, 11, 12, 13, 14, 15};
  RunInputBlocks();
  RunBusBlocks();
  for (std::uint16_t g : ChainOrder) RunBlockChain(g);
  RunSignalBlocks();
  RunOutputBlocks();
  ClearPageRequestWords();
}

void UpdateErrorSummary() {
  std::uint8_t s = DeviceErrorSummary & 0xF0;
  for (int i = 0; i < 4; ++i)
    if (DeviceErrorBytes[i]) s |= static_cast<std::uint8_t>(1u << i);
  DeviceErrorSummary = s;
}

void DeviceRunStates() {
  if (StartDelayCounter > 0) {
    --StartDelayCounter;
    return;
  }
  StartDelayCounter = 0;

  if (ServiceMode == SERVICE_MODE_ON) {
    if (RunState != RUN_SERVICE) {
      RunState = RUN_SERVICE;
      ShowIdentificationPage();
    }
  } else {
    if (DisplayHoldCounter != 0) {
      if (++DisplayHoldCounter > 20) {
        DisplayHoldCounter = 0;
        CopyAllLcdBands();
      }
    } else {
      DisplayCycle();
    }
    SystemBlockCalc();
    if (NvImage[NV_BOARD_OPTIONS] & BOARD_CAN) CanManagerCycle();
  }

  switch (RunState) {
    case RUN_STOPPED:
      SetOutputsEnabled(0);
      if (RunSwitch == SWITCH_RUN) {
        if ((EngineeringFlags & ENG_LINKED) == 0) {
          // Nothing linked to run: refuse the start as the run command does,
          // so that an empty or failed load is neither saved nor started.
          StopEngineeringForStart();
        } else if (SaveEngineering() == 0) {
          EngineeringFlags |= ENG_START_REQUESTED;
          RunState = RUN_START_PASS;
        } else {
          StopEngineeringForStart();
          DeviceStartFlags |= START_COLD;
          WarmStart = 0;
          SetEngineeringError();
        }
      }
      break;
    case RUN_RUNNING:
      RunInputBlocks();
      if (RunSwitch == SWITCH_RUN) {
        ScheduleBlocks();
        RunOutputBlocks();
      }
      break;
    case RUN_START_PASS:
      RunAllBlocksOnce();
      SetUpInputChannels();  // also clears FirstMeasurementFlag
      DeviceStartFlags |= START_IN_PROGRESS;
      RunState = RUN_WAITING;
      break;
    case RUN_WAITING:
      if (FirstMeasurementFlag) {
        RunInputBlocks();
        RunState = RUN_WARM_UP;
        WarmUpCounter = WARM_UP_CYCLES;
      }
      break;
    case RUN_WARM_UP:
      RunInputBlocks();
      ScheduleBlocks();
      if (WarmUpCounter > 0) --WarmUpCounter;
      if (WarmUpCounter == 0) {
        DeviceStartFlags &= static_cast<std::uint8_t>(~START_IN_PROGRESS);
        RunState = RUN_RUNNING;
        SchedulerPhase = 7;
        SetOutputsEnabled(1);
      }
      break;
    default: break;
  }

  if (RunSwitch == SWITCH_STOP && RunState != RUN_STOPPED && RunState != RUN_SERVICE) {
    RunState = RUN_STOPPED;
    if (WarmStartSetting() != 0) {
      WarmStart = 1;
      DeviceStartFlags &= static_cast<std::uint8_t>(~START_COLD);
    } else {
      WarmStart = 0;
      DeviceStartFlags |= START_COLD;
    }
  }

  UpdateErrorSummary();
  if (NvImage[NV_OPTION_BITS] & OPTION_FIELDBUS) UpdateDeviceStatusByte();
  SchedulerPhase = static_cast<std::uint16_t>((SchedulerPhase + 1) % 8);
  DisplayRunState = RunState == RUN_RUNNING ? 2 : 1;
}
