// defaultproject FILE: writes the default project (36300 bytes).
//
// Analog input 1 (61) carries the plant's process value, 0..100; the CONTR
// block 100 (continuous, inverse action, range 0..100, Xp 50 %, Tn 40 s,
// Tv 0, setpoint 50) drives OUT1 (81, analog 0..20 mA) and OUT3 (83); the
// built-in plant (Kp 1.0, Tu 5 s, Tg 50 s) closes the loop. The file is
// written from fixed data only, so two runs give the same bytes.
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/ProjectFormat.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/NvImage.h"
#include "support/DeviceHarness.h"

namespace {

constexpr char kEngineering[] =
    "61 AINP1 k1=31 c1=0 c2=100\n"
    // Setpoint 50.0 in the retained words (bytes 10..13: 0x42480000).
    "100 CONTR g1 x1=61.1 f23=50 f25=40 f26=0 w6=0 w7=16968\n"
    "81 OUT1 k1=1 k3=1 x1=100.3\n"
    "83 OUT3 k1=1 x1=100.3";

// Output gains and offsets of the three analog outputs.
constexpr std::size_t kOutputScaling[3] = {184, 192, 200};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: defaultproject FILE\n");
    return 2;
  }
  // The device itself stores the engineering: started with the settings'
  // default options, loaded, run, and asked to save.
  DeviceHarness device;
  DeviceOptions options;
  options.modB = 2;
  options.modC = 2;
  options.language = 0;
  const BuiltEngineering built = device.Boot(EngineeringBuilder().RunStop(2).Blocks(kEngineering), options);
  if (!built.ok) {
    std::fprintf(stderr, "defaultproject: %s\n", built.error.c_str());
    return 1;
  }
  if (!device.RunUntilRunning()) {
    std::fprintf(stderr, "defaultproject: the engineering does not run\n");
    return 1;
  }
  device.State().saveRequest = 1;
  device.Cycle();
  if (device.State().saveFailed) {
    std::fprintf(stderr, "defaultproject: the device could not store the engineering\n");
    return 1;
  }
  std::vector<unsigned char> image(device.ProjectImage(), device.ProjectImage() + PROJECT_DEVICE_IMAGE_BYTES);
  for (std::size_t at : kOutputScaling) {
    le::StoreF32(image.data(), at, 100.0f);
    le::StoreF32(image.data(), at + 4, 0.0f);
  }
  unsigned char trendConfig[1420] = {};
  le::StoreU32(trendConfig, 0, sizeof trendConfig);
  unsigned char l1read[TREND_BLOCK_BYTES] = {};
  ProjectFileParts parts{image.data(), 1.0f, 5.0f, 50.0f, 0, 0, trendConfig, l1read};
  std::vector<unsigned char> file(PROJECT_FILE_BYTES);
  WriteProjectBytes(file.data(), parts);
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "defaultproject: cannot write %s\n", argv[1]);
    return 1;
  }
  const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  if (std::fclose(f) != 0 || !ok) {
    std::fprintf(stderr, "defaultproject: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
