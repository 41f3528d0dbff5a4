// The whole simulated unit as it stands: device state, shared state and both
// project images, so that a driver starts many runs from one boot or start
// (DeviceHarness and TelegramDevice save and restore it).
#pragma once

#include <vector>

#include "runtime/engine/SharedState.h"

struct UnitSnapshot {
  std::vector<unsigned char> device;
  SharedState state{};
  std::vector<unsigned char> project;
  std::vector<unsigned char> saved;
};
