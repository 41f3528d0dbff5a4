// The plug-in's application: plain globals of the library, started once on
// first use. Start-up sets the registry key "Norvik GmbH" and the library's
// own name ("KalvxE" ...) as profile name, so the schemes live below
// "Software\Norvik GmbH\KalvxE" until the host calls KvxSetRegistry.
#pragma once

#include <string>

namespace kvx {

// Idempotent: the first call sets the profile defaults and the text
// directory (the library's own directory).
void StartPluginApp();
// KvxSetRegistry's work: a null text keeps the value it replaces.
void SetPluginRegistry(const char* registryKey, const char* profileName);

// The library's name without directory and extension, and its directory
// (with a trailing '/'), found from its own code.
std::string LibraryName();
std::string LibraryDirectory();

}  // namespace kvx
