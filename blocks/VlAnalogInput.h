// What the remote-I/O analog input module blocks VL_AI (17) and VL_AI+ (19)
// share: the configuration rows and defaults, and the sensor codes each
// module model ("MTyp") allows per channel.
//
// Integer configuration: 1 "MTyp", 2k "STyp k" (sensor code), 2k + 1
// "Unit k" (0 degC, 1 degF, 2 K), 9 + k "Fail k" (0 upscale, 1 downscale).
// Float configuration: 3k - 2 "Tf k" (filter time), 3k - 1 "x0 k", 3k
// "x100 k" (engineering range of channel k).
//
// Allowed sensor codes by model, channels 1 and 2 / 3 and 4:
//
//   MTyp                        channels 1, 2     channels 3, 4
//   0 "VL 521-0", 3 "VL 522-0"  51, 52            51, 52
//   1 "VL 521-1", 4 "VL 522-1"  40, 41            40, 41
//   2 "VL 521-2", 5 "VL 522-2"  51, 52            40, 41
//   6 "VL 524-1"                1..10, 30         1..10, 30
//   7 "VL 524-0"                1..10             0
//   8 "VL 524-2"                30                0
//
// VL_AI+ differs for model 8 only: channel 1 allows 42, channel 2 1..10.
// A stored model outside 0..8 acts as model 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/engine/BlockContract.h"

namespace vlai {

constexpr int CHANNELS = 4;
constexpr std::uint16_t K = 13;
constexpr std::uint16_t C = 12;

// Configuration element numbers of channel k (1..4).
constexpr std::uint8_t MTYP = 1;
constexpr std::uint8_t STyp(int k) { return static_cast<std::uint8_t>(2 * k); }
constexpr std::uint8_t Unit(int k) { return static_cast<std::uint8_t>(2 * k + 1); }
constexpr std::uint8_t Fail(int k) { return static_cast<std::uint8_t>(9 + k); }
constexpr std::uint8_t Tf(int k) { return static_cast<std::uint8_t>(3 * k - 2); }
constexpr std::uint8_t X0(int k) { return static_cast<std::uint8_t>(3 * k - 1); }
constexpr std::uint8_t X100(int k) { return static_cast<std::uint8_t>(3 * k); }

// The model a stored "MTyp" stands for (0..8).
int Model(std::int16_t mtyp);

// The allowed sensor codes of channel k (1..4) under model (0..8), ascending.
struct SensorSet {
  const std::int16_t* codes;
  std::size_t count;
};
SensorSet AllowedSensors(bool plus, int model, int k);
// The code a write of "MTyp" puts in place of a code the new model does not
// allow.
std::int16_t ReplacementSensor(bool plus, int model, int k);
// Replaces, in the new copies, every sensor code the new "MTyp" does not
// allow.
void ReplaceSensorCodes(bool plus, std::int16_t block);

// ---- the request list -----------------------------------------------------------
// Per channel, in channel order: 0x6110 sensor type (size 2: the code, 0x20
// for "Downscale"), 0x6131 physical unit (size 2, codes below 40 only),
// 0x5100 input filter (size 1), and for VL_AI+ 0x7124 (size 2, 0). VL_AI
// sends at most 12 entries, VL_AI+ 16, one less per channel with a code of
// 40 or more, and none for channels 3 and 4 of models 7 and 8.
struct PlannedEntry {
  std::uint8_t channel;  // 1..4
  std::uint16_t object;
  std::uint16_t size;
  std::uint32_t data;
};
constexpr int MAX_ENTRIES = 16;
// Fills plan with the block's entries from its active configuration;
// returns their number.
int PlanEntries(bool plus, std::int16_t block, PlannedEntry plan[MAX_ENTRIES]);
// Builds the request list at byte offset list of the private words.
void BuildRequestList(bool plus, std::int16_t block, std::uint32_t list);

// ---- judgement --------------------------------------------------------------------
// True when the record's module code is the one "MTyp" asks for ("VL 521-0"
// and "VL 522-0" stand for each other; the temperature modules are not
// served by nodes of variant 20 or more).
bool MatchesModule(std::int16_t block, const unsigned char* record);
// After a match: sub-index position + k - 1 for the entries of channel k;
// variant 0 nodes take the fail bit of 0x6110 as 0x40 for codes of 31 or
// more; VL_AI+'s 0x7124 is done and not sent on nodes below variant 2.
void AcceptModule(bool plus, std::int16_t block, unsigned char* priv, std::uint32_t list, const unsigned char* record);

// ---- values -----------------------------------------------------------------------
// The channels the data state serves: 2 for models 7 and 8, else 4 (`view`
// the block's pins or BlockView).
template <class View>
int ServedChannels(const View& view) {
  const std::int16_t m = view.IntConfig(MTYP);
  return m == 7 || m == 8 ? 2 : CHANNELS;
}
// A raw word of a temperature channel (code below 40) in degrees: tenths,
// and 2000 above that for degF on types S, R, B and W.
double TemperatureValue(std::int16_t code, std::int16_t unit, std::int16_t raw);

extern const std::int16_t INT_CONFIG_DEFAULTS[K];
extern const float FLOAT_CONFIG_DEFAULTS[C];
extern const FloatParamRow FLOAT_CONFIG_ROWS[C];
// The integer rows of VL_AI ("MTyp" 0..7) and VL_AI+ ("MTyp" 0..8); the
// sensor rows are enumerations walking the sets above.
extern const IntParamRow AI_INT_CONFIG_ROWS[K];
extern const IntParamRow AI_PLUS_INT_CONFIG_ROWS[K];

}  // namespace vlai
