// Services of the option C card slots that the measuring side calls at the
// start pass. Until the option C exchange is built they behave as a unit
// without cards: no slot reports a module and nothing is written.
#pragma once

#include <cstdint>

// Checks the fitted cards; 0 = nothing to report.
int CheckOptionCards();
// The module word of the slot that owns device channel 6..13; 0 = no card,
// 0x7FFF = an analog input card.
std::uint16_t ReadChannelModule(int channel);
// Hands the measuring code of card channel 0..7 to its slot.
void WriteCardChannelSetup(int cardChannel, std::uint32_t code);

// 0 while the device is stopped or warming up, 1 in run.
extern std::uint32_t OutputsEnabled;
void SetOutputsEnabled(std::uint8_t enabled);
std::uint8_t AreOutputsEnabled();
