// Stand-ins for the device inputs and outputs until they are built.
// Delete each stub when its real service exists.
#include "runtime/PendingServices.h"

void SetOutputsEnabled(std::uint8_t) {}
void SetUpInputChannels() {}
void SetChannelInputType(int, std::uint8_t) {}
void ClearLedByte() {}
void ClearLcdColour() {}
