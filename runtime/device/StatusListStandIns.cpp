/*
 * Keeps the CAN node table, the node chosen for reset and the option card data as device state,
 * behind accessors that check a slot or node number before using it.
 */
#include "runtime/device/StatusListStandIns.h"

#include "runtime/engine/DeviceState.h"
#include "runtime/engine/NvImage.h"

DEVICE_STATE_ARRAY(CanNodeRow, CanNodeTable, CAN_NODE_ROWS);
DEVICE_STATE(std::uint16_t, CanResetNode);
DEVICE_STATE(OptionCardStatus, OptionCardStatusStandIn);

std::uint16_t OwnCanNode() { return NvImage[NV_CAN_NODE]; }

void SelectCanNodeForReset(std::uint16_t node) {
  // A number outside 2..42 leaves the earlier choice standing.
  if (node >= 2 && node <= 42) CanResetNode = node;
}

const char* GetCardName(int slot) {
  if (slot < 0 || slot > 3) return nullptr;
  return OptionCardStatusStandIn.name[slot];
}

std::int16_t GetCardState(int slot) {
  if (slot == -1) return OptionCardStatusStandIn.controllerState;
  if (slot < 0 || slot > 3) return 0;
  return OptionCardStatusStandIn.state[slot];
}
