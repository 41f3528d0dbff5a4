// The device's number formatter and the formatters of times and recipe
// record names.
//
// Every value the lists and pages show goes through FormatDeviceNumber:
// at most six characters, values beyond -99999..999999 shown as "-99999" and
// "999999", -32000 (NO_VALUE) as dashes. Numbers are printed in the C locale.
//
//   align -1  left-aligned, six characters ("----  " for NO_VALUE)
//   align  1  right-aligned ("  ----")
//   align  0  free ("----")
//
// With a width w (1..26; 0 = no field) the text fills exactly w characters
// and the character that followed the field in the line stays. The caller's
// buffer holds at least w + 1 bytes, or 7 when w is 0.
#pragma once

#include <cstdint>

void FormatDeviceNumber(unsigned char* out, float value, std::int16_t decimals, std::int16_t align, std::int16_t width);

// The text printf gives for "%6.*f" (align > 0), "%-6.*f" (align < 0) or
// "%.*f" (align 0) of a float below 10^7 in magnitude with 0..3 decimals,
// without printf's cost; the sign as printf shows it, also on a negative
// value that rounds to zero and on -0. text holds at least 16 bytes.
void FixedText(char* text, float value, int decimals, int align);

// Seconds as minutes:seconds, "%5lu:%02lu" (" --:--" for NO_VALUE),
// right-aligned to width when shorter. Buffer: max(width, 9) + 1 bytes.
void FormatMinSec(unsigned char* out, float seconds, std::int16_t width);

// Minutes as hours:minutes:seconds below 100 hours, else hours:minutes
// (" --:--:--" for NO_VALUE), right-aligned to width when shorter.
// Buffer: max(width, 9) + 1 bytes.
void FormatHourMinSec(unsigned char* out, float minutes, std::int16_t width);

// The name of recipe record r: text ((n - 1) mod 4) + 2 of the TEXT block
// textBlocks[(n - 1) / 4] (n = integer part of r, 1..4 x maxBlocks), after
// following its language links as the STATUS block's text-set selector says;
// otherwise "Rec %2d" padded to 16 on the program page layout (2), else 16
// dashes. Always 16 characters and a NUL.
void FormatRecordName(unsigned char* out, float record, const std::uint16_t* textBlocks, std::int8_t maxBlocks);

constexpr int RECORD_NAME_CHARS = 16;
constexpr int TEXT_BLOCK_TYPE = 79;

// What the record names need of the block engine, the STATUS block and the
// page manager. Filled in by their owners at start-up; an empty entry reads
// as "no such block" / 0.
struct RecordNameServices {
  int (*blockType)(int block);                             // -1: no such block
  int (*languageLink)(int block);                          // block the TEXT block's language link names, 0 none
  const unsigned char* (*blockText)(int block, int text);  // 16 characters of text 1..n, nullptr none
  int (*textSetSelector)();                                // STATUS block's text-set selector
  int (*pageLayoutNumber)();                               // layout number of the block page shown
};
extern RecordNameServices RecordNames;
