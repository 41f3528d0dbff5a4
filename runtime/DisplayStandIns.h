// Stand-ins for the display until the LCD, layouts and menus land: the
// layout-7 line records the identification page writes, and neutral
// operations that draw nothing. Delete this file and DisplayStandIns.cpp when
// the display provides them.
#pragma once

#include <cstdint>

constexpr int DISPLAY_LINE_BYTES = 27;  // 26 characters and a terminator

// One display line: text, one attribute byte per character, changed flag.
struct DisplayLine {
  unsigned char text[DISPLAY_LINE_BYTES];
  unsigned char attr[DISPLAY_LINE_BYTES];
  std::uint8_t changed;
};

// Layout 7 (menus and lists): the title and eight full-width lines.
constexpr int LAYOUT7_LINES = 8;
extern DisplayLine Layout7Title;
extern DisplayLine Layout7Lines[LAYOUT7_LINES];

void ShowBootBitmap();
void InitDisplay();
int SelectDisplayLayout(int layout, int maxFields);
int RedrawDisplayFields(int full);
