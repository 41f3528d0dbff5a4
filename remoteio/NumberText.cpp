/*
 * Formats a number as fixed-point text, dropping decimals until the digits fit the width.
 */
#include "remoteio/NumberText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vl500 {

std::string FormatNumber(double value, int width, int decimals) {
  if (!std::isfinite(value)) return value != value ? "nan" : (value < 0 ? "-inf" : "inf");
  const double magnitude = std::fabs(value);
  const int limit = std::abs(width);
  char text[400];
  // Rounding counts too: 99.996 with width 4 and 2 decimals gives "100.00", one too long, then
  // "100.0". At 0 decimals the text stays, however long.
  for (int d = decimals; d >= 0; --d) {
    std::snprintf(text, sizeof text, "%.*f", d, magnitude);
    if (static_cast<int>(std::string(text).size()) - 1 <= limit) break;
  }
  std::string result = text;
  return std::signbit(value) && value != 0.0 ? "-" + result : result;
}

}  // namespace vl500
