// Stand-ins until the trends are built: the settings records are kept as
// they were loaded, no window exists.
#include "host/Trends.h"

#include <cstring>

namespace {
// The current record, and below it the copy taken at the last load or save; TrendSettingsChanged
// compares the two byte for byte. Both begin as zeros, so they count as unchanged before any load.
unsigned char g_controller[TREND_CHANNEL_CONFIG_BYTES];
unsigned char g_savedController[TREND_CHANNEL_CONFIG_BYTES];
// Has no saved copy, so a new block here never makes TrendSettingsChanged report a change.
unsigned char g_l1read[L1READ_TREND_BLOCK_BYTES];

void DefaultConfig(unsigned char* config) {
  std::memset(config, 0, TREND_CHANNEL_CONFIG_BYTES);
  // The record carries its own size in its first word.
  config[0] = static_cast<unsigned char>(TREND_CHANNEL_CONFIG_BYTES & 0xFF);
  // Low byte first: 1420 is 5 * 256 + 140, so byte 0 holds 140 and byte 1 holds 5.
  config[1] = static_cast<unsigned char>(TREND_CHANNEL_CONFIG_BYTES >> 8);
}
}  // namespace

void CreateControllerTrends() { LoadTrendChannelDefaults(); }
void DestroyTrends() {}
void LoadTrendChannelDefaults() {
  DefaultConfig(g_controller);
  MarkTrendSettingsSaved();
}
void GetControllerTrendConfig(unsigned char config[TREND_CHANNEL_CONFIG_BYTES]) {
  std::memcpy(config, g_controller, TREND_CHANNEL_CONFIG_BYTES);
}
// The record is taken as it stands, with no look at its size word, and counts as saved at once, so
// TrendSettingsChanged returns 0 right after.
void SetControllerTrendConfig(const unsigned char config[TREND_CHANNEL_CONFIG_BYTES]) {
  std::memcpy(g_controller, config, TREND_CHANNEL_CONFIG_BYTES);
  MarkTrendSettingsSaved();
}
int TrendSettingsChanged() { return std::memcmp(g_controller, g_savedController, TREND_CHANNEL_CONFIG_BYTES) != 0; }
void MarkTrendSettingsSaved() { std::memcpy(g_savedController, g_controller, TREND_CHANNEL_CONFIG_BYTES); }
void GetL1ReadTrendBlock(unsigned char block[L1READ_TREND_BLOCK_BYTES]) {
  std::memcpy(block, g_l1read, L1READ_TREND_BLOCK_BYTES);
}
void SetL1ReadTrendBlock(const unsigned char block[L1READ_TREND_BLOCK_BYTES]) {
  std::memcpy(g_l1read, block, L1READ_TREND_BLOCK_BYTES);
}
void LookupTrendDefinition(const std::string&) {}
int L1ReadBlockCount() { return 0; }
void ShowTrend(int which) {
  // Only the discard has an effect here; 0 to 3 leave the block as it is.
  if (which == -1) std::memset(g_l1read, 0, sizeof g_l1read);
}
int IsTrendVisible(int) { return 0; }
void EditTrendChannelDefaults(QWidget*) {}
void UpdateTrendLanguage() {}
void FeedControllerTrends() {}
void CollectTrendBlockList() {}
void ReadTrendBlockSample(float analog[7], std::uint8_t digital[12]) {
  for (int i = 0; i < 7; ++i) analog[i] = 0.0f;
  for (int i = 0; i < 12; ++i) digital[i] = 0;
}
