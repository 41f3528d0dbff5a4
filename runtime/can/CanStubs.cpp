// Stand-in for the CANopen manager until it is built.
#include "runtime/device/PendingServices.h"

void CanManagerCycle() {}
