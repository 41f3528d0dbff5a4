// The L1READ trend: the list of L1READ blocks the run start found, the
// selected block's values sampled every interval-th step, its settings from
// "Trend1", the project's trend block and the trend definition file; and
// dialog 160, the choice of the block the trend records.
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/project/HostTexts.h"
#include "host/project/ShellHelpers.h"
#include "host/project/TrendHost.h"
#include "interfaces/LeBytes.h"
#include "runtime/system/CharacterSet.h"
#include "runtime/device/L1ReadValues.h"
#include "runtime/engine/SharedState.h"

namespace {

constexpr int kAnalog = L1READ_ANALOG_INPUTS, kDigital = L1READ_DIGITAL_INPUTS;
constexpr float kValueLimit = 999999.0f;

constexpr Tri kListTitle{"Trend/EMU63", "Trend/EMU63", "Tendance/EMU63"};
constexpr std::uint32_t kAnalogColours[3] = {0x008000, 0x000080, 0x800000};

// The project block's fields.
constexpr std::size_t kBlockInterval = 1420, kBlockSamples = 1424, kBlockFlag = 1428, kBlockSelected = 1432,
                      kBlockTitle = 1434, kTitleBytes = 50;
static_assert(kBlockTitle + kTitleBytes == L1READ_TREND_BLOCK_BYTES);

std::string Numbered(char letter, int n) { return std::string(1, letter) + std::to_string(n); }

// Texts X1..X7 and D1..D12, analog maxima 100.
void SetL1ReadTexts(TrendChannelConfig* c) {
  for (int k = 0; k < kAnalog; ++k) {
    c->analog[k].SetText(Numbered('X', k + 1));
    c->analog[k].SetScaleMax(100.0f);
  }
  for (int k = 0; k < kDigital; ++k) c->digital[k].SetText(Numbered('D', k + 1));
}

// Device characters as UTF-8 for a window title.
std::string DeviceTextUtf8(const unsigned char* text) {
  std::string out;
  for (; *text != 0; ++text) AppendUtf8(&out, UnitCharToUnicode[*text] != 0 ? UnitCharToUnicode[*text] : U'?');
  return out;
}

std::string ListTitleUtf8() {
  const char* t = Trends.list.title;
  return Latin1ToUtf8(TrendTextToLatin1(std::string_view(t, strnlen(t, sizeof Trends.list.title)), 49));
}

// "<list title>: <name of the selected block>".
std::string L1ReadTrendTitle() {
  const TrendBlockList& l = Trends.list;
  const unsigned char* name = l.selected >= 1 && l.selected <= TREND_BLOCKS ? l.names[l.selected] : l.names[0];
  return ListTitleUtf8() + ": " + DeviceTextUtf8(name);
}

void CreateL1ReadTrend() {
  const TrendBlockList& l = Trends.list;
  const std::uintptr_t instance = Shared != nullptr ? Shared->instance : 0;
  Trends.handles[TREND_L1READ] = Rec().Create(instance, 7, l.interval * 100u, l.samples, l.flag, kAnalog, kDigital);
}

bool InBounds(std::int64_t v, std::int64_t min, std::int64_t max) { return v >= min && v <= max; }

// LookupTrendDefinition: the definition file read, then block's sampling
// taken when it is defined and within the bounds. 1 when taken.
int LookupTrendDefinition(const std::string& path, std::uint16_t* block, std::uint32_t* interval,
                          std::uint32_t* samples, std::uint32_t* flag) {
  TrendDefinitionFile& f = Trends.definitions;
  if (!ReadTrendDefinitionFile(path, &f)) return 0;
  if (*block == 0) {
    int first = 0;
    for (int b = 1; b <= TREND_DEFINITION_BLOCKS && first == 0; ++b)
      if (f.blocks[b - 1].defined != 0) first = b;
    if (first == 0) return 0;
    *block = static_cast<std::uint16_t>(first);
  }
  if (*block > TREND_DEFINITION_BLOCKS) return 0;
  const TrendBlockDefinition& d = f.blocks[*block - 1];
  // ts is bounded before it is multiplied, so the product cannot wrap.
  if (d.defined == 0 || !InBounds(d.ts, 0, TREND_INTERVAL_MAX) ||
      !InBounds(d.ts * 10, TREND_INTERVAL_MIN, TREND_INTERVAL_MAX) ||
      !InBounds(d.ns, TREND_SAMPLES_MIN, TREND_SAMPLES_MAX)) {
    return 0;
  }
  const std::int64_t steps = d.ts * 10;
  *interval = static_cast<std::uint32_t>(steps);
  *samples = static_cast<std::uint32_t>(d.ns);
  *flag = static_cast<std::uint32_t>(d.bI);
  return 1;
}

// CopyTrendDefinitionConfig: block's scales and channels 1..7 / 1..12 from
// the definitions into out; 0 when the block is not defined.
int CopyTrendDefinitionConfig(int block, TrendChannelConfig* out) {
  if (block < 1 || block > TREND_DEFINITION_BLOCKS) return 0;
  const TrendBlockDefinition& d = Trends.definitions.blocks[block - 1];
  if (d.defined == 0) return 0;
  const TrendChannelConfig& from = d.channels;
  out->SetLeftScale(from.LeftScale());
  out->SetRightScale(from.RightScale());
  out->SetAbsoluteTime(from.AbsoluteTime());
  out->SetChangeTime(0);
  for (int k = 0; k < kAnalog; ++k) out->analog[k] = from.analog[k];
  for (int k = 0; k < kDigital; ++k) out->digital[k] = from.digital[k];
  return 1;
}

}  // namespace

void InitTrendBlockList() {
  TrendBlockList& l = Trends.list;
  std::memset(&l, 0, sizeof l);
  l.interval = 20;
  l.samples = 1800;
  l.flag = 1;
  std::snprintf(l.title, sizeof l.title, "%s", LangOf(kListTitle, TrendLanguage()));
}

void InitL1ReadTrendConfig() {
  const TrendHandle h = Trends.handles[TREND_L1READ];
  ReadTrendConfig(h, &Trends.l1read);
  Rec().SetLanguage(h, TrendLanguage());
  TrendChannelConfig& c = Trends.l1read.config;
  c.SetLeftScale(static_cast<std::uint16_t>(TrendIniInt("ScaleLeftL1", 1)));
  c.SetRightScale(static_cast<std::uint16_t>(TrendIniInt("ScaleRightL1", 0)));
  c.SetAbsoluteTime(0);
  c.SetChangeTime(0);
  for (int k = 0; k < kAnalog; ++k) {
    TrendAnalogChannel& ch = c.analog[k];
    ch.SetColour(TrendIniColour(TrendKey("ColorAnalogL1%d", k + 1).c_str(), k < 3 ? kAnalogColours[k] : 0));
    ch.SetName(TrendIniName(TrendKey("NameAnalogL1%d", k + 1).c_str(), Numbered('X', k + 1)));
    ch.SetVisible(TrendIniInt(TrendKey("VisibleAnalogL1%d", k + 1).c_str(), 1) != 0 ? 1 : 0);
  }
  for (int k = 0; k < kDigital; ++k) {
    TrendDigitalChannel& ch = c.digital[k];
    ch.SetColour(TrendIniColour(TrendKey("ColorDigitalL1%d", k + 1).c_str(), 0));
    ch.SetName(TrendIniName(TrendKey("NameDigitalL1%d", k + 1).c_str(), Numbered('D', k + 1)));
    ch.SetVisible(TrendIniInt(TrendKey("VisibleDigitalL1%d", k + 1).c_str(), 1) != 0 ? 1 : 0);
  }
  SetL1ReadTexts(&c);
  // The defaults are nothing the user changed.
  std::memcpy(&Trends.savedL1read, &Trends.l1read, sizeof Trends.l1read);
}

void CollectTrendBlockList() {
  TrendBlockList& l = Trends.list;
  l.count = 0;
  l.selected = 0;
  l.trendBlock = TREND_BLOCK_NEW;
  std::memset(l.present, 0, sizeof l.present);
  for (int b = 1; b <= TREND_BLOCKS; ++b) {
    L1ReadValues v;
    if (!ReadL1ReadValues(b, &v)) continue;
    l.present[b] = 1;
    if (++l.count == 1) l.selected = static_cast<std::uint16_t>(b);
    int n = L1READ_TEXT_BYTES;
    while (n > 0 && v.text[n - 1] == ' ') --n;
    std::memset(l.names[b], 0, sizeof l.names[b]);
    std::memcpy(l.names[b], v.text, static_cast<std::size_t>(n));
  }
}

void ReadTrendBlockSample(float analog[7], std::uint8_t digital[12]) {
  L1ReadValues v;
  const TrendBlockList& l = Trends.list;
  // The block number alone is kept: it must still hold an L1READ block.
  if (l.count == 0 || !ReadL1ReadValues(l.selected, &v)) std::memset(&v, 0, sizeof v);
  for (int k = 0; k < kAnalog; ++k) {
    float x = v.analog[k];
    if (x > kValueLimit) x = kValueLimit;
    if (x < -kValueLimit) x = -kValueLimit;
    analog[k] = x;
  }
  for (int k = 0; k < kDigital; ++k) digital[k] = v.digital[k] != 0 ? 1 : 0;
}

void FeedL1ReadTrend() {
  const TrendHandle h = Trends.handles[TREND_L1READ];
  if (h == 0 || Shared == nullptr) return;
  ReadTrendConfig(h, &Trends.l1read);
  const std::uint32_t interval = Trends.list.interval;
  if (interval == 0 || Shared->cycleCounter % interval != 0) return;
  float analog[kAnalog];
  std::uint8_t digital[kDigital];
  ReadTrendBlockSample(analog, digital);
  Rec().Cycle(h, analog, digital, 1);
}

void ShowL1ReadTrend(TrendRecords* copy) {
  TrendBlockList& l = Trends.list;
  TrendHandle& h = Trends.handles[TREND_L1READ];
  std::memcpy(copy, &Trends.l1read, sizeof *copy);
  ReadTrendConfig(h, &Trends.l1read);
  // Settings as the project (or the defaults) gave them stay so: what this
  // showing puts in of its own (a new trend's channels beyond 7 and 12, a
  // definition for a new trend) is no change the user must save.
  const bool untouched =
      std::memcmp(&Trends.l1read.config, &Trends.savedL1read.config, TREND_CHANNEL_CONFIG_BYTES) == 0;
  if (l.count > 0) {
    if (l.count > 1) {
      if (ChooseTrendBlockHook() == 0) return;
      // A run start under the dialog may have found no block at all.
      if (l.count == 0) return;
    }
    const int found = LookupTrendDefinition(Trends.definitionPath, &l.selected, &l.interval, &l.samples, &l.flag);
    bool created = false;
    if (h == 0) {
      CreateL1ReadTrend();
      // The trend is made for this block: showing it again keeps its samples.
      l.trendBlock = l.selected;
      ReadTrendConfig(h, &Trends.l1read);
      Rec().SetLanguage(h, TrendLanguage());
      created = true;
    } else if (l.trendBlock != l.selected) {
      l.trendBlock = l.selected;
      Rec().Reset(h);
      Rec().Destroy(h);
      CreateL1ReadTrend();
      Rec().SetLanguage(h, TrendLanguage());
      created = true;
    }
    if (found && created) CopyTrendDefinitionConfig(l.selected, &copy->config);
    TrendChannelConfig& c = Trends.l1read.config;
    std::memcpy(c.head + 4, copy->config.head + 4, 8);
    for (int k = 0; k < kAnalog; ++k) c.analog[k] = copy->config.analog[k];
    for (int k = 0; k < kDigital; ++k) c.digital[k] = copy->config.digital[k];
    ApplyTrendConfig(h, &Trends.l1read);
    if (untouched) std::memcpy(&Trends.savedL1read.config, &Trends.l1read.config, TREND_CHANNEL_CONFIG_BYTES);
    Rec().SetTitle(h, L1ReadTrendTitle().c_str());
  }
  if (h == 0) return;
  Rec().ShowFrame(h, 5);
  Trends.current = TREND_L1READ;
}

void CloseL1ReadTrend() {
  TrendHandle& h = Trends.handles[TREND_L1READ];
  if (h == 0) return;
  Rec().Destroy(h);
  h = 0;
  if (Trends.current == TREND_L1READ) Trends.current = 0;
  Trends.definitionPath.clear();
  InitTrendBlockList();
  InitL1ReadTrendConfig();
}

void UpdateL1ReadTrendLanguage() {
  // The list title is the program's while it is one of its three texts (a
  // project's trend block may bring its own).
  TrendBlockList& l = Trends.list;
  for (int language = 0; language < 3; ++language)
    if (std::strncmp(l.title, LangOf(kListTitle, language), sizeof l.title) == 0)
      std::snprintf(l.title, sizeof l.title, "%s", LangOf(kListTitle, TrendLanguage()));
  const TrendHandle h = Trends.handles[TREND_L1READ];
  if (h == 0) return;
  Rec().SetLanguage(h, TrendLanguage());
  // The trend still records its block: the title keeps its name.
  Rec().SetTitle(h, L1ReadTrendTitle().c_str());
  ReadTrendConfig(h, &Trends.l1read);
  SetL1ReadTexts(&Trends.l1read.config);
  ApplyTrendConfig(h, &Trends.l1read);
}

void PickTrendBlock(int block) {
  TrendBlockList& l = Trends.list;
  if (block < 1 || block > TREND_BLOCKS || l.present[block] == 0) return;
  // The trend block stays the block the existing trend was made for (or the
  // mark of a run start): the showing compares it with the pick.
  l.selected = static_cast<std::uint16_t>(block);
}

int L1ReadBlockCount() { return Trends.list.count; }

constinit Hook<int (*)()> ChooseTrendBlockHook;

int CheckL1ReadTrendBlock(const unsigned char block[L1READ_TREND_BLOCK_BYTES]) {
  const std::uint32_t interval = le::LoadU32(block, kBlockInterval);
  const std::uint32_t samples = le::LoadU32(block, kBlockSamples);
  const std::uint16_t selected = le::LoadU16(block, kBlockSelected);
  return selected <= TREND_BLOCKS && InBounds(interval, TREND_INTERVAL_MIN, TREND_INTERVAL_MAX) &&
                 InBounds(samples, TREND_SAMPLES_MIN, TREND_SAMPLES_MAX)
             ? 1
             : 0;
}

int SetL1ReadTrendBlock(const unsigned char block[L1READ_TREND_BLOCK_BYTES]) {
  if (!CheckL1ReadTrendBlock(block)) return 0;
  ShowTrend(-1);
  std::memcpy(&Trends.l1read.config, block, TREND_CHANNEL_CONFIG_BYTES);
  Trends.l1read.config.SetSize(TrendChannelConfig::kSize);
  std::memcpy(&Trends.savedL1read.config, &Trends.l1read.config, TREND_CHANNEL_CONFIG_BYTES);
  TrendBlockList& l = Trends.list;
  l.interval = le::LoadU32(block, kBlockInterval);
  l.samples = le::LoadU32(block, kBlockSamples);
  l.flag = le::LoadU32(block, kBlockFlag);
  l.selected = le::LoadU16(block, kBlockSelected);
  std::memset(l.title, 0, sizeof l.title);
  std::memcpy(l.title, block + kBlockTitle, kTitleBytes - 1);
  return 1;
}

void GetL1ReadTrendBlock(unsigned char block[L1READ_TREND_BLOCK_BYTES]) {
  ReadTrendConfig(Trends.handles[TREND_L1READ], &Trends.l1read);
  const TrendBlockList& l = Trends.list;
  std::memcpy(block, &Trends.l1read.config, TREND_CHANNEL_CONFIG_BYTES);
  le::StoreU32(block, kBlockInterval, l.interval);
  le::StoreU32(block, kBlockSamples, l.samples);
  le::StoreU32(block, kBlockFlag, l.flag);
  le::StoreU16(block, kBlockSelected, l.selected);
  std::memcpy(block + kBlockTitle, l.title, kTitleBytes);
}

void TakeTrendDefinitionPath(const std::string& datPath) {
  Trends.definitionPath = datPath;
  TrendBlockList& l = Trends.list;
  LookupTrendDefinition(Trends.definitionPath, &l.selected, &l.interval, &l.samples, &l.flag);
}

void SetTrendDefinitionPath(const std::string& datPath) { Trends.definitionPath = datPath; }

// ---- dialog 160 -----------------------------------------------------------
// The choice of the L1READ block whose values the L1READ trend records, when
// the engineering holds more than one. OK (1), Cancel (2), the combo box of
// block names (1122) and the prompt (1124).

namespace {

constexpr Tri kCaption{"EMU/TQ63 - Trendauswahl", "EMU/TQ63 - Trend selection", "EMU/TQ63 - Selection de tendance"};
constexpr Tri kPrompt{"Bitte L1READ-Block für Trendanzeige auswählen.", "Please select L1READ block for trend display",
                      "Choisir le bloc L1READ pour annonce de tendance"};
constexpr Tri kCancel{"Abbrechen", "Cancel", "Annuler"};

QString DeviceName(const unsigned char* name) {
  QString s;
  for (; *name != 0; ++name) {
    const char32_t c = UnitCharToUnicode[*name];
    s += c != 0 ? QString::fromUcs4(&c, 1) : QStringLiteral("?");
  }
  return s;
}

class CTrendSelectionDlg : public QDialog {
 public:
  explicit CTrendSelectionDlg(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QString::fromUtf8(Lang(kCaption)));
    auto* prompt = new QLabel(QString::fromUtf8(Lang(kPrompt)), this);
    prompt->setObjectName("1124");
    combo_ = new QComboBox(this);
    combo_->setObjectName("1122");
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName("1");
    ok->setDefault(true);
    auto* cancel = new QPushButton(QString::fromUtf8(Lang(kCancel)), this);
    cancel->setObjectName("2");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(combo_);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(0); });

    // The present blocks in block order, the selected one current.
    const TrendBlockList& l = Trends.list;
    for (int b = 1; b <= TREND_BLOCKS; ++b) {
      if (l.present[b] == 0) continue;
      combo_->addItem(DeviceName(l.names[b]), b);
      if (b == l.selected) combo_->setCurrentIndex(combo_->count() - 1);
    }
  }

 protected:
  void reject() override { done(0); }

 private:
  void OnOk() {
    // Nothing picked leaves the selection as it was.
    if (combo_->currentIndex() >= 0) PickTrendBlock(combo_->currentData().toInt());
    done(1);
  }
  QComboBox* combo_;
};

}  // namespace

QDialog* NewTrendSelectionDialog(QWidget* owner) { return new CTrendSelectionDlg(owner); }

void RegisterTrendSelectionDialog() {
  RegisterDialog(160, [](QWidget* owner, long) {
    CTrendSelectionDlg dialog(owner);
    return dialog.exec();
  });
}
