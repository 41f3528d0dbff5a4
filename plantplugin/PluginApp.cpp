/*
 * Sets the defaults for the profile location and the text directory once, then lets the host's
 * registry values replace them.
 */
#include "plantplugin/PluginApp.h"

#include "plantplugin/PlantTexts.h"
#include "platform/ModulePath.h"
#include "toolkit/AppProfile.h"
#include "toolkit/PathsTime.h"

namespace kvx {

namespace {

bool g_started = false;

}  // namespace

std::string LibraryDirectory() {
  std::string dir;
  if (!toolkit::GetModuleDir(nullptr, dir)) return "./";
  return dir;
}

std::string LibraryName() {
  std::string path;
  // The function's own address identifies the library it lives in, rather than the host program.
  if (!plat::GetModuleFileName(reinterpret_cast<const void*>(&LibraryName), path)) return "Kalvx";
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos) path.erase(0, slash + 1);
  const std::size_t dot = path.find('.');
  // Cuts at the first dot: "KalvxE.so.1" gives "KalvxE".
  if (dot != std::string::npos) path.erase(dot);
  return path.empty() ? std::string("Kalvx") : path;
}

void StartPluginApp() {
  if (g_started) return;
  g_started = true;
  toolkit::SetRegistryKey("Norvik GmbH");
  toolkit::SetProfileName(LibraryName().c_str());
  // A directory set before start-up is kept.
  if (TextDirectory().empty()) SetTextDirectory(LibraryDirectory());
}

void SetPluginRegistry(const char* registryKey, const char* profileName) {
  StartPluginApp();
  if (registryKey != nullptr) toolkit::SetRegistryKey(registryKey);
  if (profileName != nullptr) toolkit::SetProfileName(profileName);
}

}  // namespace kvx
