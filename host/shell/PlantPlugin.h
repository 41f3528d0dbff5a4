// Binding of the plant-model plug-in (interfaces/KvxPlugin.h).
//
// The plug-in file follows the language: 1 "KalvxE.so", 2 "KalvxF.so",
// any other "KalvxG.so", loaded by plain name (the program's directory
// first) unless a plug-in directory is set, then from there alone.
// OpenPlantPlugin closes what was open, loads the file, binds the
// nine entry points by name (a missing one stays null) and creates one plant
// of one channel. A plug-in whose KvxCreate gives no plant counts as not
// loaded. RunPlantPluginStep (the host services'
// RunPlantPlugin) drives channel 0 once per device cycle in the fixed
// order input, parameters, step, output:
//
//   plug-in field        from
//   KvxInput.up / down   PlantDriveValues.up / down, widened with sign
//   KvxInput.input1/2    PlantDriveValues.drive1 / drive2
//   KvxPara.direction    1 when PlantCoupling.direction is 0, else 0
//   KvxPara.stepping     1 for controller kinds 7 and 8, else 0
//   KvxPara.travelTime, cycleTime, rangeStart, rangeEnd   the coupling's
//   PlantResultValues.processValue / actuatorPosition     KvxOutput's,
//                                                         rounded to float
//
// The host's own calls go through nine forwarders inside the program (not
// exported, so they never stand in for the plug-in's own functions): each
// calls its bound entry point, or does nothing and returns 0.
#pragma once

#include <string>

#include "interfaces/KvxPlugin.h"
#include "runtime/device/PlantModel.h"

class QWidget;

struct PlantPluginEntries {
  void* module;
  int loaded;
  CPlant* plant;
  KvxSetRegistryFn setRegistry;
  KvxCreateFn create;
  KvxDestroyFn destroy;
  KvxSetLanguageFn setLanguage;
  KvxSettingsDialogFn settingsDialog;
  KvxSetParaFn setPara;
  KvxSetInputFn setInput;
  KvxGetOutputFn getOutput;
  KvxCycleFn cycle;
};
extern PlantPluginEntries PlantPlugin;

// The file for a language.
const char* PlantPluginFile(int language);
// Where OpenPlantPlugin looks: empty (the default) loads by plain name;
// tests set a directory of their own so that the plug-ins built beside the
// programs never stand in for the fakes.
void SetPlantPluginDirectory(const std::string& directory);
int OpenPlantPlugin(int language);
void ClosePlantPlugin();
int LoadPlantPlugin(const char* fileName);
void FreePlantPlugin();
int RunPlantPluginStep(PlantDriveValues* drive, PlantResultValues* result, PlantCoupling* coupling);
int ShowPlantPluginDialog(QWidget* parent, int disturbMode);

// The forwarders.
namespace plantfwd {
void KvxSetRegistry(const char* registryKey, const char* profileName);
CPlant* KvxCreate(int channelCount, int mode);
void KvxDestroy(CPlant* plant);
void KvxSetLanguage(CPlant* plant, int language);
int KvxSettingsDialog(CPlant* plant, void* parent, int disturbMode);
void KvxSetPara(CPlant* plant, int channel, const KvxPara* para);
void KvxSetInput(CPlant* plant, int channel, const KvxInput* input);
void KvxGetOutput(CPlant* plant, int channel, KvxOutput* output);
int KvxCycle(CPlant* plant, int channel);
}  // namespace plantfwd
