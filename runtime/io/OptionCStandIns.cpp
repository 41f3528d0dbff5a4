// Stand-ins for the option C card slots until they land: no cards.
#include "runtime/device/LaterServices.h"

void ConfigureOptionCard(HostInstanceHandle) {}
void ExchangeOptionCard() {}
void ClearOptionCOutputs() {}
std::int16_t OptionCCardType(int) { return 0; }
std::int16_t OptionCCardState() { return 0; }
