/*
 * Reports 0 for every card check and module read and discards channel set-up writes.
 */
#include "runtime/OptionCardSlots.h"

int CheckOptionCards() { return 0; }
std::uint16_t ReadChannelModule(int) { return 0; }
void WriteCardChannelSetup(int, std::uint32_t) {}
