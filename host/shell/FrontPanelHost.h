// The host's side of the front panel (interfaces/Emu6xFront.h): the panel
// service of every simulation step (the keys in before the device cycle, the
// LCD image and the LED states out after it, each only when it changed),
// repaints, the screw and the display screenshots. The host draws nothing of
// the panel itself.
//
// The service tells one listener (the recorder) which keys it read and
// which LEDs it sent; the listener watches and never steers the panel.
//
// The library is reached through one table of its functions, so that tests
// can watch the calls without a second panel in their process.
#pragma once

#include <cstdint>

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

// Who is told what the panel service did; a null member is nobody.
struct PanelListener {
  void (*keys)(std::uint16_t keyBits) = nullptr;  // the polled keys changed
  void (*led)(int led, int state) = nullptr;      // an LED was sent
};
void SetPanelListener(const PanelListener& listener);

// LED 0..3 sent when changed against PrevState, all four with forceAll;
// each LED sent is also told to the listener.
void UpdatePanelLed(int forceAll);
// The next RefreshPanelStep sends all four LEDs (the program's first step).
void ResendPanelLeds();
// The panel part of a step's output refresh: image, row flags, LEDs.
void RefreshPanelStep(int forceLeds);
// Reads the four keys into SharedState.keyBits (none without a panel); true
// when they changed, which the listener is told.
bool PollPanelKeys();
