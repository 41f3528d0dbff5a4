/*
 * Turns block numbers and pool references found in display areas into pointers, and reads single
 * values from VWERT areas. Block links are resolved through DisplayAreaOfType, while trend data
 * goes through a range and ownership check on the pool. A reference that does not resolve yields
 * null or 0, so callers must test the result before use.
 */
#include "runtime/display/pages/DisplayBlockAreas.h"

#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/CellSpace.h"
#include "runtime/engine/DeviceState.h"

namespace {
// One list serves all VWERT lines, so each VwertEditorTextList call overwrites the result of the
// one before.
DEVICE_STATE_ARRAY(std::uint16_t, EditorTextList, vwert_area::kTextBlocks);
}  // namespace

unsigned char* DisplayAreaOfType(std::int32_t block, int type) {
  if (!LiveBlockOfType(block, type)) return nullptr;
  unsigned char* area = BlockInstanceTable[block].displayArea;
  // The type stored in the area must agree as well, so an area whose head is not filled in for
  // this type is refused.
  if (area == nullptr || BlockDisplayArea{area}.Type() != type) return nullptr;
  return area;
}

std::int16_t VwertPageLink(const unsigned char* area, bool previous) {
  if (area == nullptr) return 0;
  const std::int16_t b = le::LoadI16(area, previous ? vwert_area::kPrevious : vwert_area::kNext);
  return DisplayAreaOfType(b, 96) != nullptr ? b : 0;
}

float VwertLineValue(const unsigned char* area, int k) {
  if (area == nullptr || k < 1 || k > vwert_area::kLines) return 0.0f;
  return le::LoadF32(area, vwert_area::Analog(k));
}

void VwertTextList(const unsigned char* area, int k, std::uint16_t out[vwert_area::kTextBlocks]) {
  bool ended = area == nullptr || k < 1 || k > vwert_area::kLines;
  for (int i = 0; i < vwert_area::kTextBlocks; ++i) {
    // After the first 0 the rest is zeroed without being read: 12, 15, 0, 20 comes out as 12, 15
    // and eight zeros.
    const std::uint16_t b = ended ? 0 : le::LoadU16(area, vwert_area::TextList(k) + 2 * i);
    if (b == 0) ended = true;
    out[i] = b;
  }
}

const std::uint16_t* VwertEditorTextList(const unsigned char* area, int k) {
  VwertTextList(area, k, EditorTextList);
  return EditorTextList;
}

unsigned char* AlarmRecordOf(std::int32_t block) {
  if (block < alarm_area::kFirstBlock || block >= alarm_area::kFirstBlock + alarm_area::kBlocks) return nullptr;
  return DisplayAreaOfType(block, alarm_area::kType);
}

namespace {
const unsigned char* TrendRef(const unsigned char* area, std::size_t at, std::uint32_t size) {
  if (area == nullptr) return nullptr;
  const std::uint32_t ref = le::LoadU32(area, at);
  // References count 16-bit words from 1, with 0 for none. The 500 sample bytes take 250 words, so
  // reference 1 covers words 0 to 249.
  if (ref == 0 || ref + size / 2 > BLOCK_DATA_POOL_WORDS) return nullptr;
  // The whole record must lie in one live VTREND.
  const std::int16_t block = LiveBlockAtPoolWord(ref - 1, trend_area::kType);
  if (block == 0 || LiveBlockAtPoolWord(ref - 1 + (size - 1) / 2, trend_area::kType) != block) return nullptr;
  return PoolCellBytes(PoolCell(ref - 1), size);
}
}  // namespace

const unsigned char* TrendPositions(const unsigned char* area) {
  return TrendRef(area, trend_area::kPositionsRef, trend_area::kSamples);
}
const unsigned char* TrendSamples(const unsigned char* area) {
  return TrendRef(area, trend_area::kSamplesRef, 4 * trend_area::kSamples);
}
unsigned char* TrendOlderSegment(const unsigned char* area) {
  return area == nullptr
             ? nullptr
             : DisplayAreaOfType(static_cast<std::int32_t>(le::LoadU32(area, trend_area::kOlder)), trend_area::kType);
}
