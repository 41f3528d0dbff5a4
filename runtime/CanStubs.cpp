// Stand-in for the CANopen manager until it is built.
#include "runtime/PendingServices.h"

void CanManagerCycle() {}
