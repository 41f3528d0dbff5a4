/*
 * Plays the host for one simulated device: it fills the request fields of the shared state, runs
 * device cycles directly and copies the answer out. Boot must come first, since it puts the image
 * pointers into the state and points Shared at it; the exchanges and the service handshake then
 * work on that state. Save and Restore carry the device state, the shared state and both images
 * together.
 */
#include "support/TelegramDevice.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/device/DeviceCycle.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/device/DeviceRunStates.h"
#include "runtime/protocols/ServiceChars.h"

TelegramDevice::TelegramDevice()
    : host_(std::make_unique<ScopedFakeHost>()), project_(PROJECT_IMAGE_BYTES), saved_(PROJECT_IMAGE_BYTES) {}

TelegramDevice::~TelegramDevice() {
  // Another device may have set Shared since; its pointer is left alone.
  if (Shared == &state) Shared = nullptr;
  ResetDevice();
}

bool TelegramDevice::Boot(const EngineeringBuilder& builder, std::uint8_t protocol, bool run,
                          const std::function<void(unsigned char*)>& tweak) {
  ResetDevice();
  state = SharedState{};
  std::fill(project_.begin(), project_.end(), 0);
  std::fill(saved_.begin(), saved_.end(), 0);
  if (!builder.WriteTo(project_.data()).ok) return false;
  // Set after WriteTo has filled the image and before tweak, which may thus override both bytes.
  project_[39] = protocol;
  project_[41] = 1;
  if (tweak) tweak(project_.data());
  state.projectImage = project_.data();
  state.savedProjectImage = saved_.data();
  std::strcpy(state.projectPath, "protocols.sdg");
  state.optTqx = 3;
  state.optRelais = 2;
  Shared = &state;
  state.restartRequest = 1;
  DeviceRestart();
  // The host's restart after the idle start cycles switches to run.
  state.restartRequest = run ? 1 : 0;
  Cycles(SKIP_START_CYCLES + 1);
  if (!run) return true;
  // At most 150 further cycles, so an engineering that does not reach RUN_RUNNING ends in false.
  for (int i = 0; i < 150 && RunState != RUN_RUNNING; ++i) Cycles(1);
  return RunState == RUN_RUNNING;
}

void TelegramDevice::Cycles(int n) {
  for (int i = 0; i < n; ++i) RunDeviceCycle();
}

Bytes TelegramDevice::ExchangeRaw(const Bytes& bytes, std::uint16_t lengthWord) {
  std::memset(state.requestTelegram, 0, sizeof state.requestTelegram);
  if (!bytes.empty()) std::memcpy(state.requestTelegram, bytes.data(), bytes.size() < 500 ? bytes.size() : 500);
  state.requestLength = lengthWord;
  state.telegramPending = 1;
  state.answerReady = 0;
  // A preset that shows when the cycle gives no length: lastAnswerLength stays 0xFFFF, and since
  // 0x7FFF is over 500, the first 500 bytes of the answer buffer are returned.
  state.answerLength = 0xFFFF;
  RunDeviceCycle();
  state.telegramPending = 0;
  lastAnswerLength = state.answerLength;
  const std::size_t n = state.answerLength & 0x7FFF;
  return Bytes(state.answerTelegram, state.answerTelegram + (n <= 500 ? n : 500));
}

Bytes TelegramDevice::Exchange(const Bytes& request, bool binary) {
  return ExchangeRaw(request, static_cast<std::uint16_t>(request.size() | (binary ? 0x8000u : 0u)));
}

// The device must acknowledge the arm character with ACK (6) and return it on a read before the
// enter character is sent; the first other answer ends the handshake with false.
bool TelegramDevice::EnterServiceMode() {
  const std::string arm(1, static_cast<char>(SERVICE_ARM_CHAR));
  const std::string enter(1, static_cast<char>(SERVICE_ENTER_CHAR));
  if (Iso(tc::IsoWrite("00", "98=" + arm)) != Bytes{6}) return false;
  if (Iso(tc::IsoRead("00", "98")) != tc::IsoAnswer("98=" + arm)) return false;
  return Iso(tc::IsoWrite("00", "98=" + enter)) == Bytes{6};
}

TelegramDevice::Snapshot TelegramDevice::Save() const {
  Snapshot s;
  s.device.resize(DeviceStateSize());
  SaveDeviceState(s.device.data(), s.device.size());
  s.state = state;
  s.project = project_;
  s.saved = saved_;
  return s;
}

void TelegramDevice::Restore(const Snapshot& snapshot) {
  RestoreDeviceState(snapshot.device.data(), snapshot.device.size());
  // The images' pointers in the shared state are this device's own buffers,
  // so a plain copy keeps them.
  state = snapshot.state;
  std::copy(snapshot.project.begin(), snapshot.project.end(), project_.begin());
  std::copy(snapshot.saved.begin(), snapshot.saved.end(), saved_.begin());
  Shared = &state;
}
