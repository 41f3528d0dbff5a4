// The option C card slots: what the device cycle, the system block, the
// measuring side and the status lists need of them.
//
// The area is not built yet: OptionCardStandIn.cpp stands in for it and
// behaves as a unit without cards (no slot reports a module, nothing is
// written; the card names and states are what tests fill in). The real area
// deletes the stand-in file, keeps this header and provides everything below.
#pragma once

#include <cstdint>

#include "runtime/device/HostServices.h"

// Set-up when the engineering starts, then one exchange per device cycle.
void ConfigureOptionCard(HostInstanceHandle instance);
void ExchangeOptionCard();
// Sets every card output to its safe value (system block, stop).
void ClearOptionCOutputs();
// Card type of slot 0..3 and the card state word, as block 0 reports them.
std::int16_t OptionCCardType(int slot);
std::int16_t OptionCCardState();

// Start pass of the measuring side.
// Checks the fitted cards; 0 = nothing to report.
int CheckOptionCards();
// The module word of the slot that owns device channel 6..13; 0 = no card,
// 0x7FFF = an analog input card.
std::uint16_t ReadChannelModule(int channel);
// Hands the measuring code of card channel 0..7 to its slot.
void WriteCardChannelSetup(int cardChannel, std::uint32_t code);

// The status lists: name (nullptr: no card) and state of slot 0..3; slot -1
// the card controller's state.
struct OptionCardStatus {
  const char* name[4];
  std::int16_t state[4];
  std::int16_t controllerState;
};
extern OptionCardStatus OptionCardStatusStandIn;
const char* GetCardName(int slot);
std::int16_t GetCardState(int slot);
