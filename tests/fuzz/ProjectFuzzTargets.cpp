#include "ProjectFuzzTargets.h"

#include "FuzzFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "host/project/ProjectFile.h"
#include "host/project/ShellState.h"
#include "host/project/Trends.h"
#include "host/shell/ValueDialogs.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/DeviceIdentity.h"

namespace {

// A directory of this process's own for the project files, removed at exit;
// the host's shared blocks, set up once.
const std::string& WorkDirectory() {
  static const std::string dir = [] {
    const std::string d = fuzzfiles::MakeWorkDirectory("emu63-sdgfuzz", {});
    AllocateSharedBlocks();
    LoadTrendChannelDefaults();
    std::memcpy(Shared->softwareVersion, DEVICE_IDENTIFICATION_FULL + 6, sizeof Shared->softwareVersion);
    return d;
  }();
  return dir;
}

using Bytes = std::vector<unsigned char>;

bool WriteAll(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

Bytes ReadAll(const std::string& path) {
  const std::string bytes = fuzzfiles::ReadAll(path);
  return Bytes(bytes.begin(), bytes.end());
}

// Everything a load may change: the shared state with both images, the
// controller trends' record and the L1READ trend's.
Bytes HostState() {
  Bytes s;
  s.reserve(sizeof *Shared + 2 * PROJECT_IMAGE_BYTES + TREND_CHANNEL_CONFIG_BYTES + L1READ_TREND_BLOCK_BYTES);
  s.assign(reinterpret_cast<const unsigned char*>(Shared), reinterpret_cast<const unsigned char*>(Shared + 1));
  s.insert(s.end(), Shared->projectImage, Shared->projectImage + PROJECT_IMAGE_BYTES);
  s.insert(s.end(), Shared->savedProjectImage, Shared->savedProjectImage + PROJECT_IMAGE_BYTES);
  unsigned char trend[TREND_CHANNEL_CONFIG_BYTES];
  GetControllerTrendConfig(trend);
  s.insert(s.end(), trend, trend + sizeof trend);
  unsigned char l1read[L1READ_TREND_BLOCK_BYTES];
  GetL1ReadTrendBlock(l1read);
  s.insert(s.end(), l1read, l1read + sizeof l1read);
  return s;
}

bool Same(const Bytes& a, std::size_t at, const Bytes& b, std::size_t bt, std::size_t n) {
  return a.size() >= at + n && b.size() >= bt + n && std::memcmp(a.data() + at, b.data() + bt, n) == 0;
}

}  // namespace

std::string FuzzProjectFile(const std::uint8_t* data, std::size_t size) {
  const std::string path = WorkDirectory() + "/fuzz.sdg";
  const std::string savedPath = WorkDirectory() + "/saved.sdg";
  Bytes file;
  if (size > 0) {
    file.assign(data + 1, data + size);
    // Control byte: bits 0-1 the length (as given, or each length a project
    // has), bit 2 clear: the running version put in.
    static constexpr std::size_t lengths[] = {0, PROJECT_SHORT_BYTES, PROJECT_MEDIUM_BYTES, PROJECT_FILE_BYTES};
    if (const std::size_t n = lengths[data[0] & 3]; n != 0) file.resize(n, 0);
    if ((data[0] & 4) == 0 && file.size() >= PROJECT_VERSION + PROJECT_VERSION_BYTES)
      std::memcpy(file.data() + PROJECT_VERSION, DEVICE_IDENTIFICATION_FULL + 6, PROJECT_VERSION_BYTES);
  }
  if (!WriteAll(path, file)) return "cannot write the file";
  // A marked state, so that a change shows.
  std::memset(Shared->projectImage, 0xA5, PROJECT_IMAGE_BYTES);
  std::memset(Shared->savedProjectImage, 0x5A, PROJECT_IMAGE_BYTES);
  std::strcpy(Shared->projectPath, "OLD");
  Shared->modified = 1;
  Shared->restartRequest = 0;
  const Bytes before = HostState();
  if (LoadProject(&path) != 1) {
    if (HostState() != before) return "a refused file changed the state";
    if (ReadAll(path) != file) return "a refused file was changed";
    return {};
  }
  if (Shared->modified != 0 || Shared->restartRequest != 1) return "a load did not ask for the restart";
  if (std::memcmp(Shared->projectImage, file.data(), PROJECT_DEVICE_IMAGE_BYTES) != 0)
    return "the device image is not the file's";
  // Saved, the file keeps what it held.
  if (SaveProject(savedPath) != 1) return "an accepted file cannot be saved";
  const Bytes saved = ReadAll(savedPath);
  if (saved.size() != PROJECT_FILE_BYTES) return "the save is not a whole project";
  if (!Same(saved, 0, file, 0, PROJECT_PLANT_KP)) return "the image changed";
  // The plant's values come back as the load limited them (as the plant
  // dialog limits its entries).
  float plant[3] = {le::LoadF32(file.data(), PROJECT_PLANT_KP), le::LoadF32(file.data(), PROJECT_PLANT_TU),
                    le::LoadF32(file.data(), PROJECT_PLANT_TG)};
  LimitPlantParameters(&plant[0], &plant[1], &plant[2]);
  for (int k = 0; k < 3; ++k) {
    const float v = le::LoadF32(saved.data(), PROJECT_PLANT_KP + 4u * static_cast<unsigned>(k));
    if (std::memcmp(&v, &plant[k], sizeof v) != 0) return "the plant's values changed";
  }
  if (file.size() >= PROJECT_MEDIUM_BYTES) {
    const unsigned char* settings = file.data() + PROJECT_SETTINGS;
    if (le::LoadU16(saved.data(), PROJECT_SETTINGS) != (le::LoadU16(settings, SETTINGS_SIL_SWITCH) != 0 ? 1 : 0))
      return "the S.I.L. switch changed";
  }
  // The trend records are taken with the program's own channel texts: they
  // are checked by the second load below.
  // The saved file loads to the same state and saves the same bytes.
  // The path label differs with the file's name.
  const auto unlabel = [] { std::memset(Shared->projectPath, 0, sizeof Shared->projectPath); };
  unlabel();
  const Bytes loaded = HostState();
  if (LoadProject(&savedPath) != 1) return "a saved file is refused";
  if (SaveProject(savedPath) != 1 || ReadAll(savedPath) != saved) return "a saved file saves other bytes";
  unlabel();
  if (const Bytes again = HostState(); again != loaded) {
    std::size_t at = 0;
    while (again[at] == loaded[at]) ++at;
    return "a saved file loads another state (byte " + std::to_string(at) +
           " of the shared state, its images and trends)";
  }
  return {};
}
