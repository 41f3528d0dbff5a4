#include <algorithm>
#include <cstring>
#include <vector>

#include "FileFuzzTargets.h"
#include "runtime/device/DeviceCycle.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/EngineeringStore.h"
#include "runtime/engine/NvImage.h"
#include "runtime/device/DeviceRunStates.h"
#include "support/DeviceHarness.h"

namespace {

// The options the default project is made with.
DeviceOptions ImageOptions() {
  DeviceOptions o;
  o.modB = 2;
  o.modC = 2;
  o.language = 0;
  return o;
}

// The device after its program start, the same for every input: started
// once and kept as a snapshot (the device state, the shared state and both
// project images), which every call restores. A start per input costs more
// than the load it precedes.
DeviceHarness& StartedDevice() {
  static DeviceHarness device;
  static const DeviceHarness::Snapshot start = [] {
    ResetDevice();
    device.Start(ImageOptions());
    device.SkipStartCycles();
    return device.Save();
  }();
  device.Restore(start);
  device.HostFake().ClearRecords();
  return device;
}

// The host's restart with `image` as the project's image.
void RestartWith(DeviceHarness& device, const unsigned char* image) {
  std::memcpy(device.ProjectImage(), image, NV_IMAGE_BYTES);
  std::strcpy(device.State().projectPath, "FUZZ.SDG");
  device.State().restartRequest = 1;
  DeviceRestart();
}

bool AnyBlock() {
  for (int b = 1; b <= MAX_BLOCK; ++b)
    if (BlockInstanceTable[b].instance != 0 || BlockInstanceTable[b].wiring != 0) return true;
  return false;
}

// Saves the loaded engineering and returns the whole image, or empty when
// the save failed.
std::vector<unsigned char> Saved() {
  EngineeringFlags |= ENG_CHANGED;
  if (SaveEngineering() != 0) return {};
  return std::vector<unsigned char>(NvImage, NvImage + NV_IMAGE_BYTES);
}

}  // namespace

std::string FuzzEngineeringImage(const std::uint8_t* data, std::size_t size) {
  std::vector<unsigned char> image(NV_IMAGE_BYTES, 0);
  std::memcpy(image.data(), data, size < NV_IMAGE_BYTES ? size : NV_IMAGE_BYTES);
  DeviceHarness& device = StartedDevice();
  RestartWith(device, image.data());
  if (DeviceHalted) return "the device halted on an image";

  if (!(EngineeringFlags & ENG_LOADED)) {
    if (EngineeringFlags & ENG_LINKED) return "a refused image is linked";
    if (RunSwitch != SWITCH_STOP) return "a refused image is not stopped";
    // Blocks stay only when the link failed: the records and texts read whole.
    if (AnyBlock()) {
      for (int b = 1; b <= MAX_BLOCK; ++b) BlockInstanceTable[b] = BlockInstanceEntry{};
      const std::uint16_t texts = ParseEngineering();
      if (texts == 0 || LoadBlockTexts(texts) != 0) return "a refused image left a part of its blocks behind";
    }
    // The stored engineering stays as it was, or is cleared whole.
    const unsigned char* area = NvImage + NV_SYSTEM_TEXT_LINK;
    const std::size_t n = NV_ENGINEERING_END - NV_SYSTEM_TEXT_LINK;
    if (std::memcmp(area, image.data() + NV_SYSTEM_TEXT_LINK, n) != 0 &&
        !std::all_of(area, area + n, [](unsigned char c) { return c == 0; }))
      return "a refused image was half written";
    return {};
  }
  if (!(EngineeringFlags & ENG_LINKED)) return "a loaded image is not linked";
  // Saved, it loads again and saves the same bytes.
  const std::vector<unsigned char> first = Saved();
  if (first.empty()) return "an accepted image cannot be saved";
  RestartWith(StartedDevice(), first.data());
  if (!(EngineeringFlags & ENG_LINKED)) return "a saved image does not load";
  const std::vector<unsigned char> second = Saved();
  if (second.empty()) return "a saved image cannot be saved again";
  if (first != second) {
    std::size_t at = 0;
    while (first[at] == second[at]) ++at;
    return "a saved image saves other bytes (offset " + std::to_string(at) + ")";
  }
  return {};
}
