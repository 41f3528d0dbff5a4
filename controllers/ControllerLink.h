// What the device knows of the controller blocks; controllers/ implements it
// (controllers/ControllerBlock.cpp the byte offsets, controllers/ControllerPlantLink.cpp
// the plant link).
//
// The device reaches the controller blocks by type number (the linker's
// controller list, the plant coupling). What the plant coupling reads of the
// coupled controller (ranges, travel time, outputs, status bytes, kind,
// direction) the controllers find themselves: the device knows no parameter
// numbers and no private layout of theirs.
#pragma once

#include <cstdint>

constexpr int CONTR_TYPE = 90;
constexpr int CONTR_PLUS_TYPE = 91;
constexpr int DUROV_TYPE = 93;

struct PlantControllerLinkRecord;

// True for the types the plant coupling couples: CONTR, CONTR+ and DUROV.
bool IsPlantControllerType(int type);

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
