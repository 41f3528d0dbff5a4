// The host's side of the front panel (interfaces/Emu6xFront.h): the LCD image
// after every step, LED states when they change, repaints, the screw and
// the display screenshots. The host draws nothing of the panel itself.
//
// The library is reached through one table of its functions, so that tests
// can watch the calls without a second panel in their process.
#pragma once

#include "interfaces/Emu6xFront.h"

class QWidget;

struct PanelCalls {
  void* (*create)(void* parent, const Emu6xRect* rect, int panelType);
  int (*setPixel)(const void* image, int alarm);
  int (*setScrew)(int state);
  int (*getKey)(int index);
  int (*setLed)(int index, int state);
  int (*screenshot)(int scaled, int framed);
  int (*setColorMode)(int mode);
  int (*setStretchMode)(int stretch);
};
// The library's functions; tests may replace entries.
extern PanelCalls Panel;
void RestorePanelCalls();

// The panel widget, or nullptr before the first paint created it.
QWidget* FrontPanelWidget();

// The LCD image to the panel when it differs from the one last sent (or the
// panel is new); ResendLcdImage makes the next push send it anyway.
void PushLcdImage();
void ResendLcdImage();
void RepaintFrontPanel();
void SyncPanelScrew(QWidget* panel);
void RefreshFrontPanel();
// Screenshot of the display to the clipboard (the simulated unit is a TQ63).
void CopyLcdScreenshot(int scaled, int framed);
// LED 0..3 sent when changed against PrevState, all four with forceAll;
// each LED sent is also told to the listener (the recorder), if any.
void UpdatePanelLed(int forceAll);
void SetPanelLedListener(void (*listener)(int led, int state));
// The panel part of a step's output refresh: image, row flags, LEDs.
void RefreshPanelStep(int forceLeds);
// Reads the four keys into SharedState.keyBits (none without a panel); true
// when they changed.
bool PollPanelKeys();
