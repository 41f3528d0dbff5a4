/*
 * Maps card block numbers to slots and measuring channels, fills channel configuration and scales
 * values into card output words. The slot lookup underlies the channel lookup, and -1 passes
 * through both for a foreign block. The output card para handles only the all-parameters code
 * itself.
 */
#include "blocks/OptionCardBlocks.h"

#include "interfaces/FloatToInt.h"
#include "interfaces/LeBytes.h"
#include "runtime/io/AnalogInputs.h"
#include "runtime/io/OptionCard.h"

int CardSlotOf(std::int16_t block) {
  const int slot = block - option_card::kFirstBlock;
  return slot >= 0 && slot < 4 ? slot : -1;
}

int CardChannelOf(std::int16_t block, int k) {
  const int slot = CardSlotOf(block);
  // Block 68 is slot 1, so its channel b (k = 1) is 6 + 2 + 1 = 9.
  return slot < 0 ? -1 : 6 + 2 * slot + k;
}

unsigned char* CardPrivateWords(std::int16_t block, std::size_t bytes) {
  unsigned char* p = nullptr;
  std::uint16_t count = 0;
  if (!GetPrivateWords(block, &p, &count)) return nullptr;
  return 2u * count >= bytes ? p : nullptr;
}

void SetUpCardChannel(int channel, const CardChannelSetup& s) {
  // Also stops the -1 of a failed channel lookup from indexing the arrays.
  if (channel < 6 || channel >= ANALOG_CHANNELS) return;
  AnalogChannelConfigRecord& c = AnalogChannelConfig;
  c.inputType[channel] = s.inputType;
  c.unit[channel] = s.unit;
  c.failMode[channel] = s.failMode;
  c.coldJunction[channel] = s.coldJunction;
  c.rangeStart[channel] = s.rangeStart;
  c.rangeEnd[channel] = s.rangeEnd;
  c.substituteValue[channel] = s.substituteValue;
  c.filterTime[channel] = s.filterTime;
}

std::int32_t CardOutputWord(double x, double x0, double x100, double scale, double offset, bool unipolar) {
  // With scale 20000, offset 0 and range 0..100, x = 50 gives 10000.
  double w = x100 != x0 ? (x - x0) * scale / (x100 - x0) + offset : offset;
  if (unipolar && w < 0.0) {
    w = 0.0;
  } else if (w > 32767.0) {
    w = 32767.0;
  } else if (w < -32768.0) {
    w = -32768.0;
  }
  return fconv::SatToInt32(w);
}

std::uint8_t OutputCardPara(int type, ParamRequest* request, std::uint16_t* out) {
  if (request->code != CODE_ALL_PARAMS) return StandardBlockPara(type, request, out);
  *out = 0;
  if (!LiveBlockOfType(request->block, type)) return PARAM_NO_BLOCK;
  return CheckRequestShape(request, 1, 0);
}
