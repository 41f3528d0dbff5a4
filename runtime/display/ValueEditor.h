// The value editor's arithmetic: scaling a value into an edited integer and
// stepping it with a speed that grows with the key hold count.
//
// A number is edited as a scaled integer with 0..3 decimals
// (Display.editor.currentDecimals); the decimal point moves so that five to
// six digits stay visible. Each change of the number of digits slows the key
// down, so that the operator does not overshoot a decade.
#pragma once

#include <cstdint>

#include "runtime/display/DisplayTypes.h"

// Step sizes indexed by key hold count / 8 (0..31).
extern const std::uint16_t EditStepTable[32];
// 1, 0.1, 0.01, 0.001, 0.0001 indexed by the number of decimals.
extern const float EditScaleTable[5];

// The value as a scaled integer with the most decimals (at most the display
// decimals) that keep it within -10000 < n < 100000; at 0 decimals the value
// is taken as it is. NO_VALUE gives NO_VALUE with the minimum's decimals.
std::int32_t ScaleEditValue(float value, std::uint8_t& decimals);

// value + delta, stopping at -1 or 0 when it would cross zero (the hold count
// then drops to 32) and at 99..9 when it would lose a digit; every change of
// the number of digits slows the key (hold count).
std::int32_t StepEditValue(std::int32_t value, std::int32_t delta, std::uint8_t& holdCount);

// Number of digits the edit shows of a scaled value (sign counted for
// negative values of two or more digits).
int EditDigits(std::int32_t value);

// Step pacing counter := 0 (display initialisation).
void ResetEditPacing();

// One cycle's move of the decimal point (Display.editor): a value of six
// digits loses a decimal while it has more than its limit's decimals, and a
// short value gains one (filled with 9) up to the display decimals.
void ShiftEditDecimals();

// Keeps the edit value within its limits once the decimals have reached the
// limit's: below the minimum it becomes NO_VALUE (when allowed) or the
// minimum, above the maximum the maximum.
void LimitEditValue();
