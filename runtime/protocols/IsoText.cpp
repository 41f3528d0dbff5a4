/*
 * Reads the numbers of ISO 1745 request texts and prints the float texts of the answers. The
 * readers share one pattern: they advance a local position, stop at the end or at a character that
 * does not belong, and store value and position on success alone, so a caller can go on from the
 * old position after a failure.
 */
#include "runtime/protocols/IsoText.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

using isonum::IsDigit;
using isonum::SkipBlanksAndSign;

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool ReadIsoInteger(const unsigned char* text, std::uint32_t end, std::uint32_t* pos, std::int32_t* value) {
  bool negative = false;
  std::uint32_t p = SkipBlanksAndSign(text, end, *pos, &negative);
  const std::uint32_t start = p;
  std::int32_t v = 0;
  while (p < end && IsDigit(text[p])) {
    // Below 100000000 one more digit fits: 99999999 becomes at most 999999999. A tenth significant
    // digit saturates there, so v cannot overflow however long the run is.
    if (v < 100000000)
      v = v * 10 + (text[p] - '0');
    else
      v = 999999999;
    ++p;
  }
  if (p == start) return false;
  *value = negative ? -v : v;
  *pos = p;
  return true;
}

bool ReadIsoHex(const unsigned char* text, std::uint32_t end, std::uint32_t* pos, std::uint32_t* value) {
  std::uint32_t p = *pos;
  std::uint32_t v = 0;
  while (p < end && HexValue(text[p]) >= 0) {
    // Seven significant digits fit, up to 0xFFFFFFF; an eighth saturates at that value. Leading
    // zeros do not count.
    v = v < 0x1000000u ? (v << 4) | static_cast<std::uint32_t>(HexValue(text[p])) : 0xFFFFFFFu;
    ++p;
  }
  if (p == *pos) return false;
  *value = v;
  *pos = p;
  return true;
}

bool ReadHexCode(const unsigned char* text, std::uint32_t end, std::uint32_t* pos, std::uint32_t* value) {
  const std::uint32_t p = *pos;
  if (p + 2 > end) return false;
  const int hi = HexValue(text[p]);
  const int lo = HexValue(text[p + 1]);
  if (hi < 0 || lo < 0) return false;
  *value = static_cast<std::uint32_t>(hi * 16 + lo);
  *pos = p + 2;
  return true;
}

std::size_t FormatFloatField(char* buffer, std::size_t capacity, float value, int digits, int decimals) {
  if (capacity == 0) return 0;
  double limit = 1.0;
  for (int i = 0; i < digits; ++i) limit *= 10.0;
  double v = value;
  if (v >= limit)
    v = limit - 1.0;
  else if (v <= -limit)
    v = -(limit - 1.0);
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text - 1, v, std::chars_format::fixed, decimals);
  std::size_t n = result.ec == std::errc() ? static_cast<std::size_t>(result.ptr - text) : 0;
  if (std::isfinite(v)) {
    const std::size_t longest = static_cast<std::size_t>(digits + 1 + (v < 0 ? 1 : 0));
    // Cutting does not round again: 12345.678 prints as 9 characters and loses two, giving
    // "12345.6". With the default three decimals the '.' survives and stops the zero removal
    // before the integer digits.
    for (int cut = 0; cut < decimals && n > longest; ++cut) --n;
    while (n > 0 && text[n - 1] == '0') --n;
  }
  if (n > capacity - 1) n = capacity - 1;
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return n;
}
