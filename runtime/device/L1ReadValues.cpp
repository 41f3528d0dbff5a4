/*
 * Copies one block's analog inputs, digital inputs and text into the caller's record, and zeroes
 * the record first so that a refused block leaves only zeros behind.
 */
#include "runtime/device/L1ReadValues.h"

#include <cstring>

#include "runtime/engine/BlockTypes.h"

bool ReadL1ReadValues(std::int32_t block, L1ReadValues* out) {
  std::memset(out, 0, sizeof *out);
  if (!LiveBlockOfType(block, L1READ_BLOCK_TYPE)) return false;
  const auto b = static_cast<std::int16_t>(block);
  for (int n = 1; n <= L1READ_ANALOG_INPUTS; ++n) out->analog[n - 1] = ReadAnalogInput(b, static_cast<std::uint8_t>(n));
  for (int n = 1; n <= L1READ_DIGITAL_INPUTS; ++n)
    out->digital[n - 1] = ReadDigitalInput(b, static_cast<std::uint8_t>(n));
  unsigned char* text = nullptr;
  // Without a text pointer the text keeps its zero bytes and the read still succeeds.
  if (GetBlockTextPtr(b, 1, &text)) std::memcpy(out->text, text, L1READ_TEXT_BYTES);
  return true;
}
