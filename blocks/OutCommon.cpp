#include "blocks/OutCommon.h"

#include <limits>

#include "interfaces/FloatToInt.h"
#include "interfaces/LeBytes.h"
#include "runtime/io/AnalogInputs.h"
#include "runtime/engine/NvImage.h"

namespace {

using namespace out_block;

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A double stored as f32; beyond the f32 range it becomes an infinity, as the
// unit's processor rounds it.
float NarrowToFloat(double d) {
  if (d > std::numeric_limits<float>::max()) return kInfinity;
  if (d < -std::numeric_limits<float>::max()) return -kInfinity;
  return static_cast<float>(d);
}

unsigned char* PrivateWords(const OutType& t, std::int16_t block) {
  unsigned char* p = nullptr;
  std::uint16_t count = 0;
  if (!GetPrivateWords(block, &p, &count)) return nullptr;
  return count >= (t.switchingIndex < 0 ? 3 : 2) ? p : nullptr;
}

bool Fitted(const OutType& t) { return (NvImage[NV_EQUIPMENT] & t.bit) != 0; }

std::uint8_t State(const OutType& t, const unsigned char* priv) {
  return t.switchingIndex < 0 ? le::LoadU8(priv, kState) : DeviceIoImage.switchingOutput[t.switchingIndex];
}
void SetState(const OutType& t, unsigned char* priv, std::uint8_t state) {
  if (t.switchingIndex < 0)
    le::StoreU8(priv, kState, state);
  else
    DeviceIoImage.switchingOutput[t.switchingIndex] = state;
}

}  // namespace

void OutInit(const OutType& t) {
  const std::int16_t block = CurrentBlock;
  unsigned char* priv = PrivateWords(t, block);
  if (priv == nullptr) return;
  TakeOverNewConfig(block);
  if (!Fitted(t)) {
    if (t.switchingIndex >= 0) DeviceIoImage.switchingOutput[t.switchingIndex] = 0;
    if (t.wordIndex >= 0) DeviceIoImage.analogOutputWord[t.wordIndex] = 0;
    if (t.switchingIndex < 0) le::StoreU8(priv, kState, 0);
    return;
  }
  const double span = static_cast<double>(GetFloatConfig(block, 2)) - GetFloatConfig(block, 1);
  le::StoreF32(priv, kScale, span == 0.0 ? kInfinity : NarrowToFloat(100.0 / span));
  // OUT3's state is its own and starts from off; the others keep theirs in
  // the device's I/O words until the device resets them.
  if (t.switchingIndex < 0) le::StoreU8(priv, kState, 0);
}

void OutCalc(const OutType& t) {
  const std::int16_t block = CurrentBlock;
  unsigned char* priv = PrivateWords(t, block);
  if (priv == nullptr || !Fitted(t)) return;
  const bool inverted = GetIntConfig(block, 2) != 0;
  std::uint8_t state = State(t, priv);
  float percent;
  if (GetIntConfig(block, 1) == 0) {
    const bool on = ReadDigitalInput(block, 1) != 0;
    state = on != inverted ? 1 : 0;
    percent = state * 100.0f;
  } else {
    const float p = NarrowToFloat((static_cast<double>(ReadAnalogInput(block, 1)) - GetFloatConfig(block, 1)) *
                                  le::LoadF32(priv, kScale));
    if (p >= 50.5f) {
      state = inverted ? 0 : 1;
    } else if (!(p > 49.5f)) {
      // A percent that is no number (the start of an empty range, a NaN
      // input) counts as low: off, on when inverted.
      state = inverted ? 1 : 0;
    }
    const std::int16_t kind = t.wordIndex >= 0 ? GetIntConfig(block, 3) : 0;
    if (kind == 0)
      percent = state * 100.0f;
    else if (kind == 2)
      percent = NarrowToFloat(static_cast<double>(p) * 0.8 + 20.0);
    else
      percent = p;
  }
  SetState(t, priv, state);
  if (t.wordIndex < 0) return;
  if (!(percent >= 0.0f)) percent = 0.0f;
  if (percent > 110.0f) percent = 110.0f;
  const double gain = le::LoadF32(NvImage, t.calibration);
  const double offset = le::LoadF32(NvImage, t.calibration + 4);
  // Calibration values come from the stored image: a negative, huge or NaN
  // result must neither wrap the word nor be undefined.
  DeviceIoImage.analogOutputWord[t.wordIndex] = fconv::SatToUInt16(gain * percent * 0.2 + offset);
}
