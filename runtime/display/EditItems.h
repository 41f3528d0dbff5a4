// Limits of an edit item, as the value editor reads them.
//
// A number item's EditLimitRow gives fixed limits that functions of the block
// number may replace, and its decimals; an integer item's row is the block
// type's descriptor row. A fixed minimum of -32000 (NO_VALUE) means "no
// value" is an allowed entry.
#pragma once

#include <cstdint>

#include "runtime/display/DisplayTypes.h"

float EditItemFloatMin(const EditItem* item, std::int16_t block, std::uint8_t& noValue);
float EditItemFloatMax(const EditItem* item, std::int16_t block);
// Low two bits of the value the decimals reference names; 3 without a limit
// row or decimals reference.
std::uint8_t EditItemDecimals(const EditItem* item);
// An enumeration row (IsEnumerationRow: its minimum is ENUM_LIMITS) gives
// ENUM_LIMITS for both and calls no function: its step functions walk the
// values.
std::int16_t EditItemIntMin(const EditItem* item, std::int16_t block, std::uint8_t& noValue);
std::int16_t EditItemIntMax(const EditItem* item, std::int16_t block);

// True when the item's integer row is an enumeration.
bool EditItemIsEnumeration(const EditItem* item);
// The values an enumeration's steps may reach: 0..255, narrowed by the row's
// limit functions where it has them (DPROG's "PwrUp" offers its clock rule
// only on a unit with the clock).
struct EditEnumBounds {
  std::int16_t minimum;
  std::int16_t maximum;
};
EditEnumBounds EditItemEnumBounds(const EditItem* item, std::int16_t block);

// The list heads' callback: always 0.
std::uint8_t FalseCallback();
