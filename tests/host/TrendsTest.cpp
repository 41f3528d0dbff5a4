// The host's trends against the recording fake: creation, the feed and its
// means, the device's scales, showing one trend at a time, the "Trend1"
// defaults and their editing, the save prompt; the L1READ trend's block list,
// selection, creation, definition file and project block.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>

#include "FakeTrendRecorder.h"
#include "LinkTestSupport.h"
#include "host/shell/MainWindow.h"
#include "host/project/ShellState.h"
#include "host/project/TrendHost.h"
#include "host/project/Trends.h"
#include "interfaces/LeBytes.h"
#include "platform/Profile.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/DeviceState.h"
#include "support/EngineHarness.h"
#include "support/ProbeTypes.h"

namespace {

// The tests run the host's trend functions against a fake recorder, which keeps the settings,
// samples and calls it receives so that they can be compared. Values go in through the shared
// block or the outputs of a probe block, a step feeds them to the trends, and the fake shows what
// arrived. The controller trends come from Create; the L1READ trend also needs an engineering that
// was booted and had its blocks collected. The host's trend state outlives a single call, so the
// order of loading, showing and collecting matters in most tests.
constexpr int SOURCE = 4;  // probe type: outputs that feed the L1READ inputs

// The fixture owns the shared block, the installed fake and the probe type. A test calls Create
// first, and Boot as well when it needs L1READ blocks.
class TrendsTest : public plattest::PlatformTest {
 protected:
  // The shared block must exist before its language and instance are set, and the fake must be
  // installed before a test creates trends, since creation goes through the recorder interface.
  void SetUp() override {
    plattest::PlatformTest::SetUp();
    // A shell closed by an earlier test ended the application's loop, which
    // makes every modal loop return at once; one round of the loop undoes it.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    AllocateSharedBlocks();
    Shared->language = 1;
    Shared->instance = 0x1234;
    SetTrendRecorderApi(&ResetFakeTrendRecorder());
  }
  // The trends go first, while the fake is still installed to take the calls and the shared block
  // still exists.
  void TearDown() override {
    DestroyTrends();
    SetTrendRecorderApi(nullptr);
    SetTrendProfileWriter(nullptr);
    FreeSharedBlocks();
    source_.reset();
    ResetDevice();
    plattest::PlatformTest::TearDown();
  }
  // The defaults are applied to existing trends, so the trends are created first.
  void Create() {
    CreateControllerTrends();
    LoadTrendChannelDefaults();
  }
  // The trend must exist, because the result of the search is dereferenced as it is. Fetch it
  // again after anything that may destroy or recreate the trend.
  FakeTrend& T(int which) { return *FakeRecorder.Find(TrendHandleOf(which)); }
  // A key written here reaches the trends only with the next LoadTrendChannelDefaults.
  void Ini(const char* key, const char* value) { plat::WritePrivateProfileString("Trend1", key, value, "emu63.ini"); }
  // The counter is given by the test because its value decides which trends take a sample in this
  // step.
  void Step(std::uint32_t counter) {
    Shared->cycleCounter = counter;
    FeedControllerTrends();
  }
  // An engineering with L1READ blocks (and a probe block 100 to feed them),
  // running, its blocks collected as at a run start.
  void Boot(const char* blocks) {
    // Seven analog and twelve digital outputs, as many as the L1READ trend has channels.
    ProbeCounts c;
    c.A = 7;
    c.D = 12;
    source_ = std::make_unique<ProbeType>(SOURCE, "SOURCE", c, std::vector<BlockNumberRange>{{100, 450}}, 0);
    ASSERT_EQ(BootFrom(EngineeringBuilder().Blocks(blocks)), 0) << blocks;
    ASSERT_TRUE(StartEngineering());
    CollectTrendBlockList();
  }
  // Runs command 30051 with the selection dialog answered: pick the entry
  // (-1: Cancel); the names it offered land in offered.
  void ShowL1Read(int pick, std::vector<std::string>* offered = nullptr) {
    // The answer is queued before the command runs, because the command returns only after the
    // dialog is closed; the timer fires inside the dialog's own loop. It needs at least two L1READ
    // blocks: with a single one the trend is shown without a selection.
    QTimer::singleShot(0, [=] {
      QWidget* d = QApplication::activeModalWidget();
      ASSERT_NE(d, nullptr);
      auto* combo = d->findChild<QComboBox*>("1122");
      if (offered != nullptr)
        for (int i = 0; i < combo->count(); ++i) offered->push_back(combo->itemText(i).toStdString());
      // The dialog's children are found by their object names: 1 is OK, 2 is Cancel and 1122 is
      // the list of blocks.
      if (pick < 0) {
        d->findChild<QPushButton*>("2")->click();
      } else {
        combo->setCurrentIndex(pick);
        d->findChild<QPushButton*>("1")->click();
      }
    });
    MainWindowCommand(30051, 0);
  }
  // Held by the fixture so that the probe type lives on after Boot has returned.
  std::unique_ptr<ProbeType> source_;
};

TEST_F(TrendsTest, CreatesThreeTrendsWithTitlesInTheLanguage) {
  Shared->language = 2;
  Create();
  // With 1800 samples these intervals give the spans in the titles: 1800 x 200 ms is 360 s or 6
  // minutes, and ten and a hundred times that for the others.
  const std::uint32_t intervals[] = {200, 2000, 20000};
  const char* titles[] = {"Tendance/EMU63 (6 min.)", "Tendance/EMU63 (60 min.)", "Tendance/EMU63 (600 min.)"};
  for (int i = 0; i < 3; ++i) {
    const FakeTrend& t = T(i);
    EXPECT_EQ(t.instance, 0x1234u);
    EXPECT_EQ(t.style, 7);
    EXPECT_EQ(t.intervalMs, intervals[i]);
    EXPECT_EQ(t.samples, 1800u);
    EXPECT_EQ(t.flag, 1u);
    EXPECT_EQ(t.analogCount, 6);
    EXPECT_EQ(t.digitalCount, 5);
    EXPECT_EQ(t.title, titles[i]);
    EXPECT_EQ(t.language, 2);
    EXPECT_EQ(t.config.analog[0].Text(), "Consigne");
    EXPECT_EQ(t.config.analog[3].Text(), "Ecart de r\xE9glage");
    EXPECT_EQ(t.config.digital[0].Text(), "Auto/Manuel");
    EXPECT_EQ(t.config.digital[4].Text(), "FAIL de r\xE9gulat.");
  }
  EXPECT_EQ(TrendHandleOf(3), 0u) << "no L1READ trend before it is shown";
  DestroyTrends();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(TrendHandleOf(i), 0u);
  EXPECT_TRUE(FakeRecorder.trends.empty());
}

TEST_F(TrendsTest, FeedTakesEvenStepsAndMeansOfTenAndOfAHundred) {
  Create();
  // The value equals the step number, so the expected means can be worked out by hand. The 100
  // even steps give 100 samples, 10 means of ten and 1 mean of a hundred.
  for (std::uint32_t n = 1; n <= 200; ++n) {
    Shared->controllerTrend[0].value = static_cast<float>(n);
    // The status bit is set in the very last step only, yet it must show in the coarse trends too:
    // digital channels are not averaged away.
    Shared->controllerStatus = n == 200 ? 0x10 : 0;
    Step(n);
  }
  ASSERT_EQ(T(0).analog.size(), 100u) << "odd steps feed nothing";
  EXPECT_EQ(T(0).analog[0][0], 2.0f);
  ASSERT_EQ(T(1).analog.size(), 10u);
  EXPECT_EQ(T(1).analog[0][0], 11.0f) << "mean of 2, 4 .. 20";
  // The last ten even steps are 182 to 200, with the mean 191.
  EXPECT_EQ(T(1).analog[9][0], 191.0f);
  ASSERT_EQ(T(2).analog.size(), 1u);
  EXPECT_EQ(T(2).analog[0][0], 101.0f) << "mean of 2, 4 .. 200";
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(T(i).digital.back()[4], 1) << "controller FAIL in trend " << i;
    EXPECT_EQ(T(i).digital.back()[0], 0);
  }
}

TEST_F(TrendsTest, ADeviceScaleChangeReachesAllTrendsInOneStepAndNeedsNoSave) {
  Create();
  // The first step takes over the scales the device has at the start; only after it can a step
  // without changes be observed.
  Step(1);
  FakeRecorder.ClearCalls();
  Step(2);
  EXPECT_EQ(FakeRecorder.Count("SetChannelConfig"), 0) << "unchanged scales are not applied again";
  Shared->controllerTrend[1].scaleStart = -10.0f;
  Shared->controllerTrend[1].scaleEnd = 250.0f;
  // Step 3 is odd and feeds no sample, but the scales are still compared and applied, with one
  // call for each of the three trends.
  Step(3);
  EXPECT_EQ(FakeRecorder.Count("SetChannelConfig"), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(T(i).config.analog[1].ScaleMin(), -10.0f);
    EXPECT_EQ(T(i).config.analog[1].ScaleMax(), 250.0f);
  }
  EXPECT_EQ(TrendSettingsChanged(), 0);
  // A NaN scale is taken once, not at every step.
  Shared->controllerTrend2[0].scaleEnd = std::numeric_limits<float>::quiet_NaN();
  // Step 4 takes the NaN over. NaN is unequal even to itself, so a plain comparison would find a
  // change again in step 5 and in every later one.
  Step(4);
  FakeRecorder.ClearCalls();
  Step(5);
  EXPECT_EQ(FakeRecorder.Count("SetChannelConfig"), 0);
}

TEST_F(TrendsTest, OneTrendVisibleAtATimeAndTheCommandToggles) {
  Create();
  ShowTrend(0);
  EXPECT_TRUE(T(0).visible);
  ShowTrend(1);
  EXPECT_FALSE(T(0).visible);
  EXPECT_TRUE(T(1).visible);
  EXPECT_EQ(IsTrendVisible(1), 1);
  // Showing the trend that is already visible hides it, which is how one command serves for both.
  ShowTrend(1);
  EXPECT_FALSE(T(1).visible);
  EXPECT_EQ(IsTrendVisible(1), 0);
  EXPECT_EQ(IsTrendVisible(3), 0) << "no L1READ trend: not visible";
}

TEST_F(TrendsTest, DefaultsWithoutAndWithTrend1Keys) {
  Create();
  // The reference looks into the fake's own record, so the second loading further down is seen
  // through it without fetching the trend again.
  const TrendChannelConfig& c = T(0).config;
  const std::uint32_t colours[] = {0x008000, 0x000080, 0x800000, 0, 0, 0};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(c.analog[k].Colour(), colours[k]) << k;
    EXPECT_EQ(c.analog[k].Visible(), k < 3 ? 1 : 0) << k;
  }
  for (int k = 0; k < 5; ++k) EXPECT_EQ(c.digital[k].Visible(), k == 0 ? 1 : 0) << k;
  EXPECT_EQ(c.analog[0].Name(), "Setpoint");
  EXPECT_EQ(c.LeftScale(), 2);
  EXPECT_EQ(c.RightScale(), 0);

  // 21 characters, cut to the first 16 of them.
  Ini("NameAnalog1", "Temperatur der Zone 1");
  Ini("NameAnalog2", "Druck \xE4u\xDF");  // Latin-1 bytes, no UTF-8
  Ini("NameAnalog3",
      "Ventilstellgr\xC3\xB6\xC3\x9F"
      "e");                              // UTF-8
  Ini("NameAnalog4", "\xE2\x82\xAC 1");  // beyond Latin-1
  // All 32 bits are set; the colour shows the low 24, which is 0xFFFFFF.
  Ini("ColorAnalog1", "4294967295");
  Ini("VisibleAnalog4", "1");
  Ini("ScaleLeft", "70000");
  LoadTrendChannelDefaults();
  EXPECT_EQ(c.analog[0].Name(), "Temperatur der Z");
  EXPECT_EQ(c.analog[1].Name(), "Druck \xE4u\xDF");
  EXPECT_EQ(c.analog[2].Name(),
            "Ventilstellgr\xF6\xDF"
            "e");
  EXPECT_EQ(c.analog[3].Name(), "? 1");
  EXPECT_EQ(c.analog[0].Colour(), 0xFFFFFFu);
  EXPECT_EQ(c.analog[3].Visible(), 1);
  EXPECT_EQ(c.LeftScale(), 2) << "out of range: the default";
  EXPECT_EQ(c.analog[0].Text(), "Setpoint") << "the text stays the language's";
}

// The trend settings writes the editor made, in order; keys listed in
// `failing` fail.
std::vector<std::string> g_writes;
std::vector<std::string> g_failing;
// The write is noted before its result is decided, so a key that fails appears in g_writes as
// well.
int RecordingWriter(const char*, const char* key, const char* value) {
  g_writes.push_back(std::string(key) + "=" + value);
  for (const std::string& f : g_failing)
    if (f == key) return 0;
  return 1;
}

TEST_F(TrendsTest, EditingTheDefaultsWritesEachChannelInOrderAndSkipsAfterAFailure) {
  Create();
  g_writes.clear();
  // A failure skips the rest of that channel only. After ColorAnalog2 neither the name nor the
  // visibility of channel 2 follows, and the writing goes on with ColorAnalog3.
  g_failing = {"ColorAnalog2", "NameDigital1"};
  SetTrendProfileWriter(&RecordingWriter);
  FakeRecorder.dialog = [](TrendChannelConfig& c) {
    c.analog[0].SetColour(255);
    c.analog[0].SetName("PV");
    return 1;
  };
  const std::size_t before = FakeRecorder.trends.size();
  EditTrendChannelDefaults(nullptr);
  EXPECT_EQ(FakeRecorder.trends.size(), before) << "the temporary trend is gone";
  const std::vector<std::string> head(g_writes.begin(), g_writes.begin() + 5);
  // Colours are written in decimal: 128 is 0x000080 and 8388608 is 0x800000, the defaults of
  // channels 2 and 3.
  EXPECT_EQ(head, (std::vector<std::string>{"ColorAnalog1=255", "NameAnalog1=PV", "VisibleAnalog1=1",
                                            "ColorAnalog2=128", "ColorAnalog3=8388608"}));
  auto has = [](const std::string& w) { return std::find(g_writes.begin(), g_writes.end(), w) != g_writes.end(); };
  // The failed name is in the list because the writer records a key before it refuses it.
  EXPECT_TRUE(has("NameDigital1=Auto/Manual"));
  EXPECT_FALSE(has("VisibleDigital1=1")) << "after a failed name";
  // The controller trends have five digital channels, but the keys run to channel 9.
  EXPECT_TRUE(has("VisibleDigital9=0")) << "digital channels 1..9 are written";
  EXPECT_FALSE(has("ColorDigital10=0"));
  // The two scale keys come last and are written in spite of the earlier failures.
  EXPECT_EQ(g_writes[g_writes.size() - 2], "ScaleLeft=2");
  EXPECT_EQ(g_writes.back(), "ScaleRight=0");
  // The running trends keep their settings.
  EXPECT_EQ(T(0).config.analog[0].Name(), "Setpoint");
}

TEST_F(TrendsTest, LoadingOrStartingChangesNothingTheUserMustSave) {
  Create();
  EXPECT_EQ(TrendSettingsChanged(), 0) << "start on the defaults";
  // A German project's settings, loaded in English.
  Shared->language = 0;
  // Loading the defaults under language 0 puts the German texts into the trends, and the copy
  // taken next holds them as a saved project would.
  LoadTrendChannelDefaults();
  unsigned char german[TREND_CHANNEL_CONFIG_BYTES];
  GetControllerTrendConfig(german);
  Shared->language = 1;
  // Applied under English, the record gets the English texts again. This difference from the
  // loaded bytes must not count as a change.
  SetControllerTrendConfig(german);
  Step(1);
  EXPECT_EQ(TrendSettingsChanged(), 0);
  EXPECT_EQ(T(0).config.analog[0].Text(), "Setpoint");
  // A user's change counts.
  T(0).config.analog[0].SetColour(1);
  EXPECT_EQ(TrendSettingsChanged(), 1);
}

TEST_F(TrendsTest, ProjectBytesTravelUnchangedButTheTexts) {
  Create();
  TrendChannelConfig c;
  // The pattern reaches bytes that no setter below touches, so one lost or cleared on the way
  // shows up in the comparison.
  for (std::size_t i = 0; i < sizeof c; ++i)
    reinterpret_cast<unsigned char*>(&c)[i] = static_cast<unsigned char>(i * 7);
  // The pattern has overwritten the size field too, so it is set again before the record is used.
  c.SetSize(TrendChannelConfig::kSize);
  c.SetLeftScale(99);
  c.analog[0].SetColour(0xAB0000FF);
  c.analog[0].SetScaleMax(std::numeric_limits<float>::quiet_NaN());
  // Seventeen letters and no zero byte, so a copy that stops at a terminator or adds one would
  // alter the record.
  std::memcpy(c.analog[1].bytes, "ABCDEFGHIJKLMNOPQ", 17);
  // The texts as the English trend writes them, so that only they could differ.
  const char* analogTexts[] = {"Setpoint", "Process value", "Output value Y", "Deviation", "X2", "X3"};
  const char* digitalTexts[] = {"Auto/Manual", "Wint/Wext", "W/W2", "Y/Y2", "Controller FAIL"};
  for (int k = 0; k < 6; ++k) c.analog[k].SetText(analogTexts[k]);
  for (int k = 0; k < 5; ++k) c.digital[k].SetText(digitalTexts[k]);
  SetControllerTrendConfig(reinterpret_cast<const unsigned char*>(&c));
  unsigned char out[TREND_CHANNEL_CONFIG_BYTES];
  GetControllerTrendConfig(out);
  // The bytes are compared, not the values, since the NaN scale would be unequal to itself.
  EXPECT_EQ(std::memcmp(out, &c, sizeof out), 0);
}

// ---- L1READ trend -------------------------------------------------------------------

TEST_F(TrendsTest, RunStartCollectsTheBlocksAndTheDialogPicksOne) {
  Create();
  // p100 and p3 put the two blocks on different predecessors. The underscore in t1=TANK_A stands
  // for a space, as the names offered below show.
  Boot("100 SOURCE g1; 3 L1READ g1 p100 t1=TANK_A; 7 L1READ g1 p3 t1=BOILER");
  EXPECT_EQ(L1ReadBlockCount(), 2);
  // Collecting selects block 3, the first one found, while 0xFFFF says that no block has a trend
  // yet.
  EXPECT_EQ(Trends.list.selected, 3);
  EXPECT_EQ(Trends.list.trendBlock, 0xFFFF);

  std::vector<std::string> offered;
  // Index 1 is the second entry, BOILER, which is block 7.
  ShowL1Read(1, &offered);
  EXPECT_EQ(offered, (std::vector<std::string>{"TANK A", "BOILER"}));
  const TrendHandle first = TrendHandleOf(3);
  ASSERT_NE(first, 0u);
  const FakeTrend& t = T(3);
  EXPECT_EQ(t.instance, 0x1234u);
  EXPECT_EQ(t.intervalMs, 2000u);
  EXPECT_EQ(t.samples, 1800u);
  EXPECT_EQ(t.flag, 1u);
  EXPECT_EQ(t.analogCount, 7);
  EXPECT_EQ(t.digitalCount, 12);
  EXPECT_EQ(t.title, "Trend/EMU63: BOILER");
  EXPECT_TRUE(t.visible);
  EXPECT_EQ(t.config.analog[6].Text(), "X7");
  EXPECT_EQ(t.config.digital[11].Name(), "D12");
  EXPECT_EQ(t.config.analog[0].ScaleMax(), 100.0f);

  // Samples every 20th step; the user's colour survives hiding and showing.
  for (std::uint32_t n = 1; n <= 40; ++n) Step(n);
  // The interval of 2000 ms is 20 steps of 100 ms, so samples fall on steps 20 and 40.
  EXPECT_EQ(T(3).analog.size(), 2u);
  T(3).config.analog[0].SetColour(0x123456);
  MainWindowCommand(30051, 0);  // hides it
  EXPECT_FALSE(T(3).visible);
  ShowL1Read(1);  // the same block again
  EXPECT_EQ(TrendHandleOf(3), first) << "the same block keeps its trend";
  // The two samples are still there, so the trend was shown again and not built anew.
  EXPECT_EQ(T(3).analog.size(), 2u);
  EXPECT_EQ(T(3).config.analog[0].Colour(), 0x123456u);

  MainWindowCommand(30051, 0);
  FakeRecorder.ClearCalls();
  ShowL1Read(0);  // another block
  // A trend belongs to one block. Choosing another one resets and destroys the old trend and
  // creates a single new one.
  EXPECT_EQ(FakeRecorder.Count("Reset", first), 1);
  EXPECT_EQ(FakeRecorder.Count("Destroy", first), 1);
  EXPECT_EQ(FakeRecorder.Count("Create"), 1);
  EXPECT_EQ(T(3).title, "Trend/EMU63: TANK A");

  // Cancel shows nothing.
  MainWindowCommand(30051, 0);
  ShowL1Read(-1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(IsTrendVisible(i), 0);
}

TEST_F(TrendsTest, ValuesAreLimitedAndAReplacedBlockReadsZeros) {
  Create();
  // x1=100.1 links input x1 to output 1 of block 100, and d5=100.5 links a digital input in the
  // same way.
  Boot("100 SOURCE g1; 7 L1READ g1 p100 x1=100.1 x2=100.2 x3=100.3 d5=100.5");
  // Values beyond six digits are limited to 999999 with their sign; 12.5 passes unchanged.
  SetAnalogOutput(100, 1, 1.5e37f);
  SetAnalogOutput(100, 2, -1.5e37f);
  SetAnalogOutput(100, 3, 12.5f);
  // The sample must hold 1 for any such nonzero value: neither 0x102 itself nor its lowest bit,
  // which is 0.
  SetDigitalOutput(100, 5, 0x102);
  float analog[7];
  std::uint8_t digital[12];
  ReadTrendBlockSample(analog, digital);
  EXPECT_EQ(analog[0], 999999.0f);
  EXPECT_EQ(analog[1], -999999.0f);
  EXPECT_EQ(analog[2], 12.5f);
  EXPECT_EQ(digital[4], 1);
  EXPECT_EQ(digital[0], 0);

  // Block 7 now holds another type; no run start collected the list again.
  source_.reset();
  ProbeCounts c;
  c.A = 7;
  // The number range now starts at 1 so that the probe type may stand at block 7.
  source_ = std::make_unique<ProbeType>(SOURCE, "SOURCE", c, std::vector<BlockNumberRange>{{1, 450}}, 0);
  ASSERT_EQ(BootFrom(EngineeringBuilder().Blocks("7 SOURCE g1")), 0);
  // The list still counts block 7, so reading the sample has to check the block's present type by
  // itself.
  EXPECT_EQ(L1ReadBlockCount(), 1);
  // The arrays still hold the limited values of the first reading, so the zeros below must have
  // been written by this call.
  ReadTrendBlockSample(analog, digital);
  for (float v : analog) EXPECT_EQ(v, 0.0f);
  for (std::uint8_t d : digital) EXPECT_EQ(d, 0);
}

TEST_F(TrendsTest, AnEngineeringDownloadClosesTheTrendAndForgetsTheBlocks) {
  Create();
  Boot("3 L1READ g1");
  // With only one L1READ block the command shows the trend at once and no dialog has to be
  // answered.
  MainWindowCommand(30051, 0);
  ASSERT_NE(TrendHandleOf(3), 0u);
  // An index of -1 names no trend. It closes the L1READ trend and empties the block list, where
  // hiding would keep both.
  ShowTrend(-1);
  EXPECT_EQ(TrendHandleOf(3), 0u);
  EXPECT_EQ(L1ReadBlockCount(), 0);
  EXPECT_EQ(TrendSettingsChanged(), 0);
}

// Each call replaces the same plant.dat in the directory, so a path handed out earlier leads to
// the newest text.
std::string WriteDat(const std::string& dir, const std::string& text) {
  const std::string path = dir + "/plant.dat";
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST_F(TrendsTest, ADefinitionFileSetsSamplingAndChannelsOfANewTrend) {
  Create();
  Boot("100 SOURCE g1; 2 L1READ g1 p100");
  // The first separator ends the empty section of block 1, so the lines after it describe block 2,
  // the only L1READ block here.
  const std::string dat = WriteDat(root_,
                                   "def:0 1\n"
                                   "----\n"
                                   "bl=2 ts=5 ns=720 ak=0 bI=1 t=Tank\n"
                                   "iScaleLeft=3 iScaleRight=1 bAbsTime=1 bChangeTime=1\n"
                                   "0a2=Level\n"
                                   "2a2:bVisible=0 crLine=255 fScaleMin=0.000000 fScaleMax=5.500000\n"
                                   "0d11=Pump\n"
                                   "----\n");
  SetTrendDefinitionPath(dat);
  MainWindowCommand(30051, 0);
  const FakeTrend& t = T(3);
  // ts counts seconds, so 5 becomes 5000 ms.
  EXPECT_EQ(t.intervalMs, 5000u);
  EXPECT_EQ(t.samples, 720u);
  EXPECT_EQ(t.flag, 1u);
  EXPECT_EQ(t.config.LeftScale(), 3);
  EXPECT_EQ(t.config.RightScale(), 1);
  EXPECT_EQ(t.config.AbsoluteTime(), 1);
  // The file says bChangeTime=1, but this setting is not carried over into the trend, unlike
  // bAbsTime.
  EXPECT_EQ(t.config.ChangeTime(), 0);
  EXPECT_EQ(t.config.analog[2].Name(), "Level");
  EXPECT_EQ(t.config.analog[2].Visible(), 0);
  EXPECT_EQ(t.config.analog[2].Colour(), 255u);
  EXPECT_EQ(t.config.analog[2].ScaleMax(), 5.5f);
  EXPECT_EQ(t.config.digital[11].Name(), "Pump");
  for (std::uint32_t n = 1; n <= 100; ++n) Step(n);
  EXPECT_EQ(T(3).analog.size(), 2u) << "every 50 steps";
}

// A run start forces a new trend: the block chosen after it gets its own
// definition and the old samples go, whichever block the trend showed.
TEST_F(TrendsTest, AfterARunStartTheChosenBlockGetsANewTrendWithItsDefinition) {
  Create();
  Boot("100 SOURCE g1; 3 L1READ g1 p100 t1=TANK_A; 7 L1READ g1 p3 t1=BOILER");
  // Two separators lead to block 3. The one that closes its section and the three empty sections
  // after it lead on to block 7.
  SetTrendDefinitionPath(WriteDat(root_,
                                  "def:0 0 1 0 0 0 1\n----\n----\n"
                                  "bl=3 ts=1 ns=100 ak=0 bI=1 t=Tank\n0a0=Level\n----\n"
                                  "----\n----\n----\n"
                                  "bl=7 ts=4 ns=300 ak=0 bI=1 t=Boiler\n0a0=Steam\n----\n"));
  ShowL1Read(1);  // block 7
  EXPECT_EQ(T(3).intervalMs, 4000u);
  EXPECT_EQ(T(3).config.analog[0].Name(), "Steam");
  for (std::uint32_t n = 1; n <= 80; ++n) Step(n);
  // At 4 s a sample is due every 40 steps, so 80 steps give two.
  EXPECT_EQ(T(3).analog.size(), 2u);
  MainWindowCommand(30051, 0);  // hides it

  // Collecting again marks the trend as outdated, so the next choice builds a new one.
  CollectTrendBlockList();  // the device's next run start
  ShowL1Read(0);            // block 3
  const FakeTrend& t = T(3);
  EXPECT_EQ(t.title, "Trend/EMU63: TANK A");
  EXPECT_EQ(t.intervalMs, 1000u);
  EXPECT_EQ(t.samples, 100u);
  EXPECT_EQ(t.config.analog[0].Name(), "Level");
  EXPECT_TRUE(t.analog.empty()) << "block 7's samples are gone";

  // A language change keeps the block's name in the title.
  Shared->language = 2;
  // The title is put together anew from the language's word and the name of the block.
  UpdateTrendLanguage();
  EXPECT_EQ(T(3).title, "Tendance/EMU63: TANK A");
}

TEST_F(TrendsTest, DefinitionsOutsideTheBoundsChangeNothing) {
  Create();
  Boot("2 L1READ g1");
  // Each line breaks one bound: ts must lie in 1 to 3600 and ns in 1 to 100000. The last ts does
  // not even fit into 64 bits.
  for (const char* line : {"bl=2 ts=0 ns=720 ak=0 bI=1 t=", "bl=2 ts=-1 ns=720 ak=0 bI=1 t=",
                           "bl=2 ts=3601 ns=720 ak=0 bI=1 t=", "bl=2 ts=5 ns=0 ak=0 bI=1 t=",
                           "bl=2 ts=5 ns=100001 ak=0 bI=1 t=", "bl=2 ts=99999999999999999999 ns=5 ak=0 bI=1 t="}) {
    // Definitions and block list start afresh for each line, so that a value taken from an earlier
    // one could not pass for the default.
    Trends.definitions = TrendDefinitionFile{};
    InitTrendBlockList();
    CollectTrendBlockList();
    TakeTrendDefinitionPath(WriteDat(root_, std::string("def:0 1\n--\n") + line + "\n"));
    EXPECT_EQ(Trends.list.interval, 20u) << line;
    EXPECT_EQ(Trends.list.samples, 1800u) << line;
  }
  TakeTrendDefinitionPath(WriteDat(root_, "def:0 1\n--\nbl=2 ts=3600 ns=100000 ak=0 bI=4 t=\n"));
  // The list counts in units of 100 ms: 3600 s are 36000. Both limits themselves are still
  // accepted.
  EXPECT_EQ(Trends.list.interval, 36000u);
  EXPECT_EQ(Trends.list.samples, 100000u);
  EXPECT_EQ(Trends.list.flag, 4u);
}

// Lays out a project's trend block: the channel record with its size 1420 in front, then interval,
// sample count and flag as 32-bit words, and the selected block as a 16-bit word at 1432. The 50
// name bytes are filled without a terminating zero on purpose.
std::vector<unsigned char> TrendBlock(std::uint16_t selected, std::uint32_t interval, std::uint32_t samples) {
  std::vector<unsigned char> b(L1READ_TREND_BLOCK_BYTES, 0);
  le::StoreU32(b.data(), 0, 1420);
  le::StoreU32(b.data(), 1420, interval);
  le::StoreU32(b.data(), 1424, samples);
  le::StoreU32(b.data(), 1428, 1);
  le::StoreU16(b.data(), 1432, selected);
  for (int i = 0; i < 50; ++i) b[1434 + i] = 'T';
  return b;
}

TEST_F(TrendsTest, AProjectTrendBlockIsCheckedWholeBeforeItIsTaken) {
  Create();
  Boot("3 L1READ g1");
  MainWindowCommand(30051, 0);
  ASSERT_NE(TrendHandleOf(3), 0u);
  struct Case {
    std::uint16_t selected;
    std::uint32_t interval, samples;
    int taken;
  } cases[] = {{21, 20, 1800, 0},  {3, 0, 1800, 0},       {3, 36001, 1800, 0},   {3, 20, 0, 0},
               {3, 20, 100001, 0}, {0xFFFF, 20, 1800, 0}, {20, 36000, 100000, 1}};
  // The refused cases lie just outside a limit or hold zero or the 0xFFFF of no block. The last
  // case has the largest accepted values: block 20, interval 36000 and 100000 samples.
  for (const Case& c : cases) {
    const std::vector<unsigned char> b = TrendBlock(c.selected, c.interval, c.samples);
    EXPECT_EQ(CheckL1ReadTrendBlock(b.data()), c.taken) << c.selected << " " << c.interval << " " << c.samples;
    // The accepted case is only checked and not set, so the trend is still open for the step after
    // the loop.
    if (!c.taken) {
      EXPECT_EQ(SetL1ReadTrendBlock(b.data()), 0);
      EXPECT_NE(TrendHandleOf(3), 0u) << "a refused block leaves the trend as it is";
    }
  }
  // Block 5 is not in this engineering. The check concerns the range of the number, not whether
  // the block exists.
  EXPECT_EQ(SetL1ReadTrendBlock(TrendBlock(5, 300, 600).data()), 1);
  EXPECT_EQ(TrendHandleOf(3), 0u) << "a taken block closes the trend";
  unsigned char out[L1READ_TREND_BLOCK_BYTES];
  GetL1ReadTrendBlock(out);
  EXPECT_EQ(le::LoadU32(out, 1420), 300u);
  EXPECT_EQ(le::LoadU32(out, 1424), 600u);
  EXPECT_EQ(le::LoadU16(out, 1432), 5);
  // Of the 50 letters 49 remain, because the last byte of the name is made the terminating zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out + 1434)), std::string(49, 'T'));
  EXPECT_EQ(out[1434 + 49], 0);
}

}  // namespace
