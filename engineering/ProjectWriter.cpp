#include "engineering/ProjectWriter.h"

#include <cstdio>
#include <vector>

#include "host/ProjectFormat.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/HostServices.h"

namespace {

// Output gains and offsets of the three analog outputs.
constexpr std::size_t kOutputScaling[3] = {184, 192, 200};

// The host while a project is built: no plug-in, no peers, no simulator
// windows, a fixed clock and seed.
class FixedHost final : public HostServices {
 public:
  int RunPlantPlugin(PlantDriveValues*, PlantResultValues*, PlantCoupling*) override { return 0; }
  void CollectTrendBlocks() override {}
  void ReadTrendBlockValues(float analog[7], std::uint8_t digital[12]) override {
    for (int i = 0; i < 7; ++i) analog[i] = 0.0f;
    for (int i = 0; i < 12; ++i) digital[i] = 0;
  }
  void SendToPeers(const void*, std::size_t) override {}
  void StartOptionCSimulator(HostInstanceHandle) override {}
  void CloseOptionCSimulator() override {}
  std::int32_t ReadOptionCChannel(int, int) override { return 0; }
  void WriteOptionCChannel(int, int, std::int32_t) override {}
  void StartRackSimulators(HostInstanceHandle) override {}
  void CloseRackSimulators() override {}
  std::int32_t ReadRackChannel(std::int16_t, std::int16_t, std::int16_t) override { return 0; }
  void WriteRackChannel(std::int16_t, std::int16_t, std::int16_t, std::int32_t) override {}
  HostDateTime LocalDateTime() override { return HostDateTime{2026, 12, 17, 10, 30, 0, 4, 0}; }
  void FatalStop(const char*) override {}
  std::uint32_t RandomSeed() override { return 12345; }
};

// Installs the fixed host for a build and restores the null host after it.
class ScopedFixedHost {
 public:
  ScopedFixedHost() { SetHostServices(&host_); }
  ~ScopedFixedHost() { SetHostServices(nullptr); }
  ScopedFixedHost(const ScopedFixedHost&) = delete;
  ScopedFixedHost& operator=(const ScopedFixedHost&) = delete;

 private:
  FixedHost host_;
};

}  // namespace

bool BuildEngineeringProject(const EngineeringBuilder& builder, const DeviceOptions& options,
                             std::string* file, std::string* error) {
  const ScopedFixedHost host;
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
  unsigned char trendConfig[1420] = {};
  le::StoreU32(trendConfig, 0, sizeof trendConfig);
  unsigned char l1read[TREND_BLOCK_BYTES] = {};
  ProjectFileParts parts{image.data(), options.kp, options.tu, options.tg, 0, 0, trendConfig, l1read};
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
