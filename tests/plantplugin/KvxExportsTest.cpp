// The three libraries as a host loads them: dlopen, the nine names, and the
// contract of each function on good and bad handles and channels.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "LinkTestSupport.h"
#include "interfaces/KvxPlugin.h"
#include "platform/Process.h"
#include "platform/RegistryStore.h"

namespace {

struct Library {
  explicit Library(const std::string& file) : path(std::string(KVX_LIBRARY_DIR) + file) {
    module = plat::LoadLibrary(path.c_str());
    if (module == nullptr) return;
    auto sym = [this](const char* name) { return plat::GetProcAddress(module, name); };
    setRegistry = reinterpret_cast<KvxSetRegistryFn>(sym("KvxSetRegistry"));
    create = reinterpret_cast<KvxCreateFn>(sym("KvxCreate"));
    destroy = reinterpret_cast<KvxDestroyFn>(sym("KvxDestroy"));
    setLanguage = reinterpret_cast<KvxSetLanguageFn>(sym("KvxSetLanguage"));
    dialog = reinterpret_cast<KvxSettingsDialogFn>(sym("KvxSettingsDialog"));
    setPara = reinterpret_cast<KvxSetParaFn>(sym("KvxSetPara"));
    setInput = reinterpret_cast<KvxSetInputFn>(sym("KvxSetInput"));
    getOutput = reinterpret_cast<KvxGetOutputFn>(sym("KvxGetOutput"));
    cycle = reinterpret_cast<KvxCycleFn>(sym("KvxCycle"));
  }
  ~Library() {
    if (module != nullptr) plat::FreeLibrary(module);
  }
  std::string path;
  plat::HMODULE module = nullptr;
  KvxSetRegistryFn setRegistry = nullptr;
  KvxCreateFn create = nullptr;
  KvxDestroyFn destroy = nullptr;
  KvxSetLanguageFn setLanguage = nullptr;
  KvxSettingsDialogFn dialog = nullptr;
  KvxSetParaFn setPara = nullptr;
  KvxSetInputFn setInput = nullptr;
  KvxGetOutputFn getOutput = nullptr;
  KvxCycleFn cycle = nullptr;
};

class Exports : public plattest::PlatformTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(Exports, OnlyTheNineAreExported) {
  const std::string path = std::string(KVX_LIBRARY_DIR) + GetParam();
  FILE* p = popen(("nm -D --defined-only '" + path + "'").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::set<std::string> names;
  char line[512];
  while (std::fgets(line, sizeof line, p) != nullptr) {
    char addr[64], kind[8], name[400];
    // Lower-case kinds are local entries of the table (a sanitizer build keeps
    // some), not exports; 'u' is a unique global.
    if (std::sscanf(line, "%63s %7s %399s", addr, kind, name) == 3 && (std::isupper(kind[0]) || kind[0] == 'u'))
      names.insert(name);
  }
  pclose(p);
  const std::set<std::string> want(std::begin(KVX_ENTRY_NAMES), std::end(KVX_ENTRY_NAMES));
  EXPECT_EQ(names, want);
}

TEST_P(Exports, HandlesAndChannelsAreChecked) {
  Library lib(GetParam());
  ASSERT_NE(lib.module, nullptr) << lib.path;
  ASSERT_NE(lib.cycle, nullptr);
  lib.setRegistry("Norvik GmbH", "EMU63");
  EXPECT_EQ(lib.create(0, 1), nullptr);
  EXPECT_EQ(lib.create(33, 1), nullptr);

  // A null handle: nothing happens, results 0.
  KvxOutput out;
  std::memset(&out, 0xA5, sizeof out);
  KvxOutput untouched = out;
  const KvxPara para{1, 0, 60.0, 0.1, 0.0, 1200.0};
  const KvxInput in{0, 0, 10.0, 0.0};
  lib.destroy(nullptr);
  lib.setLanguage(nullptr, 1);
  EXPECT_EQ(lib.dialog(nullptr, nullptr, 0), 0);
  lib.setPara(nullptr, 0, &para);
  lib.setInput(nullptr, 0, &in);
  lib.getOutput(nullptr, 0, &out);
  EXPECT_EQ(std::memcmp(&out, &untouched, sizeof out), 0);
  EXPECT_EQ(lib.cycle(nullptr, 0), 0);

  CPlant* plant = lib.create(1, 1);
  ASSERT_NE(plant, nullptr);
  lib.getOutput(plant, 1, &out);  // channel == count
  EXPECT_EQ(std::memcmp(&out, &untouched, sizeof out), 0);
  lib.getOutput(plant, -1, &out);
  EXPECT_EQ(std::memcmp(&out, &untouched, sizeof out), 0);
  EXPECT_EQ(lib.cycle(plant, -1), 0);
  EXPECT_EQ(lib.cycle(plant, 1), 0);
  // Out-of-range dialog modes open nothing.
  EXPECT_EQ(lib.dialog(plant, nullptr, 2), 0);
  EXPECT_EQ(lib.dialog(plant, nullptr, -1), 0);

  // No Set calls: zero drives, start-up cycle values.
  EXPECT_EQ(lib.cycle(plant, 0), 1);
  lib.getOutput(plant, 0, &out);
  EXPECT_EQ(out.processValue, 0.0);
  EXPECT_EQ(out.position, 0.0);

  // A bad cycle time: no step, output kept.
  lib.setInput(plant, 0, &in);
  lib.setPara(plant, 0, &para);
  for (int i = 0; i < 100; ++i) lib.cycle(plant, 0);
  lib.getOutput(plant, 0, &out);
  const double pv = out.processValue;
  EXPECT_GT(pv, 0.0);
  KvxPara bad = para;
  bad.cycleTime = -1.0;
  lib.setPara(plant, 0, &bad);
  EXPECT_EQ(lib.cycle(plant, 0), 0);
  lib.getOutput(plant, 0, &out);
  EXPECT_EQ(out.processValue, pv);
  lib.destroy(plant);
}

TEST_P(Exports, LanguageSetsTypeOneDefaults) {
  Library lib(GetParam());
  ASSERT_NE(lib.module, nullptr);
  CPlant* plant = lib.create(32, 0);
  ASSERT_NE(plant, nullptr);
  lib.setLanguage(plant, 1);
  const KvxPara para{1, 0, 60.0, 0.1, 0.0, 1200.0};
  const KvxInput in{0, 0, 10.0, 0.0};
  for (int c = 0; c < 32; c += 31) {
    lib.setPara(plant, c, &para);
    lib.setInput(plant, c, &in);
  }
  // Gain 1, Tu 12, Tg 600 on a range of 1200: 120 at 10 %.
  KvxOutput out{};
  for (int i = 0; i < 60000; ++i) lib.cycle(plant, 31);
  lib.getOutput(plant, 31, &out);
  EXPECT_NEAR(out.processValue, 120.0, 0.05);
  lib.destroy(plant);
}

// Writes a text value into the host's profile, as a stored scheme has it.
void Store(const std::string& key, const char* name, const char* text) {
  plat::HKEY k = 0;
  ASSERT_EQ(plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, ("Software\\Norvik GmbH\\EMU63\\" + key).c_str(), &k), 0);
  ASSERT_EQ(plat::RegSetValueEx(k, name, plat::REG_SZ, text, static_cast<plat::DWORD>(std::strlen(text) + 1)), 0);
  plat::RegCloseKey(k);
}

// The process value after 6000 s at 10 % on drive 1.
double SettledValue(Library& lib, CPlant* plant) {
  const KvxPara para{1, 0, 60.0, 0.1, 0.0, 1200.0};
  const KvxInput in{0, 0, 10.0, 0.0};
  lib.setPara(plant, 0, &para);
  lib.setInput(plant, 0, &in);
  for (int i = 0; i < 60000; ++i) lib.cycle(plant, 0);
  KvxOutput out{};
  lib.getOutput(plant, 0, &out);
  return out.processValue;
}

TEST_P(Exports, StoredPreviousSchemeRunsAfterCreateUntilTheLanguageChanges) {
  // Channels start with the texts of language 0: the stored names are German.
  Store("Settings\\Kalvex", "LastSheme", "(Previous)");
  Store("Settings\\Kalvex\\(Previous)\\Channel.01\\Values", "Modelltyp", "3");
  Store("Settings\\Kalvex\\(Previous)\\Channel.01\\Values\\Heizen", "Verst\xC3\xA4rkung", "2");
  Library lib(GetParam());
  ASSERT_NE(lib.module, nullptr);
  lib.setRegistry("Norvik GmbH", "EMU63");
  CPlant* plant = lib.create(1, 1);
  ASSERT_NE(plant, nullptr);
  EXPECT_NEAR(SettledValue(lib, plant), 20.0, 0.01);  // type 3 at gain 2 (12 by default)
  lib.setLanguage(plant, 1);
  EXPECT_NEAR(SettledValue(lib, plant), 120.0, 0.05);  // type 1 defaults
  lib.destroy(plant);
}

INSTANTIATE_TEST_SUITE_P(Languages, Exports, ::testing::Values("KalvxG.so", "KalvxE.so", "KalvxF.so"));

}  // namespace
