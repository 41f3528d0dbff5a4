/*
 * Runs the three controller trends and hands the L1READ trend its turn at creation, feeding,
 * showing and language changes. The recorder holds the live settings; Trends.controller is the
 * working copy that functions read into, change and apply again, and Trends.savedController is
 * what the save check compares with. The handles exist from CreateControllerTrends until
 * DestroyTrends, so loading, feeding and showing belong between these two. In each step
 * FeedControllerTrends takes over the device's scales first, then passes on single samples or
 * means. Channel defaults travel between the trend settings file and the recorder's records
 * through small typed readers and one writer.
 */
#include "host/project/Trends.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/project/HostTexts.h"
#include "host/project/ShellState.h"
#include "host/project/TrendHost.h"
#include "platform/Profile.h"

// A read into Trends.controller overwrites it whole, so it holds the settings of whichever
// controller trend was read last.
TrendHostState Trends;

namespace {

constexpr int kControllerTrends = 3;
constexpr int kAnalog = CONTROLLER_TREND_ANALOG, kDigital = CONTROLLER_TREND_DIGITAL;
// Digital channels "T&rend..." writes back: nine, as the settings always had.
constexpr int kDigitalWritten = 9;

// While null, Rec() falls back to the real recorder; likewise a null g_writer sends writes to the
// settings file.
const TrendRecorderApi* g_api = nullptr;
TrendProfileWriter g_writer = nullptr;

constexpr Tri kTitles[kControllerTrends] = {
    {"Trend/EMU63 (6 min.)", "Trend/EMU63 (6 min.)", "Tendance/EMU63 (6 min.)"},
    {"Trend/EMU63 (60 min.)", "Trend/EMU63 (60 min.)", "Tendance/EMU63 (60 min.)"},
    {"Trend/EMU63 (600 min.)", "Trend/EMU63 (600 min.)", "Tendance/EMU63 (600 min.)"},
};
// Interval times kSamples gives the span in the title: 200 ms x 1800 is 360 s, or 6 minutes; 2000
// ms gives 60 and 20000 ms gives 600. The step divisors 2, 20 and 200 in FeedControllerTrends must
// change together with these values.
constexpr std::uint32_t kIntervalsMs[kControllerTrends] = {200, 2000, 20000};
constexpr std::uint32_t kSamples = 1800;

// The "Trend1" keys of the trend settings file.
const TrendDefaultsSource kTrendIni{&TrendIniInt, &TrendIniColour, &TrendIniName};

// Colour, then name, then visibility; a failed write skips the channel's
// remaining keys.
template <class Channel>
void WriteChannel(const Channel& ch, const char* colourKey, const char* nameKey, const char* visibleKey, int n) {
  char colour[16];
  std::snprintf(colour, sizeof colour, "%lu", static_cast<unsigned long>(ch.Colour()));
  if (!WriteTrendIni(TrendKey(colourKey, n).c_str(), colour)) return;
  if (!WriteTrendIni(TrendKey(nameKey, n).c_str(), Latin1ToUtf8(ch.Name()))) return;
  WriteTrendIni(TrendKey(visibleKey, n).c_str(), ch.Visible() != 0 ? "1" : "0");
}

// One record goes to all three trends, which is how they come to share a configuration whichever
// of them is shown.
void ApplyToControllerTrends() {
  for (int i = 0; i < kControllerTrends; ++i) ApplyTrendConfig(Trends.handles[i], &Trends.controller);
}

void TakeAsSaved() { std::memcpy(&Trends.savedController, &Trends.controller, sizeof Trends.controller); }

// A mean is sum divided by count, so the two must be cleared together; a count left standing would
// pull the next mean towards zero.
void ClearSums() {
  std::memset(Trends.sums, 0, sizeof Trends.sums);
  std::memset(Trends.sumCounts, 0, sizeof Trends.sumCounts);
}

// The device's twelve scale limits; true when they differ (bit for bit, so
// that a NaN scale does not count as a change at every step).
bool TakeDeviceScales(TrendChannelConfig* c) {
  const SharedState& s = *Shared;
  bool changed = false;
  for (int k = 0; k < kAnalog; ++k) {
    // Channels 0 to 2 come from the first array and 3 to 5 from the second, so k = 4 reads
    // controllerTrend2[1].
    const ControllerTrendChannel& d = k < 3 ? s.controllerTrend[k] : s.controllerTrend2[k - 3];
    const float min = c->analog[k].ScaleMin(), max = c->analog[k].ScaleMax();
    if (std::memcmp(&min, &d.scaleStart, sizeof min) != 0 || std::memcmp(&max, &d.scaleEnd, sizeof max) != 0) {
      c->analog[k].SetScaleMin(d.scaleStart);
      c->analog[k].SetScaleMax(d.scaleEnd);
      changed = true;
    }
  }
  return changed;
}

}  // namespace

const TrendRecorderApi& Rec() { return g_api != nullptr ? *g_api : TrendRecorder(); }
// A handle goes to whichever table is set at the moment of the call, so the table should change
// only while no trends exist.
void SetTrendRecorderApi(const TrendRecorderApi* api) { g_api = api; }
void SetTrendProfileWriter(TrendProfileWriter writer) { g_writer = writer; }
// An index outside 0 to 3 gives 0, which also stands for a trend that does not exist.
TrendHandle TrendHandleOf(int which) { return which >= 0 && which <= TREND_L1READ ? Trends.handles[which] : 0; }

// Falls back to 0 before the shared state exists and for values outside 0 to 2, so callers can use
// the result as an index without a check of their own.
int TrendLanguage() {
  const int language = Shared != nullptr ? Shared->language : 0;
  return language >= 0 && language <= 2 ? language : 0;
}

// Both records carry their own size, which is set again before the recorder sees them, whatever
// was copied into them earlier.
void ReadTrendConfig(TrendHandle h, TrendRecords* r) {
  r->config.SetSize(TrendChannelConfig::kSize);
  r->view.SetSize(TrendViewConfig::kSize);
  Rec().GetChannelConfig(h, &r->config, &r->view);
}

void ApplyTrendConfig(TrendHandle h, TrendRecords* r) {
  r->config.SetSize(TrendChannelConfig::kSize);
  r->view.SetSize(TrendViewConfig::kSize);
  Rec().SetChannelConfig(h, &r->config, &r->view);
}

// With an empty default, a missing key and an empty value look the same and both give
// defaultValue. 65535 is still taken; 70000 and -1 are not.
int TrendIniInt(const char* key, int defaultValue) {
  char text[80];
  plat::GetPrivateProfileString("Trend1", key, "", text, sizeof text, TREND_INI_FILE);
  if (text[0] == 0) return defaultValue;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // Only a whole number within the selectors' and flags' 16 bits counts.
  return end != text && v >= 0 && v <= 0xFFFF ? static_cast<int>(v) : defaultValue;
}

std::uint32_t TrendIniColour(const char* key, std::uint32_t defaultValue) {
  char text[80];
  plat::GetPrivateProfileString("Trend1", key, "", text, sizeof text, TREND_INI_FILE);
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  // strtoull would accept a minus sign and wrap the number round, hence the look at the first
  // character. Bits above the low 24 are dropped, not refused: 16777217 (0x1000001) becomes 1.
  return end != text && text[0] != '-' ? static_cast<std::uint32_t>(v & 0xFFFFFFu) : defaultValue;
}

std::string TrendIniName(const char* key, const std::string& defaultLatin1) {
  char text[80];
  // A missing key and an empty value are told apart by a default no file holds.
  plat::GetPrivateProfileString("Trend1", key, "\x01", text, sizeof text, TREND_INI_FILE);
  if (std::strcmp(text, "\x01") == 0) return defaultLatin1;
  return TrendTextToLatin1(text, 16);
}

// Both ways return nonzero on success, which WriteChannel relies on to stop after a failed key.
int WriteTrendIni(const char* key, const std::string& value) {
  if (g_writer != nullptr) return g_writer("Trend1", key, value.c_str());
  return plat::WritePrivateProfileString("Trend1", key, value.c_str(), TREND_INI_FILE) ? 1 : 0;
}

void CreateControllerTrends() {
  const std::uintptr_t instance = Shared != nullptr ? Shared->instance : 0;
  for (int i = 0; i < kControllerTrends; ++i) {
    Trends.handles[i] = Rec().Create(instance, 7, kIntervalsMs[i], kSamples, 1, kAnalog, kDigital);
    Rec().SetTitle(Trends.handles[i], LangOf(kTitles[i], TrendLanguage()));
    // The recorder's own texts too: a project opened at start sets only the
    // channels.
    Rec().SetLanguage(Trends.handles[i], TrendLanguage());
  }
  // The means start from nothing, and index 0 is current before any trend was shown, so the
  // settings functions have a valid trend to ask.
  ClearSums();
  Trends.current = 0;
  InitTrendBlockList();
  InitL1ReadTrendConfig();
  RegisterTrendSelectionDialog();
}

void DestroyTrends() {
  for (int i = TREND_L1READ; i >= 0; --i) {
    if (Trends.handles[i] != 0) Rec().Destroy(Trends.handles[i]);
    // Zero marks the trend as gone, so a second call destroys nothing twice.
    Trends.handles[i] = 0;
  }
}

void LoadTrendChannelDefaults() {
  for (int i = 0; i < kControllerTrends; ++i) {
    // The read fills the record completely before the defaults are laid over its channel part.
    ReadTrendConfig(Trends.handles[i], &Trends.controller);
    Rec().SetLanguage(Trends.handles[i], TrendLanguage());
  }
  LoadControllerChannelDefaults(&Trends.controller.config, TrendLanguage(), kTrendIni);
  ApplyToControllerTrends();
  TakeAsSaved();
}

// Replaces the channel part alone; the view stays as last read. The texts are set before the copy
// is taken as saved, so a project stored in another language does not count as changed.
void SetControllerTrendConfig(const unsigned char config[TREND_CHANNEL_CONFIG_BYTES]) {
  std::memcpy(&Trends.controller.config, config, TREND_CHANNEL_CONFIG_BYTES);
  SetControllerChannelTexts(&Trends.controller.config, TrendLanguage());
  ApplyToControllerTrends();
  // The applied settings are the saved ones: loading alone changes nothing.
  TakeAsSaved();
}

void GetControllerTrendConfig(unsigned char config[TREND_CHANNEL_CONFIG_BYTES]) {
  // With the L1READ trend current, the 6-minute trend carries the same
  // controller settings as the other two.
  const int from = Trends.current < kControllerTrends ? Trends.current : 0;
  ReadTrendConfig(Trends.handles[from], &Trends.controller);
  std::memcpy(config, &Trends.controller.config, TREND_CHANNEL_CONFIG_BYTES);
}

// Asks the recorder afresh, since the user edits the settings in its windows, and compares the
// channel part byte by byte. The view is left out, so a change there asks for no save. The working
// copy is refreshed as a side effect.
int TrendSettingsChanged() {
  if (Trends.current == TREND_L1READ) {
    ReadTrendConfig(Trends.handles[TREND_L1READ], &Trends.l1read);
    return std::memcmp(&Trends.l1read.config, &Trends.savedL1read.config, TREND_CHANNEL_CONFIG_BYTES) != 0;
  }
  ReadTrendConfig(Trends.handles[Trends.current], &Trends.controller);
  return std::memcmp(&Trends.controller.config, &Trends.savedController.config, TREND_CHANNEL_CONFIG_BYTES) != 0;
}

// Writes the current channels straight into the saved copy. Without an L1READ window, the L1READ
// settings last held in Trends.l1read become the saved ones.
void MarkTrendSettingsSaved() {
  GetControllerTrendConfig(reinterpret_cast<unsigned char*>(&Trends.savedController.config));
  if (Trends.handles[TREND_L1READ] != 0) ReadTrendConfig(Trends.handles[TREND_L1READ], &Trends.l1read);
  std::memcpy(&Trends.savedL1read, &Trends.l1read, sizeof Trends.l1read);
}

void FeedControllerTrends() {
  if (Shared == nullptr) return;
  const SharedState& s = *Shared;
  for (int i = 0; i < kControllerTrends; ++i) ReadTrendConfig(Trends.handles[i], &Trends.controller);
  if (TakeDeviceScales(&Trends.controller.config)) {
    ApplyToControllerTrends();
    // Scales the device changed are nothing the user has to save.
    TakeAsSaved();
  }

  float analog[kAnalog];
  for (int k = 0; k < kAnalog; ++k) analog[k] = k < 3 ? s.controllerTrend[k].value : s.controllerTrend2[k - 3].value;
  std::uint8_t digital[kDigital];
  // Status bit k becomes channel k: a status of 5 sets channels 0 and 2.
  for (int k = 0; k < kDigital; ++k) digital[k] = (s.controllerStatus >> k) & 1u;

  const auto counter = static_cast<std::int32_t>(s.cycleCounter);
  if (counter % 2 == 0) {
    Rec().Cycle(Trends.handles[0], analog, digital, 1);
    // The 6-minute trend's samples also feed both running sums, one for each longer trend, each
    // emptied at its own pace.
    for (int set = 0; set < 2; ++set) {
      for (int k = 0; k < kAnalog; ++k) Trends.sums[set][k] += analog[k];
      ++Trends.sumCounts[set];
    }
  }
  // Both divisors are even, so the sample of the closing step is already in the sum: steps 2, 4
  // and so on to 20 make 10 samples, and up to 200 make 100.
  const std::int32_t every[2] = {20, 200};
  for (int set = 0; set < 2; ++set) {
    if (counter % every[set] != 0 || Trends.sumCounts[set] == 0) continue;
    float means[kAnalog];
    // Dividing by the real count keeps a partial first interval right: feeding that begins at step
    // 14 has 4 samples at step 20.
    for (int k = 0; k < kAnalog; ++k) means[k] = Trends.sums[set][k] / static_cast<float>(Trends.sumCounts[set]);
    // The digital channels are not averaged; the longer trends get their state at this step.
    Rec().Cycle(Trends.handles[set + 1], means, digital, 1);
    for (float& sum : Trends.sums[set]) sum = 0.0f;
    Trends.sumCounts[set] = 0;
  }
  FeedL1ReadTrend();
}

void ShowTrend(int which) {
  if (which == -1) {
    CloseL1ReadTrend();
    return;
  }
  if (which < 0 || which > TREND_L1READ) return;
  auto recordsOf = [](int i) { return i == TREND_L1READ ? &Trends.l1read : &Trends.controller; };
  const TrendHandle h = Trends.handles[which];
  // Already visible, so the call hides it and keeps its settings. Trends.current stays, and the
  // save check goes on asking this trend.
  if (Rec().IsVisible(h) > 0) {
    Rec().ShowFrame(h, 0);
    ReadTrendConfig(h, recordsOf(which));
    return;
  }
  for (int i = 0; i <= TREND_L1READ; ++i) {
    if (i == which || Rec().IsVisible(Trends.handles[i]) <= 0) continue;
    // Read before the other trend is applied: going from trend 0 to trend 1, the user's changes in
    // 0 reach 1 through Trends.controller.
    ReadTrendConfig(Trends.handles[i], recordsOf(i));
    Rec().ShowFrame(Trends.handles[i], 0);
  }
  if (which < TREND_L1READ) {
    ApplyTrendConfig(h, &Trends.controller);
    Rec().ShowFrame(h, 5);
    Trends.current = which;
    return;
  }
  TrendRecords copy;
  ShowL1ReadTrend(&copy);
}

int IsTrendVisible(int which) { return Rec().IsVisible(TrendHandleOf(which)) > 0 ? 1 : 0; }

// Works on a temporary trend, so the running trends keep their settings; the new defaults take
// effect when LoadTrendChannelDefaults next reads the file. The dialog's result is read back from
// that trend, which must therefore live until after the read.
void EditTrendChannelDefaults(QWidget*) {
  const std::uintptr_t instance = Shared != nullptr ? Shared->instance : 0;
  const TrendHandle temp = Rec().Create(instance, 7, 200, 100, 1, kAnalog, kDigital);
  TrendRecords r;
  std::memcpy(&r, &Trends.controller, sizeof r);
  ReadTrendConfig(temp, &r);
  LoadControllerChannelDefaults(&r.config, TrendLanguage(), kTrendIni);
  Rec().SetLanguage(temp, TrendLanguage());
  ApplyTrendConfig(temp, &r);
  Rec().ChannelConfigDialog(temp);
  ReadTrendConfig(temp, &r);
  for (int k = 0; k < kAnalog; ++k)
    WriteChannel(r.config.analog[k], "ColorAnalog%d", "NameAnalog%d", "VisibleAnalog%d", k + 1);
  for (int k = 0; k < kDigitalWritten; ++k)
    WriteChannel(r.config.digital[k], "ColorDigital%d", "NameDigital%d", "VisibleDigital%d", k + 1);
  WriteTrendIni("ScaleLeft", std::to_string(r.config.LeftScale()));
  WriteTrendIni("ScaleRight", std::to_string(r.config.RightScale()));
  Rec().Destroy(temp);
}

void UpdateTrendLanguage() {
  for (int i = 0; i < kControllerTrends; ++i) {
    Rec().SetLanguage(Trends.handles[i], TrendLanguage());
    Rec().SetTitle(Trends.handles[i], LangOf(kTitles[i], TrendLanguage()));
  }
  for (int i = 0; i < kControllerTrends; ++i) {
    // Each trend is read and applied on its own, so nothing but its texts changes.
    ReadTrendConfig(Trends.handles[i], &Trends.controller);
    SetControllerChannelTexts(&Trends.controller.config, TrendLanguage());
    ApplyTrendConfig(Trends.handles[i], &Trends.controller);
  }
  // The language's texts are nothing the user has to save.
  SetControllerChannelTexts(&Trends.savedController.config, TrendLanguage());
  UpdateL1ReadTrendLanguage();
}
