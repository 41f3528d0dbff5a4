// The simulator's trends: three controller trends of 6, 60 and 600 minutes
// (trend index 0, 1, 2) fed every step from the coupled controller's values
// in the shared state, and the L1READ trend (index 3) of one L1READ block of
// the running engineering. The windows are the trend recorder's; the host
// reaches it only through a TrendRecorderApi table (tests put a fake in).
// A project stores the trends' settings (the controller trends' channels and
// the L1READ trend's block below), so they lie in project/ beside the
// project file that loads and saves them; the shell shows and feeds them.
//
// Controller trends: 6 analog channels (setpoint, process value, output,
// deviation, X2, X3 = SharedState.controllerTrend 1..3 and controllerTrend2
// 1..3) and 5 digital channels (bits 0..4 of SharedState.controllerStatus:
// auto/manual, Wint/Wext, W/W2, Y/Y2, controller FAIL). The 6-minute trend
// takes every even step, the 60- and 600-minute trends the means of 10 and
// 100 of those samples. The three share one channel configuration; a saved
// copy of it (as loaded, applied or taken over from the device's scales)
// tells the save prompt whether the user changed it.
//
// Channel defaults, section "Trend1" of the trend settings file (n from 1):
//
//   key                          value                  default
//   ScaleLeft / ScaleRight       1-based analog channel 2 / 0
//   ColorAnalog<n>               decimal COLORREF       0x008000, 0x000080, 0x800000, 0, 0, 0
//   NameAnalog<n>                text, 16 characters    the channel's text
//   VisibleAnalog<n>             1/0                    1, 1, 1, 0, 0, 0
//   ColorDigital<n>              decimal COLORREF       0
//   NameDigital<n>               text                   the channel's text
//   VisibleDigital<n>            1/0                    1 for channel 1, else 0
//   ScaleLeftL1 / ScaleRightL1   (L1READ trend)         1 / 0
//   ColorAnalogL1<n>             n = 1..7               0x008000, 0x000080, 0x800000, then 0
//   NameAnalogL1<n>                                     "X<n>"
//   VisibleAnalogL1<n>                                  1
//   ColorDigitalL1<n>            n = 1..12              0
//   NameDigitalL1<n>                                    "D<n>"
//   VisibleDigitalL1<n>                                 1
//
// Names are UTF-8 in the file (Latin-1 bytes that are no valid UTF-8 are
// taken as Latin-1); colours keep their low 24 bits.
//
// The L1READ trend's project block (1484 bytes, little-endian):
//
//   offset  size  field
//   0       1420  TrendChannelConfig
//   1420    4     interval, in 100 ms steps: 1..36000
//   1424    4     samples: 1..100000
//   1428    4     creation flag
//   1432    2     selected block: 0 (none) or 1..20
//   1434    50    title (at most 49 bytes are taken; a zero ends it)
//
// A block outside these bounds is not taken at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/trend/TrendRecorder.h"
#include "runtime/engine/Hook.h"

class QWidget;

constexpr std::size_t TREND_CHANNEL_CONFIG_BYTES = TrendChannelConfig::kSize;
constexpr std::size_t L1READ_TREND_BLOCK_BYTES = 1484;
constexpr int TREND_L1READ = 3;

// The recorder the trends use; nullptr puts the real one back.
void SetTrendRecorderApi(const TrendRecorderApi* api);

// Start-up: the three controller trends with their titles, then the L1READ
// trend's block list and configuration. Also makes the block selection
// dialog (160) known.
void CreateControllerTrends();
// Every trend destroyed (the L1READ trend first).
void DestroyTrends();

// Controller trend settings: the "Trend1" defaults applied (a new project);
// the settings of the current controller trend copied out (saving); a
// project's settings applied, texts in the current language (loading);
// nonzero when the current trend's settings differ from the saved copy.
void LoadTrendChannelDefaults();
void GetControllerTrendConfig(unsigned char config[TREND_CHANNEL_CONFIG_BYTES]);
void SetControllerTrendConfig(const unsigned char config[TREND_CHANNEL_CONFIG_BYTES]);
int TrendSettingsChanged();
// After a save: the current settings become the saved copies.
void MarkTrendSettingsSaved();

// Once per step after the device cycle: samples to the controller trends
// and to the L1READ trend.
void FeedControllerTrends();
// which = 0..2 a controller trend, 3 the L1READ trend: toggles that trend,
// hiding every other (only one is visible). -1 closes the L1READ trend and
// forgets its block list (an engineering download was received).
void ShowTrend(int which);
int IsTrendVisible(int which);
// Settings command "T&rend...": edits the "Trend1" defaults in the recorder's
// channel dialog on a temporary trend.
void EditTrendChannelDefaults(QWidget* owner);
void UpdateTrendLanguage();

// The L1READ trend's project block: written out (saving); 1 when taken
// (loading; a bad block changes nothing and gives 0). The check alone, for
// a loader that looks at a file before it takes anything.
void GetL1ReadTrendBlock(unsigned char block[L1READ_TREND_BLOCK_BYTES]);
int SetL1ReadTrendBlock(const unsigned char block[L1READ_TREND_BLOCK_BYTES]);
int CheckL1ReadTrendBlock(const unsigned char block[L1READ_TREND_BLOCK_BYTES]);
// A project was loaded: its definition path is kept and consulted for the
// selected block.
void TakeTrendDefinitionPath(const std::string& datPath);
// A project was saved: the path is kept for the next showing.
void SetTrendDefinitionPath(const std::string& datPath);
// Number of L1READ blocks the last run start found.
int L1ReadBlockCount();
// The main window stands above the trends and registers how the L1READ
// trend asks which block to record when the run start found several (its
// command CMD_L1READ_SELECT: dialog 160 over the main window); 0 when the
// choice was cancelled, and the trend is then not shown.
extern Hook<int (*)()> ChooseTrendBlockHook;

// The device's side (its host services): the L1READ blocks collected when
// the run switch turns to run; the selected block's values, 19 zeros when it
// is no L1READ block any more.
void CollectTrendBlockList();
void ReadTrendBlockSample(float analog[7], std::uint8_t digital[12]);

// Tests: where the trend settings are written (the ini writer by default);
// returns nonzero on success.
using TrendProfileWriter = int (*)(const char* section, const char* key, const char* value);
void SetTrendProfileWriter(TrendProfileWriter writer);
// The recorder handle of a trend (0 when none), for tests and pictures.
TrendHandle TrendHandleOf(int which);
