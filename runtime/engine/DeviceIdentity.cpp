/*
 * Decides whether a stored image fits this device; the zero test comes first because an unmarked
 * image would fail the comparison.
 */
#include "runtime/engine/DeviceIdentity.h"

#include <cstring>

#include "runtime/engine/NvImage.h"

bool CheckEngineeringIdentity() {
  if (NvImage[NV_IDENTIFICATION] == 0 && NvImage[NV_IDENTIFICATION + 1] == 0 && NvImage[NV_IDENTIFICATION + 2] == 0 &&
      NvImage[NV_IDENTIFICATION + 3] == 0)
    return true;
  return std::memcmp(NvImage + NV_IDENTIFICATION, DeviceIdentification, NV_IDENTIFICATION_BYTES) == 0;
}
