#include "platform/MulDiv.h"

namespace plat {

std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
  if (c == 0) return -1;
  std::int64_t num = static_cast<std::int64_t>(a) * b;
  std::int64_t den = c;
  if (den < 0) {
    num = -num;  // |a * b| <= 2^62, so negation cannot overflow
    den = -den;
  }
  // Round half away from zero: move the numerator away from zero by half the
  // divisor, then let the truncating division do the rest.
  const std::int64_t half = den / 2;
  const std::int64_t q = num >= 0 ? (num + half) / den : (num - half) / den;
  if (q > 2147483647LL || q < -2147483647LL) return -1;
  return static_cast<std::int32_t>(q);
}

}  // namespace plat
