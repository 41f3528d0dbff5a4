/*
 * Answers what an edit item may hold from its limit row, of which floatLimits serves the float
 * queries and intLimits the integer ones. A missing item or row yields a wide default instead of a
 * failure. Where a row has a limit function, its result for the given block replaces the fixed
 * number, except that the two integer limit queries report an enumeration row before looking at
 * functions.
 */
#include "runtime/display/EditItems.h"

#include "interfaces/LeBytes.h"

const unsigned char EditDecimalsTable[8] = {0, 0, 1, 0, 2, 0, 3, 0};

// Items without limits (the inputs and outputs of the lists) are shown, not
// edited; their limits are the display range.
float EditItemFloatMin(const EditItem* item, std::int16_t block, std::uint8_t& noValue) {
  noValue = 0;
  if (item == nullptr || item->floatLimits == nullptr) return -99999.0f;
  const EditLimitRow& row = *item->floatLimits;
  // Taken from the fixed minimum even when minFn supplies the limit that is returned.
  noValue = row.minimum == static_cast<float>(NO_VALUE) ? 1 : 0;
  return row.minFn != nullptr ? row.minFn(block) : row.minimum;
}

float EditItemFloatMax(const EditItem* item, std::int16_t block) {
  if (item == nullptr || item->floatLimits == nullptr) return 999999.0f;
  const EditLimitRow& row = *item->floatLimits;
  return row.maxFn != nullptr ? row.maxFn(block) : row.maximum;
}

std::uint8_t EditItemDecimals(const EditItem* item) {
  if (item == nullptr || item->floatLimits == nullptr || item->floatLimits->decimals == nullptr) return 3;
  // The mask keeps the result within 0..3: a stored 6 gives 2.
  return static_cast<std::uint8_t>(le::LoadU16(item->floatLimits->decimals, 0) & 3u);
}

std::int16_t EditItemIntMin(const EditItem* item, std::int16_t block, std::uint8_t& noValue) {
  noValue = 0;
  if (item == nullptr || item->intLimits == nullptr) return -32768;
  const IntParamRow& row = *item->intLimits;
  noValue = row.min == NO_VALUE ? 1 : 0;
  // Tested before the functions, because an enumeration row may have them too; EditItemEnumBounds
  // is where they are applied.
  if (IsEnumerationRow(row)) return ENUM_LIMITS;
  return row.minFn != nullptr ? row.minFn(block) : row.min;
}

std::int16_t EditItemIntMax(const EditItem* item, std::int16_t block) {
  if (item == nullptr || item->intLimits == nullptr) return 32767;
  const IntParamRow& row = *item->intLimits;
  if (IsEnumerationRow(row)) return ENUM_LIMITS;
  return row.maxFn != nullptr ? row.maxFn(block) : row.max;
}

bool EditItemIsEnumeration(const EditItem* item) {
  return item != nullptr && item->intLimits != nullptr && IsEnumerationRow(*item->intLimits);
}

// An enumeration's values are indexes of its words (0..255); a row with limit
// functions beside its step functions narrows what the pages offer.
EditEnumBounds EditItemEnumBounds(const EditItem* item, std::int16_t block) {
  // Also the answer for an item that is no enumeration; a row with only one function narrows only
  // that side.
  EditEnumBounds b{0, 255};
  if (!EditItemIsEnumeration(item)) return b;
  const IntParamRow& row = *item->intLimits;
  if (row.minFn != nullptr) b.minimum = row.minFn(block);
  if (row.maxFn != nullptr) b.maximum = row.maxFn(block);
  return b;
}

std::uint8_t FalseCallback() { return 0; }
