// Drives the whole device headless, as the host does: SharedState with its two
// project image buffers, the recording host fake, DeviceRestart at start-up and
// RunDeviceCycle once per step (no GoogleTest inside).
//
//   DeviceHarness dev;                       // fresh device, fake host installed
//   dev.Boot(EngineeringBuilder().Blocks("100 ABSV g1 x1=61.1"), {.language = 1});
//   dev.Cycles(20);
//   auto answer = dev.Telegram("\x04" "00...", 12);
//
// Boot performs the program start (DeviceRestart, the idle start cycles) and
// then loads the engineering as a project: its image goes into the project
// buffer and a restart request makes the device take it and switch it to run.
// Later device issues add only their own helpers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "EngineeringBuilder.h"
#include "FakeHost.h"
#include "UnitSnapshot.h"
#include "runtime/engine/SharedState.h"

struct DeviceOptions {
  std::uint16_t tqx = 2;
  std::uint16_t relais = 2;
  std::uint16_t power = 0;
  std::uint16_t modB = 0;
  std::uint16_t modC = 0;
  std::uint16_t language = 1;  // 0 German, 1 English, 2 French
  float kp = 1.0f, tu = 5.0f, tg = 50.0f;
  // System block settings 6 and 7 (own CAN node, bit rate index) that Boot
  // puts into the project image; -1 keeps the device's.
  int canNode = -1;
  int canRate = -1;
};

struct TelegramAnswer {
  std::vector<std::uint8_t> bytes;  // answerLength AND 0x7FFF bytes
  std::uint16_t length = 0;         // answerLength as the device set it
  bool ready = false;
};

class DeviceHarness {
 public:
  DeviceHarness();
  ~DeviceHarness();
  DeviceHarness(const DeviceHarness&) = delete;
  DeviceHarness& operator=(const DeviceHarness&) = delete;

  SharedState& State() { return *state_; }
  FakeHost& HostFake() { return host_.host; }
  unsigned char* ProjectImage() { return project_.get(); }
  unsigned char* SavedProjectImage() { return saved_.get(); }

  void SetOptions(const DeviceOptions& options);
  // The program start: DeviceRestart as the host calls it once.
  void Start(const DeviceOptions& options = {});
  // Runs the idle start cycles (SKIP_START_CYCLES) that change nothing.
  void SkipStartCycles();
  // Start, skip the idle cycles, then load the engineering as a project and
  // restart with it. Returns the builder's report.
  BuiltEngineering Boot(const EngineeringBuilder& builder, const DeviceOptions& options = {});
  // Puts an image into the project buffer and restarts the device with it.
  void RestartWithProject();
  // Cycles until the engineering runs (RunState 2), at most max cycles.
  bool RunUntilRunning(int max = 200);

  // The local time the host reports from now on.
  void PinClock(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour, std::uint8_t minute,
                std::uint8_t second = 0);

  void Cycle();
  void Cycles(int n);

  // The whole unit as it stands, so that a driver starts many runs from one
  // start.
  using Snapshot = UnitSnapshot;
  Snapshot Save() const;
  void Restore(const Snapshot& snapshot);

  // Puts a request into the telegram fields, runs one cycle and returns the
  // answer; telegramPending and answerReady are cleared again as the host does.
  TelegramAnswer Telegram(const void* bytes, std::uint16_t requestLength);

 private:
  ScopedFakeHost host_;
  std::unique_ptr<SharedState> state_;
  std::unique_ptr<unsigned char[]> project_;
  std::unique_ptr<unsigned char[]> saved_;
  SharedState* previousShared_;
};
