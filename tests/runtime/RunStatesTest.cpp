/*
 * Checks how the engine goes from stop through save, start pass and warm-up to running, and which
 * blocks it calls on the way. The fixture boots an engineering of probe blocks that write each
 * call into the global ProbeLog; tests then set the run switch or call StartEngineering, step
 * whole cycles and compare the logged block order and the state variables. Boot has to come first,
 * as a start needs linked engineering.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/EngineeringStore.h"
#include "runtime/engine/NvImage.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/device/DeviceRunStates.h"
#include "runtime/device/SystemBlock.h"
#include "support/EngineHarness.h"
#include "engineering/EngineeringBuilder.h"
#include "support/ProbeTypes.h"

namespace {

// Leaves out 56..60, which belong to the chain type's ranges.
bool FixedNumber(int b) { return (b >= 21 && b <= 55) || (b >= 61 && b <= 99); }

// Chain blocks: group g has its head at 100 + g; group 1 has a second block
// 130 behind 101, and 116 behind 130, so that order is not block order.
constexpr int kGroup1[] = {101, 130, 116};

class RunStatesTest : public ::testing::Test {
 protected:
  // The probe types are built with the fixture, before SetUp boots an engineering that names them.
  RunStatesTest()
      : fixed_(4, "FIXP", ProbeCounts{}, {{21, 99}}, 1),
        chain_(23, "CHNP", ProbeCounts{}, {{1, 20}, {56, 60}, {100, 450}}, 0) {}

  void SetUp() override {
    ProbeLog.clear();
    std::ostringstream d;
    for (int b = 21; b <= 99; ++b)
      if (FixedNumber(b)) d << b << " FIXP g0\n";
    d << "101 CHNP g1\n130 CHNP g1 p101\n116 CHNP g1 p130\n";
    for (int g = 2; g <= 15; ++g) d << 100 + g << " CHNP g" << g << "\n";
    ASSERT_EQ(BootFrom(EngineeringBuilder().Blocks(d.str())), 0);
    ASSERT_TRUE(EngineeringFlags & ENG_LINKED);
  }
  void TearDown() override {
    ResetEngine();
    ProbeLog.clear();
  }

  // Keeps the order of the log, so a comparison checks the sequence as well as the set. 'i' marks
  // an init call and 'c' a cyclic one.
  static std::vector<int> Blocks(char op) {
    std::vector<int> out;
    for (const ProbeCall& c : ProbeLog)
      if (c.op == op) out.push_back(c.block);
    return out;
  }

  ProbeType fixed_;
  ProbeType chain_;
};

std::vector<int> Range(int from, int to) {
  std::vector<int> v;
  for (int b = from; b <= to; ++b) v.push_back(b);
  return v;
}

void Append(std::vector<int>& v, const std::vector<int>& more) { v.insert(v.end(), more.begin(), more.end()); }

TEST_F(RunStatesTest, StatesFromStopToRunning) {
  RunSwitch = SWITCH_RUN;
  std::vector<int> states;
  for (int i = 0; i < 19; ++i) {
    // The log keeps growing over the cycles; remembering its length limits the search to the calls
    // of this cycle.
    const std::size_t before = ProbeLog.size();
    EngineCycle();
    states.push_back(RunState);
    const bool outputsRan = std::any_of(ProbeLog.begin() + static_cast<long>(before), ProbeLog.end(),
                                        [](const ProbeCall& c) { return c.block == 81 && c.op == 'c'; });
    EXPECT_FALSE(outputsRan) << "no output blocks before the warm-up ends, cycle " << i;
  }
  // States as they stand after each cycle: the first saves and leaves 3, the second runs the init
  // pass and leaves 4, sixteen warm-up cycles show 5 and the nineteenth reaches 2.
  const std::vector<int> expected = {3, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 2};
  EXPECT_EQ(states, expected);
  EXPECT_NE(BlockInstanceTable[101].record, 0u) << "the start saved the engineering";
  // The first running cycle is phase 0 and runs the outputs.
  EXPECT_EQ(SchedulerPhase, 0);
  ProbeLog.clear();
  EngineCycle();
  // Block 95 closes the output group, so finding it last shows that the cycle ran through to its
  // end.
  EXPECT_EQ(ProbeLog.back().block, 95);
  EXPECT_EQ(DisplayRunState, 2);
}

TEST_F(RunStatesTest, StartPassRunsEveryInitOnceInOrder) {
  RunSwitch = SWITCH_RUN;
  EngineCycle();  // save
  ASSERT_EQ(RunState, RUN_START_PASS);
  ProbeLog.clear();
  EngineCycle();
  std::vector<int> expected = Range(61, 70);
  expected.push_back(91);
  Append(expected, Range(21, 40));
  Append(expected, {51, 98, 99});
  // Groups come in the order in which the phases first reach them: phase 0 brings 1, 2, 4, 8,
  // phase 1 adds 3, 5, 9, phase 2 adds 6, 10, phase 3 adds 7, 11, and phases 4 to 7 add 12 to 15.
  // Each group is initialised just once.
  for (int g : {1, 2, 4, 8, 3, 5, 9, 6, 10, 7, 11, 12, 13, 14, 15}) {
    if (g == 1)
      Append(expected, {101, 130, 116});
    else
      expected.push_back(100 + g);
  }
  Append(expected, Range(41, 46));
  Append(expected, {90, 96, 97});
  Append(expected, Range(81, 85));
  expected.push_back(95);
  EXPECT_EQ(Blocks('i'), expected);
  EXPECT_TRUE(Blocks('c').empty());
  EXPECT_TRUE(DeviceStartFlags & START_IN_PROGRESS);
}

TEST_F(RunStatesTest, SixteenCyclesFollowTheTimeGroups) {
  // Goes to the running state directly, without the warm-up cycles.
  ASSERT_TRUE(StartEngineering());
  // These blocks exist in the engineering but are in no part of the cycle, so they must stay at
  // zero runs.
  std::vector<int> neverRun = Range(47, 50);
  Append(neverRun, Range(52, 55));
  Append(neverRun, Range(71, 80));
  Append(neverRun, Range(86, 89));
  Append(neverRun, Range(92, 94));
  int runs[451] = {};
  for (int cycle = 0; cycle < 16; ++cycle) {
    // Must be read before the cycle, which moves the phase on.
    const int p = SchedulerPhase;
    ProbeLog.clear();
    EngineCycle();
    std::vector<int> chainRuns;
    for (const ProbeCall& c : ProbeLog) {
      ASSERT_EQ(c.op, 'c');
      ++runs[c.block];
      if (c.block >= 100) chainRuns.push_back(c.block);
    }
    std::vector<int> expected = {101, 130, 116};
    // Group 1 runs in each cycle, beside one group of each slower rate. Phase 5 picks 103 (odd),
    // 104 + 1 = 105 and 108 + 5 = 113. The phase goes from 0 to 7, so sixteen cycles are two
    // rounds and groups 8 to 15 run twice.
    expected.push_back(100 + ((p & 1) == 0 ? 2 : 3));
    expected.push_back(100 + 4 + (p & 3));
    expected.push_back(100 + 8 + p);
    EXPECT_EQ(chainRuns, expected) << "phase " << p;
  }
  for (int b : kGroup1) EXPECT_EQ(runs[b], 16);
  EXPECT_EQ(runs[102], 8);
  EXPECT_EQ(runs[103], 8);
  for (int g = 4; g <= 7; ++g) EXPECT_EQ(runs[100 + g], 4);
  for (int g = 8; g <= 15; ++g) EXPECT_EQ(runs[100 + g], 2);
  for (int b : {61, 91, 21, 99, 41, 97, 81, 95}) EXPECT_EQ(runs[b], 16) << b;
  for (int b : neverRun) EXPECT_EQ(runs[b], 0) << b;
}

TEST_F(RunStatesTest, StartDelayRunsNothing) {
  ASSERT_TRUE(StartEngineering());
  // Five cycles are swallowed whole: no block runs, and both the phase and the display counter
  // stand still. The sixth works again and moves the display counter from 1 to 2.
  StartDelayCounter = 5;
  DisplayHoldCounter = 1;
  const std::uint16_t phase = SchedulerPhase;
  ProbeLog.clear();
  EngineCycles(5);
  EXPECT_TRUE(ProbeLog.empty());
  EXPECT_EQ(SchedulerPhase, phase);
  EXPECT_EQ(DisplayHoldCounter, 1) << "no display step either";
  EngineCycle();
  EXPECT_FALSE(ProbeLog.empty());
  EXPECT_EQ(DisplayHoldCounter, 2);
}

TEST_F(RunStatesTest, StopRunsOnlyInputsThatCycle) {
  ASSERT_TRUE(StartEngineering());
  NvImage[NV_WARM_START_SETTING] = 1;
  SystemRecord[SR_SETTING + 8] = 1;  // the setting in use lives in the system record
  RunSwitch = SWITCH_STOP;
  ProbeLog.clear();
  EngineCycle();
  std::vector<int> inputs = Range(61, 70);
  inputs.push_back(91);
  EXPECT_EQ(Blocks('c'), inputs);
  EXPECT_EQ(RunState, RUN_STOPPED);
  // The stop takes over the warm-start setting, so the next start is not a cold one.
  EXPECT_EQ(WarmStart, 1);
  EXPECT_FALSE(DeviceStartFlags & START_COLD);
  ProbeLog.clear();
  EngineCycle();
  EXPECT_TRUE(ProbeLog.empty());
}

TEST_F(RunStatesTest, FailedSaveKeepsTheEngineeringStopped) {
  // Text records that cannot fit the image: the save at start fails.
  std::uint32_t w = BlockTextStart;
  // 200 records of 100 words are 40000 bytes, more than the 28394 bytes of the image compared
  // below. Each begins with a block number and its length; the zero word after the loop ends the
  // list.
  for (int i = 0; i < 200; ++i, w += 100) {
    BlockDataPool[w] = 101;
    BlockDataPool[w + 1] = 100;
  }
  BlockDataPool[w] = 0;
  const std::vector<unsigned char> before(NvImage + 256, NvImage + 28650);
  RunSwitch = SWITCH_RUN;
  EngineCycle();
  EXPECT_EQ(RunState, RUN_STOPPED);
  // The switch itself is put back and the stop is recorded in the image, so a failed start does
  // not leave a run request standing.
  EXPECT_EQ(RunSwitch, SWITCH_STOP);
  EXPECT_EQ(NvImage[NV_RUN_STOP], 1);
  EXPECT_TRUE(DeviceErrorBytes[3] & ENGINEERING_ERROR_BIT);
  EXPECT_TRUE(EngineeringFlags & ENG_STOPPED);
  EXPECT_EQ(WarmStart, 0);
  EXPECT_EQ(SavedImageLength, 0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), NvImage + 256)) << "a failed save changes nothing";
  EXPECT_TRUE(ProbeLog.empty());
}

TEST_F(RunStatesTest, UnlinkedStartIsRefused) {
  EngineeringFlags &= static_cast<std::uint8_t>(~ENG_LINKED);
  // A marker: the failed save above leaves 0 here, so an unchanged 77 shows that the start was
  // refused before any save.
  SavedImageLength = 77;
  RunSwitch = SWITCH_RUN;
  EngineCycles(3);
  EXPECT_EQ(RunState, RUN_STOPPED);
  EXPECT_EQ(RunSwitch, SWITCH_STOP);
  EXPECT_EQ(NvImage[NV_RUN_STOP], 1);
  EXPECT_TRUE(EngineeringFlags & ENG_STOPPED);
  EXPECT_EQ(SavedImageLength, 77) << "not saved";
  EXPECT_TRUE(ProbeLog.empty());
}

TEST(RunStatesServiceMode, ShowsOnceAndRunsNothing) {
  // Has no fixture and therefore resets the global engine itself, before and after. Service mode
  // must win although the run switch asks for a start.
  ResetEngine();
  ServiceMode = 2;
  RunSwitch = SWITCH_RUN;
  EngineCycles(3);
  EXPECT_EQ(RunState, RUN_SERVICE);
  EXPECT_EQ(DisplayRunState, 1);
  ResetEngine();
}

TEST(ErrorSummary, MirrorsTheErrorBytesAndKeepsTheClockBit) {
  ResetEngine();
  DeviceErrorSummary = 0x10 | 0x01;
  // Byte 2 is not zero, so bit 2 (0x04) is set, whatever its value. The old 0x01 goes because its
  // byte is zero, while 0x10 mirrors no byte and has to survive the update.
  DeviceErrorBytes[2] = 5;
  UpdateErrorSummary();
  EXPECT_EQ(DeviceErrorSummary, 0x10 | 0x04);
  ResetEngine();
}

}  // namespace
