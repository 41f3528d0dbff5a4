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

// The float nearest the decimal number n x 10^-decimals: what a committed
// edit writes, so that "0.10" is 0.1f and not 10 x 0.01f.
float EditDecimalValue(std::int32_t n, std::uint8_t decimals);

// A limit scaled as ScaleEditValue does, rounded inwards at its decimals: a
// minimum up, a maximum down, so that the end shown is a value the limit
// allows.
enum class EditLimitSide { Minimum, Maximum };
std::int32_t ScaleEditLimit(float limit, EditLimitSide side, std::uint8_t& decimals);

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

// ---------------------------------------------------------------------------
// The edit itself.
//
// StartValueEdit prepares an edit of an item for a block and makes
// ValueEditCycle the menu's running task; SetEditField then names the field
// the value is shown in. ValueEditCycle runs once per display cycle: DN and
// UP step the value (faster the longer they are held), a short OK commits
// it, 600 key-free cycles or a page's cancel request end it unwritten. The
// field blinks while the value is unchanged and shows the selection mark
// (attribute 5) after the end.
//
//   ValueEditCycle  0 running, 1 finished

// Prepares the edit; false when the item's kind is not edited or it has no
// value.
bool StartValueEdit(const EditItem* item, std::int16_t block);

// Names the field and clears the page hooks. width is the number of
// characters; the text buffer holds width + 1 bytes, the attributes width.
void SetEditField(unsigned char* text, signed char* attributes, std::int16_t width, std::uint16_t* changed,
                  std::uint16_t enumTextId, const unsigned char* textZero, const unsigned char* textNonZero);

std::uint8_t ValueEditCycle();

// Writes the edited value: through the job queue to the item's BlockParaFn
// (access code Display.editor.accessCode), or straight into the item's value
// with the page's committed byte set.
void CommitValueEdit();

// The texts of an enumeration's values (GetText of the device texts);
// without it an enumeration shows its number.
extern const unsigned char* (*EditEnumerationText)(std::uint16_t id);

constexpr std::uint16_t EDIT_TIMEOUT_CYCLES = 600;
