// The device's measuring side and its I/O words.
//
// Fourteen measuring channels: 0..5 are the device's analog inputs 1..6,
// whose values come from the simulator's inputs dialog (or the plant), and
// 6..13 the option-card channels (slot s owns 6+2s and 7+2s). The analog input
// blocks store each channel's configuration in AnalogChannelConfig at init;
// every device cycle the device cycle turns a given shell value into the
// channel's measured value with ScaleShellInput.
//
// A shell value is either in engineering units, or (with inputHash) a raw
// sensor signal scaled by the channel's input type:
//
//   type      sensor                 signal     clamp          fail below/above  down/up scale
//   0..10     thermocouple           range      -50..3000      -30/2500          per type
//   11..19    (unused)               range      -50..3000      -30/2500          0/100
//   20,21     resistance thermometer range      -150..3000     -130/2500         -99.9/850,250
//   22..24,27..29 (unused)           range      -50..3000      -30/2500          0/100
//   25,26     two resistance therm.  range      -3000..3000    -2500/2500        -99.9/850,250
//   30        0..20 mA               0..20      -4..27         -2.5/none         range
//   31        4..20 mA               4..20      -3..27         2.0/none          range
//   32        0..10 V                0..10      -2..13.5       -1.2/none         range
//   33        2..10 V                2..10      -2..13.5       1.0/none          range
//   40        potentiometer          0..500 (input 6: 0..1000), -2..600 (-4..1200),
//                                               -50/560 (-100/1120)              range
//   other ≥30 as their blocks        range      -50..3000      -30/2500          range
//
// "range" as signal means the configured range: the result is the clamped
// signal itself. A NaN signal counts as failed.
#pragma once

#include <cstdint>

#include "runtime/system/DeviceIoImage.h"

constexpr int ANALOG_CHANNELS = 14;

// What a failed channel delivers (failMode); any other mode delivers the
// computed value itself.
enum AnalogFailMode : std::uint16_t {
  FAIL_MODE_UPSCALE = 1,     // the upscale value
  FAIL_MODE_DOWNSCALE = 2,   // the downscale value
  FAIL_MODE_SUBSTITUTE = 3,  // substituteValue
};

struct AnalogChannelConfigRecord {
  std::uint16_t inputType[ANALOG_CHANNELS];
  std::uint16_t unit[ANALOG_CHANNELS];          // 1 °C, 2 °F
  std::uint16_t failMode[ANALOG_CHANNELS];      // AnalogFailMode
  std::uint16_t coldJunction[ANALOG_CHANNELS];  // 1 internal, 2 external; card code for types 50..63
  float rangeStart[ANALOG_CHANNELS];
  float rangeEnd[ANALOG_CHANNELS];
  float substituteValue[ANALOG_CHANNELS];
  float filterTime[ANALOG_CHANNELS];            // stored only
  float externalColdJunction[ANALOG_CHANNELS];  // stored only
};

extern AnalogChannelConfigRecord AnalogChannelConfig;
extern float AnalogInputValue[ANALOG_CHANNELS];
extern std::uint8_t AnalogInputFail[ANALOG_CHANNELS];

// Number of device cycles the run-state machine waits after a restart when
// the long start delay is selected.
constexpr std::int16_t START_DELAY_CYCLES = 600;

// The measured value of device channel 0..5 from the shell's value. May set
// bit 0 of AnalogInputFail[channel]. Channels outside 0..5 give 0.0.
float ScaleShellInput(int channel);

// The measuring code an option-card channel of this input type is sent at the
// start pass; false when the type has none.
bool OptionChannelCode(int channel, std::uint32_t* code);

// Start-pass set-up of the measuring side.
void SetUpInputChannels();
// The input type of a measuring channel (channel 0 is analog input 1).
void SetChannelInputType(int channel, std::uint8_t type);
// DeviceIoImage.ledByte := 0.
void ClearLedByte();

// 0 while the device is stopped or warming up, 1 in run.
extern std::uint32_t OutputsEnabled;
void SetOutputsEnabled(std::uint8_t enabled);
std::uint8_t AreOutputsEnabled();
void ResetDeviceInputs();
void ResetDeviceOutputs();
// Restart of the run state, called by DeviceRestart.
void ResetRunState();
