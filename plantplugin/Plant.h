// The plant handle behind the Kvx* functions, and the library's own state
// (the plug-in application: registry key and profile name).
#pragma once

#include <memory>
#include <string>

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
};

namespace kvx {

// The plug-in application: where the schemes are stored.
struct PluginApp {
  std::string registryKey = "Norvik GmbH";
  std::string profileName;  // the library's own name until KvxSetRegistry
};
PluginApp& App();

// The library's name ("KalvxE" ...) and directory, found from its own code.
std::string LibraryName();
std::string LibraryDirectory();

}  // namespace kvx
