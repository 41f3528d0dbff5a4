/*
 * Lays out a full-length project file in the caller's buffer from values and pointers gathered
 * beforehand.
 */
#include "host/project/ProjectFormat.h"

#include <cstring>

#include "interfaces/LeBytes.h"

void WriteProjectBytes(unsigned char file[PROJECT_FILE_BYTES], const ProjectFileParts& p) {
  // Gives defined zeros to bytes no later step writes, such as settings offsets 4 and 5 and those
  // behind the trend record.
  std::memset(file, 0, PROJECT_FILE_BYTES);
  std::memcpy(file, p.deviceImage, PROJECT_DEVICE_IMAGE_BYTES);
  le::StoreF32(file, PROJECT_PLANT_KP, p.kp);
  le::StoreF32(file, PROJECT_PLANT_TU, p.tu);
  le::StoreF32(file, PROJECT_PLANT_TG, p.tg);
  unsigned char* settings = file + PROJECT_SETTINGS;
  le::StoreU16(settings, SETTINGS_SIL_SWITCH, p.silSwitch);
  le::StoreU16(settings, SETTINGS_RESERVED, p.sensorUnits1);
  std::memcpy(settings + SETTINGS_TAG, SETTINGS_TAG_TEXT, sizeof SETTINGS_TAG_TEXT);
  std::memcpy(settings + SETTINGS_TREND_CONFIG, p.trendConfig, 1420);
  std::memcpy(file + PROJECT_TREND_BLOCK, p.l1readTrend, TREND_BLOCK_BYTES);
}
