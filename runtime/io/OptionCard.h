// The option C card slots and their exchange with the option C window.
//
// Option C holds four card slots; the card in slot s is represented by a
// block at 67 + s of one of seven types. The slot records are the interface a
// card controller would read; this unit has none (IsCardControllerPresent is
// 0), so the words the card blocks write are read by nothing but the blocks
// themselves. What the cards measure and put out travels through the option C
// window of the remote-I/O simulator instead: 49 cycles after the change to
// run ConfigureOptionCard collects the card blocks and asks the host for the
// window, and every later cycle ExchangeOptionCard moves the card channels
// between the window and the measuring channels 6..13 (slot s owns 6 + 2s and
// 7 + 2s) or the blocks' inputs.
//
// CardTypeTable (ended by type 0):
//
//   type  name     cardId  moduleWord  exchange
//   46    TC_INP   0x6005  0x7FFF      analog input, sensor conversion
//   47    I_OUT    0x5004  0x7FFE      analog output in microamperes
//   48    U_OUT    0x5008  0x7FFE      analog output in millivolts
//   49    DIDO     0xB000  0x7FF0      two digital channels, status 1
//   76    F_INP    0xA010  0x7FF1      frequency, status 1, no conversion
//   77    R_INP    0x6002  0x7FFF      analog input, sensor conversion
//   78    U_INP    0x6008  0x7FFF      analog input, sensor conversion
//
// moduleWord: both bits of 0x6000 set = a card is present; 0 = no card marked.
// Every exchange marks its slot again (ConfigureOptionCard clears the marks),
// so a card block sees its card from the cycle after the first exchange.
//
// Window words (VlChannelValue, another process: any 32 bits): analog inputs
// are thousandths with the failure and marked bits; analog outputs are sent
// as microamperes / millivolts, saturated to 32 bits (NaN sends 0); the
// digital card reads bit 0/1 = input a/b and writes bit 0/1 = state a/b plus
// 4/8 for a channel that is an output.
#pragma once

#include <cstdint>

#include "runtime/engine/HostServices.h"

// ---- records ----------------------------------------------------------------

constexpr int CARD_SLOTS = 4;

struct OptionCardSlot {
  std::uint16_t cardId;
  std::uint16_t cardSubId;  // nothing writes it: stays 0
  std::uint32_t outputA;    // output words (output cards) or set-up words (input cards)
  std::uint32_t outputB;
  std::uint8_t inputBits;  // digital card: bit 0 channel a, bit 1 channel b
  std::uint8_t cardStatus;
  std::uint8_t control1;
  std::uint8_t control2;
  std::uint16_t moduleWord;
};
extern OptionCardSlot OptionCardTable[CARD_SLOTS];

constexpr std::uint16_t CARD_PRESENT_BITS = 0x6000;
constexpr std::uint16_t MODULE_ANALOG_INPUT = 0x7FFF;
constexpr std::uint16_t MODULE_ANALOG_OUTPUT = 0x7FFE;
constexpr std::uint16_t MODULE_FREQUENCY = 0x7FF1;
constexpr std::uint16_t MODULE_DIGITAL = 0x7FF0;

struct CardTypeRow {
  std::int16_t blockType;  // 0 ends the table
  const char* name;
  std::uint16_t cardId;
  std::uint16_t moduleWord;
};
extern const CardTypeRow CardTypeTable[8];
// The row of a card block type, nullptr for any other type.
const CardTypeRow* FindCardType(int blockType);

// The measuring range of a sensor code; ownRange false for the (0, 100)
// placeholders of codes without a range of their own. Codes the table does not
// list have no range (SensorRangeOf gives nullptr).
struct SensorRange {
  float lower;
  float upper;
  bool ownRange;
};
const SensorRange* SensorRangeOf(std::uint16_t code);

// ---- slot services (slot 0..3; others read 0 and write nothing) ---------------

void WriteCardOutputs(int slot, std::uint32_t a, std::uint32_t b);  // present and outputs enabled
void WriteCardValues(int slot, std::uint32_t a, std::uint32_t b);   // present
void WriteCardControl(int slot, std::uint8_t c1, std::uint8_t c2);  // present
std::uint8_t ReadCardControl(int slot);
std::uint8_t ReadCardInputBits(int slot);  // 0 unless present
std::uint8_t ReadCardStatus(int slot);     // 0 unless present
std::uint16_t ReadCardModule(int slot);
void SetCardModule(int slot, std::uint16_t word);
void SetCardInputBits(int slot, std::uint8_t bits);
void SetCardStatus(int slot, std::uint8_t status);
void SetCardId(int slot, std::uint16_t id);
// The CardTypeTable type whose identification equals cardId and cardSubId;
// 0 here, since cardSubId stays 0.
std::int16_t GetCardBlockType(int slot);
int IsCardControllerPresent();
// Changes nothing: there is no card controller.
void ResetCardOutputs();

// ---- device cycle -------------------------------------------------------------

// Set-up when the engineering starts, then one exchange per device cycle.
void ConfigureOptionCard(HostInstanceHandle instance);
void ExchangeOptionCard();
// Sets every card output to its safe value (system block, stop).
void ClearOptionCOutputs();
// Card type of slot 0..3 and the card state word, as block 0 reports them.
std::int16_t OptionCCardType(int slot);
std::int16_t OptionCCardState();

// One analog card channel's value (in the channel's scale unless marked) into
// AnalogInputValue/AnalogInputFail of measuring channel 6..13, converted by
// the channel's input type and fail mode.
void ScaleCardInput(float x, bool fail, bool marked, int channel);

// DIDO: 1 when channel k (0 = a) of the card block is an output (Mode_a /
// Mode_b; a stored value outside 0/1 acts as the nearer one). The block and
// the exchange decide alike.
std::uint8_t DidoChannelIsOutput(std::int16_t block, int k);

// The card exchanges, one per type (slot 0..3, window position 0..3).
void ExchangeTcInpCard(int slot, int position);
void ExchangeIOutCard(int slot, int position);
void ExchangeUOutCard(int slot, int position);
void ExchangeDidoCard(int slot, int position);
void ExchangeFInpCard(int slot, int position);
void ExchangeRInpCard(int slot, int position);
void ExchangeUInpCard(int slot, int position);

// ---- start pass of the measuring side ----------------------------------------

// Checks the fitted cards; 0 = nothing to report.
int CheckOptionCards();
// The module word of the slot that owns device channel 6..13; 0 = no card,
// 0x7FFF = an analog input card.
std::uint16_t ReadChannelModule(int channel);
// Hands the measuring code of card channel 0..7 to its slot.
void WriteCardChannelSetup(int cardChannel, std::uint32_t code);

// ---- status lists ------------------------------------------------------------

// Name of the card in slot 0..3 (nullptr: none known); state of slot 0..3 (2 a
// card is marked, 0 none) or of the card controller (slot -1: 1).
const char* GetCardName(int slot);
std::int16_t GetCardState(int slot);
