// Stands in for the CANopen manager and the cross-communication until they
// are built: no CAN objects, no peers served, the node table as tests fill it.
#include "runtime/can/CanManager.h"

#include "runtime/engine/DeviceState.h"
#include "runtime/engine/NvImage.h"

DEVICE_STATE_ARRAY(CanNodeRow, CanNodeTable, CAN_NODE_ROWS);
DEVICE_STATE(std::uint16_t, CanResetNode);

void CanManagerInit() {}
void CanManagerCycle() {}
void CollectCsendBlocks(HostInstanceHandle) {}
void CollectCrcvBlocks(HostInstanceHandle) {}
void SendCrossComm() {}
void ReceiveCrossComm() {}

std::uint16_t OwnCanNode() { return NvImage[NV_CAN_NODE]; }

void SelectCanNodeForReset(std::uint16_t node) {
  if (node >= 2 && node <= 42) CanResetNode = node;
}
