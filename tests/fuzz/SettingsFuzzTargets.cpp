/*
 * Runs the shell's start-up code on fuzzed arguments or a fuzzed settings file and returns a text
 * for the first rule found broken. Both entries first call TheWorld, which points the shell at a
 * private directory, and then write the one settings file there. The command-line entry works out
 * the expected options from the arguments by itself and compares them with what ReadCommandLine
 * left in Shell and Shared. The settings entry compares the file before and after InitIniFile,
 * then writes the recent files and a window placement and reads them back. Shell and Shared
 * outlive an input, so each run must set up what it checks.
 */
#include "SettingsFuzzTargets.h"

#include "FuzzApplication.h"
#include "FuzzFiles.h"

#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "host/shell/MainWindow.h"
#include "host/project/ShellHelpers.h"
#include "host/project/ShellState.h"
#include "host/shell/StartShell.h"
#include "platform/Placement.h"
#include "platform/FileText.h"
#include "platform/Profile.h"

namespace {

// The values are chosen to show in the checks: a zoom of 150 differs from the 100 of the
// presentation mode, and both views are on so that the mode has something to switch off.
constexpr char kSettings[] = "[Settings]\nValid=1\nZoom=150\nLanguage=1\nViewIO=1\nViewCOM=1\nStretch=0\n";

// The configuration directory and the settings file's path; the shell's
// blocks and a hidden window for the placements, made once.
struct World {
  std::string dir;
  std::string ini;
  QWidget* window = nullptr;
};

// The lambda runs on the first call, the statements behind it on each call.
World& TheWorld() {
  static World* world = [] {
    auto* w = new World;
    w->dir = fuzzfiles::MakeWorkDirectory("emu63-settingsfuzz", {});
    setenv("EMU63_CONFIG_DIR", w->dir.c_str(), 1);
    // The application object has to exist before the QWidget below is made, as Qt requires.
    fuzzapp::MakeOffscreenApplication();
    if (Shared == nullptr) AllocateSharedBlocks();
    w->window = new QWidget;
    w->ini = w->dir + "/emu63.INI";
    return w;
  }();
  // Other entries of the program may point the shell elsewhere.
  setenv("EMU63_CONFIG_DIR", world->dir.c_str(), 1);
  // The name has no directory: the shell must find the file through EMU63_CONFIG_DIR, and it has
  // to be the same file as World::ini, which the entries write.
  Shell.programPath = "emu63";
  Shell.iniFile = "emu63.INI";
  return *world;
}

// Splits the input at its zero bytes into at most 64 arguments. An empty input gives none, but a
// zero byte at the end opens one more, empty argument: "a" and a zero byte give "a" and "".
std::vector<std::string> Arguments(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  const std::string input(reinterpret_cast<const char*>(data), size);
  for (std::size_t at = 0; !input.empty() && at <= input.size() && args.size() < 64;) {
    std::size_t end = input.find('\0', at);
    if (end == std::string::npos) end = input.size();
    args.push_back(input.substr(at, end - at));
    at = end + 1;
  }
  return args;
}

// The first argument that is the option (a switch: the whole argument; with
// '=': its start), in any case; -1 for none.
long Find(const std::vector<std::string>& args, const std::string& option) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Just the argument is folded, so callers must pass the option in lower case, and it must not
    // be empty because its last character is looked at.
    const std::string folded = plat::FoldCase(args[i]);
    if (option.back() == '=' ? folded.compare(0, option.size(), option) == 0 : folded == option)
      return static_cast<long>(i);
  }
  return -1;
}

std::string CheckViewValues() {
  if (Shell.zoom < 70 || Shell.zoom > 400) return "zoom " + std::to_string(Shell.zoom);
  if (Shared->language > 2) return "language " + std::to_string(Shared->language);
  if (Shared->viewComm && !Shared->viewIo) return "the communication view without the I/O view";
  return {};
}

}  // namespace

std::string FuzzEmu63CommandLine(const std::uint8_t* data, std::size_t size) {
  World& w = TheWorld();
  // Written anew for each input, because the other entry fills the same file with its own input
  // and removes it afterwards.
  if (!fuzzfiles::WriteAll(w.ini, kSettings)) return "cannot write the settings";
  Shell.args = Arguments(data, size);
  const std::vector<std::string>& args = Shell.args;
  // Reset so that a value left by the input before is not taken for one that this input set.
  Shared->externalMode = 0;
  Shell.inputScript.clear();
  Shell.outputScript.clear();
  const std::string project = ReadCommandLine();

  const char* line = Shared->commandLine;
  // The length is bounded by the field, so a line without a closing zero shows as n equal to the
  // field's size instead of being read past its end.
  const std::size_t n = strnlen(line, sizeof Shared->commandLine);
  if (n == sizeof Shared->commandLine) return "the command line fills its field";
  if (n < 2 || line[0] != ' ' || line[n - 1] != ' ') return "the command line is not framed by blanks";
  if (std::string e = CheckViewValues(); !e.empty()) return e;
  if ((Shared->externalMode != 0) != (Find(args, "/external") >= 0)) return "/external taken otherwise";
  if ((Shell.tradeFair != 0) != (Find(args, "/messedemo") >= 0)) return "/messedemo taken otherwise";
  // The order of these tests decides, not the order of the arguments: "/french" before "/German"
  // still expects 2, because French is looked for last.
  int language = 1;
  if (Find(args, "/german") >= 0) language = 0;
  if (Find(args, "/english") >= 0) language = 1;
  if (Find(args, "/french") >= 0) language = 2;
  if (Shared->language != language) return "language " + std::to_string(Shared->language);
  const long scale = Find(args, "/scale=");
  // The presentation mode goes before a scale: with both given, the zoom must still be 100.
  if (Shell.tradeFair) {
    if (Shell.zoom != 100 || Shared->viewIo) return "the presentation mode keeps a zoom or a view";
  } else if (scale < 0) {
    if (Shell.zoom != 150) return "the settings' zoom is not taken";
  } else {
    const std::string value = args[static_cast<std::size_t>(scale)].substr(7);
    const int z = std::atoi(value.c_str());
    // The bounds themselves are left out here, so "/SCALE=0400" is held just to the 70..400 of
    // CheckViewValues, as is a scale out of range.
    if (z > 70 && z < 400 && Shell.zoom != z) return "a scale of " + value + " gave " + std::to_string(Shell.zoom);
  }
  const long in = Find(args, "/inpfile=");
  // The name is cut from the unfolded argument behind the nine characters of the option, so
  // "/inpfile=In.Txt" must give "In.Txt" with its capitals.
  if (Shell.inputScript != (in < 0 ? "" : args[static_cast<std::size_t>(in)].substr(9)))
    return "the input script is " + Shell.inputScript;
  if (!project.empty() && std::find(args.begin(), args.end(), project) == args.end())
    return "the project is no argument";
  return {};
}

namespace {

// Kept apart from the entry so that each early return still passes through the entry's removal of
// the file.
std::string CheckHostSettings(World& w, const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (!fuzzfiles::WriteAll(w.ini, input)) return "cannot write the settings";
  const char* ini = Shell.iniFile.c_str();
  char before[64], after[64];
  plat::GetPrivateProfileString("Device", "ModB", "<none>", before, sizeof before, ini);
  // Read before InitIniFile, which leaves Valid at 0 whatever it was.
  const bool valid = plat::GetPrivateProfileInt("Settings", "Valid", 0, ini) != 0;
  InitIniFile();
  plat::GetPrivateProfileString("Device", "ModB", "<none>", after, sizeof after, ini);
  if (std::strcmp(before, after) != 0) return "the start's check changed the section Device";
  // The default of 7 makes a missing key fail too: Valid has to be there and be 0.
  if (plat::GetPrivateProfileInt("Settings", "Valid", 7, ini) != 0) return "Valid is not 0 after the start";
  // (A file that repeats a section loses only the first of them.)
  char list[8];
  const std::string folded = plat::FoldCase(input);
  const std::size_t first = folded.find("recent file list");
  const bool once = first == std::string::npos || folded.find("recent file list", first + 1) == std::string::npos;
  // A null key asks for the names of the section's keys, so a result of 0 means that none is left;
  // the small buffer is enough to tell.
  if (!valid && once && plat::GetPrivateProfileString("Recent File List", nullptr, "", list, sizeof list, ini) != 0)
    return "the recent files stay with Valid unset";

  // Without arguments, the values checked next come from the settings file.
  Shell.args.clear();
  ReadCommandLine();
  ReadDeviceOptions();
  if (std::string e = CheckViewValues(); !e.empty()) return e;
  if (Shared->silSwitch > 1) return "the S.I.L. switch is " + std::to_string(Shared->silSwitch);

  // The recent files, written back, read the same.
  const std::vector<std::string> recent = RecentFiles();
  if (recent.size() != 4) return "the recent-file list does not hold four entries";
  for (int i = 1; i <= 4; ++i) {
    const std::string text = RecentMenuText(i);
    if (!recent[i - 1].empty() && text.compare(0, 3, "&" + std::to_string(i) + " ") != 0)
      return "recent entry " + std::to_string(i) + " shows as " + text;
  }
  UpdateRecentFiles(nullptr);
  LoadRecentFiles(Shell.iniFile);
  if (RecentFiles() != recent) return "the recent files read back otherwise";

  // A placement restored (hidden) saves a text that reads back.
  RestoreWindowPlacement(w.window, 0, "Settings", "WindowPos", Shell.iniFile);
  // Saved under a key of its own, so that the text parsed below is the one just written and not
  // the input's WindowPos.
  SaveWindowPlacement(w.window, "Settings", "FuzzPos", Shell.iniFile);
  char text[256];
  plat::GetPrivateProfileString("Settings", "FuzzPos", "", text, sizeof text, ini);
  plat::WINDOWPLACEMENT wp;
  if (!plat::ParsePlacementText(text, &wp)) return std::string("a saved placement does not read back: ") + text;
  return {};
}

}  // namespace

std::string FuzzHostSettings(const std::uint8_t* data, std::size_t size) {
  World& w = TheWorld();
  std::string why = CheckHostSettings(w, data, size);
  // With the file gone it reads as empty, and the profile lets go of the
  // lines it kept: what an input built is freed within it, so that a leak
  // checker counting one input's allocations finds them even (else it runs
  // every input that grew the file a second time and scans the heap).
  std::remove(w.ini.c_str());
  char valid[8];
  plat::GetPrivateProfileString("Settings", "Valid", "gone", valid, sizeof valid, Shell.iniFile.c_str());
  // A fault found earlier is kept, as it says more about the input than this one.
  if (std::string(valid) != "gone" && why.empty()) why = "a removed settings file still reads";
  return why;
}
