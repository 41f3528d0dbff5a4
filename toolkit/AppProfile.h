// The application profile: settings of the plug-in and VL500 kept in the
// registry store (platform/RegistryStore.h), as the class library's profile
// functions kept them in the registry.
//
//   section path   Software\<registry key>\<profile name>\<section>
//   string entry   REG_SZ value of that key
//   number entry   REG_DWORD value of that key
//
// The registry key and profile name are plain globals, set by the module's
// start-up (the plug-in's KvxSetRegistry). Reads never create a key; writes
// create what they need. Every function reports a failure as 0 (or gives the
// default), never as success.
#pragma once

#include <cstdint>
#include <string>

#include "platform/RegistryStore.h"

namespace toolkit {

void SetRegistryKey(const char* key);
void SetProfileName(const char* name);
const std::string& GetRegistryKey();
const std::string& GetProfileName();

// "Software\<key>\<profile>" and the key path of a section below it; empty
// while no registry key is set.
std::string ProfileRoot();
std::string ProfileSectionPath(const std::string& section);

std::string GetProfileString(const char* section, const char* entry, const char* defaultValue);
// A null value deletes the entry.
int WriteProfileString(const char* section, const char* entry, const char* value);
int GetProfileInt(const char* section, const char* entry, int defaultValue);
int WriteProfileInt(const char* section, const char* entry, int value);

}  // namespace toolkit
