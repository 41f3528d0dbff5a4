// Services of device areas that are not built yet, as the device cycle and
// the system block call them. Each is defined in a stand-in file named after
// its owner (CanStandIns.cpp, CouplerStandIns.cpp, OptionCStandIns.cpp,
// StatusBlockStandIns.cpp); the stand-ins behave as a unit without that
// equipment. The controller accessors below are the controller blocks' own. An owner who builds the real service deletes
// its stand-in and keeps the declaration (or moves it into its own header).
#pragma once

#include <cstdint>

#include "runtime/device/HostServices.h"

// CANopen manager and cross-communication between instances.
void CanManagerInit();
void CollectCsendBlocks(HostInstanceHandle instance);
void CollectCrcvBlocks(HostInstanceHandle instance);
void SendCrossComm();
void ReceiveCrossComm();

// Remote-I/O couplers.
void ConfigureCouplers(HostInstanceHandle instance);
void ExchangeCouplers();

// Option C card slots.
void ConfigureOptionCard(HostInstanceHandle instance);
void ExchangeOptionCard();
void ClearOptionCOutputs();
// Card type of slot 0..3 and the card state word, as block 0 reports them.
std::int16_t OptionCCardType(int slot);
std::int16_t OptionCCardState();


// Controller blocks: byte offsets in BlockDataPool of a controller's five
// status bytes (manual, internal setpoint, second setpoint, second output,
// failure) and of the controller kind byte a DUROV block keeps for the plant
// coupling. false when the block is no controller the coupling knows.
bool ControllerStatusByteOffsets(std::int16_t block, std::uint32_t offsets[5]);
bool ControllerKindByteOffset(std::int16_t block, std::uint32_t* offset);
