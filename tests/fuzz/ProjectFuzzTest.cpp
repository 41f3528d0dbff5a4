// The bounded fuzz driver of the host's project files: the default project
// and files like those the host tests save, then seeded mutations of them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FuzzDriver.h"
#include "ProjectFuzzTargets.h"
#include "host/project/ProjectFile.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/DeviceIdentity.h"

namespace {

using namespace fuzzdrive;

// Control byte 0 (the input's own length, the version put in), then the file.
File Input(const File& file, char control = 0) { return std::string(1, control) + file; }

// A project of n bytes as the host tests make them: a marked image with the
// running version, plant 2.0 / 7.0 / 70.0, the S.I.L. switch set.
File Project(std::size_t n) {
  File f(n, '\0');
  auto* p = reinterpret_cast<unsigned char*>(f.data());
  for (std::size_t i = 0; i < std::min<std::size_t>(n, 32768); ++i) p[i] = static_cast<unsigned char>(i * 7);
  std::memcpy(p + 17, DEVICE_IDENTIFICATION_FULL + 6, 6);
  le::StoreF32(p, 32768, 2.0f);
  le::StoreF32(p, 32772, 7.0f);
  le::StoreF32(p, 32776, 70.0f);
  if (n >= 34816) {
    le::StoreU16(p, 32780, 1);
    std::memcpy(p + 32786, "Sbsu", 4);
  }
  return f;
}

TEST(ProjectFuzz, ProjectFile) {
  const File defaults = ReadAll(DEFAULT_PROJECT_FILE);
  ASSERT_EQ(defaults.size(), PROJECT_FILE_BYTES);
  const std::vector<File> seeds = {Input(defaults), Input(Project(32780)), Input(Project(34816)),
                                   Input(Project(36300))};
  File untagged = Project(34816);
  untagged[32786] = 'X';
  File wrongVersion = Project(36300);
  wrongVersion[19] = 'X';
  // Lengths no project has, a file of another version, the empty file.
  const std::vector<File> once = {Input(untagged), Input(wrongVersion, 4), Input(Project(36301)), Input(Project(32779)),
                                  Input(""), "",
                                  // Found: a short project of zeros (plant 0 / 0 / 0 comes back limited).
                                  "1"};
  const std::vector<std::string> tokens = {"Sbsu", std::string(4, '\0'), std::string("\0\0\xC0\x7F", 4),
                                           std::string("\0\0\x80\x7F", 4), std::string(1, '\x04')};
  Drive(FuzzProjectFile, seeds, once, tokens, 31, 600);
}

}  // namespace
