// The CANopen manager and the cross-communication between instances: what
// the device cycle, the run states and the status lists need of them.
//
// The area is not built yet: CanManagerStandIn.cpp stands in for it and
// behaves as a unit without CAN (no CAN objects, no peers served, an empty
// node table that tests may fill). The real area deletes the stand-in file,
// keeps this header and provides everything below.
#pragma once

#include <cstdint>

#include "runtime/device/HostServices.h"

// Manager: set-up at restart, one step per device cycle while the unit has
// CAN (NvImage NV_BOARD_OPTIONS bit BOARD_CAN).
void CanManagerInit();
void CanManagerCycle();

// Cross-communication between instances: the CSEND and CRCV blocks of the
// engineering are collected when the engineering starts, then one send and
// one receive per device cycle.
void CollectCsendBlocks(HostInstanceHandle instance);
void CollectCrcvBlocks(HostInstanceHandle instance);
void SendCrossComm();
void ReceiveCrossComm();

// The node table as the manager keeps it, for the CAN status lists.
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
// The device's own node number (NvImage NV_CAN_NODE).
std::uint16_t OwnCanNode();
// Keeps the node chosen on the node reset page (2..42; others ignored).
void SelectCanNodeForReset(std::uint16_t node);
extern std::uint16_t CanResetNode;
