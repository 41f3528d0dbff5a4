/*
 * Answers the card services with fixed "no card" results and reduces the outputs flag to 0 or 1,
 * whatever non-zero byte is passed.
 */
#include "runtime/io/OptionCardSlots.h"

#include "runtime/engine/DeviceState.h"

int CheckOptionCards() { return 0; }
std::uint16_t ReadChannelModule(int) { return 0; }
void WriteCardChannelSetup(int, std::uint32_t) {}

DEVICE_STATE(std::uint32_t, OutputsEnabled);

void SetOutputsEnabled(std::uint8_t enabled) { OutputsEnabled = enabled ? 1u : 0u; }
std::uint8_t AreOutputsEnabled() { return OutputsEnabled ? 1 : 0; }
