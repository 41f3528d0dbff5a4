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
// An enumeration row (both limits ENUM_LIMITS) gives ENUM_LIMITS and calls no
// function: its functions step the value.
std::int16_t EditItemIntMin(const EditItem* item, std::int16_t block, std::uint8_t& noValue);
std::int16_t EditItemIntMax(const EditItem* item, std::int16_t block);

// The list heads' callback: always 0.
std::uint8_t FalseCallback();
