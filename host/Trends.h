// The controller trends and the L1READ trend as the rest of the host calls
// them. The trend windows are not built yet: these keep the stored settings
// so that project files carry them unchanged, and show nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class QWidget;

constexpr std::size_t TREND_CHANNEL_CONFIG_BYTES = 1420;
constexpr std::size_t L1READ_TREND_BLOCK_BYTES = 1484;

void CreateControllerTrends();
void DestroyTrends();
// The controller trend settings: back to the stored defaults; the current
// ones as a record; a record taken over; changed since the last load or save.
void LoadTrendChannelDefaults();
void GetControllerTrendConfig(unsigned char config[TREND_CHANNEL_CONFIG_BYTES]);
void SetControllerTrendConfig(const unsigned char config[TREND_CHANNEL_CONFIG_BYTES]);
int TrendSettingsChanged();
void MarkTrendSettingsSaved();
// The L1READ trend's project block and its definition file.
void GetL1ReadTrendBlock(unsigned char block[L1READ_TREND_BLOCK_BYTES]);
void SetL1ReadTrendBlock(const unsigned char block[L1READ_TREND_BLOCK_BYTES]);
void LookupTrendDefinition(const std::string& datPath);
int L1ReadBlockCount();
// Windows: which = 0 fast, 1 medium, 2 slow, 3 L1READ; -1 discards the
// L1READ trend and its block selection.
void ShowTrend(int which);
int IsTrendVisible(int which);
void EditTrendChannelDefaults(QWidget* owner);
void UpdateTrendLanguage();
void FeedControllerTrends();
// The device's trend block list.
void CollectTrendBlockList();
void ReadTrendBlockSample(float analog[7], std::uint8_t digital[12]);
