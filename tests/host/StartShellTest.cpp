// Start-up: settings, options, the project argument, the program name.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QScreen>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "ShellFixture.h"
#include "host/shell/MainWindow.h"
#include "host/project/ShellState.h"
#include "host/project/HostResources.h"
#include "host/shell/StartShell.h"
#include "host/scripts/ProgramRun.h"
#include "runtime/device/SystemBlock.h"

namespace {

using StartUp = ShellTest;

TEST_F(StartUp, AnUnfinishedRunDiscardsSettingsAndRecentFiles) {
  WriteIni("Settings", "Valid", "0");
  WriteIni("Settings", "Zoom", "150");
  WriteIni("Recent File List", "File1", "/x/a.sdg");
  WriteIni("Device", "Tqx", "3");
  WriteIni("Trend1", "ScaleLeft", "4", "emu63.ini");
  ASSERT_TRUE(Start());
  EXPECT_EQ(Shell.zoom, 100);
  EXPECT_EQ(ReadIni("Recent File List", "File1"), "<none>");
  EXPECT_EQ(ReadIni("Device", "Tqx"), "3");
  EXPECT_EQ(ReadIni("Trend1", "ScaleLeft"), "4");
  EXPECT_EQ(ReadIni("Settings", "Valid"), "0");
  EXPECT_EQ(Shared->instance, static_cast<HostInstanceHandle>(getpid()));
}

TEST_F(StartUp, ZoomFromTheOptionClampedElseFromTheSettings) {
  const struct {
    const char* option;
    int zoom;
  } cases[] = {{"/scale=50", 70}, {"/SCALE=500", 400}, {"/scale=0", 150}, {"/scale=120", 120}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    WriteIni("Settings", "Valid", "1");
    WriteIni("Settings", "Zoom", "150");
    ASSERT_TRUE(Start({c.option}));
    EXPECT_EQ(Shell.zoom, c.zoom);
    Stop();
  }
}

TEST_F(StartUp, OptionsWithoutCaseAndTheLastLanguageWins) {
  WriteIni("Settings", "Valid", "1");
  WriteIni("Settings", "Language", "7");
  ASSERT_TRUE(Start({"/NOSTRETCH", "/german", "/French", "/inpfile=/Data/In Put.TXT"}));
  EXPECT_EQ(Shell.noStretch, 1);
  EXPECT_EQ(Shared->language, 2);
  EXPECT_EQ(Shell.inputScript, "/Data/In Put.TXT");
  const std::string line = Shared->commandLine;
  EXPECT_EQ(line.find("/german"), std::string::npos);
  EXPECT_EQ(line.find("/nostretch"), std::string::npos);
  Stop();
  WriteIni("Settings", "Language", "7");
  ASSERT_TRUE(Start());
  EXPECT_EQ(Shared->language, 0) << "a language outside 0..2 is German";
}

// The trade-fair show: full screen without a frame, the panel alone at
// 100 %, whatever the settings and the other options say.
TEST_F(StartUp, TheTradeFairShowFillsTheScreenWithThePanelAlone) {
  WriteIni("Settings", "Valid", "1");
  WriteIni("Settings", "ViewIO", "1");
  WriteIni("Settings", "ViewCOM", "1");
  ASSERT_TRUE(Start({"/MesseDemo", "/scale=200"}));
  EXPECT_EQ(Shell.tradeFair, 1);
  EXPECT_EQ(Shell.zoom, 100);
  EXPECT_EQ(Shared->viewIo, 0);
  EXPECT_EQ(Shared->viewComm, 0);
  CMainWindow* w = MainWindow();
  Spin(50);
  EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(w->isFullScreen());
  LayoutMainWindow();
  EXPECT_EQ(w->geometry(), w->screen()->geometry());
  Stop();
  ASSERT_TRUE(Start({"/scale=200"}));
  EXPECT_EQ(Shell.tradeFair, 0);
  EXPECT_FALSE(MainWindow()->windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(StartUp, AProjectPathWithABlankOpensAsGiven) {
  const QByteArray project = DefaultProjectBytes();
  ASSERT_EQ(mkdir(Path("My Plants").c_str(), 0700), 0);
  const std::string path = Path("My Plants/Plant A.sdg");
  std::ofstream(path, std::ios::binary).write(project.constData(), project.size());
  ASSERT_TRUE(Start({"/english", path}));
  EXPECT_EQ(Shell.projectFileName, path);
  EXPECT_NE(TitleText().find("PLANT A.SDG"), std::string::npos) << TitleText();
  EXPECT_TRUE(boxes_.empty());
}

// The command line's parse: the project is the first argument left by the
// options that does not begin with '/', named file or not (a script keyword
// that names no file is told instead); one that begins with '/' is the
// project when it looks like a path or names a file, else unknown. Later
// arguments that name no file are unknown.
TEST_F(StartUp, TheProjectIsTheFirstArgumentThatIsNoOptionOrLooksLikeAPath) {
  std::ofstream(Path("p.sdg")) << "x";
  const std::string p = Path("p.sdg");
  const struct {
    std::vector<std::string> args;
    std::string project;
    std::vector<std::string> unknown;
  } cases[] = {
      {{"missing.sdg", "/inpfile=s.scr"}, "missing.sdg", {}},
      {{"/englsh", "missing.sdg", "turbo"}, "missing.sdg", {"/englsh"}},
      {{"/no/such/p.sdg", "/outfile=r.rec"}, "/no/such/p.sdg", {}},
      {{"/textdemo", "turbo"}, "", {"/textdemo"}},
      {{"/tmp"}, "/tmp", {}},
      {{p, "other.sdg", p}, p, {"other.sdg"}},
      {{"a.sdg", "/x/b.sdg", "/bogus"}, "a.sdg", {"/x/b.sdg", "/bogus"}},
      {{"WAIT", "/scale=120", "/OUTFILE=/c/d.rec", "b.sdg"}, "b.sdg", {"WAIT"}},
      {{"/SCALE=120", "/Inpfile=/a/b.scr", "/german"}, "", {}},
      // A mistyped option with a value (a '=' before its next '/') is never
      // the project, nor is a second script option.
      {{"/outfil=/home/me/x.rec", "p.sdg", "/inpfile=s.scr"}, "p.sdg", {"/outfil=/home/me/x.rec"}},
      {{"/inpfil=/home/me/s.scr", "p.sdg"}, "p.sdg", {"/inpfil=/home/me/s.scr"}},
      {{"/inpfile=/a/s.scr", "/INPFILE=/b/t.scr", "p.sdg"}, "p.sdg", {"/INPFILE=/b/t.scr"}},
      {{"/home/me/a=b.sdg"}, "/home/me/a=b.sdg", {}},
  };
  AllocateSharedBlocks();
  Shell.iniFile = "emu63.INI";
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Shell.args = c.args;
    std::vector<std::string> unknown;
    EXPECT_EQ(ReadCommandLine(&unknown), c.project);
    EXPECT_EQ(unknown, c.unknown);
  }
  FreeSharedBlocks();
}

// A project argument that cannot be read, of whatever kind (a missing file,
// a FIFO and a folder too, refused without waiting): the read error with its
// reason, the defaults, and the run's exit code 1. A project named on the
// command line turns the auto-load off for the run, readable or not: the
// most recent project is not opened in its place, and the run stores no
// project as the last one.
TEST_F(StartUp, AnUnreadableProjectShowsTheReadErrorAndLoadsTheDefaults) {
  std::ofstream(Path("bad.sdg")) << "not a project";
  ASSERT_EQ(mkfifo(Path("fifo.sdg").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0700), 0);
  const QByteArray bytes = DefaultProjectBytes();
  const std::string last = Path("last.sdg");
  std::ofstream(last, std::ios::binary).write(bytes.constData(), bytes.size());
  const struct {
    std::string project, reason;
    bool autoLoad;  // auto-load on, with the last project a readable file
  } cases[] = {
      {"missing.sdg", ": No such file or directory", false},
      {Path("no/such.sdg"), ": No such file or directory", false},
      {Path("bad.sdg"), " is 13 bytes long; a project file has 32780, 34816 or 36300 bytes.", false},
      {Path("fifo.sdg"), " is not a regular file (a pipe, a device or a socket).", false},
      {Path("folder"), " is a folder, not a file.", false},
      {"missing.sdg", ": No such file or directory", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.project + (c.autoLoad ? " with auto-load" : ""));
    if (c.autoLoad) {
      WriteIni("Settings", "Valid", "1");
      WriteIni("Settings", "AutoLoad", "1");
      WriteIni("Settings", "LastFileName", last.c_str());
      WriteIni("Recent File List", "File1", last.c_str());
    }
    ASSERT_TRUE(Start({"/english", c.project}));
    Spin(50);  // a posted auto-load would run here
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0],
              "Controller simulation EMU/TQ63|The file could not be read!\n\n'" + c.project + "'" + c.reason);
    EXPECT_STREQ(Shared->projectPath, "demo");
    EXPECT_TRUE(Shell.projectFileName.empty());
    EXPECT_EQ(ScriptExitCode(), 1);
    Stop();
    EXPECT_EQ(ReadIni("Settings", "LastFileName"), "");
    EXPECT_EQ(ReadIni("Settings", "AutoLoad"), "1");
    boxes_.clear();
  }
}

TEST_F(StartUp, TheProgramNameGivesIniFileAndBusAddress) {
  EXPECT_EQ(BusAddressFromProgramName("/opt/emu63a12"), 12);
  EXPECT_EQ(BusAddressFromProgramName("/opt/EMU63A07.EXE"), 7);
  EXPECT_EQ(BusAddressFromProgramName("/opt/emu63"), -1);
  ASSERT_TRUE(Start({}, "/opt/bin/emu63a12"));
  EXPECT_EQ(Shell.iniFile, "emu63a12.INI");
  EXPECT_EQ(Shared->projectImage[NV_BUS_ADDRESS], 12);
  EXPECT_EQ(Shared->deviceAddress, 12);
}

// The demo text scrolls by one character per call through 18 blanks, the
// date and time, a blank and the language's "DemoText" key (read when the
// main window is made), then starts over; German umlauts come out as the
// LCD's codes.
TEST_F(StartUp, TheDemoTextScrollsTheLanguagesKeyInDeviceCharacters) {
  const std::string longText(1100, 'x');
  const struct {
    const char* option;
    const char* key;
    std::string value;     // "" : the key is missing
    std::string expected;  // the device characters of the demo text
  } cases[] = {
      {"/german", "DemoTextG",
       "Gr\xC3\xBC\xC3\x9F"
       "e: \xC3\xA4 \xC3\xB6 \xC3\xBC \xC3\x84",
       "Gr\xF5\xDF"
       "e: \xE1 \xEF \xF5 \xC4"},
      {"/german", "DemoTextG", "K\xF6ln", "K\xEFln"},  // Latin-1 in the file
      {"/english", "DemoTextE", "Caf\xC3\xA9 \xC3\xA4", "Caf\xE9 \xE4"},
      {"/french", "DemoTextF", "", "..."},
      {"/english", "DemoTextE", longText, std::string(1023, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.key);
    WriteIni("Settings", "Valid", "1");
    for (const char* key : {"DemoTextG", "DemoTextE", "DemoTextF"})
      WriteIni("Settings", key, key == std::string(c.key) && !c.value.empty() ? c.value.c_str() : nullptr);
    // Another language's key is not read.
    if (std::string(c.key) != "DemoTextG") WriteIni("Settings", "DemoTextG", "Falsch");
    ASSERT_TRUE(Start({c.option}));
    EXPECT_EQ(ScrollDemoText(), "") << "only with /textdemo";
    std::strcat(Shared->commandLine, "/textdemo ");
    const std::size_t head = 18 + 19 + 1;  // blanks, "dd.mm.yyyy hh:mm:ss", blank
    const std::size_t length = head + c.expected.size();
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      const std::string window = ScrollDemoText();
      ASSERT_EQ(window.size(), 16u) << i;
      if (i == 0) {
        EXPECT_EQ(window, std::string(16, ' '));
      }
      if (i >= head) text += window[0];
      if (i + 16 > length) {
        EXPECT_EQ(window.substr(length - i), std::string(16 - (length - i), ' ')) << i;
      }
    }
    EXPECT_EQ(text, c.expected);
    EXPECT_EQ(ScrollDemoText(), std::string(16, ' ')) << "starts over";
    Stop();
  }
}

}  // namespace
