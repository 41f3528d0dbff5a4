// Device texts back in UTF-8 for tests, so that they compare with the text
// sources' words.
#pragma once

#include <string>
#include <string_view>

#include "runtime/system/CharacterSet.h"

// The unit's bytes in UTF-8 (every unit character is one, of up to three
// bytes); a code the unit does not define becomes U+0000.
inline std::string UnitTextToUtf8(std::string_view unit) {
  std::string s;
  for (const char byte : unit) {
    const char32_t c = UnitCharToUnicode[static_cast<unsigned char>(byte)];
    if (c < 0x80) {
      s.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      s.push_back(static_cast<char>(0xC0 | (c >> 6)));
      s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      s.push_back(static_cast<char>(0xE0 | (c >> 12)));
      s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return s;
}
