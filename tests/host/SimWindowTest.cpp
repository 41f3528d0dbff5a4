// Step timing, the step's messages and external stepping.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "ShellFixture.h"
#include "host/links/HostMessages.h"
#include "host/shell/MainWindow.h"
#include "host/project/ShellState.h"
#include "host/shell/SimWindow.h"
#include "host/scripts/ProgramRun.h"
#include "runtime/device/DeviceCycle.h"
#include "runtime/engine/DeviceState.h"

namespace {

std::uint32_t g_now = 0;
std::uint32_t FakeTick() { return g_now; }

// A main window that only records the messages and hands out the state.
class StepTiming : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ResetDevice();
    AllocateSharedBlocks();
    StopFlag = 0;
    SetTickSource(FakeTick);
    g_now = 1000;
    SetHostProc(HostTarget::Main, [this](UINT msg, WPARAM, LPARAM) -> LRESULT {
      messages_.push_back(msg);
      return reinterpret_cast<LRESULT>(Shared);
    });
  }
  void TearDown() override {
    SetHostProc(HostTarget::Main, {});
    FreeSharedBlocks();
    ShellTest::TearDown();
  }
  int Steps() const {
    int n = 0;
    for (UINT m : messages_) n += m == HM_CYCLE_BEGIN;
    return n;
  }
  // The timer as the window starts it: the first tick is the start.
  void StartTimer() {
    TickSum = 0;
    g_now = 1000;
    SimTimerMessage();  // takes the previous tick
    TickSum = 0;
    messages_.clear();
  }
  std::vector<UINT> messages_;
};

TEST_F(StepTiming, AStepPerHundredMillisecondsWithTheRemainderKept) {
  StartTimer();
  g_now += 50;
  SimTimerMessage();
  EXPECT_EQ(Steps(), 0);
  g_now += 50;
  SimTimerMessage();
  EXPECT_EQ(Steps(), 1);
  EXPECT_EQ(TickSum, 0u);

  g_now += 350;  // a late timer: one step, the rest kept
  SimTimerMessage();
  EXPECT_EQ(Steps(), 2);
  EXPECT_EQ(TickSum, 50u);
}

TEST_F(StepTiming, TheTickWrapDoesNoHarm) {
  StartTimer();
  g_now = 0xFFFFFFF0u;
  SimTimerMessage();
  messages_.clear();
  TickSum = 0;
  g_now = 0x50;
  SimTimerMessage();
  EXPECT_EQ(Steps(), 0);
  EXPECT_EQ(TickSum, 96u);
}

TEST_F(StepTiming, PauseSkipsStepsAndTheExternalCycleStillRuns) {
  StartTimer();
  Shared->pauseCounter = 3;
  for (int i = 0; i < 4; ++i) SimulationStep(1);
  EXPECT_EQ(Steps(), 1) << "three paused steps do nothing";
  EXPECT_EQ(Shared->pauseCounter, 0u);

  Shared->pauseCounter = 0x7FFFFFFF;
  SkipCounter = 5;
  const std::uint16_t skip = SkipCounter;
  SimWindowProc(0, HM_RUN_CYCLE, 0, 0);
  EXPECT_EQ(SkipCounter, skip - 1) << "HM_RUN_CYCLE runs a device cycle while paused";
  EXPECT_EQ(Steps(), 1);
}

TEST_F(StepTiming, TheIdleLoopRunsOnlyInTurbo) {
  SimulationStep(0);
  EXPECT_EQ(Steps(), 0);
  Shared->turbo = 1;
  SimulationStep(0);
  EXPECT_EQ(Steps(), 1);
  EXPECT_EQ(IdleRunFlag, 1);
}

// Noted once the device answered it; the request stays as it was received
// (the recorder writes it after the step).
TEST_F(StepTiming, AnEngineeringReceivedOnceAfterItsTelegram) {
  const char request[] =
      "\x04"
      "00\x02"
      "24,0,0=1";
  std::memcpy(Shared->requestTelegram, request, sizeof request);
  Shared->requestLength = sizeof request - 1;
  Shared->telegramPending = 1;
  // The device idles through its first cycles and answers in the one after.
  for (int i = 0; i <= SKIP_START_CYCLES; ++i) SimulationStep(1);
  Shared->telegramPending = 0;  // the main window's step end, with the answer
  SimulationStep(1);
  int received = 0;
  for (UINT m : messages_) received += m == HM_ENGINEERING_RECEIVED;
  EXPECT_EQ(received, 1);
  EXPECT_EQ(std::memcmp(Shared->requestTelegram, request, sizeof request), 0);
}

// The main window's own handlers of a step.
class StepMessages : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ResetDevice();
    AllocateSharedBlocks();
    StopFlag = 0;
    Shell.iniFile = "emu63.INI";
    SetHostProc(HostTarget::Main, MainWindowProc);
    SetHostProc(HostTarget::Plant, [this](UINT msg, WPARAM, LPARAM) -> LRESULT {
      plant_.emplace_back(msg, Shared->cycleCounter);
      return 0;
    });
  }
  void TearDown() override {
    SetHostProc(HostTarget::Main, {});
    SetHostProc(HostTarget::Plant, {});
    FreeSharedBlocks();
    ShellTest::TearDown();
  }
  std::vector<std::pair<UINT, std::uint32_t>> plant_;
};

TEST_F(StepMessages, ReloadAtTheFirstStepValidAtTheHundredth) {
  WriteIni("Settings", "Valid", "0");
  for (int i = 0; i < 99; ++i) SimulationStep(1);
  ASSERT_FALSE(plant_.empty());
  EXPECT_EQ(plant_[0], std::make_pair(HM_RELOAD_PLANT, 0u));
  int reloads = 0;
  for (const auto& p : plant_) reloads += p.first == HM_RELOAD_PLANT;
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(ReadIni("Settings", "Valid"), "0");
  SimulationStep(1);
  EXPECT_EQ(ReadIni("Settings", "Valid"), "1");
}

TEST_F(StepMessages, AnAnsweredRequestClearsItsFlagsAndTheStateIsCopied) {
  for (int i = 0; i < 12; ++i) SimulationStep(1);  // past the device's idle start
  const char request[] =
      "\x04"
      "00\x05";
  std::memcpy(Shared->requestTelegram, request, 4);
  Shared->requestLength = 4;
  Shared->telegramPending = 1;
  SimulationStep(1);
  EXPECT_EQ(Shared->telegramPending, 0);
  EXPECT_EQ(Shared->answerReady, 0);
  EXPECT_EQ(std::memcmp(PrevState, Shared, offsetof(SharedState, answerReady)), 0);
}

// Steps held for good in turbo (the close at a script's end was refused):
// the idle loop stops instead of calling in at 0 ms for nothing.
using HeldSteps = ShellTest;

TEST_F(HeldSteps, TurboDoesNotSpinWhileStepsAreHeld) {
  ASSERT_TRUE(Start({"/english"}));
  Shared->turbo = 1;
  const std::uint32_t before = Shared->cycleCounter;
  Spin(200);
  EXPECT_GT(Shared->cycleCounter, before + 5) << "turbo runs";
  HoldSteps();
  Spin(50);
  timespec start{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
  Spin(1000);
  timespec end{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
  const double cpuMs = (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
  EXPECT_EQ(IdleRunFlag, 0);
  EXPECT_LT(cpuMs, 300.0) << "the held steps spin";
  std::printf("CPU while steps are held in turbo: %.1f ms in 1000 ms\n", cpuMs);
  Shared->turbo = 0;
}

}  // namespace
