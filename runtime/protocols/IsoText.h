// Number reading and number texts of the ISO 1745 request and answer texts.
//
// Readers work on a received text between a position and an end (exclusive);
// they never look at or beyond the end, and on success move the position
// behind what they read. On failure the position is unchanged.
//
//   reader          accepts                                            used for
//   ReadIsoNumber   blanks, sign, digits, '.', fraction, exponent      values
//   ReadIsoInteger  blanks, sign, digits                               blocks, counts, type words
//   ReadIsoHex      hexadecimal digits                                 function numbers
//   ReadHexCode     exactly two hexadecimal digits                     interface codes
//
// No hexadecimal prefixes, infinities or "nan" are numbers, so a value that
// passes a reader is always finite unless its exponent overflows, in which
// case it reads as a huge value of its sign that every range check refuses.
// Answers always use '.' as the decimal point, whatever the host's locale.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/IsoNumber.h"

// Magnitudes beyond 999999999 saturate there (a range check refuses them).
bool ReadIsoInteger(const unsigned char* text, std::uint32_t end, std::uint32_t* pos, std::int32_t* value);
// At most 8 digits are taken as a value; longer runs saturate at 0xFFFFFFF.
bool ReadIsoHex(const unsigned char* text, std::uint32_t end, std::uint32_t* pos, std::uint32_t* value);
bool ReadHexCode(const unsigned char* text, std::uint32_t end, std::uint32_t* pos, std::uint32_t* value);

constexpr std::size_t FLOAT_FIELD_CAPACITY = 16;
constexpr int FLOAT_FIELD_DIGITS = 6;
constexpr int FLOAT_FIELD_DECIMALS = 3;

// The unit's value text: values at or beyond 10^digits become +-(10^digits - 1),
// printed with `decimals` decimals, up to `decimals` characters cut from the
// end while the text is longer than digits + 1 (+ 2 when negative), then
// trailing '0' characters removed: 12.5 -> "12.5", 100 -> "100.", 0 -> "0.".
// Writes at most capacity - 1 characters and a terminator; returns the length.
// capacity must be at least FLOAT_FIELD_CAPACITY.
std::size_t FormatFloatField(char* buffer, std::size_t capacity, float value, int digits = FLOAT_FIELD_DIGITS,
                             int decimals = FLOAT_FIELD_DECIMALS);
