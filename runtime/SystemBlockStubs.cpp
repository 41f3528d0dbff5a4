// Stand-ins for the system block until it is built: no operations, and limit
// functions that give the static bounds of their rows. Delete each stub when
// its real service exists.
#include "runtime/BlockContract.h"
#include "runtime/NvImage.h"
#include "runtime/PendingServices.h"
#include "runtime/RunStates.h"
#include "runtime/SystemBlockRow.h"

void SystemBlockCalc() {}
void SystemBlockInit() {}
std::uint8_t SystemBlockPara(ParamRequest*, std::uint16_t* out) {
  *out = 0;
  return PARAM_UNDEFINED_CODE;
}

std::int16_t DaysInMonth(std::int16_t) { return 31; }
std::int16_t ProtocolNext(std::int16_t, std::int16_t) { return 3; }
std::int16_t ProtocolPrev(std::int16_t, std::int16_t) { return 0; }
std::int16_t BaudMinLimit(std::int16_t) { return 0; }
std::int16_t BaudMaxLimit(std::int16_t) { return 4; }
std::int16_t AddressMinLimit(std::int16_t) { return 0; }
std::int16_t AddressMaxLimit(std::int16_t) { return 99; }
std::int16_t Setting6MinLimit(std::int16_t) { return 1; }
std::int16_t Setting6MaxLimit(std::int16_t) { return 24; }
std::int16_t Setting7MinLimit(std::int16_t) { return 0; }
std::int16_t Setting7MaxLimit(std::int16_t) { return 8; }

// The warm-start setting (setting 8); until the system block keeps its
// settings, the stored byte.
std::uint8_t WarmStartSetting() { return NvImage[NV_WARM_START_SETTING]; }
