/*
 * Keeps the shared blocks in static storage, so allocating only clears them and publishes their
 * addresses. The image pointers are set after the clearing, which would wipe them otherwise.
 */
#include "host/project/ShellState.h"

#include <cstring>

#include "platform/Profile.h"

namespace {
SharedState g_shared;
SharedState g_prev;
unsigned char g_projectImage[PROJECT_IMAGE_BYTES];
unsigned char g_savedProjectImage[PROJECT_IMAGE_BYTES];
}  // namespace

SharedState* PrevState = nullptr;
ShellValues Shell;

void AllocateSharedBlocks() {
  std::memset(&g_shared, 0, sizeof g_shared);
  std::memset(&g_prev, 0, sizeof g_prev);
  std::memset(g_projectImage, 0, sizeof g_projectImage);
  std::memset(g_savedProjectImage, 0, sizeof g_savedProjectImage);
  g_shared.projectImage = g_projectImage;
  g_shared.savedProjectImage = g_savedProjectImage;
  Shared = &g_shared;
  PrevState = &g_prev;
}

void FreeSharedBlocks() {
  Shared = nullptr;
  PrevState = nullptr;
}

void ResetShellValues() { Shell = ShellValues{}; }

bool AutoLoadWillOpen() {
  if (!Shell.autoLoad || !Shell.projectFileName.empty() || Shell.commandLineProject) return false;
  // Eight bytes are enough because only emptiness is tested: a longer name is cut, and its first
  // character still shows that one is set.
  char last[8];
  plat::GetPrivateProfileString("Settings", "LastFileName", "", last, sizeof last, Shell.iniFile.c_str());
  return last[0] != 0;
}
