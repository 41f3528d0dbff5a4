// What the option C card blocks share (TC_INP, U_INP, F_INP, R_INP, I_OUT,
// U_OUT, DIDO): the card in slot s is the block at 67 + s, whose channels a
// and b are the measuring channels 6 + 2s and 7 + 2s.
//
// The analog input cards (TC_INP, U_INP, R_INP) keep a two-point correction
// per channel in their first private words, derived from float parameters
// 1..4 (channel a: x1 in, x1 out, x2 in, x2 out) and 5..8 (channel b):
//
//   off  field
//   0    f32 gain a
//   4    f32 offset a
//   8    f32 gain b
//   12   f32 offset b
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/FloatToInt.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/io/AnalogInputs.h"
#include "runtime/io/OptionCard.h"

namespace option_card {
constexpr std::int16_t kFirstBlock = 67;
constexpr std::size_t kCorrectionBytes = 16;
// The allowed numbers of every card block.
inline constexpr BlockNumberRange kNumbers[] = {{67, 70}, {0, 0}};
// Correction points (0 -> 0) and (100 -> 100) for both channels.
inline constexpr float kCorrectionDefaults[8] = {0.0f, 0.0f, 100.0f, 100.0f, 0.0f, 0.0f, 100.0f, 100.0f};
inline constexpr FloatParamRow kCorrectionRows[8] = {USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW,
                                                     USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW,
                                                     USUAL_FLOAT_ROW, USUAL_FLOAT_ROW};
inline constexpr FloatParamRow kFilterRow{0.0f, 999999.0f, nullptr, nullptr, 1};
inline constexpr IntParamRow kFailModeRow{0, 3, nullptr, nullptr, nullptr, nullptr};
inline constexpr IntParamRow kOnOffRow{0, 1, nullptr, nullptr, nullptr, nullptr};
inline constexpr IntParamRow kUnitRow{1, 2, nullptr, nullptr, nullptr, nullptr};
}  // namespace option_card

// The slot of a card block (0..3), -1 for any other number.
int CardSlotOf(std::int16_t block);
// The measuring channel of channel k (0 = a) of a card block.
int CardChannelOf(std::int16_t block, int k);

// The block's private words when it has at least `bytes` of them.
unsigned char* CardPrivateWords(std::int16_t block, std::size_t bytes);

// What the init writes into one measuring channel.
struct CardChannelSetup {
  std::uint16_t inputType;
  std::uint16_t unit;
  std::uint16_t failMode;
  std::uint16_t coldJunction;
  float rangeStart;
  float rangeEnd;
  float substituteValue;
  float filterTime;
};
void SetUpCardChannel(int channel, const CardChannelSetup& setup);

// v corrected by channel k's gain and offset, from the correction words
// `priv` (v itself without them).
inline float CorrectCardValue(const unsigned char* priv, int k, float v) {
  if (priv == nullptr) return v;
  return ClampToOverflow(static_cast<double>(v) * le::LoadF32(priv, 8u * k) + le::LoadF32(priv, 8u * k + 4));
}

// The correction words of a card type's instance (nullptr when the type has
// fewer private words).
template <const BlockTemplate& T>
unsigned char* CardCorrectionWords(const BlockPins<T>& pins) {
  if constexpr (2u * T.M < option_card::kCorrectionBytes)
    return nullptr;
  else
    return pins.PrivateWords();
}

// Derives gain and offset of both channels from float parameters 1..8 (T
// the type's template); gain 1, offset 0 where the two input points are
// equal or the channel's correction datum (integer configuration
// correctionA / correctionB, 0 = none) is off.
template <const BlockTemplate& T>
void DeriveCardCorrection(std::int16_t block, std::uint8_t correctionA, std::uint8_t correctionB) {
  const auto pins = BlockPins<T>::Of(block);
  unsigned char* priv = CardCorrectionWords(pins);
  if (priv == nullptr) return;
  for (int k = 0; k < 2; ++k) {
    const auto first = static_cast<std::uint8_t>(1 + 4 * k);
    const float in1 = pins.FloatParam(first), out1 = pins.FloatParam(first + 1);
    const float in2 = pins.FloatParam(first + 2), out2 = pins.FloatParam(first + 3);
    const std::uint8_t correction = k == 0 ? correctionA : correctionB;
    const bool off = correction != 0 && pins.IntConfig(correction) == 0;
    float gain = 1.0f, offset = 0.0f;
    if (!off && in2 != in1) {
      gain = ClampToOverflow((static_cast<double>(out2) - out1) / (static_cast<double>(in2) - in1));
      offset = ClampToOverflow(static_cast<double>(out1) - static_cast<double>(gain) * in1);
    }
    le::StoreF32(priv, 8u * k, gain);
    le::StoreF32(priv, 8u * k + 4, offset);
  }
}

// Calc of TC_INP and U_INP (T the type's template): Inp_a / Inp_b (analog
// outputs 1, 2) = the channels' values, corrected where the channel's
// correction datum is on; fail_a / fail_b (digital outputs 2, 3) = their
// failure flags; slotid (digital output 1) = 1 while the slot holds no analog
// input card; then the commit of staged parameters with the type's derive.
template <const BlockTemplate& T>
void CardInputCalc(std::uint8_t correctionA, std::uint8_t correctionB, void (*derive)(std::int16_t block)) {
  const std::int16_t block = CurrentBlock;
  const int slot = CardSlotOf(block);
  if (slot < 0) return;
  const auto pins = BlockPins<T>::Of(block);
  for (int k = 0; k < 2; ++k) {
    const int channel = CardChannelOf(block, k);
    float v = AnalogInputValue[channel];
    if (pins.IntConfig(k == 0 ? correctionA : correctionB) != 0) v = CorrectCardValue(CardCorrectionWords(pins), k, v);
    pins.SetDigitalOutput(static_cast<std::uint8_t>(2 + k), AnalogInputFail[channel] != 0 ? 1 : 0);
    pins.SetAnalogOutput(static_cast<std::uint8_t>(1 + k), v);
  }
  pins.SetDigitalOutput(1, ReadCardModule(slot) != MODULE_ANALOG_INPUT ? 1 : 0);
  CommitStagedParams(pins, block, derive);
}

// The analog output cards (I_OUT, U_OUT): per card type 0..2 the scale and
// offset of the card word (microamperes or millivolts); a stored type other
// than 0 and 2 acts as 1.
struct OutputCardScale {
  double scale[3];
  double offset[3];
};
// The card word (X - x0) x scale / (x100 - x0) + offset, unipolar types not
// below 0, all within -32768..32767 (an empty range gives the offset, NaN
// gives 0).
std::int32_t CardOutputWord(double x, double x0, double x100, double scale, double offset, bool unipolar);
// Calc (T the type's template): per channel the card word of X_a / X_b with
// the channel's type (types 0 and 1 unipolar) and range, into the slot's
// output words; control bytes (1, 0); slotid = 1 while the slot holds no
// analog output card.
template <const BlockTemplate& T>
void OutputCardCalc(const OutputCardScale& s) {
  const std::int16_t block = CurrentBlock;
  const auto pins = BlockPins<T>::Of(block);
  std::int32_t w[2] = {};
  for (int k = 0; k < 2; ++k) {
    const std::int16_t type = pins.IntConfig(static_cast<std::uint8_t>(1 + k));
    const int t = type == 0 || type == 2 ? type : 1;
    w[k] = CardOutputWord(pins.AnalogInput(static_cast<std::uint8_t>(1 + k)),
                          pins.FloatConfig(static_cast<std::uint8_t>(1 + 2 * k)),
                          pins.FloatConfig(static_cast<std::uint8_t>(2 + 2 * k)), s.scale[t], s.offset[t], t != 2);
  }
  const int slot = CardSlotOf(block);
  WriteCardOutputs(slot, static_cast<std::uint32_t>(w[0]), static_cast<std::uint32_t>(w[1]));
  WriteCardControl(slot, 1, 0);
  pins.SetDigitalOutput(1, ReadCardModule(slot) != MODULE_ANALOG_OUTPUT ? 1 : 0);
}
// Para: 4000 takes no values (answered 0 once its shape is right), every
// other code the standard para of the type.
std::uint8_t OutputCardPara(int type, ParamRequest* request, std::uint16_t* out);
// Descriptor rows and defaults the two output cards share.
namespace option_card {
inline constexpr IntParamRow kOutputTypeRows[2] = {{0, 2, nullptr, nullptr, nullptr, nullptr},
                                                   {0, 2, nullptr, nullptr, nullptr, nullptr}};
inline constexpr FloatParamRow kOutputRangeRows[4] = {USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW,
                                                      USUAL_FLOAT_ROW};
inline constexpr ParamDescriptor kOutputDescriptors{nullptr, nullptr, kOutputTypeRows, kOutputRangeRows};
inline constexpr float kOutputRangeDefaults[4] = {0.0f, 100.0f, 0.0f, 100.0f};
inline constexpr std::int16_t kOutputTypeDefaults[2] = {0, 0};
// The template of both: inputs X_a, X_b, output slotid, types 0 and ranges
// 0..100.
constexpr BlockTemplate OutputCardTemplate(std::uint16_t type, const char* texts) {
  return {.size = 49,
          .type = type,
          .A = 0,
          .D = 1,
          .I = 2,
          .J = 0,
          .F = 0,
          .floatParams = nullptr,
          .P = 0,
          .intParams = nullptr,
          .C = 4,
          .floatConfig = kOutputRangeDefaults,
          .K = 2,
          .intConfig = kOutputTypeDefaults,
          .T = 1,
          .texts = texts,
          .N = 0,
          .dataWords = nullptr,
          .M = 0};
}
}  // namespace option_card
