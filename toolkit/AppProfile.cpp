/*
 * Reads and writes string and number settings under the current user's registry key, opening and
 * closing that key within each call. The accessors hand their section name to OpenSection, which
 * builds the path from the two globals and gives 0 when a part is missing, so both names must be
 * set before the first read or write. The globals carry no lock, and the getters return references
 * to them.
 */
#include "toolkit/AppProfile.h"

#include <cstring>
#include <vector>

namespace toolkit {
namespace {

std::string g_registryKey;
std::string g_profileName;

// Opens the section's key for reading, or creates it for writing.
plat::HKEY OpenSection(const char* section, bool create) {
  // A null section becomes an empty one, which yields an empty path and a 0 key; readers then give
  // the default and writers report failure.
  std::string path = ProfileSectionPath(section ? section : "");
  if (path.empty()) return 0;
  plat::HKEY key = 0;
  plat::LONG r = create ? plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, path.c_str(), &key)
                        : plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, path.c_str(), &key);
  return r == 0 ? key : 0;
}

}  // namespace

void SetRegistryKey(const char* key) { g_registryKey = key ? key : ""; }
void SetProfileName(const char* name) { g_profileName = name ? name : ""; }
const std::string& GetRegistryKey() { return g_registryKey; }
const std::string& GetProfileName() { return g_profileName; }

std::string ProfileRoot() {
  if (g_registryKey.empty() || g_profileName.empty()) return std::string();
  return "Software\\" + g_registryKey + "\\" + g_profileName;
}

std::string ProfileSectionPath(const std::string& section) {
  std::string root = ProfileRoot();
  if (root.empty() || section.empty()) return std::string();
  return root + "\\" + section;
}

std::string GetProfileString(const char* section, const char* entry, const char* defaultValue) {
  std::string result = defaultValue ? defaultValue : "";
  plat::HKEY key = OpenSection(section, false);
  if (!key) return result;
  plat::DWORD type = 0;
  plat::DWORD size = 0;
  // The first query passes no buffer and only learns the type and size; the second fetches the
  // text.
  if (plat::RegQueryValueEx(key, entry, &type, nullptr, &size) == 0 && type == plat::REG_SZ && size > 0) {
    std::vector<char> buf(size);
    // The last byte, the terminator, is left off: a size of 4 gives a 3-character string.
    if (plat::RegQueryValueEx(key, entry, &type, buf.data(), &size) == 0 && type == plat::REG_SZ)
      result.assign(buf.data(), size - 1);
  }
  plat::RegCloseKey(key);
  return result;
}

int WriteProfileString(const char* section, const char* entry, const char* value) {
  plat::HKEY key = OpenSection(section, true);
  if (!key) return 0;
  plat::LONG r =
      value ? plat::RegSetValueEx(key, entry, plat::REG_SZ, value, static_cast<plat::DWORD>(std::strlen(value) + 1))
            : plat::RegDeleteValue(key, entry);
  plat::RegCloseKey(key);
  return r == 0 ? 1 : 0;
}

int GetProfileInt(const char* section, const char* entry, int defaultValue) {
  plat::HKEY key = OpenSection(section, false);
  if (!key) return defaultValue;
  plat::DWORD type = 0;
  plat::DWORD data = 0;
  plat::DWORD size = sizeof data;
  int result = defaultValue;
  if (plat::RegQueryValueEx(key, entry, &type, &data, &size) == 0 && type == plat::REG_DWORD)
    result = static_cast<int>(data);
  plat::RegCloseKey(key);
  return result;
}

int WriteProfileInt(const char* section, const char* entry, int value) {
  plat::HKEY key = OpenSection(section, true);
  if (!key) return 0;
  // A negative number is stored as its 32-bit pattern: -1 is held as 0xFFFFFFFF, and GetProfileInt
  // casts it back.
  plat::DWORD data = static_cast<plat::DWORD>(value);
  plat::LONG r = plat::RegSetValueEx(key, entry, plat::REG_DWORD, &data, sizeof data);
  plat::RegCloseKey(key);
  return r == 0 ? 1 : 0;
}

}  // namespace toolkit
