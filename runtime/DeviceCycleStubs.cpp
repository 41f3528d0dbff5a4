// Stand-ins for the device cycle and restart until they are built.
// Delete each stub when its real service exists.
#include "runtime/DeviceState.h"
#include "runtime/PendingServices.h"

DEVICE_STATE(std::uint16_t, ServiceMode);

void ShowIdentificationPage() {}
