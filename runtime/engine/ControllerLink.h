// What the device knows of the controller blocks, which controllers/
// implements: their type numbers (the linker's controller list, the plant
// coupling) and the byte offsets the plant coupling reads every cycle.
#pragma once

#include <cstdint>

#include "runtime/engine/ControllerTypes.h"

// Byte offsets in BlockDataPool of a controller's five status bytes (manual,
// internal setpoint, second setpoint, second output, failure) and of the
// controller kind byte a DUROV block keeps for the plant coupling. false when
// the block is no controller the coupling knows.
bool ControllerStatusByteOffsets(std::int16_t block, std::uint32_t offsets[5]);
bool ControllerKindByteOffset(std::int16_t block, std::uint32_t* offset);
