// The nine exported functions. Each checks its handle and channel number,
// lets no exception out and reports failure as its null or 0 result.
#include <cmath>
#include <new>

#include <QApplication>
#include <QWidget>

#include "plantplugin/Plant.h"
#include "plantplugin/PlantResources.h"
#include "plantplugin/PlantSettingsDlg.h"
#include "plantplugin/PluginApp.h"

namespace kvx {

namespace {

kvx::CPlantChannel* Channel(CPlant* plant, int channel) {
  if (plant == nullptr || channel < 0 || channel >= plant->channelCount) return nullptr;
  return plant->channels[channel].get();
}

// The application's start-up: profile defaults, texts and resources.
void StartApp() {
  StartPluginApp();
  StartPluginResources();
}

}  // namespace

}  // namespace kvx

extern "C" {

KVX_API void KvxSetRegistry(const char* registryKey, const char* profileName) {
  try {
    kvx::StartApp();
    kvx::SetPluginRegistry(registryKey, profileName);
  } catch (...) {
  }
}

KVX_API CPlant* KvxCreate(int channelCount, int mode) {
  if (channelCount < 1 || channelCount > KVX_MAX_CHANNELS) return nullptr;
  try {
    kvx::StartApp();
    auto plant = std::make_unique<CPlant>();
    for (auto& channel : plant->channels) channel = std::make_unique<kvx::CPlantChannel>();
    plant->channelCount = channelCount;
    plant->mode = mode;
    // Each channel starts with the schemes chosen last; the model list goes
    // first, as its type decides the rows of the disturbance list.
    for (int c = 0; c < channelCount; ++c) {
      kvx::CPlantChannel& ch = *plant->channels[c];
      ch.InitChannel(mode);
      for (int list : {kvx::LIST_MODEL, kvx::LIST_DISTURB}) {
        ch.LoadChannelProfile(nullptr, c, list);
        ch.ApplyChannel(list);
      }
    }
    return plant.release();
  } catch (...) {
    return nullptr;  // out of memory: nothing kept
  }
}

KVX_API void KvxDestroy(CPlant* plant) {
  if (plant == nullptr) return;
  if (plant->dialogOpen) {
    // The dialog still shows the channels: it ends as Cancel, and the plant
    // is freed when it has returned.
    plant->destroyRequested = 1;
    if (plant->dialog != nullptr) static_cast<kvx::CPlantSettingsDlg*>(plant->dialog)->reject();
    return;
  }
  delete plant;
}

KVX_API void KvxSetLanguage(CPlant* plant, int language) {
  if (plant == nullptr || plant->dialogOpen) return;
  try {
    kvx::StartApp();
    for (int c = 0; c < plant->channelCount; ++c) {
      plant->channels[c]->LoadLanguageLib(language);
      plant->channels[c]->InitChannel(plant->mode);
    }
  } catch (...) {
  }
}

KVX_API int KvxSettingsDialog(CPlant* plant, void* parent, int disturbMode) {
  if (plant == nullptr || plant->dialogOpen) return 0;
  if (disturbMode != KVX_DIALOG_MODEL && disturbMode != KVX_DIALOG_DISTURB) return 0;
  // The dialog runs on the host's application; the plug-in makes none.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return 0;
  int result = 0;
  plant->dialogOpen = 1;
  try {
    kvx::StartApp();
    kvx::CPlantSettingsDlg dlg(static_cast<QWidget*>(parent), disturbMode, plant->channelCount, plant->channels);
    plant->dialog = &dlg;
    dlg.OnInitDialog();
    if (!plant->destroyRequested) result = dlg.exec() == QDialog::Accepted ? 1 : 0;
  } catch (...) {
    result = 0;
  }
  plant->dialog = nullptr;
  plant->dialogOpen = 0;
  if (plant->destroyRequested) {
    delete plant;
    return 0;
  }
  return result;
}

KVX_API void KvxSetPara(CPlant* plant, int channel, const KvxPara* para) {
  kvx::CPlantChannel* ch = kvx::Channel(plant, channel);
  if (ch == nullptr || para == nullptr) return;
  ch->para = *para;
}

KVX_API void KvxSetInput(CPlant* plant, int channel, const KvxInput* input) {
  kvx::CPlantChannel* ch = kvx::Channel(plant, channel);
  if (ch == nullptr || input == nullptr) return;
  ch->input = *input;
}

KVX_API void KvxGetOutput(CPlant* plant, int channel, KvxOutput* output) {
  kvx::CPlantChannel* ch = kvx::Channel(plant, channel);
  if (ch == nullptr || output == nullptr) return;
  *output = ch->output;
}

KVX_API int KvxCycle(CPlant* plant, int channel) {
  kvx::CPlantChannel* ch = kvx::Channel(plant, channel);
  if (ch == nullptr) return 0;
  return ch->CycleChannel();
}

}  // extern "C"
