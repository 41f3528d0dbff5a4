// Stand-ins for the display until the LCD, layouts and menus land: the
// layout-7 line buffers the identification page writes, and neutral
// operations that draw nothing. Delete this file and DisplayStandIns.cpp when
// the display provides them; the display then backs Layout7TitleBuffer and
// Layout7LineBuffers with its own layout-7 buffers.
#pragma once

#include <cstdint>

// A line of text with one attribute byte per character and its changed flag
// (26 characters and the NUL), as the display keeps its text fields.
constexpr int DISPLAY_LINE_CHARS = 27;
struct DisplayLine {
  unsigned char text[DISPLAY_LINE_CHARS];
  signed char attribute[DISPLAY_LINE_CHARS];
  std::uint16_t changed;
};
static_assert(sizeof(DisplayLine) == 56);

// Layout 7 (menus and lists): the title and the eight full-width lines.
constexpr int LAYOUT7_LINES = 8;
DisplayLine* Layout7TitleBuffer();
DisplayLine* Layout7LineBuffers();

void ShowBootBitmap();
void InitDisplay();
int SelectDisplayLayout(int layout, int maxFields);
int RedrawDisplayFields(int full);
