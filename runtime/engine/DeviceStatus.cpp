/*
 * Holds the one definition of each status variable that the rest of the engine shares through
 * extern declarations, and sets or clears the engineering error bit among them.
 */
#include "runtime/engine/DeviceStatus.h"

#include "runtime/engine/DeviceState.h"

DEVICE_STATE(std::uint16_t, RunState);
DEVICE_STATE(std::uint16_t, RunSwitch);
DEVICE_STATE(std::uint16_t, WarmStart);
DEVICE_STATE(std::uint8_t, EngineeringFlags);
DEVICE_STATE(std::uint8_t, DeviceStartFlags);
DEVICE_STATE_ARRAY(std::uint8_t, DeviceErrorBytes, 4);
DEVICE_STATE(std::uint8_t, DeviceErrorSummary);
DEVICE_STATE(std::uint16_t, ServiceMode);
DEVICE_STATE_ARRAY(std::uint8_t, DeviceLockFlags, 4);

constinit Hook<int (*)()> StatusTextSetSelectorHook;
DEVICE_STATE(std::uint16_t, DisplayRunState);
DEVICE_STATE(std::uint8_t, DisplayHoldCounter);
DEVICE_STATE(std::int16_t, StartDelayCounter);
DEVICE_STATE(std::uint8_t, FirstMeasurementFlag);
DEVICE_STATE(std::uint32_t, SystemChangeMask);

void SetEngineeringError() { DeviceErrorBytes[3] |= ENGINEERING_ERROR_BIT; }
// The complement is computed as int; the cast brings it back to the byte mask 0xF7, which keeps
// the other seven bits.
void ClearEngineeringError() { DeviceErrorBytes[3] &= static_cast<std::uint8_t>(~ENGINEERING_ERROR_BIT); }
