/*
 * Keeps the image in RAM beside a ring that only marks ranges as being written: QueueNvWrite sets
 * an entry busy, NvWritePending looks for one, ClearNvWriteQueue frees them together. The address
 * pattern is written and checked directly in the image, without queueing.
 */
#include "runtime/engine/NvImage.h"

#include "runtime/engine/DeviceState.h"

DEVICE_STATE_ARRAY(unsigned char, NvImage, NV_IMAGE_BYTES);
DEVICE_STATE(NvWriteRing, NvWriteQueue);

static_assert(sizeof(NvImage) == 32752);
static_assert(NV_ENGINEERING_END < NV_PATTERN_BASE);
static_assert(NV_PATTERN_BASE + (1u << 12) == NV_IMAGE_BYTES - 1, "the pattern ends at the last byte");

void WriteAddressPattern() {
  NvImage[NV_PATTERN_BASE] = 1;
  for (std::uint32_t k = 0; k <= 12; ++k) NvImage[NV_PATTERN_BASE + (1u << k)] = static_cast<unsigned char>(k + 2);
}

bool CheckAddressPattern(std::int16_t shift) {
  // Signed, so a negative shift cannot wrap; offsets outside the image count as mismatches. With
  // shift 1 the last byte would lie at 32752, so the check fails.
  const std::int32_t base = static_cast<std::int32_t>(NV_PATTERN_BASE) + shift;
  auto at = [](std::int32_t off, unsigned char expect) {
    return off >= 0 && off < static_cast<std::int32_t>(NV_IMAGE_BYTES) && NvImage[off] == expect;
  };
  if (!at(base, 1)) return false;
  for (std::int32_t k = 0; k <= 12; ++k)
    if (!at(base + (1 << k), static_cast<unsigned char>(k + 2))) return false;
  return true;
}

std::uint8_t QueueNvWrite(std::uint32_t source, std::uint16_t offset, std::uint16_t length) {
  NvWriteEntry& e = NvWriteQueue.entries[NvWriteQueue.writePos % NV_WRITE_QUEUE_ENTRIES];
  // The ring has come full circle: the request is refused and the pending entry kept.
  if (e.busy) return 1;
  e.source = source;
  e.offset = offset;
  e.length = length;
  e.busy = 1;
  NvWriteQueue.writePos = static_cast<std::uint16_t>((NvWriteQueue.writePos + 1) % NV_WRITE_QUEUE_ENTRIES);
  return 0;
}

// writePos stays where it is, since with every entry free any position can start.
void ClearNvWriteQueue() {
  for (NvWriteEntry& e : NvWriteQueue.entries) e.busy = 0;
}

std::uint8_t NvWritePending() {
  // Nothing drains the ring one by one here: a write is pending until the
  // cycle frees the ring, so any busy entry counts.
  for (const NvWriteEntry& e : NvWriteQueue.entries)
    if (e.busy) return 1;
  return 0;
}

// The destination is left untouched and keeps its earlier contents.
std::uint8_t NvReadBack(std::uint16_t, std::uint16_t, unsigned char*) { return 0; }
