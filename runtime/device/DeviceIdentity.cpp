/*
 * Matches the identification stored in NvImage against the device's own.
 */
#include "runtime/device/DeviceIdentity.h"

#include <cstring>

#include "runtime/engine/NvImage.h"

bool CheckEngineeringIdentity() {
  // Four zero bytes here pass without that comparison.
  if (NvImage[11] == 0 && NvImage[12] == 0 && NvImage[13] == 0 && NvImage[14] == 0) return true;
  return std::memcmp(NvImage + NV_IDENTIFICATION, DeviceIdentification, NV_IDENTIFICATION_BYTES) == 0;
}
