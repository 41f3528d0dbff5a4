// What the device output blocks OUT1..OUT5 share.
//
// Each drives one of the unit's outputs from analog input 1 (analog mode) or
// digital input 1 (digital mode). The switching state follows the digital
// input (inverted on request), or in analog mode the input's percent p of the
// range with a hysteresis of +-0.5 % around 50 %. OUT1..OUT3 also drive an
// analog output word in hundredths:
//
//   percent  signal kind 0: state x 100; 1: p; 2 (live zero): p x 0.8 + 20;
//            clamped to 0..110, a NaN as 0
//   word     gain x percent x 0.2 + offset, toward zero, saturated to
//            0..65535 (NaN 0); gain and offset are the output's calibration
//            in NvImage
//
//   block  equipment bit (byte 26)  switching state        word  calibration
//   OUT1   0                        switchingOutput[0]     0     192, 196
//   OUT2   1                        switchingOutput[1]     1     200, 204
//   OUT3   2                        private byte           2     184, 188
//   OUT4   3                        switchingOutput[2]     -     -
//   OUT5   4                        switchingOutput[3]     -     -
//
// Private words: f32 scale factor (percent per unit of the input) at byte 0;
// OUT3 its switching state at byte 4.
//
// Configuration: integer 1 mode (0 digital, any other value analog), 2
// inversion (non-zero inverts), 3 signal kind (OUT1..OUT3: 0 and 2 as given,
// any other value 1); float 1 range start (0 %), 2 range end (100 %). The
// scale factor is taken at the start pass; equal range ends give an infinite
// factor, so that an input above the start switches on and drives 110 % and
// any other input switches off.
#pragma once

#include <cstddef>
#include <cstdint>

#include <limits>

#include "interfaces/FloatToInt.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/NvImage.h"
#include "runtime/io/AnalogInputs.h"

namespace out_block {
constexpr std::size_t kScale = 0;
constexpr std::size_t kState = 4;                            // OUT3
constexpr std::uint32_t NV_EQUIPMENT = NV_OUTPUT_EQUIPMENT;  // the image names it
}  // namespace out_block

struct OutType {
  int type;                   // 116..120
  std::uint8_t bit;           // equipment bit in NvImage byte 26
  int switchingIndex;         // index into DeviceIoImage.switchingOutput, -1: private byte
  int wordIndex;              // index into DeviceIoImage.analogOutputWord, -1: none
  std::uint32_t calibration;  // NvImage offset of the f32 gain; the offset follows
};

// The init and the calc of an output type, with the type's template for its
// element offsets (defined below).
template <const BlockTemplate& T, const OutType& O>
void OutInit();
template <const BlockTemplate& T, const OutType& O>
void OutCalc();

inline constexpr IntParamRow OUT_INT_CONFIG_ROWS[3] = {{0, 1, nullptr, nullptr, nullptr, nullptr},
                                                       {0, 1, nullptr, nullptr, nullptr, nullptr},
                                                       {0, 2, nullptr, nullptr, nullptr, nullptr}};
inline constexpr FloatParamRow OUT_FLOAT_CONFIG_ROWS[2] = {USUAL_FLOAT_ROW, USUAL_FLOAT_ROW};
inline constexpr float OUT_FLOAT_CONFIG_DEFAULTS[2] = {0.0f, 100.0f};

// The template of OUT1..OUT5 ("texts" the block's name): an analog and a
// digital input, range start and end; an analog output (OUT1..OUT3) also has
// the signal kind, K = 3, a switching one K = 2. privateWords is 2, or 3 for
// OUT3, which keeps its switching state.
constexpr BlockTemplate OutTemplate(int type, const char* texts, const std::int16_t* intConfig, bool analog,
                                    std::uint16_t privateWords) {
  return BlockTemplate{.size = static_cast<std::uint16_t>((analog ? 42 : 40) + privateWords),
                       .type = static_cast<std::uint16_t>(type),
                       .A = 0,
                       .D = 0,
                       .I = 1,
                       .J = 1,
                       .F = 0,
                       .floatParams = nullptr,
                       .P = 0,
                       .intParams = nullptr,
                       .C = 2,
                       .floatConfig = OUT_FLOAT_CONFIG_DEFAULTS,
                       .K = static_cast<std::uint16_t>(analog ? 3 : 2),
                       .intConfig = intConfig,
                       .T = 1,
                       .texts = texts,
                       .N = 0,
                       .dataWords = nullptr,
                       .M = privateWords};
}

namespace out_block {
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A double stored as f32; beyond the f32 range it becomes an infinity, as the
// unit's processor rounds it.
inline float NarrowToFloat(double d) {
  if (d > std::numeric_limits<float>::max()) return kInfinity;
  if (d < -std::numeric_limits<float>::max()) return -kInfinity;
  return static_cast<float>(d);
}

// The private words a type needs: OUT3 keeps its state in the third.
constexpr std::uint16_t PrivateWordsNeeded(const OutType& t) { return t.switchingIndex < 0 ? 3 : 2; }
}  // namespace out_block

template <const BlockTemplate& T, const OutType& O>
void OutInit() {
  using namespace out_block;
  const std::int16_t block = CurrentBlock;
  const auto pins = BlockPins<T>::Of(block);
  static_assert(T.M >= PrivateWordsNeeded(O));
  unsigned char* priv = pins.PrivateWords();
  if (priv == nullptr) return;
  TakeOverNewConfig(block);
  if ((NvImage[NV_EQUIPMENT] & O.bit) == 0) {
    if (O.switchingIndex >= 0) DeviceIoImage.switchingOutput[O.switchingIndex] = 0;
    if (O.wordIndex >= 0) DeviceIoImage.analogOutputWord[O.wordIndex] = 0;
    if (O.switchingIndex < 0) le::StoreU8(priv, kState, 0);
    return;
  }
  const double span = static_cast<double>(pins.FloatConfig(2)) - pins.FloatConfig(1);
  le::StoreF32(priv, kScale, span == 0.0 ? kInfinity : NarrowToFloat(100.0 / span));
  // OUT3's state is its own and starts from off; the others keep theirs in
  // the device's I/O words until the device resets them.
  if (O.switchingIndex < 0) le::StoreU8(priv, kState, 0);
}

template <const BlockTemplate& T, const OutType& O>
void OutCalc() {
  using namespace out_block;
  const auto pins = BlockPins<T>::Of(CurrentBlock);
  static_assert(T.M >= PrivateWordsNeeded(O));
  unsigned char* priv = pins.PrivateWords();
  if (priv == nullptr || (NvImage[NV_EQUIPMENT] & O.bit) == 0) return;
  const bool inverted = pins.IntConfig(2) != 0;
  std::uint8_t state;
  if constexpr (O.switchingIndex < 0)
    state = le::LoadU8(priv, kState);
  else
    state = DeviceIoImage.switchingOutput[O.switchingIndex];
  float percent;
  if (pins.IntConfig(1) == 0) {
    const bool on = pins.DigitalInput(1) != 0;
    state = on != inverted ? 1 : 0;
    percent = state * 100.0f;
  } else {
    const float p = NarrowToFloat((static_cast<double>(pins.AnalogInput(1)) - pins.FloatConfig(1)) *
                                  le::LoadF32(priv, kScale));
    if (p >= 50.5f) {
      state = inverted ? 0 : 1;
    } else if (!(p > 49.5f)) {
      // A percent that is no number (the start of an empty range, a NaN
      // input) counts as low: off, on when inverted.
      state = inverted ? 1 : 0;
    }
    const std::int16_t kind = O.wordIndex >= 0 ? pins.IntConfig(3) : 0;
    if (kind == 0)
      percent = state * 100.0f;
    else if (kind == 2)
      percent = NarrowToFloat(static_cast<double>(p) * 0.8 + 20.0);
    else
      percent = p;
  }
  if constexpr (O.switchingIndex < 0)
    le::StoreU8(priv, kState, state);
  else
    DeviceIoImage.switchingOutput[O.switchingIndex] = state;
  if constexpr (O.wordIndex >= 0) {
    if (!(percent >= 0.0f)) percent = 0.0f;
    if (percent > 110.0f) percent = 110.0f;
    const double gain = le::LoadF32(NvImage, O.calibration);
    const double offset = le::LoadF32(NvImage, O.calibration + 4);
    // Calibration values come from the stored image: a negative, huge or NaN
    // result must neither wrap the word nor be undefined.
    DeviceIoImage.analogOutputWord[O.wordIndex] = fconv::SatToUInt16(gain * percent * 0.2 + offset);
  }
}
