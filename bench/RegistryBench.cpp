// The registry store read the way a settings tree is read: every level of a
// profile enumerated and opened, down to its deepest key. The profile is the
// 509-level one of about a kilobyte (one key path a\a\...\a with a value at
// the bottom), written well before the reads start, as the programs find
// their profiles.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/RegistryStore.h"

namespace {

class DeepProfile {
 public:
  DeepProfile() {
    char tmpl[] = "/tmp/emu63-bench-registry-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir_ = tmpl;
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    std::filesystem::create_directories(dir_ + "/emu63/registry");
    std::string path;
    for (int level = 0; level < 509; ++level) path += level ? "\\a" : "a";
    std::ofstream(dir_ + "/emu63/registry/norvik%20gmbh%5Cemu63.reg") << "EMU63REG 1\nK :" << path
                                                                        << "\nS :deep :bottom\n";
    // A file changed within the last two seconds is compared at every use.
    sleep(3);
  }
  ~DeepProfile() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::string dir_;
};

// Enumerates the values and subkeys of every level and opens the next one,
// as a reader of the whole tree does; returns the levels walked.
int WalkTree() {
  using namespace plat;
  HKEY k = 0;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Norvik GmbH\\EMU63", &k) != 0) return -1;
  int levels = 0;
  for (;;) {
    char name[256];
    DWORD size = sizeof name;
    for (DWORD i = 0; size = sizeof name, RegEnumValue(k, i, name, &size, nullptr, nullptr, nullptr) == 0; ++i) {
    }
    size = sizeof name;
    if (RegEnumKeyEx(k, 0, name, &size) != 0) break;
    size = sizeof name;
    RegEnumKeyEx(k, 1, name, &size);
    HKEY child = 0;
    if (RegOpenKeyEx(k, "a", &child) != 0) break;
    RegCloseKey(k);
    k = child;
    ++levels;
  }
  RegCloseKey(k);
  return levels;
}

void BM_RegistryWalk509Levels(benchmark::State& state) {
  static DeepProfile profile;
  for (auto _ : state) {
    const int levels = WalkTree();
    if (levels != 509) state.SkipWithError("the profile was not read whole");
    benchmark::DoNotOptimize(levels);
  }
}
BENCHMARK(BM_RegistryWalk509Levels)->Unit(benchmark::kMillisecond);

}  // namespace
