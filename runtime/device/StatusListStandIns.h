// Stand-ins for what the status lists read of the CANopen manager and the
// option C card controller until those are built: the CAN node table (its
// rows as the manager keeps them), the node chosen for reset, and the card
// names and states of the four option C slots. Tests fill them; a unit
// without the equipment leaves them empty. An owner who builds the real
// service deletes its part here and keeps the names.
#pragma once

#include <cstdint>

struct CanNodeRow {
  std::uint32_t nodeState;   // 0 NC, 1 Ck, 2 NR, 3 OK, 4 ES
  std::uint32_t nmtState;    // 0 NA, 1 PO, 2 Er, 3 Op
  std::uint32_t claimState;  // 0 NU, 1 Wa, 2 Pa, 3 OK
  std::uint8_t claimKind;
  std::uint8_t guardCounter;
  std::uint8_t deviceNameIndex;  // row of the device name table, 0 unknown
  char deviceName[10];           // not necessarily terminated
  std::uint8_t emergencyCount;
  std::uint8_t spare;
  std::uint32_t emergencyData[2];
};
constexpr int CAN_NODE_ROWS = 43;
extern CanNodeRow CanNodeTable[CAN_NODE_ROWS];
// The device's own node number (NvImage byte 246).
std::uint16_t OwnCanNode();
// Keeps the node chosen on the node reset page (2..42; others ignored).
void SelectCanNodeForReset(std::uint16_t node);
extern std::uint16_t CanResetNode;

// Option C cards: name (nullptr: no card) and state of slot 0..3; slot -1
// the card controller's state.
struct OptionCardStatus {
  const char* name[4];
  std::int16_t state[4];
  std::int16_t controllerState;
};
extern OptionCardStatus OptionCardStatusStandIn;
const char* GetCardName(int slot);
std::int16_t GetCardState(int slot);
