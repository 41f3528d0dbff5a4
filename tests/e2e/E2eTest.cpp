// emu63 as a whole program, headless: scripts in, recordings out.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LinkTestSupport.h"
#include "platform/Profile.h"
#include "engineering/ProjectWriter.h"

namespace {

constexpr char kClock[] = "2024-03-01 08:00:00";

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A case of expected/: its script, the engineering of its project (none: the
// default project), the plant plug-in loaded or not, [Device] keys that
// differ from the fixture's, and the project's own CAN node (-1: the
// device's default).
struct Case {
  const char* name;
  const char* engineering = nullptr;
  bool plugin = false;
  std::vector<std::pair<const char*, const char*>> device = {};
  int canNode = -1;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Inputs to outputs and LEDs: INP1 4..20 mA on 0..200 to OUT1 with live
// zero; INP3 0..20 mA on 0..100 (a failure gives the substitute 55) to
// OUT3; DI1 to LED1, DI2 to DO1 and inverted to DO2; the failure flags of
// INP1 and INP3 to LED2 and LED3; LED4 inverted on an open input.
constexpr char kIoEngineering[] =
    "61 AINP1 k1=31 c1=0 c2=200\n"
    "63 AINP3 k1=30 k2=3 c1=0 c2=100 c3=55\n"
    "91 DINPUT\n"
    "81 OUT1 k1=1 k3=2 c1=0 c2=200 x1=61.1\n"
    "83 OUT3 k1=1 k3=1 x1=63.1\n"
    "95 DIGOUT d1=91.2 d2=91.2 k2=1\n"
    "96 LED d1=91.1 d2=61.1 d3=63.1 i4=1";

// The plant loop: CONTR 100 (continuous, range 0..100, Xp 5 %, Tn 60 s,
// Tv 0) with setpoint 0 and the second setpoint 60 chosen by DI1; its
// output drives OUT1 and OUT3.
constexpr char kPlantEngineering[] =
    "61 AINP1 k1=31 c1=0 c2=100\n"
    "91 DINPUT\n"
    "100 CONTR g1 x1=61.1 d8=91.1 f3=60 f23=5 f25=60 f26=0 w6=0 w7=0\n"
    "81 OUT1 k1=1 k3=1 x1=100.3\n"
    "83 OUT3 k1=1 x1=100.3";

// The alarm list: VALARM 41 with alarm 1 on DI1 and alarm 2 on DI2.
constexpr char kAlarmEngineering[] =
    "91 DINPUT\n"
    "41 VALARM d3=91.1 d4=91.2";

// A program generator run: APROG 110 (times in seconds, setpoints with one
// decimal, start setpoint 0) runs the APRGD2 program of block 100 while
// DI1 is on: a 10 s ramp to 50, a 5 s dwell, a 10 s ramp to 20; OUT3
// (0..100) shows the setpoint.
constexpr char kProgramEngineering[] =
    "91 DINPUT\n"
    "100 APRGD2 g1 f1=10 f2=50 f3=5 f4=0 i2=2 f5=10 f6=20\n"
    "110 APROG g1 p100 x2=100.1 d3=91.1 i4=1 k3=1\n"
    "83 OUT3 k1=1 k3=1 x1=110.1";

const Case kCases[] = {
    {"wait10"},
    {"keys"},
    {"menu"},
    {"io", kIoEngineering},
    {"plant", kPlantEngineering},
    {"plantplugin", kPlantEngineering, true},
    {"comm"},
    {"alarm", kAlarmEngineering},
    {"program", kProgramEngineering},
    {"options", "91 DINPUT", false, {{"Tqx", "4"}, {"ModC", "4"}}, 3},
};

class E2e : public plattest::PlatformTest {
 protected:
  void SetUp() override {
    plattest::PlatformTest::SetUp();
    const char* ini = "emu63.INI";
    const std::pair<const char*, const char*> settings[] = {
        {"Valid", "1"}, {"ViewIO", "1"}, {"AutoLoad", "0"}, {"Language", "1"}};
    for (const auto& [key, value] : settings) plat::WritePrivateProfileString("Settings", key, value, ini);
    const std::pair<const char*, const char*> device[] = {{"Tqx", "2"},    {"Relais", "2"},   {"Power", "0"},
                                                          {"ModB", "2"},   {"ModC", "2"},     {"SWmwk", "0"},
                                                          {"SWprog", "0"}, {"SilSwitch", "0"}};
    for (const auto& [key, value] : device) plat::WritePrivateProfileString("Device", key, value, ini);
    plat::WritePrivateProfileString("COMPATIBILITY", "QM2911", "0", "win.ini");
  }
  std::string Path(const std::string& name) const { return root_ + "/" + name; }

  // The options of the fixture's [Device] section, for the projects the
  // cases build.
  static DeviceOptions ProjectOptions() {
    DeviceOptions o;
    o.modB = 2;
    o.modC = 2;
    return o;
  }

  plattest::PeerOptions Options(bool quitAtEnd = true, bool plugin = false) const {
    plattest::PeerOptions o;
    o.env = {{"EMU63_FAKE_CLOCK", kClock},
             {"EMU63_QUIT_AT_SCRIPT_END", quitAtEnd ? "1" : "0"},
             {"EMU63_NO_PLUGIN", plugin ? std::nullopt : std::optional<std::string>("1")},
             {"EMU63_MSGBOX_ANSWER", "no"},
             {"QT_QPA_PLATFORM", "offscreen"}};
    o.mergeStderr = true;
    o.workingDirectory = root_;
    return o;
  }
  // Runs a script to its end; the program's exit code.
  int Run(const std::string& script, const std::string& recording, std::vector<std::string>* output = nullptr,
          const std::string& project = DEFAULT_PROJECT, bool plugin = false) {
    return RunWith({project, "turbo", "/inpfile=" + script, "/outfile=" + recording}, Options(true, plugin), output);
  }
  // The program with these arguments until it ends by itself; -1 when it
  // did not in time (it is then ended).
  int RunWith(const std::vector<std::string>& args, const plattest::PeerOptions& options,
              std::vector<std::string>* output = nullptr) {
    plattest::Peer emu(EMU63_PROGRAM, args, options);
    if (!emu.started()) return -1;
    for (bool eof = false; !eof;) emu.ReadLine(&eof);
    const int code = emu.Wait();
    if (output != nullptr) *output = emu.Lines();
    return code;
  }
};

class Expected : public E2e, public ::testing::WithParamInterface<Case> {};

TEST_P(Expected, TheRecordingIsAsExpected) {
  const Case& c = GetParam();
  const std::string name = c.name;
  for (const auto& [key, value] : c.device) plat::WritePrivateProfileString("Device", key, value, "emu63.INI");
  std::string project = DEFAULT_PROJECT;
  if (c.engineering != nullptr) {
    project = Path(name + ".sdg");
    std::string error;
    DeviceOptions options = ProjectOptions();
    options.canNode = c.canNode;
    ASSERT_TRUE(WriteEngineeringProject(project, EngineeringBuilder().RunStop(2).Blocks(c.engineering), options,
                                        &error))
        << error;
  }
  const std::string got = Path(name + ".rec");
  std::vector<std::string> output;
  ASSERT_EQ(Run(std::string(E2E_DIR) + "/scripts/" + name + ".scr", got, &output, project, c.plugin), 0)
      << testing::PrintToString(output);
  const std::string expected = Slurp(std::string(E2E_DIR) + "/expected/" + name + ".rec");
  const std::string recorded = Slurp(got);
  if (recorded != expected) {
    const std::string keep = testing::TempDir() + "e2e-" + name + ".rec";
    Write(keep, recorded);
    ADD_FAILURE() << "the recording differs; it is kept in " << keep;
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, Expected, ::testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A recording replayed as a script reproduces every kind of line it holds.
// The engineering tool's closing write is among them: the device notes the
// end of a transfer without touching the request, so the recording holds
// the telegram as it was sent.
TEST_F(E2e, ARecordingReplayedReproducesItself) {
  Write(Path("s.scr"),
        "; every kind of line a recording replays\n"
        "TURBO\nWAIT 5\nKEY 1000\nWAIT 2\nKEY 0\n"
        "INPUT COMM \"0012\"\nWAIT 2\nINPUT COMM \"0012=5\"\nWAIT 2\n"
        "INPUT COMM \"# 04 02 01 02 01\"\nWAIT 2\nINPUT COMM \"0024,0,0=1\"\nWAIT 2\n"
        "INPUT INP1 12.5\nINPUT INP3 #4.2\nINPUT DI3 1\nINPUT DI10 1\n"
        "INPUT KP 2\nPAUSE 3\nINPUT TU 3\nINPUT TG 40\nWAIT 3\n"
        "EEPROM WRITE [0010] 1234 5678\nWAIT 5\nPAUSE 3\nWAIT 2\nINPUT DI3 0\nINPUT INP1\nWAIT 4\n");
  ASSERT_EQ(Run(Path("s.scr"), Path("first.rec")), 0);
  ASSERT_EQ(Run(Path("first.rec"), Path("second.rec")), 0);
  const std::string first = Slurp(Path("first.rec"));
  EXPECT_GT(first.size(), 200u);
  EXPECT_NE(first.find("input comm  \"0012\""), std::string::npos);
  EXPECT_NE(first.find("input comm  \"# 04 02 01 02 01\""), std::string::npos);
  EXPECT_NE(first.find("input comm  \"0024,0,0=1\"\n"), std::string::npos) << first;
  EXPECT_EQ(first.find('\0'), std::string::npos) << first;
  EXPECT_EQ(Slurp(Path("second.rec")), first);
}

TEST_F(E2e, TwoRunsOnOneFakeClockRecordTheSame) {
  Write(Path("s.scr"), "TURBO\nWAIT 30\nKEY 1\nWAIT 30\n");
  ASSERT_EQ(Run(Path("s.scr"), Path("a.rec")), 0);
  ASSERT_EQ(Run(Path("s.scr"), Path("b.rec")), 0);
  EXPECT_EQ(Slurp(Path("a.rec")), Slurp(Path("b.rec")));
}

// A script that changes nothing ends without the save prompt; one that
// changes a plant value is asked (the answer "no" comes from the hook).
TEST_F(E2e, OnlyAScriptThatChangesSomethingIsAskedToSave) {
  const struct {
    const char* script;
    bool asked;
  } cases[] = {{"TURBO\nWAIT 30\n", false}, {"TURBO\nINPUT KP 2\nWAIT 30\n", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    Write(Path("s.scr"), c.script);
    std::vector<std::string> output;
    ASSERT_EQ(Run(Path("s.scr"), Path("r.rec"), &output), 0) << testing::PrintToString(output);
    bool asked = false;
    for (const std::string& line : output) asked = asked || line.find("was changed.") != std::string::npos;
    EXPECT_EQ(asked, c.asked) << testing::PrintToString(output);
  }
}

bool Holds(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// Arguments that are neither options nor files are named in a box (logged
// here) and the run goes on with the defaults; "turbo" is the scripts' word.
TEST_F(E2e, UnknownArgumentsAreNamedAndTheRunGoesOn) {
  Write(Path("s.scr"), "TURBO\nWAIT 5\n");
  const struct {
    const char* argument;
    const char* told;  // "" = nothing
  } cases[] = {{"/englsh", "\"/englsh\" is neither an option nor an existing file"},
               {"/textdemo", "\"/textdemo\" is neither an option nor an existing file"},
               {"wait", "\"wait\" is a test-script keyword: it belongs in the input script (/inpfile=)"},
               {"turbo", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    std::vector<std::string> output;
    ASSERT_EQ(RunWith({c.argument, "/inpfile=" + Path("s.scr"), "/outfile=" + Path("r.rec")}, Options(), &output), 0)
        << testing::PrintToString(output);
    EXPECT_FALSE(Holds(output, "could not be read")) << testing::PrintToString(output);
    const bool told = *c.told != 0 ? Holds(output, c.told) : !Holds(output, "msgbox:");
    EXPECT_TRUE(told) << testing::PrintToString(output);
    EXPECT_NE(Slurp(Path("r.rec")).find("wait 5 "), std::string::npos) << "the run went on";
  }
}

// A new user's first unattended run: the script changes the plant, the
// close asks, "ok" says Yes, the Save As dialog that follows is cancelled
// at once; the close is then cancelled, and the run ends all the same,
// without saving, its recording closed.
TEST_F(E2e, NoDialogWaitsInAnUnattendedRun) {
  Write(Path("s.scr"), "TURBO\nINPUT KP 2\nWAIT 5\n");
  plattest::PeerOptions options = Options();
  options.env.emplace_back("EMU63_MSGBOX_ANSWER", "ok");
  std::vector<std::string> output;
  EXPECT_EQ(RunWith({"turbo", "/inpfile=" + Path("s.scr"), "/outfile=" + Path("r.rec")}, options, &output), 1)
      << testing::PrintToString(output);
  EXPECT_TRUE(Holds(output, "was changed.")) << testing::PrintToString(output);
  EXPECT_TRUE(Holds(output, "dialog: Save As: cancelled")) << testing::PrintToString(output);
  const std::string rec = Slurp(Path("r.rec"));
  EXPECT_EQ(rec.substr(rec.size() - std::min<std::size_t>(rec.size(), 8)), "outfile\n");
}

// SIGTERM while the save prompt waits for a person: the program ends
// without any dialog and closes its recording.
TEST_F(E2e, SigtermEndsTheProgramWhileTheSavePromptWaits) {
  Write(Path("s.scr"), "TURBO\nINPUT KP 2\nWAIT 5\nKEY 1000\n");
  plattest::PeerOptions options = Options();
  for (auto& [name, value] : options.env)
    if (name == "EMU63_MSGBOX_ANSWER") value = std::nullopt;
  plattest::Peer emu(EMU63_PROGRAM, {"turbo", "/inpfile=" + Path("s.scr"), "/outfile=" + Path("r.rec")}, options);
  ASSERT_TRUE(emu.started());
  // The last step records the key; the close and its prompt follow at once.
  for (int i = 0; i < 500 && Slurp(Path("r.rec")).find("key 1000") == std::string::npos; ++i) usleep(20000);
  usleep(500000);
  EXPECT_EQ(emu.Terminate(), 0);
  const std::string rec = Slurp(Path("r.rec"));
  EXPECT_NE(rec.find("key 1000"), std::string::npos);
  EXPECT_EQ(rec.substr(rec.size() - std::min<std::size_t>(rec.size(), 8)), "outfile\n");
}

// The telegram text of the README and the script header: the address first.
TEST_F(E2e, ACommTextStartsWithTheAddress) {
  Write(Path("s.scr"), "TURBO\nWAIT 20\nINPUT COMM \"0065,100,20\"\nWAIT 3\nINPUT COMM \"65,100,20\"\nWAIT 3\n");
  ASSERT_EQ(Run(Path("s.scr"), Path("r.rec")), 0);
  const std::string rec = Slurp(Path("r.rec"));
  EXPECT_NE(rec.find("input comm  \"0065,100,20\"\noutput comm \"65="), std::string::npos) << rec;
  EXPECT_NE(rec.find("input comm  \"65,100,20\"\noutput comm \"(NAK)\""), std::string::npos) << rec;
}

TEST_F(E2e, AMissingScriptIsReportedAndFails) {
  std::vector<std::string> output;
  EXPECT_EQ(Run(Path("nothere.scr"), Path("r.rec"), &output), 1) << testing::PrintToString(output);
  std::string all;
  for (const std::string& line : output) all += line + "\n";
  const std::size_t box = all.find("msgbox: ");
  const bool logged = box != std::string::npos && all.find("nothere.scr", box) != std::string::npos;
  EXPECT_TRUE(logged) << "the read-error box, answered and logged: " << testing::PrintToString(output);
}

TEST_F(E2e, ARecordingOnlyRunStoppedBySigtermClosesItsRecording) {
  plattest::Peer emu(EMU63_PROGRAM, {DEFAULT_PROJECT, "/outfile=" + Path("r.rec")}, Options(false));
  ASSERT_TRUE(emu.started());
  // Wait until the first steps were recorded.
  for (int i = 0; i < 300 && Slurp(Path("r.rec")).find("wait ") == std::string::npos; ++i) usleep(20000);
  EXPECT_EQ(emu.Terminate(), 0);
  const std::string rec = Slurp(Path("r.rec"));
  EXPECT_EQ(rec.rfind(";;;\n;;; Dateiname   : " + Path("r.rec") + "\n;;; Aufzeichnung: 01.03.2024 08:00:00\n", 0), 0u)
      << rec.substr(0, 300);
  const std::string tail = "eeprom dump\noutfile\n";
  ASSERT_GE(rec.size(), tail.size());
  EXPECT_EQ(rec.substr(rec.size() - tail.size()), tail);
}

// The named events and mappings of this test's world still in the system.
int NamedObjectsLeft(const std::string& prefix) {
  const std::string user = "emu63-" + std::to_string(getuid()) + "-" + prefix;
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(user, 0) == 0 || name.rfind("sem." + user, 0) == 0) ++n;
  }
  return n;
}

// EMU63_MSGBOX_ANSWER takes its four words in any case; any other word is
// Cancel, said on stderr, so a "nein" never writes the project: the close at
// the script's end is cancelled, the run ends all the same with 1.
TEST_F(E2e, OnlyTheDocumentedAnswersCountAndInAnyCase) {
  const std::string project = Slurp(DEFAULT_PROJECT);
  Write(Path("s.scr"), "TURBO\nINPUT KP 2\nWAIT 30\n");
  const struct {
    const char* answer;
    int code;
    bool saved;
    const char* told;
  } cases[] = {{"No", 0, false, "save the changes? -> No"},
               {"nein", 1, false, "EMU63_MSGBOX_ANSWER=\"nein\" is none of yes, no, cancel, ok"},
               {"N", 1, false, "save the changes? -> Cancel"},
               {"YES", 0, true, "save the changes? -> Yes"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    Write(Path("p.sdg"), project);
    plattest::PeerOptions options = Options();
    for (auto& [name, value] : options.env)
      if (name == "EMU63_MSGBOX_ANSWER") value = c.answer;
    std::vector<std::string> output;
    EXPECT_EQ(RunWith({Path("p.sdg"), "turbo", "/inpfile=" + Path("s.scr")}, options, &output), c.code)
        << testing::PrintToString(output);
    EXPECT_TRUE(Holds(output, c.told)) << testing::PrintToString(output);
    EXPECT_EQ(Slurp(Path("p.sdg")) != project, c.saved);
  }
}

// A recording that would replace the open project, the input script (also
// through a link) or a read-only file is refused with a box: the run ends
// with 1 and the file is left byte for byte.
TEST_F(E2e, ARecordingNeverReplacesTheProjectTheScriptOrAReadOnlyFile) {
  const std::string project = Slurp(DEFAULT_PROJECT);
  const std::string script = "TURBO\nWAIT 5\n";
  Write(Path("p.sdg"), project);
  Write(Path("s.scr"), script);
  Write(Path("ro.rec"), "kept");
  ASSERT_EQ(chmod(Path("ro.rec").c_str(), 0444), 0);
  ASSERT_EQ(symlink(Path("s.scr").c_str(), Path("link.scr").c_str()), 0);
  const std::pair<std::string, std::string> cases[] = {
      {"p.sdg", project}, {"s.scr", script}, {"link.scr", script}, {"ro.rec", "kept"}};
  for (const auto& [target, kept] : cases) {
    SCOPED_TRACE(target);
    std::vector<std::string> output;
    EXPECT_EQ(
        RunWith({Path("p.sdg"), "turbo", "/inpfile=" + Path("s.scr"), "/outfile=" + Path(target)}, Options(), &output),
        1)
        << testing::PrintToString(output);
    EXPECT_TRUE(Holds(output, "nothing is recorded")) << testing::PrintToString(output);
    EXPECT_TRUE(Slurp(Path(target)) == kept) << "the file changed";
  }
}

// A folder, a FIFO or a device as the script or the project is refused at
// once with the read error and its reason, like a missing file (a mistyped
// project is one, with or without a folder in its name): the run ends with
// 1, nothing waits for a writer, no named object stays behind.
TEST_F(E2e, AScriptOrProjectThatIsNoRegularFileIsRefusedAtOnce) {
  Write(Path("s.scr"), "TURBO\nWAIT 5\n");
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  const struct {
    std::vector<std::string> args;
    const char* told;
  } cases[] = {
      {{DEFAULT_PROJECT, "turbo", "/inpfile=" + Path("folder")}, "is a folder, not a file."},
      {{DEFAULT_PROJECT, "turbo", "/inpfile=" + Path("fifo")}, "is not a regular file"},
      {{DEFAULT_PROJECT, "turbo", "/inpfile=/dev/zero"}, "is not a regular file"},
      {{Path("fifo"), "turbo", "/inpfile=" + Path("s.scr")}, "is not a regular file"},
      {{Path("folder"), "turbo", "/inpfile=" + Path("s.scr")}, "is a folder, not a file."},
      {{"missing.sdg", "turbo", "/inpfile=" + Path("s.scr")}, "'missing.sdg': No such file or directory"},
      {{"turbo", Path("no/such.sdg"), "/inpfile=" + Path("s.scr")}, "no/such.sdg': No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> output;
    EXPECT_EQ(RunWith(c.args, Options(), &output), 1) << testing::PrintToString(output);
    EXPECT_TRUE(Holds(output, "The file could not be read!")) << testing::PrintToString(output);
    EXPECT_TRUE(Holds(output, c.told)) << testing::PrintToString(output);
    EXPECT_EQ(NamedObjectsLeft(prefix_), 0);
  }
}

// A recording into a FIFO (named by /outfile= or by OUTFILE during the run)
// or over an include script being played is refused with a box at once:
// nothing waits for a reader, nothing is written, the run ends with 1.
TEST_F(E2e, ARecordingIntoAFifoOrOverAPlayingIncludeIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  const std::string include = "WAIT 2\nOUTFILE " + Path("inc.scr") + "\nWAIT 2\n";
  Write(Path("s.scr"), "TURBO\nWAIT 2\n");
  Write(Path("o.scr"), "TURBO\nWAIT 2\nOUTFILE " + Path("fifo") + "\nWAIT 2\n");
  Write(Path("m.scr"), "TURBO\nWAIT 2\nINFILE " + Path("inc.scr") + "\nWAIT 2\n");
  Write(Path("inc.scr"), include);
  const struct {
    const char* what;
    std::string script, recording;
    const char* told;
  } cases[] = {
      {"/outfile= a FIFO", "s.scr", "fifo", "is not a regular file (a pipe, a device or a socket)."},
      {"OUTFILE a FIFO", "o.scr", "r.rec", "is not a regular file (a pipe, a device or a socket)."},
      {"OUTFILE the include", "m.scr", "r.rec", "would overwrite the input script; nothing is recorded."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    plattest::Peer emu(EMU63_PROGRAM,
                       {DEFAULT_PROJECT, "turbo", "/inpfile=" + Path(c.script), "/outfile=" + Path(c.recording)},
                       Options());
    ASSERT_TRUE(emu.started());
    // A run that hangs in an open is ended, and the case fails.
    const int code = emu.Wait(20000);
    for (bool eof = false; !eof;) emu.ReadLine(&eof);
    EXPECT_EQ(code, 1) << testing::PrintToString(emu.Lines());
    EXPECT_TRUE(Holds(emu.Lines(), "The file could not be written!")) << testing::PrintToString(emu.Lines());
    EXPECT_TRUE(Holds(emu.Lines(), c.told)) << testing::PrintToString(emu.Lines());
  }
  EXPECT_EQ(Slurp(Path("inc.scr")), include);
}

// SIGTERM or SIGINT while the start-up runs (a box that waits for a person,
// the splash) ends the program as the README promises, without a failure
// of its own, and the
// stored settings stay: the next start finds Valid=1, the zoom and the
// recent files as they were.
TEST_F(E2e, ASignalDuringTheStartUpEndsItAndKeepsTheSettings) {
  std::ofstream(Path("bad.sdg")) << "not a project";
  const struct {
    const char* what;
    std::vector<std::string> args;
    int splashMs;
    int signal;
    int delayMs;  // after the start-up took the settings file (-1: at once)
    int code;     // the highest exit code (-2: the signal may come before it is caught)
  } cases[] = {
      {"the unknown argument's box", {"/bogus"}, 0, SIGTERM, 500, 0},
      // The project that could not be read makes the run's exit code 1.
      {"the project's read error", {Path("bad.sdg")}, 0, SIGINT, 500, 1},
      {"the splash", {}, 60000, SIGTERM, 500, 0},
      {"at once", {"/bogus"}, 0, SIGTERM, -1, -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    plat::WritePrivateProfileString("Settings", "Valid", "1", "emu63.INI");
    plat::WritePrivateProfileString("Settings", "Zoom", "150", "emu63.INI");
    plat::WritePrivateProfileString("Recent File List", "File1", DEFAULT_PROJECT, "emu63.INI");
    plat::WritePrivateProfileString("COMPATIBILITY", "QM2911", std::to_string(c.splashMs).c_str(), "win.ini");
    plattest::PeerOptions options = Options(false);
    for (auto& [name, value] : options.env)
      if (name == "EMU63_MSGBOX_ANSWER") value = std::nullopt;
    plattest::Peer emu(EMU63_PROGRAM, c.args, options);
    ASSERT_TRUE(emu.started());
    if (c.delayMs >= 0) {
      // The start-up has taken the settings file (it marks the run as not
      // finished yet) and goes on.
      char valid[16] = "1";
      for (int i = 0; i < 500 && std::strcmp(valid, "0") != 0; ++i) {
        usleep(20000);
        plat::GetPrivateProfileString("Settings", "Valid", "", valid, sizeof valid, "emu63.INI");
      }
      ASSERT_STREQ(valid, "0");
      usleep(static_cast<useconds_t>(c.delayMs) * 1000);
    }
    kill(emu.pid(), c.signal);
    const int code = emu.Wait(10000);
    if (c.code != -2) {
      EXPECT_GE(code, 0) << testing::PrintToString(emu.Lines());
      EXPECT_LE(code, c.code) << testing::PrintToString(emu.Lines());
    }
    EXPECT_NE(code, -1) << "ended by itself";
    char value[1024];
    plat::GetPrivateProfileString("Settings", "Valid", "", value, sizeof value, "emu63.INI");
    EXPECT_STREQ(value, "1");
    plat::GetPrivateProfileString("Settings", "Zoom", "", value, sizeof value, "emu63.INI");
    EXPECT_STREQ(value, "150");
    plat::GetPrivateProfileString("Recent File List", "File1", "", value, sizeof value, "emu63.INI");
    EXPECT_STREQ(value, DEFAULT_PROJECT);
    EXPECT_EQ(NamedObjectsLeft(prefix_), 0);
  }
}

}  // namespace
