// Interface codes to internal access codes.
//
// Every outside request names an interface code (two hexadecimal digits of an
// ISO 1745 telegram, 0x00..0xB4) and a function number (0..0x89). CodeTable
// maps the pair to the device's internal access code (the codes of the block
// operation contract: 0..999 block-specific, 1000+i float parameter, 1250+i
// integer parameter, 2000+i text, 3000+i integer configuration, 3050+i float
// configuration, 4000.. multi-value and engineering codes).
//
//   row           key = function * 4096 + interface code (u32), internal code (u16)
//   end row       key 32000
//
// The rows are produced at compile time from the unit's rule, in the order of its code ranges, and sorted by key
// there; SortCodeTable copies them into CodeTable when the serial interface is set up, after which LookupIntCode finds
// a row by binary search. Before that nothing is found.
//
//   interface codes                   functions     internal code
//   0x01..0x09                        0..9, 16..25  g(f) + d - 1            (0..179)
//   0x31..0x39                        0..9, 16..25  300 + g(f) + d - 1      (300..479)
//   0x21..0x29                        0..9, 16..25  500 + g(f) + d - 1      (500..679)
//   0x41..0x69 (low digit 1..9)       32..35        1000 + 27(f-32) + 9r + d - 1, to 1099
//   0x41..0x69                        37, 38        1250 + 27(f-37) + 9r + d - 1, to 1299
//   0x41..0x69                        39            2000 + 9r + d - 1
//   0x71..0x99                        53, 54        3000 + 27(f-53) + 9r + d - 1, to 3049
//   0x71..0x99                        48, 49        3050 + 27(f-48) + 9r + d - 1, to 3099
//   0xB1 0,1 -> 4100,4101; 128..132 -> 4180..4184   0xB2 0..9 -> 4000..4009; 128..137 -> 4080..4089
//   0xB3 0..9 -> 4010..4019                         0xB4 0,1 -> 4200,4201
//
// with d the low hex digit, r the position of the high digit within its group
// of three, g(f) = 9f for 0..9 and 90 + 9(f - 16) for 16..25.
#pragma once

#include <cstdint>

constexpr std::uint32_t CODE_TABLE_ROWS = 856;
constexpr std::uint16_t CODE_NOT_FOUND = 32000;  // LookupIntCode: no row; also the end row's key

struct CodeTableRow {
  std::uint32_t key;  // function * 4096 + interface code
  std::uint16_t code;
};

constexpr std::uint32_t CodeKey(std::uint32_t function, std::uint32_t interfaceCode) {
  return function * 4096u + interfaceCode;
}

// The working table: sorted copy of the rule, end row last.
extern CodeTableRow CodeTable[CODE_TABLE_ROWS + 1];
extern std::uint32_t CodeTableCount;

// Copies the rule into CodeTable, counts the rows up to the end row and sorts
// them by key.
void SortCodeTable();
// -1, 0, 1 by the keys as unsigned 32-bit numbers.
int CompareCodeKeys(const CodeTableRow& a, const CodeTableRow& b);
// The internal code of (function, interface code), or CODE_NOT_FOUND.
std::uint16_t LookupIntCode(std::uint32_t function, std::uint32_t interfaceCode);

// The largest internal code a row gives.
constexpr std::uint32_t MAX_INTERNAL_CODE = 4201;
// The interface code of the first row (in key order) that gives an internal
// code, or 0 when none does or the table is not set up; a direct map built
// from the rule, for the access-level check of every register.
std::uint16_t InterfaceCodeOf(std::int32_t internal);

// Value kinds of internal codes (on the absolute value of the code).
enum : std::uint8_t {
  VALUE_FLOAT = 0,
  VALUE_INTEGER = 1,
  VALUE_LETTER = 2,  // status letter: low byte + 64
  VALUE_TEXT = 6,    // 16 characters
  VALUE_NONE = 7,
};
std::uint8_t CodeValueKind(std::int32_t code);
