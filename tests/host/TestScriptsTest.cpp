// Test scripts in the running shell: the player's keywords, waits, loops and
// includes, the recorder's lines, and the telegram and EEPROM forms.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLineEdit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "ShellFixture.h"
#include "host/shell/FrontPanelHost.h"
#include "host/project/ShellState.h"
#include "host/links/SimCom.h"
#include "host/shell/SimWindow.h"
#include "host/project/HostResources.h"
#include "host/shell/StartShell.h"
#include "host/scripts/ProgramRun.h"
#include "host/scripts/TestScripts.h"
#include "host/shell/ValueDialogs.h"

namespace {

std::uint32_t FixedTick() { return 1000; }

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  for (std::string line; std::getline(ss, line);) out.push_back(line);
  return out;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class ScriptTest : public ShellTest {
 protected:
  void SetUp() override {
    setenv("EMU63_NO_PLUGIN", "1", 1);
    ShellTest::SetUp();
    SetTickSource(FixedTick);
    WriteIni("Settings", "Valid", "1");
    WriteIni("Settings", "ViewIO", "1");
    WriteIni("Settings", "AutoLoad", "0");
  }
  void TearDown() override {
    ShellTest::TearDown();
    unsetenv("EMU63_NO_PLUGIN");
  }
  // Starts with the script (none when empty) and a recording, runs `steps`.
  bool Begin(const std::string& script, bool withScript = true) {
    std::vector<std::string> args;
    if (withScript) {
      Write(Path("in.txt"), script);
      args.push_back("/inpfile=" + Path("in.txt"));
    }
    args.push_back("/outfile=" + Path("out.rec"));
    return Start(args);
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) SimulationStep(1);
  }
  std::string Recording() { return Slurp(Path("out.rec")); }
  // The lines of the step whose wait line reads `cycle` as its tenths part
  // and time, e.g. "(00:00:00.4)".
  std::string StepLines(const std::string& stamp) {
    const std::string rec = Recording();
    const std::size_t at = rec.find(stamp + ")\n");
    if (at == std::string::npos) return "<none>";
    const std::size_t start = rec.find('\n', at) + 1;
    const std::size_t end = rec.find("wait ", start);
    return rec.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }
};

TEST_F(ScriptTest, WaitLinesCountStepsAndShowTheSimulatedTime) {
  WriteIni("Settings", "ViewIO", "0");  // no output lines between the keys
  ASSERT_TRUE(Begin("WAIT 200\nKEY 1000\nWAIT 25\nKEY 0\nWAIT 36000\n"));
  Steps(226);
  const std::string rec = Recording();
  EXPECT_NE(rec.find("wait 0 (00:00:00.1)\n"), std::string::npos) << rec.substr(0, 200);
  // The 25 steps between the keys are counted by the wait lines between
  // them (the operating page shown may print in between), the last one
  // stamped with the time of the release.
  const std::size_t press = rec.find("key 1000\n");
  const std::size_t release = rec.find("key 0000\n");
  ASSERT_NE(press, std::string::npos) << rec;
  ASSERT_NE(release, std::string::npos) << rec;
  int waited = 0;
  std::string lastStamp;
  std::istringstream between(rec.substr(press, release - press));
  for (std::string line; std::getline(between, line);) {
    int n = 0;
    char stamp[32] = {};
    if (std::sscanf(line.c_str(), "wait %d %31s", &n, stamp) == 2) waited += n, lastStamp = stamp;
  }
  EXPECT_EQ(waited, 25) << rec;
  EXPECT_EQ(lastStamp, "(00:00:22.6)") << rec;
  // The last wait line counts to the closing cycle; the clock wraps daily.
  Shared->cycleCounter = 36005;
  SetTickSource(FixedTick);
  Stop();
  EXPECT_NE(Recording().find("(01:00:00.5)\noutfile\n"), std::string::npos) << Recording();
}

TEST_F(ScriptTest, WaitCountsAreWholeStepsAndBadCountsReadZero) {
  ASSERT_TRUE(Begin("WAIT 3\nKEY 1000\nWAIT -1\nPAUSE -1\nKEY 0001\nWAIT 99999999999\nKEY 0\n"));
  Steps(3);
  EXPECT_EQ(Count(Recording(), "key "), 0) << "three steps of waiting";
  Steps(1);
  // -1 and an overflowing count wait no step: all three keys in step 4.
  EXPECT_NE(Recording().find("wait 3 (00:00:00.4)\nkey 1000\nkey 0001\nkey 0000\n"), std::string::npos) << Recording();
}

// A script line holds at most 255 bytes (the rest is dropped), ends its
// content at a zero byte and loses a carriage return before its end; the
// last line needs no line end. Comments are recorded as read.
TEST_F(ScriptTest, ScriptLinesAreCutAt255BytesEndAtAZeroAndLoseTheirCarriageReturn) {
  const std::string script = std::string("; a\0hidden\n", 11) + ";" + std::string(300, 'x') + "\n; cr\r\n" + ";" +
                             std::string(253, 'y') + "\rzz\r\n;\r\r\n;" + std::string(256, 'w') + "\n;b" +
                             std::string(2, '\0') + std::string(600, 'v') + "\n; last";
  ASSERT_TRUE(Begin(script));
  Steps(1);
  Stop();
  const std::string want = "; a\n;" + std::string(254, 'x') + "\n; cr\n;" + std::string(253, 'y') + "\n;\r\n;" +
                           std::string(254, 'w') + "\n;b\n; last\n";
  EXPECT_NE(Recording().find(want), std::string::npos) << Recording();
}

TEST_F(ScriptTest, KeysByTheTableAndThePollWithoutAScript) {
  ASSERT_TRUE(Begin("KEY 1001\nWAIT 2\nKEY 0\n"));
  Steps(1);
  EXPECT_EQ(Shared->keyBits, 0x9) << "AH and OK";
  Steps(3);
  const std::string rec = Recording();
  EXPECT_LT(rec.find("key 1001"), rec.find("key 0000"));
  Stop();

  ASSERT_TRUE(Begin("", false));
  static bool up = false;
  Panel.getKey = [](int i) { return i == 2 && up ? 1 : 0; };
  Spin(50);
  ASSERT_NE(Shared->frontPanelWindow, 0u) << "the panel is made at the first paint";
  Steps(2);
  up = true;
  Steps(1);
  up = false;
  Steps(1);
  const std::string polled = Recording();
  EXPECT_LT(polled.find("key 0010"), polled.find("key 0000")) << polled;
  EXPECT_EQ(polled.substr(0, 4), ";;;\n") << "a recording without script has the header";
}

TEST_F(ScriptTest, AWaitlessLoopRunsOnePassAStep) {
  ASSERT_TRUE(Begin("LOOP\n; pass\nENDLOOP\n"));
  Steps(5);
  EXPECT_EQ(Count(Recording(), "; pass"), 6) << "two in the first step, then one a step";
}

TEST_F(ScriptTest, IncludesNestSevenDeepAndMissingOnesAreSkipped) {
  for (int k = 1; k <= 8; ++k)
    Write(Path("inc" + std::to_string(k)),
          "infile " + Path("inc" + std::to_string(k + 1)) + "\n; file " + std::to_string(k) + "\n");
  // A FIFO or a folder as an include is skipped like a missing one, at once.
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0700), 0);
  ASSERT_TRUE(Begin("infile " + Path("missing") + "\ninfile " + Path("fifo") + "\ninfile " + Path("folder") +
                    "\n; next\ninfile " + Path("inc1") + "\n; main\n"));
  Steps(2);
  const std::string rec = Recording();
  EXPECT_NE(rec.find("; next"), std::string::npos);
  EXPECT_EQ(rec.find("; file 7"), std::string::npos) << "the 7th include ends where it includes";
  EXPECT_EQ(rec.find("; file 8"), std::string::npos);
  EXPECT_LT(rec.find("; file 6"), rec.find("; file 1"));
  EXPECT_LT(rec.find("; file 1"), rec.find("; main"));
  EXPECT_EQ(Shared->scriptRunning, 0) << "the script is over";
}

// A script that includes itself four times nests 21,844 files deep and wide:
// one step opens at most 100 of them and the next step goes on.
TEST_F(ScriptTest, IncludesOpenedInOneStepAreBounded) {
  const std::string self = "infile " + Path("in.txt") + "\n";
  ASSERT_TRUE(Begin(self + self + self + self + "; line\n"));
  Steps(1);
  const int first = Count(Recording(), "; line");
  EXPECT_EQ(Shared->scriptRunning, 1) << "the script goes on in the next step";
  EXPECT_LE(first, 100);
  Steps(3);
  EXPECT_GT(Count(Recording(), "; line"), first);
}

// The start-up refuses a script keyword as the project: every word that
// starts a line the player plays, the include's too, in any case, and no
// other word (INPUT's and EEPROM's own words, the recorder's output lines, a
// keyword with more or less behind it).
TEST(ScriptKeywords, EveryKeywordInAnyCaseAndNoOtherWord) {
  for (const char* word : {"WAIT", "pause", "Turbo", "LOOP", "endloop", "AppStart", "APPSTOP", "key", "ONIDLE",
                           "outfile", "Input", "EEPROM", "infile", "INFILE"})
    EXPECT_TRUE(IsScriptKeyword(word)) << word;
  for (const char* word : {"", "inp1", "di3", "COMM", "kp", "write", "dump", "output", "print", "page", "led1", "waits",
                           "wai", "loop ", " key", "endloo"})
    EXPECT_FALSE(IsScriptKeyword(word)) << word;
}

TEST(ScriptEeprom, WordsAreStoredOnlyWhereBothBytesFit) {
  struct Case {
    const char* args;
    bool taken;
    std::vector<std::pair<int, int>> bytes;  // offset, value
  };
  const Case cases[] = {
      {" [07FE] 1234", true, {{2046, 0x34}, {2047, 0x12}}},
      {" [0800] 1", false, {}},
      {" [07FE] 1 2", true, {{2046, 1}, {2047, 0}}},
      {" [07FF] 1", true, {}},
      {" [0000] 12345 1", true, {}},
      {" [0010] abcd x 5", true, {{16, 0xCD}, {17, 0xAB}}},
      {" 0010 1", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> words(2049, 0xEE);  // one guard byte
    EXPECT_EQ(EepromWrite(c.args, words.data()), c.taken) << c.args;
    int changed = 0;
    for (int i = 0; i < 2049; ++i) changed += words[i] != 0xEE;
    EXPECT_EQ(changed, static_cast<int>(c.bytes.size())) << c.args;
    for (const auto& [offset, value] : c.bytes) EXPECT_EQ(words[offset], value) << c.args;
  }
}

TEST_F(ScriptTest, EepromWriteRestartsTheDeviceWithTheWords) {
  ASSERT_TRUE(Begin("EEPROM WRITE [07FE] 1234\n"));
  Steps(1);
  EXPECT_EQ(Shared->eepromWords[2046], 0x34);
  EXPECT_EQ(Shared->eepromWords[2047], 0x12);
  EXPECT_NE(Recording().find("EEPROM WRITE [07FE] 1234\n"), std::string::npos) << "copied";
}

TEST_F(ScriptTest, CommTextsAreFramedAsTheUnitReadsThem) {
  ASSERT_TRUE(Begin("WAIT 1000\n"));
  struct Case {
    std::string text;
    std::string bytes;
    std::uint16_t length;
  };
  const std::string eot = "\x04", enq = "\x05", stx = "\x02", etx = "\x03";
  const Case cases[] = {
      {"0012", eot + "0012" + enq, 6},
      {eot + "0012" + enq, eot + "0012" + enq, 6},
      {"0012=5", eot + "00" + stx + "12=5" + etx + "\x08", 10},
      {"# 04 02 01 02 01", std::string("\x04\x02\x01\x02\x01", 5), 0x8005},
      {"0034", eot + "0034" + enq, 6},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(PlaceScriptRequest(c.text)) << c.text;
    EXPECT_EQ(Shared->requestLength, c.length) << c.text;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Shared->requestTelegram), c.length & 0x7FFF), c.bytes) << c.text;
    EXPECT_EQ(Shared->telegramPending, 1);
  }
  Shared->telegramPending = 0;
  EXPECT_FALSE(PlaceScriptRequest(std::string(600, 'A'))) << "does not fit 500 bytes";
  EXPECT_FALSE(PlaceScriptRequest(std::string(500, 'A')));
  EXPECT_EQ(Shared->telegramPending, 0) << "nothing pending after a refusal";
  EXPECT_EQ(Shared->requestLength, 6) << "nothing written";
}

TEST_F(ScriptTest, ScriptRequestsGoBeforeMailboxesAndContinuedLinesJoin) {
  ASSERT_TRUE(Begin("INPUT COMM \"00\"\\\n   \"12\"\nWAIT 3\n"));
  ResetSimCom();
  QueueScriptTelegram("34");
  Steps(1);
  EXPECT_NE(StepLines("(00:00:00.1").find("input comm  \"0012\"\n"), std::string::npos) << Recording();
  Steps(1);
  EXPECT_NE(StepLines("(00:00:00.2").find("input comm  \"0034\""), std::string::npos) << Recording();
}

TEST(ScriptTelegramLines, LongTextsWrapAtColumn75AndBinaryAtSixteenBytes) {
  std::string text =
      "\x04"
      "00\x02";
  for (int i = 0; i < 70; ++i) text += static_cast<char>('A' + i % 26);
  text += "\x03";
  const std::string lines =
      TelegramLines(true, reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<std::uint16_t>(text.size()));
  const std::vector<std::string> split = Lines(lines);
  ASSERT_EQ(split.size(), 2u) << lines;
  // EOT and STX count a column each though they are not written.
  EXPECT_EQ(split[0].size(), 13u + 58 + 2) << split[0];
  EXPECT_EQ(split[0].substr(0, 15), "input comm  \"00");
  EXPECT_EQ(split[0].substr(split[0].size() - 2), "\"\\");
  EXPECT_EQ(split[1].substr(0, 13), std::string(12, ' ') + "\"");

  const std::uint8_t ack[] = {6, 'x'};
  EXPECT_EQ(TelegramLines(false, ack, 2), "output comm \"(ACK)x\"\n");
  std::uint8_t bin[18];
  for (int i = 0; i < 18; ++i) bin[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(TelegramLines(false, bin, 0x8000 | 18),
            "output comm \"# 00 01 02 03 04 05 06 07  08 09 0A 0B 0C 0D 0E 0F\"\\\n"
            "            \"  10 11\"\n");
}

// A script that is missing, a folder, a FIFO, a device or unreadable: the
// read error with the reason, at once (nothing waits for a writer), the
// fields writable, the run's exit code 1.
TEST_F(ScriptTest, AScriptThatCannotBeReadIsReportedAndLeavesTheFieldsWritable) {
  ASSERT_EQ(mkfifo(Path("fifo.txt").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0700), 0);
  Write(Path("locked.txt"), "WAIT 5\n");
  ASSERT_EQ(chmod(Path("locked.txt").c_str(), 0), 0);
  const std::pair<std::string, std::string> cases[] = {
      {Path("nothere.txt"), ": No such file or directory"},
      {Path("folder"), " is a folder, not a file."},
      {Path("fifo.txt"), " is not a regular file (a pipe, a device or a socket)."},
      {"/dev/zero", " is not a regular file (a pipe, a device or a socket)."},
      {Path("locked.txt"), ": Permission denied"},
  };
  for (const auto& [script, reason] : cases) {
    SCOPED_TRACE(script);
    // Root reads a file without permissions.
    if (reason == ": Permission denied" && geteuid() == 0) continue;
    ASSERT_TRUE(Start({"/english", "/inpfile=" + script}));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "Controller simulation EMU/TQ63|The file could not be read!\n\n'" + script + "'" + reason);
    EXPECT_EQ(Shared->scriptRunning, 0);
    EXPECT_EQ(ScriptExitCode(), 1);
    auto* inp1 = reinterpret_cast<QWidget*>(Shared->inputsDialog)->findChild<QLineEdit*>("1015");
    EXPECT_FALSE(inp1->isReadOnly());
    Stop();
    boxes_.clear();
  }
  ASSERT_TRUE(Start({"/outfile=" + Path("no/such/dir/out.rec")}));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("out.rec"), std::string::npos);
}

// The recording never replaces the open project or a script being played
// (the same file by another path or a link too) nor a read-only file, also
// for root, and is never anything but a regular file: a box, the run's exit
// code 1, the file as it was. OUTFILE in the script follows the same rule.
TEST_F(ScriptTest, ARecordingThatWouldReplaceTheProjectTheScriptOrAReadOnlyFileIsRefused) {
  const QByteArray bytes = DefaultProjectBytes();
  const std::string project = Path("p.sdg");
  std::ofstream(project, std::ios::binary).write(bytes.constData(), bytes.size());
  const std::string script = "WAIT 2\n";
  Write(Path("in.txt"), script);
  ASSERT_EQ(symlink(project.c_str(), Path("link.sdg").c_str()), 0);
  ASSERT_EQ(mkdir(Path("sub").c_str(), 0700), 0);
  Write(Path("readonly.rec"), "kept");
  ASSERT_EQ(chmod(Path("readonly.rec").c_str(), 0444), 0);
  const std::string projectText = "would overwrite the open project file; nothing is recorded.";
  const std::string scriptText = "would overwrite the input script; nothing is recorded.";
  const struct Case {
    std::string target;
    std::string told;  // "" = allowed
  } cases[] = {
      {project, projectText},
      {Path("link.sdg"), projectText},
      {Path("sub/../p.sdg"), projectText},
      {Path("in.txt"), scriptText},
      {Path("readonly.rec"), "is read-only; nothing is recorded."},
      {Path("sub"), "is a folder, not a file."},
      {"/dev/null", "is not a regular file (a pipe, a device or a socket)."},
      {Path("new.rec"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    ASSERT_TRUE(Start({"/english", project, "/inpfile=" + Path("in.txt"), "/outfile=" + c.target}));
    Steps(3);
    const bool told = !boxes_.empty() && boxes_[0].find(c.told) != std::string::npos;
    if (c.told.empty()) {
      EXPECT_TRUE(boxes_.empty()) << testing::PrintToString(boxes_);
      EXPECT_EQ(ScriptExitCode(), 0);
    } else {
      EXPECT_TRUE(told) << testing::PrintToString(boxes_);
      EXPECT_EQ(ScriptExitCode(), 1);
    }
    Stop();
    boxes_.clear();
  }
  EXPECT_EQ(Slurp(project), bytes.toStdString());
  EXPECT_EQ(Slurp(Path("in.txt")), script);
  EXPECT_EQ(Slurp(Path("readonly.rec")), "kept");

  // The project the auto-load is about to open counts as the open one; a
  // project named on the command line, even one that cannot be read, turns
  // the auto-load off, and the most recent project may then be recorded over.
  const std::string recent = Path("recent.sdg");
  const struct AutoLoadCase {
    std::vector<std::string> args;
    std::string told;    // the box; "" = none
    std::string opened;  // the project open afterwards
    bool recorded;       // the recording replaced recent.sdg
  } autoLoadCases[] = {
      {{"/english", "/outfile=" + recent}, projectText, recent, false},
      {{"/english", Path("missing.sdg"), "/inpfile=" + Path("in.txt"), "/outfile=" + recent, "turbo"},
       "The file could not be read!",
       "",
       true},
  };
  WriteIni("Settings", "AutoLoad", "1");
  for (const AutoLoadCase& c : autoLoadCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::ofstream(recent, std::ios::binary | std::ios::trunc).write(bytes.constData(), bytes.size());
    WriteIni("Settings", "LastFileName", recent.c_str());
    WriteIni("Recent File List", "File1", recent.c_str());
    ASSERT_TRUE(Start(c.args));
    Steps(3);
    ASSERT_EQ(boxes_.size(), 1u) << testing::PrintToString(boxes_);
    EXPECT_NE(boxes_[0].find(c.told), std::string::npos) << boxes_[0];
    Spin(50);
    EXPECT_EQ(Shell.projectFileName, c.opened);
    Stop();
    boxes_.clear();
    if (c.recorded) {
      EXPECT_NE(Slurp(recent).find("wait "), std::string::npos) << "the recording was written";
    } else {
      EXPECT_EQ(Slurp(recent), bytes.toStdString());
    }
  }
  WriteIni("Settings", "AutoLoad", "0");

  // OUTFILE in the script: the open project is refused, the old recording
  // ends as OUTFILE ends it.
  Write(Path("in.txt"), "OUTFILE " + project + "\nWAIT 2\n");
  ASSERT_TRUE(Start({"/english", project, "/inpfile=" + Path("in.txt"), "/outfile=" + Path("first.rec")}));
  Steps(3);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find(projectText), std::string::npos) << boxes_[0];
  EXPECT_EQ(Slurp(project), bytes.toStdString());
  Stop();
  boxes_.clear();

  // OUTFILE naming an include that is being played.
  const std::string include = "WAIT 2\nOUTFILE " + Path("inc.txt") + "\nWAIT 2\n";
  Write(Path("inc.txt"), include);
  Write(Path("in.txt"), "WAIT 2\ninfile " + Path("inc.txt") + "\nWAIT 2\n");
  ASSERT_TRUE(Start({"/english", project, "/inpfile=" + Path("in.txt"), "/outfile=" + Path("first.rec")}));
  Steps(6);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find(scriptText), std::string::npos) << boxes_[0];
  EXPECT_EQ(ScriptExitCode(), 1);
  EXPECT_EQ(Slurp(Path("inc.txt")), include);
}

TEST_F(ScriptTest, InputsAndPlantValuesAreTakenAtOnceAndRecorded) {
  ASSERT_TRUE(Begin("INPUT INP1 12,5\nINPUT DI3 1\nINPUT TU 2\nWAIT 1\nINPUT INP1\nWAIT 1\n"));
  Steps(1);
  EXPECT_FLOAT_EQ(Shared->inputValue[0], 12.5f);
  EXPECT_EQ(Shared->digitalInput[2], 1);
  EXPECT_FLOAT_EQ(Shared->plantTu, 2.0f);
  Steps(1);
  EXPECT_EQ(Shared->inputGiven[0], 0) << "INPUT INP1 with nothing behind empties the field";
  const std::string rec = Recording();
  for (const char* line : {"input inp1 12,5\n", "input di3 1\n", "input tu 2.000\n", "input inp1 \n"})
    EXPECT_NE(rec.find(line), std::string::npos) << line;
}

TEST_F(ScriptTest, OnIdleHandsTheUserSomeStepsThenResumes) {
  ASSERT_TRUE(Begin("ONIDLE 3\n; back\n"));
  Steps(1);
  EXPECT_EQ(Shared->scriptRunning, 1);
  for (int i = 0; i < 3; ++i) {
    Steps(1);
    EXPECT_EQ(Shared->scriptRunning, 0) << "idle step " << i + 1;
  }
  EXPECT_EQ(Recording().find("; back"), std::string::npos);
  Steps(1);
  EXPECT_NE(StepLines("(00:00:00.5").find("; back"), std::string::npos) << Recording();
}

TEST_F(ScriptTest, AppStartRunsAProgramWithoutAShellAndAppStopEndsIt) {
  const std::string pidFile = Path("pid");
  ASSERT_TRUE(Begin("APPSTART /bin/sh -c \"echo $$ > " + pidFile + "; exec sleep 30\"\nWAIT 20\nAPPSTOP\nWAIT 5\n"));
  Steps(20);
  for (int i = 0; i < 200 && Slurp(pidFile).empty(); ++i) Spin(10);
  const std::string text = Slurp(pidFile);
  ASSERT_FALSE(text.empty());
  const int pid = std::atoi(text.c_str());
  EXPECT_EQ(kill(pid, 0), 0) << "running";
  Steps(1);
  Spin(200);
  Steps(2);
  EXPECT_NE(kill(pid, 0), 0) << "ended and reaped";
}

TEST_F(ScriptTest, AWriteErrorClosesTheRecordingWithABox) {
  ASSERT_TRUE(Start({"/outfile=/dev/full"}));
  Steps(2);
  ASSERT_EQ(boxes_.size(), 1u) << "one box, then nothing more is written";
  EXPECT_NE(boxes_[0].find("/dev/full"), std::string::npos);
  EXPECT_EQ(ScriptExitCode(), 1);
}

TEST_F(ScriptTest, AContinuedTextTooLongForTheBufferIsRefusedWhole) {
  const std::string part(200, 'A');
  ASSERT_TRUE(Begin("INPUT COMM \"00" + part + "\"\\\n  \"" + part + "\"\\\n  \"" + part + "\"\nWAIT 2\n"));
  Steps(1);
  EXPECT_EQ(Shared->telegramPending, 0);
  EXPECT_EQ(Recording().find("input comm"), std::string::npos);
}

}  // namespace
