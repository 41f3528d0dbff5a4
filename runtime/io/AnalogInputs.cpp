#include "runtime/io/AnalogInputs.h"

#include <cmath>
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

void SetOutputsEnabled(std::uint8_t enabled) { OutputsEnabled = enabled ? 1u : 0u; }
std::uint8_t AreOutputsEnabled() { return OutputsEnabled ? 1 : 0; }

// NV_DEVICE_RECORD is a 16-bit device record whose only handling is the
// bound check at set-up.

namespace {

constexpr float kNoUpperThreshold = std::numeric_limits<float>::max();

// How a sensor signal of one input type is scaled and judged.
struct InputTypeRow {
  bool configuredRange;  // signal range = the channel's configured range
  float s0, s1;          // signal range otherwise
  float cLow, cHigh;     // clamp
  float fLow, fHigh;     // failure thresholds
  bool rangeScale;       // down/upscale values are rangeStart/rangeEnd
  float down, up;        // otherwise these
};

constexpr InputTypeRow Thermocouple(float down, float up) {
  return {true, 0, 0, -50.0f, 3000.0f, -30.0f, 2500.0f, false, down, up};
}
constexpr InputTypeRow Resistance(float cLow, float fLow, float up) {
  return {true, 0, 0, cLow, 3000.0f, fLow, 2500.0f, false, -99.9f, up};
}
constexpr InputTypeRow Signal(float s0, float s1, float cLow, float cHigh, float fLow, float fHigh) {
  return {false, s0, s1, cLow, cHigh, fLow, fHigh, true, 0, 0};
}

// Every type not listed: below 30 the unused thermocouple-like rows with
// 0/100, from 30 on the configured range with range-scaled fail values.
constexpr InputTypeRow kUnusedLow = Thermocouple(0.0f, 100.0f);
constexpr InputTypeRow kOtherHigh = {true, 0, 0, -50.0f, 3000.0f, -30.0f, 2500.0f, true, 0, 0};

InputTypeRow LookUpInputType(std::uint16_t type, int channel) {
  switch (type) {
    case 0:
    case 1:
    case 8: return Thermocouple(-200.0f, 900.0f);
    case 2: return Thermocouple(-200.0f, 1350.0f);
    case 3: return Thermocouple(-200.0f, 1300.0f);
    case 4:
    case 5: return Thermocouple(-50.0f, 1760.0f);
    case 6: return Thermocouple(-200.0f, 400.0f);
    case 7:
    case 10: return Thermocouple(0.0f, 2300.0f);
    case 9: return Thermocouple(0.0f, 1820.0f);
    case 20: return Resistance(-150.0f, -130.0f, 850.0f);
    case 21: return Resistance(-150.0f, -130.0f, 250.0f);
    case 25: return Resistance(-3000.0f, -2500.0f, 850.0f);
    case 26: return Resistance(-3000.0f, -2500.0f, 250.0f);
    case 30: return Signal(0.0f, 20.0f, -4.0f, 27.0f, -2.5f, kNoUpperThreshold);
    case 31: return Signal(4.0f, 20.0f, -3.0f, 27.0f, 2.0f, kNoUpperThreshold);
    case 32: return Signal(0.0f, 10.0f, -2.0f, 13.5f, -1.2f, kNoUpperThreshold);
    case 33: return Signal(2.0f, 10.0f, -2.0f, 13.5f, 1.0f, kNoUpperThreshold);
    case 40:
      // The sixth input measures potentiometers of twice the resistance.
      if (channel == 5) return Signal(0.0f, 1000.0f, -4.0f, 1200.0f, -100.0f, 1120.0f);
      return Signal(0.0f, 500.0f, -2.0f, 600.0f, -50.0f, 560.0f);
    default: return type < 30 ? kUnusedLow : kOtherHigh;
  }
}

}  // namespace

float ScaleShellInput(int channel) {
  if (channel < 0 || channel > 5 || Shared == nullptr) return 0.0f;
  const float x = Shared->inputValue[channel];
  float result = x;
  const AnalogChannelConfigRecord& c = AnalogChannelConfig;
  const InputTypeRow row = LookUpInputType(c.inputType[channel], channel);
  if (Shared->inputHash[channel] != 0) {
    // A NaN signal cannot be a measurement: it fails like one out of range.
    if (std::isnan(x) || x < row.fLow || x > row.fHigh) AnalogInputFail[channel] |= 1u;
    float clamped = x;
    if (clamped < row.cLow) clamped = row.cLow;
    if (clamped > row.cHigh) clamped = row.cHigh;
    if (row.configuredRange) {
      result = clamped;
    } else {
      const double start = c.rangeStart[channel];
      const double end = c.rangeEnd[channel];
      result = static_cast<float>(
          (static_cast<double>(clamped) - row.s0) / (static_cast<double>(row.s1) - row.s0) * (end - start) + start);
    }
  }
  if (AnalogInputFail[channel] == 0) return result;
  switch (c.failMode[channel]) {
    case 1: return row.rangeScale ? c.rangeEnd[channel] : row.up;
    case 2: return row.rangeScale ? c.rangeStart[channel] : row.down;
    case 3: return c.substituteValue[channel];
    default: return result;
  }
}

bool OptionChannelCode(int channel, std::uint32_t* code) {
  if (channel < 0 || channel >= ANALOG_CHANNELS) return false;
  const std::uint16_t type = AnalogChannelConfig.inputType[channel];
  switch (type) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 7:
    case 8:
    case 10: *code = 6; return true;
    case 4:
    case 5:
    case 6:
    case 9: *code = 7; return true;
    case 27: *code = 3; return true;
    case 28: *code = 2; return true;
    case 29: *code = 1; return true;
    case 30:
    case 31: *code = 1025; return true;
    case 70:
    case 71: *code = type + 1210u; return true;
    default: break;
  }
  if (type >= 50 && type <= 63) {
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

void SetUpInputChannels() {
  CheckOptionCards();
  ResetDeviceInputs();
  for (int k = 0; k < 8; ++k) {
    std::uint32_t code = 0;
    if (ReadChannelModule(6 + k) == 0x7FFF && OptionChannelCode(6 + k, &code)) WriteCardChannelSetup(k, code);
  }
  FirstMeasurementFlag = 0;
  for (int c = 0; c < ANALOG_CHANNELS; ++c) {
    AnalogInputValue[c] = 0.0f;
    AnalogInputFail[c] = 1;
  }
  if (le::LoadU16(NvImage, NV_DEVICE_RECORD) > 120) {
    le::StoreU16(NvImage, NV_DEVICE_RECORD, 0);
    QueueNvWrite(NV_DEVICE_RECORD, NV_DEVICE_RECORD, 2);
  }
}

void ResetRunState() {
  if (RunSwitch == SWITCH_STOP) {
    WarmStart = 0;
    DeviceStartFlags |= START_COLD;
  }
  DeviceIoImage.ledByte = 0;
  RunState = RUN_STOPPED;
  if ((NvImage[NV_START_SELECTION] & 0xFC) == 0x80) {
    StartDelayCounter = START_DELAY_CYCLES;
  } else {
    StartDelayCounter = static_cast<std::int16_t>(NvImage[NV_START_DELAY] * 10);
  }
}

void ClearLedByte() { DeviceIoImage.ledByte = 0; }

void SetChannelInputType(int channel, std::uint8_t type) {
  if (channel >= 0 && channel < ANALOG_CHANNELS) AnalogChannelConfig.inputType[channel] = type;
}
