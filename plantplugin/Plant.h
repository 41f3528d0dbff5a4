// The plant handle behind the Kvx* functions.
#pragma once

#include <memory>

#include "interfaces/KvxPlugin.h"
#include "plantplugin/PlantChannel.h"

struct CPlant {
  int channelCount = 0;
  int mode = 0;
  // All 32 are constructed; only the first channelCount are used.
  std::unique_ptr<kvx::CPlantChannel> channels[KVX_MAX_CHANNELS];
  // A settings dialog runs over the channels: nothing may free or rebuild
  // them meanwhile (KvxDestroy then only asks the dialog to end).
  int dialogOpen = 0;
  int destroyRequested = 0;
  void* dialog = nullptr;  // the settings dialog while it runs
};
