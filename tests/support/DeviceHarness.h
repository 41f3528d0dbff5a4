// Drives the whole device headless (HeadlessDevice) with the recording host
// fake installed, for tests (no GoogleTest inside).
//
//   DeviceHarness dev;                       // fresh device, fake host installed
//   dev.Boot(EngineeringBuilder().Blocks("100 ABSV g1 x1=61.1"), {.language = 1});
//   dev.Cycles(20);
//   auto answer = dev.Telegram("\x04" "00...", 12);
//
// Later device issues add only their own helpers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "FakeHost.h"
#include "UnitSnapshot.h"
#include "engineering/EngineeringBuilder.h"
#include "engineering/HeadlessDevice.h"
#include "runtime/engine/SharedState.h"

struct TelegramAnswer {
  std::vector<std::uint8_t> bytes;  // answerLength AND 0x7FFF bytes
  std::uint16_t length = 0;         // answerLength as the device set it
  bool ready = false;
};

class DeviceHarness {
 public:
  DeviceHarness() = default;
  DeviceHarness(const DeviceHarness&) = delete;
  DeviceHarness& operator=(const DeviceHarness&) = delete;

  SharedState& State() { return device_.State(); }
  FakeHost& HostFake() { return host_.host; }
  unsigned char* ProjectImage() { return device_.ProjectImage(); }
  unsigned char* SavedProjectImage() { return device_.SavedProjectImage(); }

  void SetOptions(const DeviceOptions& options) { device_.SetOptions(options); }
  void Start(const DeviceOptions& options = {}) { device_.Start(options); }
  void SkipStartCycles() { device_.SkipStartCycles(); }
  BuiltEngineering Boot(const EngineeringBuilder& builder, const DeviceOptions& options = {}) {
    return device_.Boot(builder, options);
  }
  void RestartWithProject() { device_.RestartWithProject(); }
  bool RunUntilRunning(int max = 200) { return device_.RunUntilRunning(max); }

  // The local time the host reports from now on.
  void PinClock(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour, std::uint8_t minute,
                std::uint8_t second = 0);

  void Cycle() { device_.Cycle(); }
  void Cycles(int n) { device_.Cycles(n); }

  // The whole unit as it stands, so that a driver starts many runs from one
  // start.
  using Snapshot = UnitSnapshot;
  Snapshot Save();
  void Restore(const Snapshot& snapshot);

  // Puts a request into the telegram fields, runs one cycle and returns the
  // answer; telegramPending and answerReady are cleared again as the host does.
  TelegramAnswer Telegram(const void* bytes, std::uint16_t requestLength);

 private:
  // The host first: it is installed before the device starts and removed
  // after the device is reset.
  ScopedFakeHost host_;
  HeadlessDevice device_;
};
