/*
 * Runs the device code without its surroundings, on shared state and project images owned by this
 * object. The constructor points the global Shared at that state and the destructor puts the
 * earlier pointer back, so nested devices must be destroyed in reverse order. Boot starts the
 * device once, builds an engineering into the project image and restarts with it; cycles are then
 * run by the caller.
 */
#include "engineering/HeadlessDevice.h"

#include <cstring>

#include "runtime/device/DeviceCycle.h"
#include "runtime/device/DeviceRunStates.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/NvImage.h"

HeadlessDevice::HeadlessDevice()
    : state_(new SharedState{}),
      project_(new unsigned char[PROJECT_IMAGE_BYTES]()),
      saved_(new unsigned char[PROJECT_IMAGE_BYTES]()),
      previousShared_(Shared) {
  ResetDevice();
  state_->projectImage = project_.get();
  state_->savedProjectImage = saved_.get();
  state_->plantKp = 1.0f;
  state_->plantTu = 5.0f;
  state_->plantTg = 50.0f;
  Shared = state_.get();
}

HeadlessDevice::~HeadlessDevice() {
  // Both steps run before the members are freed, so Shared is not left pointing at released state.
  ResetDevice();
  Shared = previousShared_;
}

void HeadlessDevice::SetOptions(const DeviceOptions& o) {
  SharedState& s = *state_;
  s.optTqx = o.tqx;
  s.optRelais = o.relais;
  s.optPower = o.power;
  s.optModB = o.modB;
  s.optModC = o.modC;
  s.language = o.language;
  s.plantKp = o.kp;
  s.plantTu = o.tu;
  s.plantTg = o.tg;
}

void HeadlessDevice::Start(const DeviceOptions& options) {
  SetOptions(options);
  DeviceRestart();
}

void HeadlessDevice::SkipStartCycles() { Cycles(SKIP_START_CYCLES); }

void HeadlessDevice::RestartWithProject() {
  std::strcpy(state_->projectPath, "TEST.SDG");
  state_->restartRequest = 1;
  Cycle();
}

BuiltEngineering HeadlessDevice::Boot(const EngineeringBuilder& builder, const DeviceOptions& options) {
  Start(options);
  SkipStartCycles();
  // The project's image: the engineering, with the device part of the image
  // as the device published it at its first start.
  unsigned char* image = project_.get();
  // WriteTo clears the whole image, so the first 256 bytes are set aside here.
  unsigned char settings[256];
  std::memcpy(settings, image, sizeof(settings));
  const BuiltEngineering built = builder.WriteTo(image);
  // Option code, capability bytes and settings as the device published them;
  // the run/stop byte stays the builder's.
  const unsigned char runStop = image[35];
  std::memcpy(image + 4, settings + 4, 7);
  // Bytes 0 to 3 and 11 to 22 stay as the builder wrote them.
  std::memcpy(image + 23, settings + 23, 256 - 23);
  image[35] = runStop;
  // Set after the copy so that it cannot overwrite them; a negative option keeps the present byte.
  if (options.canNode >= 0) image[NV_CAN_NODE] = static_cast<unsigned char>(options.canNode);
  if (options.canRate >= 0) image[NV_CAN_SETTING] = static_cast<unsigned char>(options.canRate);
  RestartWithProject();
  return built;
}

// Runs no cycle if the device is already running, and at most max otherwise.
bool HeadlessDevice::RunUntilRunning(int max) {
  for (int i = 0; i < max && RunState != RUN_RUNNING; ++i) Cycle();
  return RunState == RUN_RUNNING;
}

void HeadlessDevice::Cycle() { RunDeviceCycle(); }

void HeadlessDevice::Cycles(int n) {
  for (int i = 0; i < n; ++i) RunDeviceCycle();
}
