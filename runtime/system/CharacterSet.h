// The unit's character set.
//
// Device texts are single bytes in the character map of the LCD fonts. The
// printable ASCII range 32..126 is as in ASCII. The other codes are the
// unit's own: the national letters and unit signs sit at 0x80..0x9C, where
// neither Latin-1 nor the PC code pages have them, so a text that missed its
// conversion shows up at once instead of looking right by chance. A few codes
// are display graphics with fixed roles in the pages:
//
//   code        role                               shown as
//   0x80..0x86  Ä Ö Ü ä ö ü ß
//   0x87..0x98  é è ê ë à â ç î ï ô û ù É È À Ç Ê Œ
//   0x99..0x9C  ° µ ² ³
//   0xA0, 0xA1  bar arrow left, right             ◄ ►
//   0xA2, 0xA3  bar arrow up, down                ▲ ▼
//   0xA6, 0xA7  next page (down), previous (up)   ⇓ ⇑
//   0xEC, 0xED  choice 1, choice 0                ● ○
//   0xFD        link / alarm marker               ◆
//
// UnitCharToUnicode is the one table from unit codes to Unicode. The text
// generator converts the text sources through it, the LCD fonts draw every
// code it defines, and the host converts device texts with it where a window
// shows them. 0 marks a code the unit does not define.
#pragma once

#include <cstdint>

inline constexpr char32_t UnitCharToUnicode[256] = {
    // 0x00..0x1F: control codes, not characters of the unit.
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    // 0x20..0x7E: ASCII.
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',  //
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',   //
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',   //
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',  //
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',   //
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', 0,      //
    // 0x80..0x9F: national letters and unit signs.
    U'\u00C4', U'\u00D6', U'\u00DC', U'\u00E4', U'\u00F6', U'\u00FC', U'\u00DF', U'\u00E9',  // Ä Ö Ü ä ö ü ß é
    U'\u00E8', U'\u00EA', U'\u00EB', U'\u00E0', U'\u00E2', U'\u00E7', U'\u00EE', U'\u00EF',  // è ê ë à â ç î ï
    U'\u00F4', U'\u00FB', U'\u00F9', U'\u00C9', U'\u00C8', U'\u00C0', U'\u00C7', U'\u00CA',  // ô û ù É È À Ç Ê
    U'\u0152', U'\u00B0', U'\u00B5', U'\u00B2', U'\u00B3', 0, 0, 0,                          // Œ ° µ ² ³
    // 0xA0..0xAF: bar arrows and page arrows.
    U'\u25C4', U'\u25BA', U'\u25B2', U'\u25BC', 0, 0, U'\u21D3', U'\u21D1', 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                                                  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                                                  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                                                  //
    // 0xE0..0xFF: choice marks and the link marker.
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, U'\u25CF', U'\u25CB', 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, U'\u25C6', 0, 0,          //
};
static_assert(sizeof(UnitCharToUnicode) / sizeof(UnitCharToUnicode[0]) == 256);

// True when the unit defines the code (every printable character and graphic).
constexpr bool IsUnitCharDefined(std::uint8_t code) { return UnitCharToUnicode[code] != 0; }

// The unit code of a Unicode character, or 0 when the unit has none.
constexpr std::uint8_t UnicodeToUnitChar(char32_t c) {
  if (c == 0) return 0;
  for (int code = 1; code < 256; ++code)
    if (UnitCharToUnicode[code] == c) return static_cast<std::uint8_t>(code);
  return 0;
}

static_assert(UnicodeToUnitChar(U'A') == 'A');
static_assert(UnicodeToUnitChar(U'\u00E4') == 0x83);
static_assert(UnicodeToUnitChar(U'\u00E4') != 0xE4, "umlauts must not sit at their Latin-1 codes");
