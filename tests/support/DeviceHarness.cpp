/*
 * Saves and restores a whole test device, sets the fake host's clock and exchanges single
 * telegrams. A snapshot joins the device globals, the shared state and both project images, which
 * must be restored together to fit each other.
 */
#include "DeviceHarness.h"

#include <algorithm>
#include <cstring>

#include "runtime/engine/DeviceState.h"
#include "runtime/engine/NvImage.h"

DeviceHarness::Snapshot DeviceHarness::Save() {
  Snapshot s;
  s.device.resize(DeviceStateSize());
  SaveDeviceState(s.device.data(), s.device.size());
  s.state = device_.State();
  s.project.assign(device_.ProjectImage(), device_.ProjectImage() + PROJECT_IMAGE_BYTES);
  s.saved.assign(device_.SavedProjectImage(), device_.SavedProjectImage() + PROJECT_IMAGE_BYTES);
  return s;
}

void DeviceHarness::Restore(const Snapshot& s) {
  RestoreDeviceState(s.device.data(), s.device.size());
  // The images' pointers in the shared state are the device's own buffers,
  // so a plain copy keeps them.
  device_.State() = s.state;
  std::copy(s.project.begin(), s.project.end(), device_.ProjectImage());
  std::copy(s.saved.begin(), s.saved.end(), device_.SavedProjectImage());
  // Makes this device the current one again, whatever Shared pointed to before.
  Shared = &device_.State();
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
  // The formula counts January and February as months 13 and 14 of the year before, which puts the
  // leap day at the year's end.
  if (m < 3) {
    m += 12;
    --y;
  }
  // For 17 December 2026: 17 + 33 + 2026 + 506 - 20 + 5 = 2567, remainder 5, and (5 + 6) % 7 = 4,
  // Thursday.
  const int h = (day + 13 * (m + 1) / 5 + y + y / 4 - y / 100 + y / 400) % 7;  // 0 = Saturday
  t.weekday = static_cast<std::uint8_t>((h + 6) % 7);
  t.millisecond = 0;
}

TelegramAnswer DeviceHarness::Telegram(const void* bytes, std::uint16_t requestLength) {
  SharedState& s = device_.State();
  std::memset(s.requestTelegram, 0, sizeof(s.requestTelegram));
  std::size_t n = requestLength & 0x7FFF;
  // Limits only the copy; the device still sees the full requestLength. The caller's buffer must
  // hold n bytes.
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
  // An answer length that does not lie below the buffer size yields no bytes, while a.length keeps
  // it for the test.
  a.bytes.assign(s.answerTelegram, s.answerTelegram + (len < sizeof(s.answerTelegram) ? len : 0));
  s.telegramPending = 0;
  s.answerReady = 0;
  return a;
}
