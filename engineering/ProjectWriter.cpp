#include "engineering/ProjectWriter.h"

#include <cstdio>
#include <vector>

#include "host/project/ProjectFormat.h"
#include "host/project/TrendChannelDefaults.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/HostServices.h"

namespace {

// Output gains and offsets of the three analog outputs.
constexpr std::size_t kOutputScaling[3] = {184, 192, 200};

}  // namespace

bool BuildEngineeringProject(const EngineeringBuilder& builder, const DeviceOptions& options,
                             std::string* file, std::string* error) {
  // The null host: no plug-in, no peers, no simulator windows, a fixed
  // clock and seed; it stays installed afterwards.
  SetHostServices(nullptr);
  HeadlessDevice device;
  const BuiltEngineering built = device.Boot(builder, options);
  if (!built.ok) {
    *error = built.error;
    return false;
  }
  if (!device.RunUntilRunning()) {
    *error = "the engineering does not run";
    return false;
  }
  device.State().saveRequest = 1;
  device.Cycle();
  if (device.State().saveFailed) {
    *error = "the device could not store the engineering";
    return false;
  }
  std::vector<unsigned char> image(device.ProjectImage(), device.ProjectImage() + PROJECT_DEVICE_IMAGE_BYTES);
  for (std::size_t at : kOutputScaling) {
    le::StoreF32(image.data(), at, 100.0f);
    le::StoreF32(image.data(), at + 4, 0.0f);
  }
  // The controller trends' settings a new project gets, so that the project
  // opens as the program starts without one; no L1READ trend block (all
  // zero, which a load leaves alone).
  const TrendChannelConfig trendConfig = NewProjectControllerTrendConfig(options.language);
  unsigned char l1read[TREND_BLOCK_BYTES] = {};
  const auto* trendBytes = reinterpret_cast<const unsigned char*>(&trendConfig);
  ProjectFileParts parts{image.data(), options.kp, options.tu, options.tg, 0, 0, trendBytes, l1read};
  std::vector<unsigned char> bytes(PROJECT_FILE_BYTES);
  WriteProjectBytes(bytes.data(), parts);
  file->assign(bytes.begin(), bytes.end());
  return true;
}

bool WriteEngineeringProject(const std::string& path, const EngineeringBuilder& builder,
                             const DeviceOptions& options, std::string* error) {
  std::string bytes;
  if (!BuildEngineeringProject(builder, options, &bytes, error)) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    *error = "cannot write " + path;
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}
