// VL500's version text, as the about box shows it.
//
// The file version is built in (kVl500FileVersion). The service-release text
// comes from the entry "ServiceRelease" of section "Version" in the text
// file beside the program named like it with ".dat" ("vl500.dat"), at most
// 63 characters; without it "SR<revision>".
//
//   version     full   text
//   1.4.100.1   yes    "1.4.100"
//   1.4.100.1   no     "1.4 <service release>"
//   2.0.3.0     any    "2.0.3 Beta"      (revision 0: a beta)
#pragma once

#include <string>

namespace vl500 {

struct FileVersion {
  unsigned major, minor, build, revision;
};

constexpr FileVersion kVl500FileVersion{1, 4, 100, 1};

// The ".dat" file of a program file: its extension (if any) replaced.
std::string VersionDataPath(const std::string& programPath);

// The version text of a module with this version (null = it has none, the
// text is then empty) whose ".dat" file is `dataPath`.
std::string GetVersionString(const FileVersion* version, const std::string& dataPath, bool full);

// The text for this program.
std::string ProgramVersionString(bool full);

}  // namespace vl500
