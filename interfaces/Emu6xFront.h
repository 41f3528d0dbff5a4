/* Emu6xFront: the front panel of the simulated unit.
 *
 * One panel per process, a child widget of the host's window: the unit's
 * front picture scaled to a square, five keys (ET is shown only), a screw,
 * four LEDs and the LCD. The pictures come from the bitmap files "FP63H.bcr",
 * "FP63-1H.bcr", "FP880H.bcr" and "FP63XCL.bcr" beside the library.
 *
 * Panel types:
 *
 *   type       file           LCD        image       alarm colour
 *   1          FP63H.bcr      128 x 64   1024 bytes  none
 *   2          FP63-1H.bcr    160 x 80   1600 bytes  background 0x0000CC
 *   102        FP880H.bcr     as type 2
 *   103        FP63XCL.bcr    as type 2
 *   any other  none           as type 2  images ignored
 *
 * LCD image: one bit a pixel, rows from the top, width/8 bytes a row, most
 * significant bit leftmost, a set bit is a dark pixel.
 *
 * Colours are 0x00BBGGRR (the top byte is ignored). Handles are the widget
 * pointers of the host (parent) and of the panel (result of Emu6xCreate).
 * Every function runs on the GUI thread of the host and returns 1 when it
 * did its work, 0 when it refused (bad argument, no panel yet). Until
 * Emu6xCreate the functions only keep states (LEDs, ET key, screw, stretch,
 * colour mode) that the panel shows once it exists.
 *
 *   Emu6xCreate(parent, rect, type)      creates and shows the panel at rect
 *                                        (parent coordinates); needs the
 *                                        application object; once per panel;
 *                                        NULL (reason on stderr) when the
 *                                        type's bitmap file is there but
 *                                        unreadable or its pictures cannot
 *                                        hold the panel's layout
 *   Emu6xSetPixel(image, alarm)          copies and shows the LCD image;
 *                                        alarm nonzero = alarm background
 *   Emu6xSetComm(on)                     ET key shown pressed / released
 *   Emu6xSetScrew(state)                 0 slanted slot, else straight slot
 *   Emu6xGetKey(index)                   1 while key index (0 AH, 1 DN,
 *                                        2 UP, 3 OK) is held by mouse or
 *                                        keyboard (arrow keys left, down,
 *                                        up, right)
 *   Emu6xSetLed(index, state)            LED 0..3: 1 lit, 2 and 3 special,
 *                                        other values dark
 *   Emu6xSetPixelColor(m, b, p)          LCD margin, background and pixel
 *                                        colours until the next layout or
 *                                        alarm change
 *   Emu6xScreenshot(scaled, framed)      the LCD as a one-bit image on the
 *                                        clipboard (scaled 7 x 8 or 3 x 4 a
 *                                        dot with a 10-pixel margin; framed:
 *                                        3-pixel black frame)
 *   Emu6xSetColorMode(mode)              4 smooth picture scaling, else fast;
 *                                        lays the panel out again
 *   Emu6xSetStretchMode(stretch)         1 LCD fills its rectangle, 0 whole
 *                                        pixels a dot
 */
#ifndef EMU6X_FRONT_H
#define EMU6X_FRONT_H

#include <stdint.h>

#if defined(__GNUC__)
#define EMU6X_API __attribute__((visibility("default")))
#else
#define EMU6X_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Emu6xRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} Emu6xRect;

typedef uint32_t Emu6xColorRef; /* 0x00BBGGRR */

EMU6X_API void* Emu6xCreate(void* parent, const Emu6xRect* rect, int panelType);
EMU6X_API int Emu6xSetPixel(const void* image, int alarm);
EMU6X_API int Emu6xSetComm(int on);
EMU6X_API int Emu6xSetScrew(int state);
EMU6X_API int Emu6xGetKey(int index);
EMU6X_API int Emu6xSetLed(int index, int state);
EMU6X_API int Emu6xSetPixelColor(Emu6xColorRef margin, Emu6xColorRef background, Emu6xColorRef pixel);
EMU6X_API int Emu6xScreenshot(int scaled, int framed);
EMU6X_API int Emu6xSetColorMode(int mode);
EMU6X_API int Emu6xSetStretchMode(int stretch);

#ifdef __cplusplus
}
#endif

#endif /* EMU6X_FRONT_H */
