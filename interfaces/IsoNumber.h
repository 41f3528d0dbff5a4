// The leading-number reader shared by the unit's request texts and the
// number fields of the plug-in and VL500 windows.
//
// It reads from a text between a position and an end (exclusive), never
// looking at or beyond the end, and on success moves the position behind what
// it read; on failure the position is unchanged. Accepted: leading blanks, a
// sign, digits with an optional '.' and fraction (".5" and "5." read), and an
// exponent; an 'e' without digits is not part of the number ("1e" reads 1).
// No hexadecimal prefixes, infinities or "nan" are numbers, so a value read is
// always finite: an exponent that overflows reads as 1e300 of its sign (every
// range check refuses it), one that underflows as 0.
#pragma once

#include <charconv>
#include <cstdint>
#include <system_error>

namespace isonum {

inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Blanks and an optional sign; returns the position of the first digit
// candidate and whether the sign was '-'.
inline std::uint32_t SkipBlanksAndSign(const unsigned char* text, std::uint32_t end, std::uint32_t p, bool* negative) {
  while (p < end && text[p] == ' ') ++p;
  *negative = false;
  if (p < end && (text[p] == '+' || text[p] == '-')) {
    *negative = text[p] == '-';
    ++p;
  }
  return p;
}

}  // namespace isonum

inline bool ReadIsoNumber(const unsigned char* text, std::uint32_t end, std::uint32_t* pos, double* value) {
  using isonum::IsDigit;
  bool negative = false;
  std::uint32_t p = isonum::SkipBlanksAndSign(text, end, *pos, &negative);
  const std::uint32_t start = p;
  std::uint32_t mantissaDigits = 0;
  while (p < end && IsDigit(text[p])) ++p, ++mantissaDigits;
  if (p < end && text[p] == '.') {
    ++p;
    while (p < end && IsDigit(text[p])) ++p, ++mantissaDigits;
  }
  if (mantissaDigits == 0) return false;
  bool exponentNegative = false;
  if (p < end && (text[p] == 'e' || text[p] == 'E')) {
    std::uint32_t q = p + 1;
    if (q < end && (text[q] == '+' || text[q] == '-')) {
      exponentNegative = text[q] == '-';
      ++q;
    }
    if (q < end && IsDigit(text[q])) {
      while (q < end && IsDigit(text[q])) ++q;
      p = q;
    }
  }
  double v = 0.0;
  const char* first = reinterpret_cast<const char*>(text + start);
  const char* last = reinterpret_cast<const char*>(text + p);
  const auto result = std::from_chars(first, last, v, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    v = exponentNegative ? 0.0 : 1e300;
  } else if (result.ec != std::errc() || result.ptr != last) {
    return false;
  }
  *value = negative ? -v : v;
  *pos = p;
  return true;
}
