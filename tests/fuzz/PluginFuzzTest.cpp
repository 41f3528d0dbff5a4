// The bounded fuzz driver of the plant-model plug-in's schemes and text
// files: schemes the plug-in stores and the shipped text files, then seeded
// mutations of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FuzzDriver.h"
#include "PluginFuzzTargets.h"
#include "plantplugin/PlantChannel.h"
#include "plantplugin/PlantSchemes.h"
#include "plantplugin/PlantTexts.h"

namespace {

using namespace fuzzdrive;
using namespace kvx;

class PluginFuzz : public ::testing::Test {
 protected:
  void SetUp() override { SetTextDirectory(KVX_TEXT_DIR); }
};

// Registry files the plug-in writes: a scheme "Fuzz" of model types 1, 5
// and 9 (each its own file) with the disturbance on, the last scheme set.
std::vector<File> SchemeSeeds() {
  const std::string file = PlantSchemeRootFile();
  std::vector<File> seeds;
  for (int type : {1, 5, 9}) {
    std::remove(file.c_str());
    CPlantChannel ch;
    ch.LoadLanguageLib(1);
    ch.InitChannel(1);
    ch.current->type = type;
    ch.ApplyParam(LIST_MODEL);
    ch.ApplyChannel(LIST_MODEL);
    EXPECT_EQ(ch.SaveChannelProfile("Fuzz", 0, LIST_MODEL), 1);
    EXPECT_EQ(ch.SaveChannelProfile("Fuzz", 0, LIST_DISTURB), 1);
    EXPECT_EQ(SetLastScheme(LIST_MODEL, "Fuzz"), 1);
    seeds.push_back(ReadAll(file));
  }
  return seeds;
}

TEST_F(PluginFuzz, Schemes) {
  const std::vector<std::string> tokens = {"\n",    "K :",    "S :",    "D :",        "\\",   "%",
                                           "1e308", "-1e308", "nan",    "inf",        "0x10", "1.5",
                                           "-0",    "1e-320", "Values", "Channel.01", "Fuzz", "(Standard)"};
  Drive(FuzzPlantScheme, SchemeSeeds(), {"", "EMU63REG 1\nK :\n"}, tokens, 41, 400);
}

TEST_F(PluginFuzz, TextFiles) {
  std::vector<File> seeds;
  for (const char* name : {"PlantE.txt", "PlantG.txt", "PlantF.txt"})
    seeds.push_back(ReadAll(std::string(KVX_TEXT_DIR) + name));
  const std::vector<std::string> tokens = {"\n",       "\r\n", "=",      "%i",       "\\",  "..",
                                           "\\..\\..", "622",  "62246=", "\xC3\xA4", "\xFF"};
  // Found: a label holding a '\' made every scheme save fail.
  const std::vector<File> once = {"", "62200=\n", "62230=Tu\\..\\..\\x\n62213=Dist\n"};
  Drive(FuzzPlantTexts, seeds, once, tokens, 42, 300);
}

}  // namespace
