// The LCD frame buffer and the LCD row image.
//
// Everything the device shows is drawn into LcdFrameBuffer (Display.lcd):
// 160 columns of 12 bytes, byte k (0..9) of column x holding rows 8k..8k+7,
// row r in bit (r & 7), 1 = dark. Bytes 10 and 11 are spare rows below the
// display that glyphs may spill into; they are never shown.
//
// After drawing, every changed band of eight rows is converted into the row
// image the host reads (SharedState.lcdRows: 80 rows of 20 bytes, the most
// significant bit leftmost, 1 = dark) and its eight row-changed flags are set.
// Inverse display is applied during that conversion. Bitmaps bypass the frame
// buffer and go straight into the row image.
//
//   function                 result
//   ClearLcd                 0
//   FillLcdRect              0 drawn, 1 outside the display (nothing changed)
//   DrawLcdString            x after the last glyph
#pragma once

#include <cstdint>

#include "runtime/display/DisplayTypes.h"

// A rectangle of pixels, edges included.
struct LcdRect {
  int left, top, right, bottom;
};

// Clears the visible bytes of every column, clears the redraw guard of the
// field redraw and builds the mask tables. Marks no band dirty.
int ClearLcd();

// The pixels FillLcdRect would set or clear for a rectangle; false when it
// draws nothing.
bool ClipLcdRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, LcdRect& out);

// Sets (clear = 0) or clears (any other value) a rectangle, clipped to the
// display; marks every band it touches dirty. A rectangle starting in column
// 159 or row 79 draws nothing.
int FillLcdRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t clear);

// Draws a NUL-terminated text by exclusive-or with its top row at y. Only
// columns 0..159, bytes 0..10 and rows at or below 0 are drawn; codes 1..31
// show the font's substitute glyph. Marks no band dirty. A font number that
// is no font draws nothing.
int DrawLcdString(int font, const unsigned char* text, int x, int y);

// The pixels holding ink when DrawLcdString draws the text at x, y (edges
// included, not clipped to the display); left > right when none.
LcdRect LcdTextInk(int font, const unsigned char* text, int x, int y);

// Inverse display on and off; only a real change forces a full copy.
void SetDisplayInverse();
void ClearDisplayInverse();

// Converts the dirty bands (all with LcdFullCopy) of a column-major buffer
// into the row image, sets their row flags, clears LcdFullCopy. Leaves the
// dirty flags to the caller.
void CopyChangedLcdBands(const std::uint8_t (*frameBuffer)[LCD_COLUMN_BYTES]);

// Converts all ten bands of LcdFrameBuffer (with inversion); all row flags.
void CopyAllLcdBands();

// Shows a band-major LcdBitmap as it is (no inversion); all row flags. The
// frame buffer is not touched.
void CopyLcdImage(const std::uint8_t* bitmap);

// ClearLcd, then the start-up bitmap chosen by byte 43 of the non-volatile
// image (top bit ignored): 1 the first built-in one, 2 the one stored in the
// image at offset 30960, any other value the second built-in one.
void ShowBootBitmap(const unsigned char* nvImage);
// The same for the device's NvImage (device start).
void ShowBootBitmap();

// Every drawing into the frame buffer tells the field redraw which pixels it
// touched, so that a field whose last paint was drawn over is drawn again
// (DrawnFieldState). The primitives here do it themselves; code that writes
// the frame buffer directly calls ForgetDrawnFields for what it wrote, and
// ForgetAllDrawnFields when the whole buffer or the row image changes.
void ForgetDrawnFields(const LcdRect& touched);
void ForgetAllDrawnFields();

// Pixel helpers for the trend plot: rows 0..79, columns 0..159; outside
// ignored. They mark nothing dirty.
void SetLcdPixel(int x, int y);
// Rows fromRow..toRow (either order, both included) of column x.
void SetLcdColumnRows(int x, int fromRow, int toRow);
bool LcdPixel(int x, int y);
