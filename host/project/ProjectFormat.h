// The byte layout of a project file (see ProjectFile.h), without Qt, so that
// the default-project tool writes the same bytes as a save.
#pragma once

#include <cstdint>

#include "host/project/ProjectFile.h"

struct ProjectFileParts {
  const unsigned char* deviceImage;  // PROJECT_DEVICE_IMAGE_BYTES
  float kp, tu, tg;
  std::uint16_t silSwitch;
  std::uint16_t sensorUnits1;        // the reserved word after the switch
  const unsigned char* trendConfig;  // 1420 bytes
  const unsigned char* l1readTrend;  // TREND_BLOCK_BYTES
};

void WriteProjectBytes(unsigned char file[PROJECT_FILE_BYTES], const ProjectFileParts& parts);
