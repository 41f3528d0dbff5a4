// The option C and remote-I/O rack simulator windows the device drives.
#pragma once

#include <cstdint>

#include "runtime/device/HostServices.h"

void StartOptionCWindow(HostInstanceHandle instance);
void CloseOptionCWindow();
// Position comes before channel; both are int, so the compiler does not notice swapped arguments.
std::int32_t ReadOptionCWindowChannel(int position, int channel);
void WriteOptionCWindowChannel(int position, int channel, std::int32_t value);
void StartRackWindows(HostInstanceHandle instance);
void CloseRackWindows();
// Coupler, slot and channel are 16-bit, so a larger int is narrowed at the call, while the value
// read has 32 bits.
std::int32_t ReadRackWindowChannel(std::int16_t coupler, std::int16_t slot, std::int16_t channel);
void WriteRackWindowChannel(std::int16_t coupler, std::int16_t slot, std::int16_t channel, std::int32_t value);
