// What the controller blocks share of their layout: their type numbers, the
// plant coupling's view of the coupled controller (ControllerPlantLink.cpp,
// registered as the device's PlantControllerLinkHook) and the byte offsets
// of their status bytes (ControllerBlock.cpp).
//
// The device knows the controller types only by the role their rows name
// (TYPE_ROLE_CONTROLLER), and what the plant coupling reads of the coupled
// controller (ranges, travel time, outputs, status bytes, kind, direction)
// the controllers find themselves: the device knows no parameter numbers and
// no private layout of theirs.
#pragma once

#include <cstdint>

constexpr int CONTR_TYPE = 90;
constexpr int CONTR_PLUS_TYPE = 91;
constexpr int DUROV_TYPE = 93;

struct PlantControllerLinkRecord;

// Fills link's offsets and present flags (PlantLinkField order) with the
// BlockDataPool byte offsets of controller block's values the coupling reads;
// a DUROV block's kind byte is set from its configured controller kind on the
// way. link->block and the rest of the record are left to the caller.
void LinkPlantController(std::int16_t block, PlantControllerLinkRecord* link);

// Byte offsets in BlockDataPool of a controller's five status bytes (manual,
// internal setpoint, second setpoint, second output, failure) and of the
// controller kind byte a DUROV block keeps for the plant coupling. false when
// the block is no controller the coupling knows.
bool ControllerStatusByteOffsets(std::int16_t block, std::uint32_t offsets[5]);
bool ControllerKindByteOffset(std::int16_t block, std::uint32_t* offset);
