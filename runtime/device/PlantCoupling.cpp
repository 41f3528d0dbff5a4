/*
 * Couples a controller block to a plant step and runs that step. SetUpPlant has to come before
 * RunPlantModel, because it supplies the coupling data, the output scaling and the start flags
 * that the step reads. Each run turns the device output image into drive values that suit the
 * controller kind, then writes the results to two analog inputs. The link functions read
 * controller values from BlockDataPool through stored offsets.
 */
#include "runtime/device/PlantCoupling.h"

#include "interfaces/LeBytes.h"
#include "runtime/io/AnalogInputs.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/CellSpace.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/HostServices.h"
#include "runtime/engine/NvImage.h"

DEVICE_STATE(PlantControllerLinkRecord, PlantControllerLink);
DEVICE_STATE(PlantDriveScalingRecord, PlantDriveScaling);
DEVICE_STATE(PlantCoupling, PlantCouplingData);
DEVICE_STATE(PlantDriveValues, PlantDrive);
DEVICE_STATE(PlantResultValues, PlantResult);
DEVICE_STATE(PlantModelState, PlantModel);

constinit Hook<void (*)(std::int16_t block, PlantControllerLinkRecord* link)> PlantControllerLinkHook;

namespace {
float Percent(std::uint16_t word, int pair) {
  float v = static_cast<float>(word) * PlantDriveScaling.gain[pair] + PlantDriveScaling.offset[pair];
  // The negated comparison also turns NaN into 0, since a comparison with NaN is false.
  if (!(v >= 0.0f)) v = 0.0f;
  if (v > 100.0f) v = 100.0f;
  return v;
}
}  // namespace

float PlantLinkFloat(int field) {
  if (!PlantControllerLink.present[field]) return 0.0f;
  const std::uint32_t off = PlantControllerLink.offset[field];
  // The load takes four bytes, so the check covers the last of them and not just the offset.
  if (off + 4 > sizeof(BlockDataPool)) return 0.0f;
  return le::LoadF32(BlockDataPool, off);
}

std::uint8_t PlantLinkByte(int field) {
  if (!PlantControllerLink.present[field]) return 0;
  const std::uint32_t off = PlantControllerLink.offset[field];
  if (off >= sizeof(BlockDataPool)) return 0;
  return le::LoadU8(BlockDataPool, off);
}

// The lowest block number with the controller role wins. *link is written only on a hit, so after
// false it still holds what the caller had in it.
bool FindPlantController(PlantControllerLinkRecord* link) {
  for (std::int16_t b = 100; b <= 450; ++b) {
    if (!TypeHasRole(BlockTypeOf(b), TYPE_ROLE_CONTROLLER)) continue;
    *link = PlantControllerLinkRecord{};
    link->block = b;
    PlantControllerLinkHook(b, link);
    return true;
  }
  return false;
}

void GetPlantDriveScaling(float gain[3], float offset[3]) {
  for (int i = 0; i < 3; ++i) {
    gain[i] = 0.05f;
    offset[i] = 0.0f;
    const std::int16_t block = static_cast<std::int16_t>(81 + i);
    const BlockTypeRow* row = BlockRow(block);
    unsigned char* p = nullptr;
    // The second scaling maps word 400 to 400 x 0.0625 - 25 = 0 % and word 2000 to 100 %. The
    // default maps 0 to 0 % and 2000 to 100 %.
    if (row && GetIntConfigPtr(block, 3, &p) && le::LoadI16(p, 2u * row->K) == 2) {
      gain[i] = 0.0625f;
      offset[i] = -25.0f;
    }
  }
}

void SetUpPlant(float kp, float tu, float tg, float travelTime, float rangeStart, float rangeEnd, std::uint8_t kind,
                std::uint8_t direction, std::uint8_t, const float gain[3], const float offset[3]) {
  PlantCoupling& c = PlantCouplingData;
  c = PlantCoupling{};
  // Kind 10 is stored as 16 and kind 11 as 17, which are the numbers the switch in RunPlantModel
  // tests.
  c.kind = kind > 9 ? static_cast<std::uint8_t>(kind + 6) : kind;
  c.direction = direction;
  c.travelTime = travelTime;
  c.initialPosition = 0.0f;
  c.gainPositive = 1.0f;
  c.gainNegative = 1.0f;
  c.kp = kp;
  c.tu = tu;
  c.tg = tg;
  c.rangeStart = rangeStart;
  c.rangeEnd = rangeEnd;
  c.reserved2 = 2;
  c.reserved4 = 4;
  c.cycleTime = PLANT_CYCLE_TIME;
  for (int i = 0; i < 3; ++i) {
    PlantDriveScaling.gain[i] = gain[i];
    PlantDriveScaling.offset[i] = offset[i];
  }
  PlantDrive = PlantDriveValues{};
  // The flags make the next plant step reset its model; RunPlantModel clears them after that step.
  PlantDrive.startFlag1 = 1;
  PlantDrive.startFlag2 = 1;
  PlantModel.hold[0] = 0;
  PlantModel.hold[1] = 0;
  AnalogInputValue[0] = 0.0f;
  AnalogInputValue[5] = 0.0f;
}

void RunPlantModel() {
  PlantCouplingData.cycleTime = PLANT_CYCLE_TIME;
  const unsigned char variant = NvImage[NV_OPTION_OUTPUTS];
  const bool relay = variant == '4' || variant == '5';
  const DeviceIoImageRecord& io = DeviceIoImage;
  const std::int8_t up = (relay ? io.switchingOutput[2] : io.switchingOutput[0]) ? 1 : 0;
  const std::int8_t down = (relay ? io.switchingOutput[3] : io.switchingOutput[1]) ? 1 : 0;
  // Without the relay variant both percentages come from the same output word, which is why kind
  // 16 takes them only with it.
  const float a1 = relay ? Percent(io.analogOutputWord[0], 0) : Percent(io.analogOutputWord[2], 2);
  const float a2 = relay ? Percent(io.analogOutputWord[1], 1) : Percent(io.analogOutputWord[2], 2);

  PlantDriveValues& d = PlantDrive;
  d.drive1 = 0.0f;
  d.drive2 = 0.0f;
  d.inputOffset = 0.0f;
  d.processOffset = 0.0f;
  d.up = 0;
  d.down = 0;
  switch (PlantCouplingData.kind) {
    case 0:
    case 2:
    case 6: d.up = up; break;
    case 1:
    case 3:
    case 7:
    case 8:
      d.up = up;
      d.down = down;
      break;
    case 4:
      d.down = down;
      d.drive1 = a1;
      break;
    case 5:
      d.up = up;
      d.drive2 = a2;
      break;
    case 9:
    case 17: d.drive1 = a1; break;
    case 16:
      if (relay) {
        d.drive1 = a1;
        d.drive2 = a2;
      }
      break;
    default: break;
  }
  // A plug-in answer of 0 hands the step to the built-in model, so one of the two fills
  // PlantResult before it is copied below.
  if (RunPlantPlugin(&PlantDrive, &PlantResult, &PlantCouplingData) == 0)
    StepInternalPlant(&PlantDrive, &PlantResult, &PlantCouplingData, &PlantModel);
  d.startFlag1 = 0;
  d.startFlag2 = 0;
  AnalogInputValue[0] = PlantResult.processValue;
  AnalogInputValue[5] = PlantResult.actuatorPosition;
}
