// The whole device run headless, as the host runs it: SharedState with its
// two project image buffers, DeviceRestart at the program start and
// RunDeviceCycle once per step. The host services are whatever is installed
// (the caller installs its own).
//
// Boot performs the program start (DeviceRestart, the idle start cycles) and
// then loads an engineering as a project: its image goes into the project
// buffer and a restart request makes the device take it and switch it to run.
#pragma once

#include <cstdint>
#include <memory>

#include "engineering/EngineeringBuilder.h"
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

class HeadlessDevice {
 public:
  // A fresh device (ResetDevice) attached as Shared; the destructor resets
  // it again and attaches what was attached before.
  HeadlessDevice();
  ~HeadlessDevice();
  HeadlessDevice(const HeadlessDevice&) = delete;
  HeadlessDevice& operator=(const HeadlessDevice&) = delete;

  SharedState& State() { return *state_; }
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

  void Cycle();
  void Cycles(int n);

 private:
  std::unique_ptr<SharedState> state_;
  std::unique_ptr<unsigned char[]> project_;
  std::unique_ptr<unsigned char[]> saved_;
  SharedState* previousShared_;
};
