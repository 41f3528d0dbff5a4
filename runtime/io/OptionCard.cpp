/*
 * Exchanges the values of four card slots with the simulator window, once per device cycle.
 * ConfigureOptionCard has to run first: it clears the slot marks and fills OptionCConfigRecord
 * with the card types found, and ExchangeOptionCard then sends each position with a nonzero type
 * to the exchange for that type. Analog inputs pass through ScaleCardInput into AnalogInputValue
 * and AnalogInputFail, frequency inputs go there directly, and outputs are formed from the block's
 * inputs and parameters. The exchanges also mark OptionCardTable, whose module word decides
 * whether the services guarded by Present act.
 */
#include "runtime/io/OptionCard.h"

#include "interfaces/FloatToInt.h"
#include "interfaces/Vl500Protocol.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/NvImage.h"
#include "runtime/io/AnalogInputs.h"
#include "runtime/io/RemoteIoRecords.h"

DEVICE_STATE_ARRAY(OptionCardSlot, OptionCardTable, CARD_SLOTS);
DEVICE_STATE(OptionCConfig, OptionCConfigRecord);

// Lookups stop at the zero row, so it has to stay last, and they return the first match, so types
// and card ids have to stay unique. A new type also needs a case in ExchangeOptionCard.
const CardTypeRow CardTypeTable[8] = {
    {46, "TC_INP", 0x6005, MODULE_ANALOG_INPUT}, {47, "I_OUT", 0x5004, MODULE_ANALOG_OUTPUT},
    {48, "U_OUT", 0x5008, MODULE_ANALOG_OUTPUT}, {49, "DIDO", 0xB000, MODULE_DIGITAL},
    {76, "F_INP", 0xA010, MODULE_FREQUENCY},     {77, "R_INP", 0x6002, MODULE_ANALOG_INPUT},
    {78, "U_INP", 0x6008, MODULE_ANALOG_INPUT},  {0, nullptr, 0, 0},
};

const CardTypeRow* FindCardType(int blockType) {
  for (const CardTypeRow* r = CardTypeTable; r->blockType != 0; ++r)
    if (r->blockType == blockType) return r;
  return nullptr;
}

namespace {

// ---- sensor ranges --------------------------------------------------------------

constexpr int kSensorCodes = 73;  // 0..72
constexpr float kMinus999 = -99.9f;

// An entry left as {} has listed false, which SensorRangeOf turns into nullptr; a placeholder is
// listed but has ownRange false.
struct SensorRangeEntry {
  bool listed;
  SensorRange range;
};

constexpr SensorRangeEntry Own(float lo, float hi) { return {true, {lo, hi, true}}; }
constexpr SensorRangeEntry Placeholder() { return {true, {0.0f, 100.0f, false}}; }

// Indexed directly by sensor code, so every gap needs its entry or the later codes shift. Each
// listed range has upper above lower, which keeps the division in ScaleCardInput away from zero.
constexpr SensorRangeEntry kSensorRanges[kSensorCodes] = {
    // 0..10 thermocouples L, J, K, N, S, R, T, W, E, B, D
    Own(-200, 900),
    Own(-200, 900),
    Own(-200, 1350),
    Own(-200, 1300),
    Own(-50, 1760),
    Own(-50, 1760),
    Own(-200, 400),
    Own(0, 2300),
    Own(-200, 900),
    Own(0, 1820),
    Own(0, 2300),
    // 11..19
    Placeholder(),
    Placeholder(),
    Placeholder(),
    Placeholder(),
    Placeholder(),
    Placeholder(),
    Placeholder(),
    Placeholder(),
    Placeholder(),
    // 20, 21 resistance thermometers; 22..24; 25, 26 two resistance thermometers
    Own(kMinus999, 850),
    Own(kMinus999, 250),
    Placeholder(),
    Placeholder(),
    Placeholder(),
    Own(kMinus999, 850),
    Own(kMinus999, 250),
    // 27..33 mV, mA and V signals
    Own(0, 30),
    Own(0, 100),
    Own(0, 300),
    Own(0, 20),
    Own(4, 20),
    Own(0, 10),
    Own(2, 10),
    // 34..39, 40
    Placeholder(),
    Placeholder(),
    Placeholder(),
    Placeholder(),
    Placeholder(),
    Placeholder(),
    Own(2, 10),
    // 41..49: none
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    // 50..63 resistance card types
    Own(-200, 850),
    Own(-200, 100),
    Own(-200, 850),
    Own(-200, 100),
    Own(-60, 180),
    Own(-60, 180),
    Own(0, 160),
    Own(0, 450),
    Own(0, 1600),
    Own(0, 4500),
    Own(0, 160),
    Own(0, 450),
    Own(0, 1600),
    Own(0, 4500),
    // 64..69: none
    {},
    {},
    {},
    {},
    {},
    {},
    // 70..72 voltage card
    Own(0, 10),
    Own(0, 5),
    Own(-50, 1500)};

bool ValidSlot(int slot) { return slot >= 0 && slot < CARD_SLOTS; }
bool Present(int slot) {
  return ValidSlot(slot) && (OptionCardTable[slot].moduleWord & CARD_PRESENT_BITS) == CARD_PRESENT_BITS;
}
bool OptionCFitted() { return (NvImage[NV_BOARD_OPTIONS] & BOARD_OPTION_C) != 0; }

// The measuring channel of channel k (0 = a) of a slot.
int MeasuringChannel(int slot, int k) { return 6 + 2 * slot + k; }

// A card block's element, read through its checked accessors (a missing block
// reads 0).
float CardX(std::int16_t block, int k) { return ReadAnalogInput(block, static_cast<std::uint8_t>(k + 1)); }

// The thousandths of a window word as the card's value: formed with the
// single-precision 0.001 and rounded to single precision.
float Thousandths(VlChannelValue word) {
  // A word with the number 12345 gives 12.345.
  return static_cast<float>(static_cast<double>(VlDecodeNumber(word)) * static_cast<double>(0.001f));
}

// An unknown type leaves the slot as it was. Without withStatus the status keeps the 0 set by
// ConfigureOptionCard.
void MarkSlot(int slot, int blockType, bool withStatus) {
  const CardTypeRow* row = FindCardType(blockType);
  if (row == nullptr) return;
  SetCardModule(slot, row->moduleWord);
  SetCardId(slot, row->cardId);
  if (withStatus) SetCardStatus(slot, 1);
}

// position selects the window channels, while slot selects the slot record and the measuring
// channels.
void ExchangeAnalogInputCard(int slot, int position, int blockType) {
  MarkSlot(slot, blockType, false);
  for (int k = 0; k < 2; ++k) {
    const VlChannelValue word = static_cast<VlChannelValue>(ReadOptionCChannel(position, k));
    ScaleCardInput(Thousandths(word), VlValueFailed(word), VlValueMarked(word), MeasuringChannel(slot, k));
  }
}

// Output card scales: (mode 0, mode 2, any other mode) as (factor, offset) of r.
struct OutputScale {
  // Index 0 is mode 0, index 1 is mode 2 and index 2 is any other mode, as chosen by m in
  // ExchangeAnalogOutputCard.
  double factor[3];
  double offset[3];
};
// In milliamperes: r = 0.5 gives 10 in mode 0, 0 in mode 2 and 12 in any other mode.
constexpr OutputScale kCurrentScale{{20.0, 40.0, 16.0}, {0.0, -20.0, 4.0}};
// In volts: r = 0.5 gives 5 in mode 0, 0 in mode 2 and 6 in any other mode.
constexpr OutputScale kVoltageScale{{10.0, 20.0, 8.0}, {0.0, -10.0, 2.0}};

void ExchangeAnalogOutputCard(int slot, int position, int blockType, const OutputScale& scale) {
  MarkSlot(slot, blockType, false);
  const auto block = static_cast<std::int16_t>(OPTION_C_FIRST_BLOCK + slot);
  for (int k = 0; k < 2; ++k) {
    const double x = CardX(block, k);
    // Each channel has a pair of float parameters, 1 and 2 for channel a, 3 and 4 for channel b;
    // its mode is integer parameter 1 or 2.
    const double x0 = GetFloatConfig(block, static_cast<std::uint8_t>(1 + 2 * k));
    const double x100 = GetFloatConfig(block, static_cast<std::uint8_t>(2 + 2 * k));
    const std::int16_t mode = GetIntConfig(block, static_cast<std::uint8_t>(k + 1));
    const int m = mode == 0 ? 0 : (mode == 2 ? 1 : 2);
    // An empty range puts out the start of the scale.
    const double r = x100 != x0 ? (x - x0) / (x100 - x0) : 0.0;
    // r is not limited to 0..1, and x0 may lie above x100 for a falling characteristic. With x0 =
    // 100, x100 = 0 and x = 25, r is 0.75, so a current card in mode 0 gets 15 mA and the window
    // 15000.
    const double v = r * scale.factor[m] + scale.offset[m];
    WriteOptionCChannel(position, k, fconv::SatToInt32(v * 1000.0));
  }
}

}  // namespace

const SensorRange* SensorRangeOf(std::uint16_t code) {
  // The bound is tested first, so a code from 73 up does not index the table. The pointer returned
  // refers to constant data and stays valid.
  if (code >= kSensorCodes || !kSensorRanges[code].listed) return nullptr;
  return &kSensorRanges[code].range;
}

// ---- slot services ----------------------------------------------------------------

void WriteCardOutputs(int slot, std::uint32_t a, std::uint32_t b) {
  // While outputs are not enabled the slot keeps its previous words; they are not set to zero.
  if (!Present(slot) || OutputsEnabled != 1) return;
  OptionCardTable[slot].outputA = a;
  OptionCardTable[slot].outputB = b;
}

void WriteCardValues(int slot, std::uint32_t a, std::uint32_t b) {
  if (!Present(slot)) return;
  OptionCardTable[slot].outputA = a;
  OptionCardTable[slot].outputB = b;
}

void WriteCardControl(int slot, std::uint8_t c1, std::uint8_t c2) {
  if (!Present(slot)) return;
  OptionCardTable[slot].control1 = c1;
  OptionCardTable[slot].control2 = c2;
}

std::uint8_t ReadCardControl(int slot) { return ValidSlot(slot) ? OptionCardTable[slot].control1 : 0; }
std::uint8_t ReadCardInputBits(int slot) { return Present(slot) ? OptionCardTable[slot].inputBits : 0; }
std::uint8_t ReadCardStatus(int slot) { return Present(slot) ? OptionCardTable[slot].cardStatus : 0; }
std::uint16_t ReadCardModule(int slot) { return ValidSlot(slot) ? OptionCardTable[slot].moduleWord : 0; }

// The setters check just the slot number, not Present: this one creates the mark that Present
// tests, so such a guard would keep a cleared slot from being marked again.
void SetCardModule(int slot, std::uint16_t word) {
  if (ValidSlot(slot)) OptionCardTable[slot].moduleWord = word;
}
void SetCardInputBits(int slot, std::uint8_t bits) {
  if (ValidSlot(slot)) OptionCardTable[slot].inputBits = bits;
}
void SetCardStatus(int slot, std::uint8_t status) {
  if (ValidSlot(slot)) OptionCardTable[slot].cardStatus = status;
}
void SetCardId(int slot, std::uint16_t id) {
  if (ValidSlot(slot)) OptionCardTable[slot].cardId = id;
}

std::int16_t GetCardBlockType(int slot) {
  if (!ValidSlot(slot)) return 0;
  const OptionCardSlot& s = OptionCardTable[slot];
  for (const CardTypeRow* r = CardTypeTable; r->blockType != 0; ++r)
    if (r->cardId == s.cardId && r->cardId == s.cardSubId) return r->blockType;
  return 0;
}

int IsCardControllerPresent() { return 0; }
void ResetCardOutputs() {}
int CheckOptionCards() { return 0; }
void ClearOptionCOutputs() { ResetCardOutputs(); }

std::int16_t OptionCCardType(int slot) { return GetCardBlockType(slot); }
std::int16_t OptionCCardState() { return 0; }

std::uint16_t ReadChannelModule(int channel) {
  if (channel < 6 || channel > 13) return 0;
  // Two channels share a slot: channel 9 gives (9 - 6) / 2 = 1. The range check above keeps the
  // index within 0..3.
  return OptionCardTable[(channel - 6) / 2].moduleWord;
}

// Even card channels use outputA and odd ones outputB, so card channel 5 sets outputB of slot 2. A
// slot not yet marked as an analog input ignores the call, so the set-up takes effect only after
// an exchange has marked it.
void WriteCardChannelSetup(int cardChannel, std::uint32_t code) {
  if (cardChannel < 0 || cardChannel > 7) return;
  OptionCardSlot& s = OptionCardTable[cardChannel / 2];
  if (s.moduleWord != MODULE_ANALOG_INPUT) return;
  if (cardChannel % 2 == 0)
    s.outputA = code;
  else
    s.outputB = code;
  s.control1 = 1;
  s.control2 = NvImage[NV_LINE_FREQUENCY] != 0 ? 1 : 0;
}

// Matches on cardId alone, unlike GetCardBlockType. A slot cleared by ConfigureOptionCard has id
// 0, which no row carries, and gives nullptr.
const char* GetCardName(int slot) {
  if (!ValidSlot(slot)) return nullptr;
  for (const CardTypeRow* r = CardTypeTable; r->blockType != 0; ++r)
    if (r->cardId == OptionCardTable[slot].cardId) return r->name;
  return nullptr;
}

std::int16_t GetCardState(int slot) {
  if (slot == -1) return 1;
  if (!ValidSlot(slot)) return 0;
  // Each module word in CardTypeTable has bits within 0x0FF0, so a marked slot gives 2 and a
  // cleared one 0.
  return (OptionCardTable[slot].moduleWord & 0x0FF0) != 0 ? 2 : 0;
}

// ---- conversion --------------------------------------------------------------------

void ScaleCardInput(float x, bool fail, bool marked, int channel) {
  if (channel < 6 || channel >= ANALOG_CHANNELS) return;
  const AnalogChannelConfigRecord& c = AnalogChannelConfig;
  const std::uint16_t code = c.inputType[channel];
  const SensorRange* range = SensorRangeOf(code);
  const bool electrical = (code >= 27 && code <= 40) || (code >= 60 && code <= 63) || (code >= 70 && code <= 72);
  if (marked && electrical && range != nullptr) {
    // Maps the signal linearly from the sensor range to the channel's range. With code 31 (4..20)
    // and a channel range of 0..100, x = 12 gives (12 - 4) / 16 x 100 = 50.
    x = static_cast<float>((static_cast<double>(x) - range->lower) /
                               (static_cast<double>(range->upper) - range->lower) *
                               (static_cast<double>(c.rangeEnd[channel]) - c.rangeStart[channel]) +
                           c.rangeStart[channel]);
  }
  if (fail) {
    // Sensor codes with their own range fail to its limits, others to the channel's range. Upscale
    // gives 1350 for code 2, but 100 for code 31 on a channel set to 0..100.
    const bool sensor = code <= 26 || (code >= 50 && code <= 63);
    float lower = c.rangeStart[channel], upper = c.rangeEnd[channel];
    if (sensor && range != nullptr && range->ownRange) {
      lower = range->lower;
      upper = range->upper;
    }
    // Any other fail mode keeps x as it came in or was rescaled; the fail flag is still set below.
    switch (c.failMode[channel]) {
      case FAIL_MODE_UPSCALE: x = upper; break;
      case FAIL_MODE_DOWNSCALE: x = lower; break;
      case FAIL_MODE_SUBSTITUTE: x = c.substituteValue[channel]; break;
      default: break;
    }
  }
  AnalogInputValue[channel] = x;
  AnalogInputFail[channel] = fail ? 1 : 0;
}

std::uint8_t DidoChannelIsOutput(std::int16_t block, int k) {
  const std::int16_t mode = GetIntConfig(block, static_cast<std::uint8_t>(5 + k));
  return mode >= 1 ? 1 : 0;
}

// ---- device cycle ------------------------------------------------------------------

void ConfigureOptionCard(HostInstanceHandle instance) {
  OptionCConfig& cfg = OptionCConfigRecord;
  // Every position is reset before blocks are looked at, so one without a card block keeps type 0
  // and NO_CARD_REF and is skipped by the exchange.
  for (int s = 0; s < CARD_SLOTS; ++s) {
    cfg.cardType[s] = 0;
    cfg.cardRef[s] = NO_CARD_REF;
    cfg.cardBlock[s] = static_cast<std::int16_t>(OPTION_C_FIRST_BLOCK + s);
  }
  const bool fitted = OptionCFitted();
  for (int s = 0; s < CARD_SLOTS; ++s) {
    SetCardId(s, 0);
    SetCardModule(s, 0);
    SetCardStatus(s, 0);
    const auto block = static_cast<std::int16_t>(OPTION_C_FIRST_BLOCK + s);
    const int type = BlockTypeOf(block);
    if (!fitted || FindCardType(type) == nullptr) continue;
    cfg.cardRef[s] = static_cast<std::uint32_t>(InstanceWord(block));
    cfg.cardType[s] = static_cast<std::int16_t>(type);
  }
  // The window depends on the board option alone, so it is started even when no card block was
  // found.
  if (fitted)
    StartOptionCSimulator(instance);
  else
    CloseOptionCSimulator();
}

void ExchangeOptionCard() {
  OptionCConfig& cfg = OptionCConfigRecord;
  if (RunSwitch != SWITCH_RUN || !OptionCFitted()) {
    // Clearing the types makes the stop last: when run returns, nothing is exchanged until
    // ConfigureOptionCard has filled them again. The slot marks are left as they are.
    for (std::int16_t& t : cfg.cardType) t = 0;
    return;
  }
  for (int p = 0; p < CARD_SLOTS; ++p) {
    // cardBlock holds 67 + p from the set-up, so slot equals p here.
    const int slot = cfg.cardBlock[p] - OPTION_C_FIRST_BLOCK;
    // The block may have gone since the set-up (a new engineering): its slot
    // is then left alone.
    if (cfg.cardType[p] == 0 || !ValidSlot(slot) || !LiveBlockOfType(cfg.cardBlock[p], cfg.cardType[p])) continue;
    switch (cfg.cardType[p]) {
      case 46: ExchangeTcInpCard(slot, p); break;
      case 47: ExchangeIOutCard(slot, p); break;
      case 48: ExchangeUOutCard(slot, p); break;
      case 49: ExchangeDidoCard(slot, p); break;
      case 76: ExchangeFInpCard(slot, p); break;
      case 77: ExchangeRInpCard(slot, p); break;
      case 78: ExchangeUInpCard(slot, p); break;
      default: break;
    }
  }
}

void ExchangeTcInpCard(int slot, int position) { ExchangeAnalogInputCard(slot, position, 46); }
void ExchangeRInpCard(int slot, int position) { ExchangeAnalogInputCard(slot, position, 77); }
void ExchangeUInpCard(int slot, int position) { ExchangeAnalogInputCard(slot, position, 78); }
void ExchangeIOutCard(int slot, int position) { ExchangeAnalogOutputCard(slot, position, 47, kCurrentScale); }
void ExchangeUOutCard(int slot, int position) { ExchangeAnalogOutputCard(slot, position, 48, kVoltageScale); }

// Bypasses ScaleCardInput, so the channel's fail mode does not apply and a failed word's number is
// stored beside its flag.
void ExchangeFInpCard(int slot, int position) {
  MarkSlot(slot, 76, true);
  for (int k = 0; k < 2; ++k) {
    const VlChannelValue word = static_cast<VlChannelValue>(ReadOptionCChannel(position, k));
    const int c = MeasuringChannel(slot, k);
    AnalogInputFail[c] = VlValueFailed(word) ? 1 : 0;
    // The number 2500 is stored as 2500 when marked and as 2.5 otherwise.
    AnalogInputValue[c] = VlValueMarked(word) ? static_cast<float>(VlDecodeNumber(word)) : Thousandths(word);
  }
}

// Both channels share one word in each direction. With a an output whose input is 1, not inverted,
// and b an input with bit 1 set in the window, states becomes 3 and the word written is 1 + 4 = 5.
void ExchangeDidoCard(int slot, int position) {
  MarkSlot(slot, 49, true);
  const auto block = static_cast<std::int16_t>(OPTION_C_FIRST_BLOCK + slot);
  const auto in = static_cast<VlChannelValue>(ReadOptionCChannel(position, 0));
  std::uint32_t write = 0;
  std::uint8_t states = 0;
  for (int k = 0; k < 2; ++k) {
    const bool output = DidoChannelIsOutput(block, k) != 0;
    std::uint8_t state = 0;
    if (output) {
      // Reduced to 0 or 1 first, so that the XOR below inverts exactly one bit and the shift by k
      // cannot touch the other channel.
      state = ReadDigitalInput(block, static_cast<std::uint8_t>(1 + k)) != 0 ? 1 : 0;
      if (GetIntConfig(block, static_cast<std::uint8_t>(3 + k)) != 0) state ^= 1u;
      write |= (static_cast<std::uint32_t>(state) << k) | (k == 0 ? VL_DIDO_OUTPUT_1 : VL_DIDO_OUTPUT_2);
    } else {
      state = static_cast<std::uint8_t>((in >> k) & 1u);
    }
    states = static_cast<std::uint8_t>(states | (state << k));
  }
  // Holds the state of output channels as well as inputs, after inversion.
  SetCardInputBits(slot, states);
  WriteOptionCChannel(position, 0, static_cast<std::int32_t>(write));
}
