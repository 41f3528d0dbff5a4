#include "blocks/OutCommon.h"

#include "interfaces/LeBytes.h"
#include "runtime/io/AnalogInputs.h"
#include "runtime/engine/NvImage.h"

namespace {

using namespace out_block;

unsigned char* PrivateWords(const OutType& t, std::int16_t block) {
  unsigned char* p = nullptr;
  std::uint16_t count = 0;
  if (!GetPrivateWords(block, &p, &count)) return nullptr;
  return count >= PrivateWordsNeeded(t) ? p : nullptr;
}

bool Fitted(const OutType& t) { return (NvImage[NV_EQUIPMENT] & t.bit) != 0; }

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
