// Stand-ins for the CANopen manager and the cross-communication until they
// land: no CAN objects, no peers served. Delete when the real ones exist.
#include "runtime/device/LaterServices.h"

void CanManagerInit() {}
void CollectCsendBlocks(HostInstanceHandle) {}
void CollectCrcvBlocks(HostInstanceHandle) {}
void SendCrossComm() {}
void ReceiveCrossComm() {}
