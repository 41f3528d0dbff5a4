/*
 * Turns simulator input values into measured values by looking up the channel's input type in one
 * constant table, which also supplies the measuring codes sent to option cards. Configuration and
 * fail flags are shared state: SetUpInputChannels marks every channel failed, while
 * ScaleShellInput can set a flag but never clears one. SetUpInputChannels picks card codes from
 * the configured input types, so these must be stored before it runs. The other functions reset
 * the I/O words and prepare the run state with its start delay.
 */
#include "runtime/io/AnalogInputs.h"

#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>

#include "interfaces/LeBytes.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/NvImage.h"
#include "runtime/io/OptionCard.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/engine/SharedState.h"

DEVICE_STATE(AnalogChannelConfigRecord, AnalogChannelConfig);
DEVICE_STATE_ARRAY(float, AnalogInputValue, ANALOG_CHANNELS);
DEVICE_STATE_ARRAY(std::uint8_t, AnalogInputFail, ANALOG_CHANNELS);
DEVICE_STATE(std::uint32_t, OutputsEnabled);

// Any non-zero byte is stored as 1, so readers of OutputsEnabled see just 0 or 1.
void SetOutputsEnabled(std::uint8_t enabled) { OutputsEnabled = enabled ? 1u : 0u; }
std::uint8_t AreOutputsEnabled() { return OutputsEnabled ? 1 : 0; }

// NV_DEVICE_RECORD is a 16-bit device record whose only handling is the
// bound check at set-up.

namespace {

constexpr float kNoUpperThreshold = std::numeric_limits<float>::max();

// How a sensor signal of one input type is scaled and judged.
struct InputScaling {
  // When true, s0 and s1 are not read and the clamped signal is itself the result.
  bool configuredRange;  // signal range = the channel's configured range
  float s0, s1;          // signal range otherwise
  float cLow, cHigh;     // clamp
  // Judged on the signal before clamping, so a thermocouple signal of -40 fails (below -30)
  // although the clamp would let it through.
  float fLow, fHigh;     // failure thresholds
  bool rangeScale;       // down/upscale values are rangeStart/rangeEnd
  float down, up;        // otherwise these
};

constexpr InputScaling Thermocouple(float down, float up) {
  return {true, 0, 0, -50.0f, 3000.0f, -30.0f, 2500.0f, false, down, up};
}
constexpr InputScaling Resistance(float cLow, float fLow, float up) {
  return {true, 0, 0, cLow, 3000.0f, fLow, 2500.0f, false, -99.9f, up};
}
// The zeros for down and up are placeholders: rangeScale is true, so a failed channel takes its
// configured range ends instead.
constexpr InputScaling Signal(float s0, float s1, float cLow, float cHigh, float fLow, float fHigh) {
  return {false, s0, s1, cLow, cHigh, fLow, fHigh, true, 0, 0};
}

// Every type without a row: below 30 the unused thermocouple-like scaling with
// 0/100, from 30 on the configured range with range-scaled fail values.
constexpr std::uint16_t kFirstRangeScaledType = 30;
constexpr InputScaling kUnusedLow = Thermocouple(0.0f, 100.0f);
constexpr InputScaling kOtherHigh = {true, 0, 0, -50.0f, 3000.0f, -30.0f, 2500.0f, true, 0, 0};

// The sixth input measures potentiometers of twice the resistance.
constexpr int kSixthInput = 5;
// With a configured range of 0..100, a signal of 500 gives 50 here but 100 through the ordinary
// potentiometer row.
constexpr InputScaling kSixthInputPotentiometer = Signal(0.0f, 1000.0f, -4.0f, 1200.0f, -100.0f, 1120.0f);

// The resistance card's types send their channel's coldJunction word as the
// measuring code instead of a code of their own.
constexpr std::uint16_t kFirstResistanceCardType = 50;
constexpr std::uint16_t kLastResistanceCardType = 63;

// Because 0 marks a missing code, no row can have 0 as a real measuring code.
constexpr std::uint32_t kNoCardCode = 0;

// One input type: how a device input scales its signal, and the measuring code
// an option-card channel of the type is sent at the start pass.
struct InputTypeRow {
  std::uint16_t type;
  const char* name;
  InputScaling scaling;
  std::uint32_t cardCode;          // kNoCardCode: none
  const InputScaling* sixthInput;  // the scaling on the sixth input where it differs
};

constexpr InputTypeRow INPUT_TYPES[] = {
    // type, name, scaling on a device input, measuring code on a card, scaling on the sixth input
    {0, "thermocouple L", Thermocouple(-200.0f, 900.0f), 6, nullptr},
    {1, "thermocouple J", Thermocouple(-200.0f, 900.0f), 6, nullptr},
    {2, "thermocouple K", Thermocouple(-200.0f, 1350.0f), 6, nullptr},
    {3, "thermocouple N", Thermocouple(-200.0f, 1300.0f), 6, nullptr},
    {4, "thermocouple S", Thermocouple(-50.0f, 1760.0f), 7, nullptr},
    {5, "thermocouple R", Thermocouple(-50.0f, 1760.0f), 7, nullptr},
    {6, "thermocouple T", Thermocouple(-200.0f, 400.0f), 7, nullptr},
    {7, "thermocouple W", Thermocouple(0.0f, 2300.0f), 6, nullptr},
    {8, "thermocouple E", Thermocouple(-200.0f, 900.0f), 6, nullptr},
    {9, "thermocouple B", Thermocouple(0.0f, 1820.0f), 7, nullptr},
    {10, "thermocouple D (cards)", Thermocouple(0.0f, 2300.0f), 6, nullptr},
    {20, "resistance thermometer to 850", Resistance(-150.0f, -130.0f, 850.0f), kNoCardCode, nullptr},
    {21, "resistance thermometer to 250", Resistance(-150.0f, -130.0f, 250.0f), kNoCardCode, nullptr},
    {25, "two resistance thermometers to 850", Resistance(-3000.0f, -2500.0f, 850.0f), kNoCardCode, nullptr},
    {26, "two resistance thermometers to 250", Resistance(-3000.0f, -2500.0f, 250.0f), kNoCardCode, nullptr},
    {27, "0..30 mV (cards)", kUnusedLow, 3, nullptr},
    {28, "0..100 mV (cards)", kUnusedLow, 2, nullptr},
    {29, "0..300 mV (cards)", kUnusedLow, 1, nullptr},
    {30, "0..20 mA", Signal(0.0f, 20.0f, -4.0f, 27.0f, -2.5f, kNoUpperThreshold), 1025, nullptr},
    {31, "4..20 mA", Signal(4.0f, 20.0f, -3.0f, 27.0f, 2.0f, kNoUpperThreshold), 1025, nullptr},
    {32, "0..10 V", Signal(0.0f, 10.0f, -2.0f, 13.5f, -1.2f, kNoUpperThreshold), kNoCardCode, nullptr},
    {33, "2..10 V", Signal(2.0f, 10.0f, -2.0f, 13.5f, 1.0f, kNoUpperThreshold), kNoCardCode, nullptr},
    {40, "potentiometer", Signal(0.0f, 500.0f, -2.0f, 600.0f, -50.0f, 560.0f), kNoCardCode, &kSixthInputPotentiometer},
    {70, "0..10 V (voltage card)", kOtherHigh, 1280, nullptr},
    {71, "1500 mV (voltage card)", kOtherHigh, 1281, nullptr},
};

// FindInputType returns the first match, so a duplicate row would be silently ignored. Strictly
// ascending types rule that out at compile time.
constexpr bool OneRowPerType() {
  for (std::size_t i = 1; i < std::size(INPUT_TYPES); ++i)
    if (INPUT_TYPES[i].type <= INPUT_TYPES[i - 1].type) return false;
  return true;
}
static_assert(OneRowPerType(), "input types ascend, one row each");

const InputTypeRow* FindInputType(std::uint16_t type) {
  for (const InputTypeRow& row : INPUT_TYPES)
    if (row.type == type) return &row;
  return nullptr;
}

// Never fails: type 15 has no row and gets kUnusedLow, type 35 gets kOtherHigh. The returned
// reference points to constant tables and stays valid.
const InputScaling& ScalingOf(std::uint16_t type, int channel) {
  const InputTypeRow* row = FindInputType(type);
  if (row == nullptr) return type < kFirstRangeScaledType ? kUnusedLow : kOtherHigh;
  if (channel == kSixthInput && row->sixthInput != nullptr) return *row->sixthInput;
  return row->scaling;
}

}  // namespace

float ScaleShellInput(int channel) {
  if (channel < 0 || channel > 5 || Shared == nullptr) return 0.0f;
  const float x = Shared->inputValue[channel];
  float result = x;
  const AnalogChannelConfigRecord& c = AnalogChannelConfig;
  const InputScaling& scaling = ScalingOf(c.inputType[channel], channel);
  // Without the hash mark the value is already in engineering units, so it is neither judged nor
  // scaled; a fail flag set earlier still applies below.
  if (Shared->inputHash[channel] != 0) {
    // A NaN signal cannot be a measurement: it fails like one out of range.
    if (std::isnan(x) || x < scaling.fLow || x > scaling.fHigh) AnalogInputFail[channel] |= 1u;
    float clamped = x;
    // Both comparisons are false for NaN, so a NaN signal passes the clamp unchanged and reaches
    // the result unless the fail mode replaces it.
    if (clamped < scaling.cLow) clamped = scaling.cLow;
    if (clamped > scaling.cHigh) clamped = scaling.cHigh;
    if (scaling.configuredRange) {
      result = clamped;
    } else {
      const double start = c.rangeStart[channel];
      const double end = c.rangeEnd[channel];
      const double s0 = scaling.s0;
      const double s1 = scaling.s1;
      // Maps s0..s1 linearly onto the configured range. For 4..20 mA and a range of 0..100, 12 mA
      // gives (12 - 4) / 16 * 100 = 50. The divisor is never zero, since each Signal entry in the
      // table has two different ends.
      result = static_cast<float>((static_cast<double>(clamped) - s0) / (s1 - s0) * (end - start) + start);
    }
  }
  // Tests the whole flag, including bits set before this call. A channel that failed once keeps
  // delivering its fail value until the flag is cleared elsewhere.
  if (AnalogInputFail[channel] == 0) return result;
  switch (c.failMode[channel]) {
    case FAIL_MODE_UPSCALE: return scaling.rangeScale ? c.rangeEnd[channel] : scaling.up;
    case FAIL_MODE_DOWNSCALE: return scaling.rangeScale ? c.rangeStart[channel] : scaling.down;
    case FAIL_MODE_SUBSTITUTE: return c.substituteValue[channel];
    default: return result;
  }
}

// Writes *code just when it returns true. Table rows are tried first; types 50..63 have no row and
// take the code from the channel's coldJunction word.
bool OptionChannelCode(int channel, std::uint32_t* code) {
  if (channel < 0 || channel >= ANALOG_CHANNELS) return false;
  const std::uint16_t type = AnalogChannelConfig.inputType[channel];
  const InputTypeRow* row = FindInputType(type);
  if (row != nullptr && row->cardCode != kNoCardCode) {
    *code = row->cardCode;
    return true;
  }
  if (type >= kFirstResistanceCardType && type <= kLastResistanceCardType) {
    *code = AnalogChannelConfig.coldJunction[channel];
    return true;
  }
  return false;
}

void ResetDeviceInputs() {
  for (auto& b : DeviceIoImage.digitalInput) b = 0;
  for (auto& w : DeviceIoImage.converterWord) w = 0;
  for (auto& w : DeviceIoImage.converterWord9to10) w = 0;
}

void ResetDeviceOutputs() {
  DeviceIoImage.ledByte = 0;
  for (auto& w : DeviceIoImage.analogOutputWord) w = 0;
  for (auto& b : DeviceIoImage.switchingOutput) b = 0;
  for (auto& b : DeviceIoImage.digitalOutput) b = 0;
}

// Leaves the measuring side in a defined start state: inputs zeroed, values 0.0 and each channel
// failed until something clears its flag.
void SetUpInputChannels() {
  CheckOptionCards();
  ResetDeviceInputs();
  for (int k = 0; k < 8; ++k) {
    std::uint32_t code = 0;
    // Card channel k is measuring channel 6 + k. The module test comes first, so a code is looked
    // up and sent only for a channel whose module reads 0x7FFF.
    if (ReadChannelModule(6 + k) == 0x7FFF && OptionChannelCode(6 + k, &code)) WriteCardChannelSetup(k, code);
  }
  FirstMeasurementFlag = 0;
  for (int c = 0; c < ANALOG_CHANNELS; ++c) {
    AnalogInputValue[c] = 0.0f;
    AnalogInputFail[c] = 1;
  }
  // A stored value of 120 is kept, while 121 becomes 0. The image is corrected first and the same
  // two bytes are then queued for the non-volatile write.
  if (le::LoadU16(NvImage, NV_DEVICE_RECORD) > 120) {
    le::StoreU16(NvImage, NV_DEVICE_RECORD, 0);
    QueueNvWrite(NV_DEVICE_RECORD, NV_DEVICE_RECORD, 2);
  }
}

// With the switch on stop, the warm start is dropped and a cold start is flagged; otherwise both
// keep their earlier values.
void ResetRunState() {
  if (RunSwitch == SWITCH_STOP) {
    WarmStart = 0;
    DeviceStartFlags |= START_COLD;
  }
  DeviceIoImage.ledByte = 0;
  RunState = RUN_STOPPED;
  // The mask ignores the two lowest bits, so 0x80..0x83 all select the long delay.
  if ((NvImage[NV_START_SELECTION] & 0xFC) == 0x80) {
    StartDelayCounter = START_DELAY_CYCLES;
  } else {
    // One step of the stored byte is ten counts: 6 gives 60, and the largest byte, 255, gives
    // 2550, which still fits 16 bits.
    StartDelayCounter = static_cast<std::int16_t>(NvImage[NV_START_DELAY] * 10);
  }
}

void ClearLedByte() { DeviceIoImage.ledByte = 0; }

void SetChannelInputType(int channel, std::uint8_t type) {
  // Channels out of range are ignored. The type is not checked, because ScalingOf has a fallback
  // for unknown ones.
  if (channel >= 0 && channel < ANALOG_CHANNELS) AnalogChannelConfig.inputType[channel] = type;
}
