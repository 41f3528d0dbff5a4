// The plant plug-in binding against fake plug-ins.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "host/shell/PlantPlugin.h"
#include "platform/Process.h"

namespace {

using LogFn = const char* (*)();
using ResetFn = void (*)(int);
using OutputFn = void (*)(double, double);
using ParaFn = KvxPara (*)();
using InputFn = KvxInput (*)();

class PlantPluginTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ClosePlantPlugin();
    SetPlantPluginDirectory("");
    if (!emptyDir_.empty()) rmdir(emptyDir_.c_str());
  }
  // A directory without plug-ins: whichever plug-ins the build placed beside
  // the programs, none is found there.
  void UseEmptyPluginDirectory() {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/emu63-noplugin-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    emptyDir_ = pattern;
    SetPlantPluginDirectory(emptyDir_);
  }
  std::string emptyDir_;
  std::string Log() { return reinterpret_cast<LogFn>(plat::GetProcAddress(PlantPlugin.module, "FakeKvxLog"))(); }
  void Reset(int createNull) {
    // The fake keeps its state while loaded: load it once to reset it.
    void* m = plat::LoadLibrary("KalvxE.so");
    ASSERT_NE(m, nullptr);
    reinterpret_cast<ResetFn>(plat::GetProcAddress(m, "FakeKvxReset"))(createNull);
    // The handle is kept until the destructor: were it released here, the library could unload and
    // lose the reset state before the binding opens it.
    held_ = m;
  }
  void* held_ = nullptr;
  // Runs after TearDown, so the binding has closed its own handle before this one goes.
  ~PlantPluginTest() override {
    if (held_) plat::FreeLibrary(held_);
  }
};

TEST(PlantPluginFiles, FileByLanguage) {
  EXPECT_STREQ(PlantPluginFile(1), "KalvxE.so");
  EXPECT_STREQ(PlantPluginFile(2), "KalvxF.so");
  EXPECT_STREQ(PlantPluginFile(0), "KalvxG.so");
  EXPECT_STREQ(PlantPluginFile(3), "KalvxG.so");
  EXPECT_STREQ(PlantPluginFile(-1), "KalvxG.so");
}

TEST_F(PlantPluginTest, NoFileNoPlugInAndNothingWritten) {
  UseEmptyPluginDirectory();
  EXPECT_EQ(OpenPlantPlugin(2), 0);
  EXPECT_EQ(PlantPlugin.loaded, 0);
  PlantDriveValues drive{};
  PlantResultValues result{7.0f, 8.0f, 0};
  PlantCoupling coupling{};
  EXPECT_EQ(RunPlantPluginStep(&drive, &result, &coupling), 0);
  EXPECT_EQ(result.processValue, 7.0f);
  EXPECT_EQ(plantfwd::KvxCreate(1, 1), nullptr);
  EXPECT_EQ(plantfwd::KvxSettingsDialog(nullptr, nullptr, 0), 0);
}

TEST_F(PlantPluginTest, ThePlugInDirectoryIsTheOnlyPlaceLooked) {
  // The fakes' directory holds "KalvxE.so" only; the real plug-ins the
  // build writes elsewhere are never taken from there.
  Reset(0);
  SetPlantPluginDirectory(FAKE_PLUGIN_DIR);
  EXPECT_EQ(OpenPlantPlugin(1), 1);
  EXPECT_EQ(PlantPlugin.loaded, 1);
  // Language 1 is still open when the loop starts: a failed open also drops the plug-in that was
  // loaded before.
  for (int language : {0, 2}) {
    EXPECT_EQ(OpenPlantPlugin(language), 0) << language;
    EXPECT_EQ(PlantPlugin.loaded, 0);
    EXPECT_EQ(PlantPlugin.module, nullptr);
  }
}

TEST_F(PlantPluginTest, AStepMapsTheRecordsInTheFixedOrder) {
  Reset(0);
  ASSERT_EQ(OpenPlantPlugin(1), 1);
  EXPECT_EQ(Log(), "registry(Norvik GmbH,EMU63) create(1,1) language(1) ");
  auto setOutput = reinterpret_cast<OutputFn>(plat::GetProcAddress(PlantPlugin.module, "FakeKvxSetOutput"));
  auto lastPara = reinterpret_cast<ParaFn>(plat::GetProcAddress(PlantPlugin.module, "FakeKvxLastPara"));
  auto lastInput = reinterpret_cast<InputFn>(plat::GetProcAddress(PlantPlugin.module, "FakeKvxLastInput"));

  const struct {
    std::uint8_t kind, direction;
    // Expected values: kinds 7 and 8 step, 6 and 9 do not, and the direction arrives inverted, 0
    // as 1 and 1 as 0.
    int stepping, para;
  } cases[] = {{7, 0, 1, 1}, {8, 1, 1, 0}, {6, 0, 0, 1}, {9, 1, 0, 0}};
  for (const auto& c : cases) {
    PlantDriveValues drive{};
    drive.up = -1;
    drive.down = 1;
    drive.drive1 = 12.5f;
    drive.drive2 = 3.25f;
    PlantCoupling coupling{};
    coupling.kind = c.kind;
    coupling.direction = c.direction;
    coupling.travelTime = 60.0f;
    coupling.cycleTime = 0.1f;
    coupling.rangeStart = -5.0f;
    coupling.rangeEnd = 150.0f;
    PlantResultValues result{};
    // 1e300 is beyond float's largest value, about 3.4e38, so narrowing the output gives plus
    // infinity; 12.3456789 merely rounds to the nearest float.
    setOutput(1e300, 12.3456789);
    ASSERT_EQ(RunPlantPluginStep(&drive, &result, &coupling), 1);
    const KvxPara p = lastPara();
    EXPECT_EQ(p.stepping, c.stepping) << int(c.kind);
    EXPECT_EQ(p.direction, c.para) << int(c.direction);
    // Widening 0.1f gives about 0.1000000015, which is not the double 0.1.
    EXPECT_EQ(p.cycleTime, static_cast<double>(0.1f));
    EXPECT_EQ(p.rangeEnd, 150.0);
    const KvxInput in = lastInput();
    EXPECT_EQ(in.up, -1);
    EXPECT_EQ(in.down, 1);
    EXPECT_EQ(in.input2, 3.25);
    EXPECT_TRUE(std::isinf(result.processValue) && result.processValue > 0);
    EXPECT_EQ(result.actuatorPosition, static_cast<float>(12.3456789));
  }
  // Input and parameters must reach the plug-in before the cycle runs, and the output is read
  // after it.
  EXPECT_NE(Log().find("input para cycle output "), std::string::npos);
  EXPECT_EQ(ShowPlantPluginDialog(nullptr, 1), 1);
}

TEST_F(PlantPluginTest, ANullPlantIsNoPlugIn) {
  Reset(1);
  EXPECT_EQ(OpenPlantPlugin(1), 0);
  EXPECT_EQ(PlantPlugin.loaded, 0);
  EXPECT_EQ(PlantPlugin.module, nullptr);
  EXPECT_EQ(PlantPlugin.plant, nullptr);
  EXPECT_EQ(PlantPlugin.cycle, nullptr);
}

TEST_F(PlantPluginTest, WithoutAnOutputFunctionTheStepReadsZeros) {
  ASSERT_EQ(LoadPlantPlugin(FAKE_PARTIAL_PLUGIN), 1);
  EXPECT_EQ(PlantPlugin.getOutput, nullptr);
  // LoadPlantPlugin only binds the library here; the test sets the plant and the loaded mark
  // itself so that the step runs.
  PlantPlugin.plant = plantfwd::KvxCreate(1, 1);
  PlantPlugin.loaded = 1;
  PlantDriveValues drive{};
  PlantCoupling coupling{};
  // Starting from 5 shows that the step writes zeros rather than leaving the result alone.
  PlantResultValues result{5.0f, 5.0f, 0};
  EXPECT_EQ(RunPlantPluginStep(&drive, &result, &coupling), 1);
  EXPECT_EQ(result.processValue, 0.0f);
  EXPECT_EQ(result.actuatorPosition, 0.0f);
}

TEST_F(PlantPluginTest, LoadAndUnloadRepeatedly) {
  Reset(0);
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(OpenPlantPlugin(1), 1);
    ClosePlantPlugin();
    EXPECT_EQ(PlantPlugin.module, nullptr);
  }
}

TEST(PlantPluginExports, TheProgramExportsNoKvxName) {
  // A Kvx name exported by the program could take precedence over a plug-in's own symbol of that
  // name when the dynamic linker resolves it.
  const std::string command = std::string("nm -D --defined-only ") + EMU63_PROGRAM + " | grep -c Kvx";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[32] = "";
  (void)!fgets(buf, sizeof buf, p);
  pclose(p);
  EXPECT_EQ(std::atoi(buf), 0);
}

}  // namespace
