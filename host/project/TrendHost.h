// Inside the trends: the state the controller trends (Trends.cpp) and the
// L1READ trend with its block selection dialog (L1ReadTrend.cpp) share.
#pragma once

#include <cstdint>
#include <string>

#include "host/project/TrendChannelDefaults.h"
#include "host/project/TrendDefinition.h"
#include "host/project/Trends.h"

constexpr int TREND_BLOCKS = 20;  // L1READ blocks stand at 1..20
constexpr std::uint16_t TREND_BLOCK_NEW = 0xFFFF;

// The L1READ blocks of the running engineering: block numbers and names
// only, so nothing refers into the device.
struct TrendBlockList {
  std::uint32_t interval;  // in 100 ms steps, 1..36000
  std::uint32_t samples;   // 1..100000
  std::uint32_t flag;
  char title[50];                             // Latin-1, zero-terminated
  std::uint16_t present[TREND_BLOCKS + 1];    // [b]: block b is an L1READ block
  unsigned char names[TREND_BLOCKS + 1][17];  // device characters, blanks trimmed
  std::uint16_t count;
  std::uint16_t selected;    // 0 none
  std::uint16_t trendBlock;  // block the trend was made for; TREND_BLOCK_NEW forces a new one
};

struct TrendRecords {
  TrendChannelConfig config;
  TrendViewConfig view;
};

struct TrendHostState {
  TrendHandle handles[4] = {};  // 6, 60, 600 minutes, L1READ
  int current = 0;
  TrendRecords controller{}, savedController{};
  float sums[2][6] = {};  // 60- and 600-minute means
  std::uint16_t sumCounts[2] = {};
  TrendRecords l1read{}, savedL1read{};
  TrendBlockList list{};
  TrendDefinitionFile definitions{};
  std::string definitionPath;
};

extern TrendHostState Trends;
const TrendRecorderApi& Rec();

int TrendLanguage();
// Size words set, then the trend's configuration read into r (nothing for
// handle 0) / r applied to the trend.
void ReadTrendConfig(TrendHandle h, TrendRecords* r);
void ApplyTrendConfig(TrendHandle h, TrendRecords* r);
// Section "Trend1" of the trend settings file (keys from TrendKey).
int TrendIniInt(const char* key, int defaultValue);
std::uint32_t TrendIniColour(const char* key, std::uint32_t defaultValue);
std::string TrendIniName(const char* key, const std::string& defaultLatin1);
int WriteTrendIni(const char* key, const std::string& value);

// The L1READ trend's parts the controller trends call.
void InitTrendBlockList();
void InitL1ReadTrendConfig();
void ShowL1ReadTrend(TrendRecords* copy);
void FeedL1ReadTrend();
void CloseL1ReadTrend();
void UpdateL1ReadTrendLanguage();
void RegisterTrendSelectionDialog();
// Dialog 160, made but not run (tests and pictures): exec() gives 1 for OK,
// 0 for Cancel.
class QDialog;
class QWidget;
QDialog* NewTrendSelectionDialog(QWidget* owner);
// Dialog 160's OK: the picked block becomes the selected one when it is
// still an L1READ block of the list (the step timer runs on under the
// dialog, and a run start may have collected the blocks again). The trend
// block is left alone: a pick other than the block the trend was made for,
// and any pick after a run start, makes a new trend.
void PickTrendBlock(int block);
