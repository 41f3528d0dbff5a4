// Stand-in for the restart of the run state until the device I/O area
// provides it (it owns ResetRunState); delete this file then.
#include "runtime/AnalogInputs.h"
#include "runtime/NvImage.h"
#include "runtime/RunStates.h"

void ResetRunState() {
  if (RunSwitch == SWITCH_STOP) {
    WarmStart = 0;
    DeviceStartFlags |= START_COLD;
  }
  DeviceIoImage.ledByte = 0;
  RunState = RUN_STOPPED;
  StartDelayCounter = (NvImage[NV_START_SELECTION] & 0xFC) == 0x80
                          ? START_DELAY_CYCLES
                          : static_cast<std::int16_t>(NvImage[NV_START_DELAY] * 10);
}
