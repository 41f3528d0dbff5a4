// Stands in for the option C card slots until they are built: no cards.
#include "runtime/io/OptionCard.h"

#include "runtime/engine/DeviceState.h"
#include "runtime/io/RemoteIoRecords.h"

DEVICE_STATE(OptionCardStatus, OptionCardStatusStandIn);

void ConfigureOptionCard(HostInstanceHandle) {}
void ExchangeOptionCard() {}
void ClearOptionCOutputs() {}
std::int16_t OptionCCardType(int) { return 0; }
std::int16_t OptionCCardState() { return 0; }

int CheckOptionCards() { return 0; }
std::uint16_t ReadChannelModule(int) { return 0; }
void WriteCardChannelSetup(int, std::uint32_t) {}

const char* GetCardName(int slot) {
  // A slot outside 0..3 gives nullptr rather than an empty name, so the result has to be tested
  // before use.
  if (slot < 0 || slot > 3) return nullptr;
  return OptionCardStatusStandIn.name[slot];
}

std::int16_t GetCardState(int slot) {
  // Slot -1 names the controller instead of a card. This test has to come before the range check,
  // which would answer 0 for it.
  if (slot == -1) return OptionCardStatusStandIn.controllerState;
  if (slot < 0 || slot > 3) return 0;
  return OptionCardStatusStandIn.state[slot];
}

DEVICE_STATE(OptionCConfig, OptionCConfigRecord);
