// Coupling of the first controller block to the plant.
//
// When the engineering is switched to run, the first controller block (CONTR,
// CONTR+ or DUROV: a type whose row names TYPE_ROLE_CONTROLLER) among
// 100..450 is coupled: its range, travel time, outputs, status
// bytes, kind and direction are found once (PlantControllerLink holds their
// byte offsets in BlockDataPool), and every device cycle RunPlantModel turns
// the device outputs that drive the plant into drive values, runs one plant
// step (the host's plug-in, else the built-in model) and puts the process
// value into analog input 1 and the actuator position into analog input 6.
#pragma once

#include <cstdint>

#include "runtime/engine/Hook.h"
#include "runtime/device/PlantModel.h"

enum PlantLinkField {
  LINK_RANGE_START,
  LINK_RANGE_END,
  LINK_TRAVEL_TIME,
  LINK_RANGE2_START,
  LINK_RANGE2_END,
  LINK_OUTPUT2,
  LINK_OUTPUT1,
  LINK_OUTPUT3,
  LINK_STATUS1,  // .. LINK_STATUS1 + 4
  LINK_KIND = LINK_STATUS1 + 5,
  LINK_DIRECTION,
  LINK_FIELDS
};
static_assert(LINK_FIELDS == 15);

// Byte offsets in BlockDataPool; a status field without a byte reads 0.
struct PlantControllerLinkRecord {
  std::uint32_t offset[LINK_FIELDS];
  std::uint8_t present[LINK_FIELDS];
  std::int16_t block;
};

struct PlantDriveScalingRecord {
  float gain[3];  // OUT1..OUT3: word (hundredths) x gain + offset = percent
  float offset[3];
};

extern PlantControllerLinkRecord PlantControllerLink;

// Fills a link's offsets and present flags for a controller block; the
// controllers register it (controllers/ControllerPlantLink.cpp), since only
// they know where their values lie.
extern Hook<void (*)(std::int16_t block, PlantControllerLinkRecord* link)> PlantControllerLinkHook;
extern PlantDriveScalingRecord PlantDriveScaling;
extern PlantCoupling PlantCouplingData;
extern PlantDriveValues PlantDrive;
extern PlantResultValues PlantResult;
extern PlantModelState PlantModel;

bool FindPlantController(PlantControllerLinkRecord* link);
void GetPlantDriveScaling(float gain[3], float offset[3]);
void SetUpPlant(float kp, float tu, float tg, float travelTime, float rangeStart, float rangeEnd, std::uint8_t kind,
                std::uint8_t direction, std::uint8_t spare, const float gain[3], const float offset[3]);
void RunPlantModel();

// Values read through the link.
float PlantLinkFloat(int field);
std::uint8_t PlantLinkByte(int field);
