#include "runtime/system/PasswordDigest.h"

#include "runtime/system/CharacterSet.h"

namespace {
// Upper case in the unit's character set: ASCII letters and the umlauts.
unsigned char UnitUpper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  if (c >= 0x83 && c <= 0x85) return static_cast<unsigned char>(c - 3);  // ä ö ü -> Ä Ö Ü
  return c;
}

std::uint64_t Mix64(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

void PasswordDigest(const unsigned char* text, unsigned char out[PASSWORD_DIGEST_BYTES]) {
  unsigned char block[PASSWORD_TEXT_BYTES] = {};
  int n = 0;
  for (; n < PASSWORD_TEXT_BYTES && text[n] != 0; ++n) block[n] = static_cast<unsigned char>(UnitUpper(text[n]) - 32);

  // Absorb the characters and the length into two lanes and stir them for
  // several rounds; each output byte depends on every input byte.
  std::uint64_t a = 0x5160932400020001ull ^ static_cast<std::uint64_t>(n);
  std::uint64_t b = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < PASSWORD_TEXT_BYTES; ++i) {
    a = Mix64(a + block[i] + 0x100u * static_cast<std::uint64_t>(i));
    b = Mix64(b ^ a);
  }
  for (int round = 0; round < 16; ++round) {
    a = Mix64(a + b);
    b = Mix64(b + (a << 1) + 1);
  }
  bool allFF = true, allZero = true;
  for (int i = 0; i < 8; ++i) {
    out[i] = static_cast<unsigned char>(a >> (8 * i));
    out[8 + i] = static_cast<unsigned char>(b >> (8 * i));
  }
  for (int i = 0; i < PASSWORD_DIGEST_BYTES; ++i) {
    allFF = allFF && out[i] == 0xFF;
    allZero = allZero && out[i] == 0;
  }
  if (allFF || allZero) out[0] ^= 0x5A;
}

bool AccessAllowedFor(std::uint16_t code, std::uint16_t block, bool write, std::uint8_t level, bool locked) {
  if (code == 180) return !locked;
  if ((code >= 113 && code <= 149) || code == 179) return !(locked && level >= 1);
  if (code == 178 && block == 0) return true;
  if ((code >= 65 && code <= 101) || code == 178) return !(locked && level >= 2);
  if (code > 57 && code != 177) return true;
  if (code <= 57 && !write && block == 0) return true;
  return !(locked && level >= 3);
}
