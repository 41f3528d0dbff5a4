// The byte layout of a project file (see ProjectFile.h), without Qt, so that
// the default-project tool writes the same bytes as a save.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t PROJECT_DEVICE_IMAGE_BYTES = 32768;
constexpr std::size_t PROJECT_SHORT_BYTES = 32780;
constexpr std::size_t PROJECT_MEDIUM_BYTES = 34816;
constexpr std::size_t PROJECT_FILE_BYTES = 36300;

constexpr std::size_t PROJECT_PLANT_KP = 32768;
constexpr std::size_t PROJECT_PLANT_TU = 32772;
constexpr std::size_t PROJECT_PLANT_TG = 32776;
constexpr std::size_t PROJECT_SETTINGS = 32780;
constexpr std::size_t PROJECT_TREND_BLOCK = 34816;
constexpr std::size_t PROJECT_VERSION = 17;
constexpr std::size_t PROJECT_VERSION_BYTES = 6;

constexpr std::size_t SETTINGS_SIL_SWITCH = 0;
constexpr std::size_t SETTINGS_RESERVED = 2;
constexpr std::size_t SETTINGS_TAG = 6;
constexpr std::size_t SETTINGS_TREND_CONFIG = 10;
constexpr std::size_t SETTINGS_BLOCK_BYTES = 2036;
constexpr std::size_t TREND_BLOCK_BYTES = 1484;
inline constexpr char SETTINGS_TAG_TEXT[4] = {'S', 'b', 's', 'u'};

static_assert(PROJECT_SETTINGS + SETTINGS_BLOCK_BYTES == PROJECT_MEDIUM_BYTES);
static_assert(PROJECT_TREND_BLOCK + TREND_BLOCK_BYTES == PROJECT_FILE_BYTES);
static_assert(PROJECT_PLANT_TG + 4 == PROJECT_SHORT_BYTES);
static_assert(SETTINGS_TREND_CONFIG + 1420 + 606 == SETTINGS_BLOCK_BYTES);

struct ProjectFileParts {
  const unsigned char* deviceImage;  // PROJECT_DEVICE_IMAGE_BYTES
  float kp, tu, tg;
  std::uint16_t silSwitch;
  std::uint16_t sensorUnits1;        // the reserved word after the switch
  const unsigned char* trendConfig;  // 1420 bytes
  const unsigned char* l1readTrend;  // TREND_BLOCK_BYTES
};

void WriteProjectBytes(unsigned char file[PROJECT_FILE_BYTES], const ProjectFileParts& parts);
