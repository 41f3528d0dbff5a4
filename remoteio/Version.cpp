/*
 * Builds the version text from the built-in numbers and an optional release text in the data file
 * beside the program.
 */
#include "remoteio/Version.h"

#include <QCoreApplication>

#include <cstdio>

#include "platform/Profile.h"

namespace vl500 {

std::string VersionDataPath(const std::string& programPath) {
  const std::size_t slash = programPath.rfind('/');
  const std::size_t dot = programPath.rfind('.');
  // A dot counts just inside the file name and not directly after the slash: "/opt/v1.2/vl500" has
  // no extension and becomes "/opt/v1.2/vl500.dat".
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (hasExtension ? programPath.substr(0, dot) : programPath) + ".dat";
}

std::string GetVersionString(const FileVersion* version, const std::string& dataPath, bool full) {
  if (!version) return {};
  char release[64] = {};
  plat::GetPrivateProfileString("Version", "ServiceRelease", "", release, sizeof release, dataPath.c_str());
  char text[160];
  if (release[0] == '\0') std::snprintf(release, sizeof release, "SR%u", version->revision);
  if (version->revision == 0)
    std::snprintf(text, sizeof text, "%u.%u.%u Beta", version->major, version->minor, version->build);
  else if (full)
    std::snprintf(text, sizeof text, "%u.%u.%u", version->major, version->minor, version->build);
  else
    std::snprintf(text, sizeof text, "%u.%u %s", version->major, version->minor, release);
  return text;
}

std::string ProgramVersionString(bool full) {
  const std::string program = QCoreApplication::applicationFilePath().toStdString();
  return GetVersionString(&kVl500FileVersion, VersionDataPath(program), full);
}

}  // namespace vl500
