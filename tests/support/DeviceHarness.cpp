#include "DeviceHarness.h"

#include <algorithm>
#include <cstring>

#include "runtime/device/DeviceCycle.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/NvImage.h"
#include "runtime/device/DeviceRunStates.h"

DeviceHarness::DeviceHarness()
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

DeviceHarness::~DeviceHarness() {
  ResetDevice();
  Shared = previousShared_;
}

void DeviceHarness::SetOptions(const DeviceOptions& o) {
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

void DeviceHarness::Start(const DeviceOptions& options) {
  SetOptions(options);
  DeviceRestart();
}

DeviceHarness::Snapshot DeviceHarness::Save() const {
  Snapshot s;
  s.device.resize(DeviceStateSize());
  SaveDeviceState(s.device.data(), s.device.size());
  s.state = *state_;
  s.project.assign(project_.get(), project_.get() + PROJECT_IMAGE_BYTES);
  s.saved.assign(saved_.get(), saved_.get() + PROJECT_IMAGE_BYTES);
  return s;
}

void DeviceHarness::Restore(const Snapshot& s) {
  RestoreDeviceState(s.device.data(), s.device.size());
  // The images' pointers in the shared state are this harness's own buffers,
  // so a plain copy keeps them.
  *state_ = s.state;
  std::copy(s.project.begin(), s.project.end(), project_.get());
  std::copy(s.saved.begin(), s.saved.end(), saved_.get());
  Shared = state_.get();
}

void DeviceHarness::SkipStartCycles() { Cycles(SKIP_START_CYCLES); }

void DeviceHarness::RestartWithProject() {
  std::strcpy(state_->projectPath, "TEST.SDG");
  state_->restartRequest = 1;
  Cycle();
}

BuiltEngineering DeviceHarness::Boot(const EngineeringBuilder& builder, const DeviceOptions& options) {
  Start(options);
  SkipStartCycles();
  // The project's image: the engineering, with the device part of the image
  // as the device published it at its first start.
  unsigned char* image = project_.get();
  unsigned char settings[256];
  std::memcpy(settings, image, sizeof(settings));
  const BuiltEngineering built = builder.WriteTo(image);
  // Option code, capability bytes and settings as the device published them;
  // the run/stop byte stays the builder's.
  const unsigned char runStop = image[35];
  std::memcpy(image + 4, settings + 4, 7);
  std::memcpy(image + 23, settings + 23, 256 - 23);
  image[35] = runStop;
  if (options.canNode >= 0) image[NV_CAN_NODE] = static_cast<unsigned char>(options.canNode);
  if (options.canRate >= 0) image[NV_CAN_SETTING] = static_cast<unsigned char>(options.canRate);
  RestartWithProject();
  return built;
}

bool DeviceHarness::RunUntilRunning(int max) {
  for (int i = 0; i < max && RunState != RUN_RUNNING; ++i) Cycle();
  return RunState == RUN_RUNNING;
}

void DeviceHarness::PinClock(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour,
                             std::uint8_t minute, std::uint8_t second) {
  HostDateTime& t = host_.host.now;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  // Day of the week by Zeller's congruence, 0 = Sunday.
  int y = year, m = month;
  if (m < 3) {
    m += 12;
    --y;
  }
  const int h = (day + 13 * (m + 1) / 5 + y + y / 4 - y / 100 + y / 400) % 7;  // 0 = Saturday
  t.weekday = static_cast<std::uint8_t>((h + 6) % 7);
  t.millisecond = 0;
}

void DeviceHarness::Cycle() { RunDeviceCycle(); }

void DeviceHarness::Cycles(int n) {
  for (int i = 0; i < n; ++i) RunDeviceCycle();
}

TelegramAnswer DeviceHarness::Telegram(const void* bytes, std::uint16_t requestLength) {
  SharedState& s = *state_;
  std::memset(s.requestTelegram, 0, sizeof(s.requestTelegram));
  std::size_t n = requestLength & 0x7FFF;
  if (n > sizeof(s.requestTelegram)) n = sizeof(s.requestTelegram);
  std::memcpy(s.requestTelegram, bytes, n);
  s.requestLength = requestLength;
  s.telegramPending = 1;
  s.answerReady = 0;
  Cycle();
  TelegramAnswer a;
  a.length = s.answerLength;
  a.ready = s.answerReady != 0;
  const std::size_t len = s.answerLength & 0x7FFF;
  a.bytes.assign(s.answerTelegram, s.answerTelegram + (len < sizeof(s.answerTelegram) ? len : 0));
  s.telegramPending = 0;
  s.answerReady = 0;
  return a;
}
