// Display field layouts and their redraw.
//
// Every screen is one of seven fixed layouts (1, 2, 3, 4, 5, 7, 8) of text
// fields, rules, bars and a trend plot. A page selects a layout once, then
// writes texts, attribute bytes and bar values into the layout's buffers
// (Display.buffers) and raises the fields' changed flags; once per display
// cycle RedrawDisplayFields draws the changed and the blinking fields into
// the frame buffer and copies the dirty bands into the row image.
//
// Attribute byte / 4 is the level: 0 normal, 1 inverse, 2 blinking normal,
// 3 blinking inverse. Blinking texts show in phases 4..7 of an eight-cycle
// period; their background stays.
//
// Field 0 is the title line and field 1 the rule under it. Layout 7 is the
// menu and list layout: its lines 12..19 are drawn cell by cell whenever
// their attribute bytes differ, so that single characters can be inverse or
// blink.
#pragma once

#include <cstdint>

#include "runtime/display/DisplayTypes.h"

// The table of a layout number, with its row count; nullptr for a number that
// has no layout (0, 6, 9 and above).
const DisplayField* DisplayLayoutTable(int layout, int* rowCount);

// Installs a layout: maxFields 2 only the title and the rule (shown at once),
// 0 every field (shown at the next RedrawDisplayFields(0), the first
// selection after start excepted). Result: that of the redraw it runs. A
// layout number without a table installs nothing and gives 1.
int SelectDisplayLayout(int layout, int maxFields);

// Redraws the changed and the blinking fields. full = 0 ends with the copy of
// the dirty bands into the row image; non-zero leaves the copy to the next
// call with 0. Result: full, or 1 when a redraw is already running.
int RedrawDisplayFields(int full);

// Steps of the two above, open for the pages and tests.
void PrepareBarFields(int fieldCount);
// Adjust the geometry and level of a bar part for its value; 1 = skip the
// part. arrow gets the arrow code written into the bar's text, or 0.
int DrawHorizontalBar(int field, FieldGeometry& g, int& level, unsigned char& arrow, bool& noFill);
int DrawVerticalBar(int field, FieldGeometry& g, int& level, unsigned char& arrow, bool& noFill);
// x moved by (width - text width) / alignment, text width being the sum of
// the glyph widths of at most the first 28 characters.
int AlignFieldText(const unsigned char* text, int font, int alignment, int width, int x);
void DrawTrendFull();
void ScrollTrend();

// Clears the text and changed-flag buffers of every layout (display
// initialisation).
void ClearLayoutBuffers();

// The field list now installed (for pages that write geometry into the
// private copies, and for tests).
inline FieldListState& CurrentFields() { return Display.layout.fields; }
