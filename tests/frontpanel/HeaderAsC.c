/* The panel's interface header must stay plain C: this file includes it and
 * takes every function's address with the C types it declares. */
#include "Emu6xFront.h"

typedef void* (*CreateFn)(void*, const Emu6xRect*, int);
typedef int (*IntFn)(int);
typedef int (*IntIntFn)(int, int);
typedef int (*PixelFn)(const void*, int);
typedef int (*ColourFn)(Emu6xColorRef, Emu6xColorRef, Emu6xColorRef);

int Emu6xHeaderCompilesAsC(void) {
  CreateFn create = Emu6xCreate;
  PixelFn pixel = Emu6xSetPixel;
  IntFn one[] = {Emu6xSetComm, Emu6xSetScrew, Emu6xGetKey, Emu6xSetColorMode, Emu6xSetStretchMode};
  IntIntFn two[] = {Emu6xSetLed, Emu6xScreenshot};
  ColourFn colour = Emu6xSetPixelColor;
  Emu6xRect r = {0, 0, 1, 1};
  (void)create;
  (void)pixel;
  (void)one;
  (void)two;
  (void)colour;
  return (int)(r.right - r.left) + (int)(sizeof(Emu6xColorRef) == 4) - 1;
}
