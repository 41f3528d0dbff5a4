// Stand-ins for the display area (menus, pages, LCD) until it is built.
// Delete each stub when its real service exists.
#include "runtime/PendingServices.h"

void DisplayCycle() {}
void UpdateDeviceStatusByte() {}
