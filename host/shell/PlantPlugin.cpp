/*
 * Loads a plant-model library at run time and steps its one plant through the function pointers in
 * the global PlantPlugin table. Opening fills the table, creates the plant and sets `loaded` last,
 * so a step before that point or after a failed open returns 0. Calls into the library pass
 * through the plantfwd forwarders, which test the pointer first, so a missing entry point becomes
 * a no-op or a zero result.
 */
#include "host/shell/PlantPlugin.h"

#include "host/scripts/TestHooks.h"

#include "platform/Process.h"

PlantPluginEntries PlantPlugin{};

namespace {
std::string PluginDirectory;

template <typename Fn>
Fn Bind(void* module, int index) {
  // The index must fit both the name's place in KVX_ENTRY_NAMES and the type Fn, because the cast
  // checks neither.
  return module ? reinterpret_cast<Fn>(plat::GetProcAddress(module, KVX_ENTRY_NAMES[index])) : nullptr;
}
}  // namespace

const char* PlantPluginFile(int language) {
  if (language == 1) return "KalvxE.so";
  if (language == 2) return "KalvxF.so";
  return "KalvxG.so";
}

void SetPlantPluginDirectory(const std::string& directory) { PluginDirectory = directory; }

// Overwrites the module handle without freeing the one before, so a held library must be released
// first. When loading fails, Bind turns all nine pointers null. `plant` and `loaded` stay as they
// were.
int LoadPlantPlugin(const char* fileName) {
  // The loader reports a missing or broken file through its result only.
  void* module = plat::LoadLibrary(fileName);
  PlantPlugin.module = module;
  PlantPlugin.setRegistry = Bind<KvxSetRegistryFn>(module, 0);
  PlantPlugin.create = Bind<KvxCreateFn>(module, 1);
  PlantPlugin.destroy = Bind<KvxDestroyFn>(module, 2);
  PlantPlugin.setLanguage = Bind<KvxSetLanguageFn>(module, 3);
  PlantPlugin.settingsDialog = Bind<KvxSettingsDialogFn>(module, 4);
  PlantPlugin.setPara = Bind<KvxSetParaFn>(module, 5);
  PlantPlugin.setInput = Bind<KvxSetInputFn>(module, 6);
  PlantPlugin.getOutput = Bind<KvxGetOutputFn>(module, 7);
  PlantPlugin.cycle = Bind<KvxCycleFn>(module, 8);
  return module != nullptr ? 1 : 0;
}

void FreePlantPlugin() {
  if (PlantPlugin.module != nullptr) plat::FreeLibrary(PlantPlugin.module);
  // Clearing the whole table also resets `plant` and `loaded`, so no later call jumps into
  // unloaded code.
  PlantPlugin = PlantPluginEntries{};
}

void ClosePlantPlugin() {
  // The destroy function lives in the library, so it must run before the unload. A second close
  // finds null pointers and does nothing.
  if (PlantPlugin.plant != nullptr) plantfwd::KvxDestroy(PlantPlugin.plant);
  FreePlantPlugin();
}

int OpenPlantPlugin(int language) {
  ClosePlantPlugin();
  // Tested after the close, so the hook also leaves an earlier plug-in unloaded.
  if (Hooks().noPlugin) return 0;
  const char* file = PlantPluginFile(language);
  // With the directory "/opt/x" and language 2 the path is "/opt/x/KalvxF.so".
  const std::string path = PluginDirectory.empty() ? std::string(file) : PluginDirectory + "/" + file;
  if (!LoadPlantPlugin(path.c_str())) return 0;
  plantfwd::KvxSetRegistry("Norvik GmbH", "EMU63");
  PlantPlugin.plant = plantfwd::KvxCreate(1, 1);
  if (PlantPlugin.plant == nullptr) {
    // A plug-in without a plant cannot run a step: the built-in model runs.
    ClosePlantPlugin();
    return 0;
  }
  PlantPlugin.loaded = 1;
  plantfwd::KvxSetLanguage(PlantPlugin.plant, language);
  return 1;
}

// Returns 0 with `result` untouched when no plug-in is loaded, which tells the caller that no
// values were produced.
int RunPlantPluginStep(PlantDriveValues* drive, PlantResultValues* result, PlantCoupling* coupling) {
  if (!PlantPlugin.loaded) return 0;
  // Zeroed first, so a field not set here reaches the plug-in as 0.
  KvxInput input{};
  input.up = drive->up;
  input.down = drive->down;
  input.input1 = drive->drive1;
  input.input2 = drive->drive2;
  plantfwd::KvxSetInput(PlantPlugin.plant, 0, &input);
  KvxPara para{};
  para.direction = coupling->direction == 0 ? 1 : 0;
  para.stepping = coupling->kind == 7 || coupling->kind == 8 ? 1 : 0;
  para.travelTime = coupling->travelTime;
  para.cycleTime = coupling->cycleTime;
  para.rangeStart = coupling->rangeStart;
  para.rangeEnd = coupling->rangeEnd;
  plantfwd::KvxSetPara(PlantPlugin.plant, 0, &para);
  plantfwd::KvxCycle(PlantPlugin.plant, 0);
  // Without the plug-in's output function the step reads zeros.
  KvxOutput output{};
  plantfwd::KvxGetOutput(PlantPlugin.plant, 0, &output);
  result->processValue = static_cast<float>(output.processValue);
  result->actuatorPosition = static_cast<float>(output.position);
  return 1;
}

int ShowPlantPluginDialog(QWidget* parent, int disturbMode) {
  // Without a plug-in both the plant and the entry point are null, and the forwarder returns 0.
  return plantfwd::KvxSettingsDialog(PlantPlugin.plant, parent, disturbMode);
}

namespace plantfwd {
void KvxSetRegistry(const char* registryKey, const char* profileName) {
  if (PlantPlugin.setRegistry) PlantPlugin.setRegistry(registryKey, profileName);
}
CPlant* KvxCreate(int channelCount, int mode) {
  return PlantPlugin.create ? PlantPlugin.create(channelCount, mode) : nullptr;
}
void KvxDestroy(CPlant* plant) {
  if (PlantPlugin.destroy) PlantPlugin.destroy(plant);
}
void KvxSetLanguage(CPlant* plant, int language) {
  if (PlantPlugin.setLanguage) PlantPlugin.setLanguage(plant, language);
}
int KvxSettingsDialog(CPlant* plant, void* parent, int disturbMode) {
  return PlantPlugin.settingsDialog ? PlantPlugin.settingsDialog(plant, parent, disturbMode) : 0;
}
void KvxSetPara(CPlant* plant, int channel, const KvxPara* para) {
  if (PlantPlugin.setPara) PlantPlugin.setPara(plant, channel, para);
}
void KvxSetInput(CPlant* plant, int channel, const KvxInput* input) {
  if (PlantPlugin.setInput) PlantPlugin.setInput(plant, channel, input);
}
void KvxGetOutput(CPlant* plant, int channel, KvxOutput* output) {
  if (PlantPlugin.getOutput) PlantPlugin.getOutput(plant, channel, output);
}
int KvxCycle(CPlant* plant, int channel) { return PlantPlugin.cycle ? PlantPlugin.cycle(plant, channel) : 0; }
}  // namespace plantfwd
